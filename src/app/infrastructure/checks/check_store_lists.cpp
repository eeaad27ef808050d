// The cheques page's reads: one filtered, sorted page of the list with its
// row count, the cards' figures, the rows of a span of due dates, and the
// names already written on cheques. The engine filters and orders; the SQL
// functions of check_sql_functions.h read dates and texts as the page shows them.

#include "app/infrastructure/checks/check_store.h"

#include "app/infrastructure/check_rows.h"
#include "app/infrastructure/checks/check_sql_functions.h"
#include "app/domain/check_rules.h"
#include "app/domain/records/check_records.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <limits>

namespace {

// The list's order: status rank, due date, id, then planned (src 0) ahead of
// legacy. The page's sort key, when there is one, comes first. Each store is
// read by its own select (no compound subquery), so the engine can use the
// status index and merge the two sorted halves.
QString rank_of(const QString& status)
{
    return QStringLiteral("CASE %1 WHEN 'waiting' THEN 0 WHEN 'delivered' THEN 1 WHEN 'returned' THEN 2"
                          " WHEN 'cleared' THEN 3 ELSE 9 END")
        .arg(status);
}

const QString PLANNED_INVOICES = QStringLiteral(
    "COALESCE((SELECT group_concat(pi.invoice_number, '، ') FROM planned_check_allocations al"
    " JOIN purchase_invoices pi ON pi.id = al.invoice_id WHERE al.check_id = pc.id), '')");

// The columns of one store's cheques as the filters and sorts read them.
struct Arm {
    const char* src;
    const char* source;
    const char* id;
    const char* number;
    const char* amount;
    const char* due;
    const char* status;
    const char* account;
    const char* company;
    const char* from;
    const char* companies;
    const char* accounts;
    QString invoices;
    const char* invoice_match;  // whether one of its invoice numbers holds ?5
};

const Arm PLANNED{"0", "planned", "pc.id", "pc.check_number", "pc.amount", "pc.due_date", "pc.status",
                  "cp.account_id", "cp.company_id", "planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id",
                  " LEFT JOIN companies co ON co.id = cp.company_id", " LEFT JOIN accounts a ON a.id = cp.account_id",
                  PLANNED_INVOICES,
                  "pc.id IN (SELECT al.check_id FROM planned_check_allocations al WHERE al.invoice_id IN"
                  " (SELECT id FROM purchase_invoices WHERE instr(cheque_lower(invoice_number), ?5) > 0))"};
const Arm LEGACY{"1", "legacy", "ic.id", "ic.check_number", "ic.amount", "ic.due_date", "ic.status",
                 "ic.account_id", "pi.company_id", "invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id",
                 " LEFT JOIN companies co ON co.id = pi.company_id", " LEFT JOIN accounts a ON a.id = ic.account_id",
                 QStringLiteral("COALESCE(pi.invoice_number, '')"),
                 "instr(cheque_lower(COALESCE(pi.invoice_number, '')), ?5) > 0"};

// The names and invoice numbers cost a look-up per row: they are joined only
// when a search or a sort reads them.
struct Needs {
    bool search = false;
    bool split_search = false;  // the words hold no space and no invoice separator
    std::optional<CheckColumn> column;
    bool names() const
    {
        return (search && !split_search) || column == CheckColumn::company || column == CheckColumn::account;
    }
};

QString from_of(const Arm& arm, const Needs& needs)
{
    QString from = QString::fromUtf8(arm.from);
    if (needs.names()) from += QString::fromUtf8(arm.companies) + QString::fromUtf8(arm.accounts);
    return from;
}

// ?1 status, ?2 supplier, ?3 account, ?4 cheques of an invoice (JSON), ?5 search,
// ?6-?7 days until due, ?8 today's Julian day.
QString where_of(const Arm& arm, const Needs& needs)
{
    QString where = QStringLiteral(
                        " WHERE (?1 = '' OR %1 = ?1) AND (?2 IS NULL OR %2 = ?2) AND (?3 IS NULL OR %3 = ?3)"
                        " AND (?4 IS NULL OR ('%4:' || %5) IN (SELECT value FROM json_each(?4)))"
                        " AND (?6 IS NULL OR cheque_due_day(%6) - ?8 BETWEEN ?6 AND ?7)")
                        .arg(QString::fromUtf8(arm.status), QString::fromUtf8(arm.company),
                             QString::fromUtf8(arm.account), QString::fromUtf8(arm.source), QString::fromUtf8(arm.id),
                             QString::fromUtf8(arm.due));
    if (needs.search && needs.split_search) {
        // The words cannot run across the fields or the invoice numbers: each is
        // searched on its own, the names and invoices once for the whole statement.
        where += QStringLiteral(" AND (%2 IN (SELECT id FROM companies WHERE instr(cheque_lower(name), ?5) > 0)"
                                " OR %3 IN (SELECT id FROM accounts WHERE instr(cheque_lower(name), ?5) > 0)"
                                " OR instr(cheque_lower(%1), ?5) > 0 OR %4)")
                     .arg(QString::fromUtf8(arm.number), QString::fromUtf8(arm.company), QString::fromUtf8(arm.account),
                          QString::fromUtf8(arm.invoice_match));
    } else if (needs.search) {
        where += QStringLiteral(" AND instr(cheque_lower(%1 || ' ' || COALESCE(co.name, '') || ' ' || %2 || ' '"
                                " || COALESCE(a.name, '')), ?5) > 0")
                     .arg(QString::fromUtf8(arm.number), arm.invoices);
    }
    return where;
}

QString sort_key_of(const Arm& arm, CheckColumn column)
{
    switch (column) {
    case CheckColumn::operations: return QString::fromUtf8(arm.id);
    case CheckColumn::status: return rank_of(QString::fromUtf8(arm.status));
    case CheckColumn::due_date: return QStringLiteral("cheque_due_key(%1)").arg(QString::fromUtf8(arm.due));
    case CheckColumn::amount: return QString::fromUtf8(arm.amount);
    case CheckColumn::company: return QStringLiteral("cheque_folded_key(COALESCE(co.name, ''))");
    case CheckColumn::number: return QStringLiteral("cheque_natural_key(%1)").arg(QString::fromUtf8(arm.number));
    case CheckColumn::invoices: return QStringLiteral("cheque_natural_key(%1)").arg(arm.invoices);
    case CheckColumn::account: return QStringLiteral("cheque_folded_key(COALESCE(a.name, ''))");
    }
    return QStringLiteral("0");
}

// src, id, the sort key, rank and due key, in the order the page reads them.
QString keys_select(const Arm& arm, const Needs& needs)
{
    return QStringLiteral("SELECT %1, %2, %3, %4, cheque_due_key(%5) FROM ")
               .arg(QString::fromUtf8(arm.src), QString::fromUtf8(arm.id),
                    needs.column ? sort_key_of(arm, *needs.column) : QStringLiteral("0"),
                    rank_of(QString::fromUtf8(arm.status)), QString::fromUtf8(arm.due)) +
           from_of(arm, needs) + where_of(arm, needs);
}

QString count_select(const Arm& arm, const Needs& needs)
{
    return QStringLiteral("(SELECT COUNT(*) FROM ") + from_of(arm, needs) + where_of(arm, needs) + QLatin1Char(')');
}

struct DueWindow {
    std::optional<qint64> from, to;
};

DueWindow due_window(const QString& window)
{
    if (window.isEmpty()) return {};
    if (window == QLatin1String("overdue")) return {std::numeric_limits<qint64>::min(), -1};
    if (window == QLatin1String("today")) return {0, 0};
    return {0, window.toLongLong()};
}

std::optional<QString> refs_json(const std::optional<QSet<CheckRef>>& refs)
{
    if (!refs) return std::nullopt;
    QJsonArray list;
    for (const CheckRef& ref : *refs) list.append(QString(ref.first + QLatin1Char(':') + QString::number(ref.second)));
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

template <class... Extra>
SQLite::Statement filtered(Connection& c, const QString& text, const CheckListRequest& r, const Extra&... extra)
{
    const CheckListFilter& f = r.filter;
    const DueWindow window = due_window(f.due_window);
    return c.query(text, f.status, f.company_id, f.account_id, refs_json(f.invoice_checks), f.search.trimmed().toLower(),
                   window.from, window.to, key_to_date(r.today).toJulianDay(), extra...);
}

// One cheque with every column of the managed-cheque row.
const QString PLANNED_ROW = QStringLiteral(
    "SELECT pc.id AS id, 'planned' AS source, pc.check_number, pc.amount, pc.due_date AS due_date,"
    " pc.status AS status, pc.delivery_date,"
    " pc.recipient_name, pc.delivery_notes, pc.return_date, pc.return_notes, pc.clearance_date, pc.clearance_notes,"
    " cp.bank_name, cp.account_id, cp.company_id, cp.notes, COALESCE(co.name, ''), COALESCE(a.name, ''),"
    " (SELECT COUNT(*) FROM planned_check_allocations al JOIN purchase_invoices pi ON pi.id = al.invoice_id"
    "  WHERE al.check_id = pc.id), ") + PLANNED_INVOICES + QStringLiteral(
    " FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
    " LEFT JOIN companies co ON co.id = cp.company_id LEFT JOIN accounts a ON a.id = cp.account_id");
const QString LEGACY_ROW = QStringLiteral(
    "SELECT ic.id AS id, 'legacy' AS source, ic.check_number, ic.amount, ic.due_date AS due_date,"
    " ic.status AS status, ic.delivery_date,"
    " ic.recipient_name, ic.delivery_notes, ic.return_date, ic.return_notes, ic.clearance_date, ic.clearance_notes,"
    " ic.bank_name, ic.account_id, pi.company_id, '', COALESCE(co.name, ''), COALESCE(a.name, ''), 1,"
    " pi.invoice_number FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
    " LEFT JOIN companies co ON co.id = pi.company_id LEFT JOIN accounts a ON a.id = ic.account_id");

}  // namespace

namespace checks {

std::optional<ManagedCheck> managed_check(Connection& c, const QString& source, qint64 check_id)
{
    const bool planned = source == QLatin1String("planned");
    if (!planned && source != QLatin1String("legacy")) return std::nullopt;
    Connection::Kept st = c.kept_query(planned ? PLANNED_ROW + QStringLiteral(" WHERE pc.id = ?")
                                               : LEGACY_ROW + QStringLiteral(" WHERE ic.id = ?"),
                                       check_id);
    if (!st->executeStep()) return std::nullopt;
    return read_managed_check(*st);
}

}  // namespace checks

CheckListPage CheckStore::list_managed_check_page(const CheckListRequest& request) const
{
    const QString needle = request.filter.search.trimmed().toLower();
    const Needs needs{.search = !needle.isEmpty(),
                      .split_search = !needle.contains(QLatin1Char(' ')) && !needle.contains(QChar(0x060C)),
                      .column = request.sort_column};
    const QString order = QStringLiteral(" ORDER BY 3%1, 4, 5, 2, 1")
                              .arg(request.descending ? QStringLiteral(" DESC") : QString());
    const QString keys = keys_select(PLANNED, needs) + QStringLiteral(" UNION ALL ") + keys_select(LEGACY, needs) + order;
    const QString count = QStringLiteral("SELECT ") + count_select(PLANNED, needs) + QStringLiteral(" + ") +
                          count_select(LEGACY, needs);
    const qint64 offset = std::max<qint64>(0, request.offset);
    return read([&](Connection& c) {
        checks::ensure_list_functions(c);
        CheckListPage page;
        std::vector<std::pair<QString, qint64>> picked;
        const auto pick = [&](const SQLite::Statement& st) {
            picked.emplace_back(st.getColumn(0).getInt() == 0 ? QStringLiteral("planned") : QStringLiteral("legacy"),
                                st.getColumn(1).getInt64());
        };
        if (needs.search) {
            // A search costs more per row than the rows it passes: one pass counts
            // them and keeps the page.
            SQLite::Statement st = filtered(c, keys, request);
            for (qint64 at = 0; st.executeStep(); ++at, ++page.total)
                if (at >= offset && at - offset < request.limit) pick(st);
        } else {
            SQLite::Statement counted = filtered(c, count, request);
            if (counted.executeStep()) page.total = counted.getColumn(0).getInt64();
            if (request.limit <= 0 || offset >= page.total) return page;
            SQLite::Statement st = filtered(c, keys + QStringLiteral(" LIMIT ?9 OFFSET ?10"), request, request.limit, offset);
            while (st.executeStep()) pick(st);
        }
        for (const auto& [source, id] : picked)
            if (std::optional<ManagedCheck> row = checks::managed_check(c, source, id)) page.rows.push_back(std::move(*row));
        return page;
    });
}

CheckSummary CheckStore::summarise_managed_checks(const LocalDateKey& today) const
{
    const auto by_status = [](const Arm& arm) {
        return QStringLiteral("SELECT %1, COUNT(*), COALESCE(SUM(%2), 0) FROM %3 GROUP BY %1")
            .arg(QString::fromUtf8(arm.status), QString::fromUtf8(arm.amount), QString::fromUtf8(arm.from));
    };
    // Only the open cheques' due dates are read, from the status index.
    const auto open = [](const Arm& arm) {
        return QStringLiteral(
                   "SELECT COUNT(*), COALESCE(SUM(amount), 0),"
                   " COUNT(CASE WHEN d BETWEEN 0 AND 7 THEN 1 END), COALESCE(SUM(CASE WHEN d BETWEEN 0 AND 7 THEN amount END), 0),"
                   " COUNT(CASE WHEN k BETWEEN ?2 AND ?3 THEN 1 END), COALESCE(SUM(CASE WHEN k BETWEEN ?2 AND ?3 THEN amount END), 0),"
                   " COUNT(CASE WHEN d < 0 THEN 1 END), COALESCE(SUM(CASE WHEN d < 0 THEN amount END), 0)"
                   " FROM (SELECT %1 AS amount, cheque_due_day(%2) - ?1 AS d, cheque_due_key(%2) AS k FROM %3"
                   "  WHERE %4 IN ('waiting', 'delivered')) WHERE d IS NOT NULL")
            .arg(QString::fromUtf8(arm.amount), QString::fromUtf8(arm.due), QString::fromUtf8(arm.from),
                 QString::fromUtf8(arm.status));
    };
    const qint64 month = qint64(today.year) * 10000 + today.month * 100;
    return read([&](Connection& c) {
        checks::ensure_list_functions(c);
        CheckSummary s;
        for (const char* status : {"waiting", "delivered", "cleared", "returned"}) s.by_status[QString::fromLatin1(status)];
        const auto add = [](CheckFigure& into, const SQLite::Statement& st, int at) {
            into.count += st.getColumn(at).getInt64();
            into.amount += st.getColumn(at + 1).getInt64();
        };
        SQLite::Statement statuses = c.query(by_status(PLANNED) + QStringLiteral(" UNION ALL ") + by_status(LEGACY));
        while (statuses.executeStep()) add(s.by_status[sql::text(statuses, 0)], statuses, 1);
        SQLite::Statement due = c.query(open(PLANNED) + QStringLiteral(" UNION ALL ") + open(LEGACY),
                                        key_to_date(today).toJulianDay(), month, month + 99);
        while (due.executeStep()) {
            add(s.open, due, 0);
            add(s.week, due, 2);
            add(s.month, due, 4);
            add(s.overdue, due, 6);
        }
        return s;
    });
}

std::vector<ManagedCheck> CheckStore::list_managed_checks_due(const LocalDateKey& first, const LocalDateKey& last) const
{
    const QString span = QStringLiteral(" WHERE cheque_due_key(%1.due_date) BETWEEN ?1 AND ?2");
    const QString text = QStringLiteral("SELECT * FROM (") + PLANNED_ROW + span.arg(QStringLiteral("pc")) +
                         QStringLiteral(" UNION ALL ") + LEGACY_ROW + span.arg(QStringLiteral("ic")) +
                         QStringLiteral(") ORDER BY ") + rank_of(QStringLiteral("status")) +
                         QStringLiteral(", cheque_due_key(due_date), id, source = 'legacy'");
    const auto number = [](const LocalDateKey& k) { return qint64(k.year) * 10000 + k.month * 100 + k.day; };
    return read([&](Connection& c) {
        checks::ensure_list_functions(c);
        std::vector<ManagedCheck> rows;
        // Unreadable dates (key 0) stay off the calendar.
        SQLite::Statement st = c.query(text, std::max<qint64>(1, number(first)), number(last));
        while (st.executeStep()) rows.push_back(read_managed_check(st));
        return rows;
    });
}

QStringList CheckStore::list_check_names(CheckNameField field) const
{
    const bool banks = field == CheckNameField::bank;
    const QString text =
        QStringLiteral("WITH named AS (SELECT 0 AS src, pc.id AS id, pc.status AS status, pc.due_date AS due_date, %1 AS name"
                       " FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
                       " UNION ALL SELECT 1, ic.id, ic.status, ic.due_date, ic.%2 FROM invoice_checks ic"
                       " JOIN purchase_invoices pi ON pi.id = ic.invoice_id)"
                       " SELECT name FROM (SELECT name, ROW_NUMBER() OVER (ORDER BY %3) AS position FROM named)"
                       " GROUP BY name ORDER BY MIN(position)")
            .arg(banks ? QStringLiteral("cp.bank_name") : QStringLiteral("pc.recipient_name"),
                 banks ? QStringLiteral("bank_name") : QStringLiteral("recipient_name"),
                 rank_of(QStringLiteral("status")) + QStringLiteral(", cheque_due_key(due_date), id, src"));
    return read([&](Connection& c) {
        checks::ensure_list_functions(c);
        QStringList names;
        SQLite::Statement st = c.query(text);
        while (st.executeStep()) {
            const QString name = sql::text(st, 0);
            if (!name.trimmed().isEmpty()) names.append(name);
        }
        return names;
    });
}
