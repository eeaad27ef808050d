// Issued cheques over a period: due, cleared and returned in it, overdue and due soon at its end.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/store/long_list.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace {

using reports::DateMemo;

const QString CLOSED = QStringLiteral("بستهشده");
const QString DUE_TODAY = QStringLiteral("سررسید امروز");
const QString DAYS_OVERDUE = QStringLiteral(" روز عقبافتاده");

QString status_label(const QString& status)
{
    if (status == QLatin1String("waiting")) return QStringLiteral("در انتظار تحویل");
    if (status == QLatin1String("delivered")) return QStringLiteral("تحویلشده");
    if (status == QLatin1String("cleared")) return QStringLiteral("وصولشده");
    if (status == QLatin1String("returned")) return QStringLiteral("برگشتی");
    return status;
}

bool is_open(const QString& status)
{
    return status == QLatin1String("waiting") || status == QLatin1String("delivered");
}

// A cheque's source or state as stored, one of a few words: their texts are
// shared without a count to keep (any other text through the memo).
const QString& stored_word(reports::TextMemo& memo, const SQLite::Statement& st, int column)
{
    static const std::pair<std::string_view, QString> words[] = {
        {"planned", QStringLiteral("planned")},     {"legacy", QStringLiteral("legacy")},
        {"waiting", QStringLiteral("waiting")},     {"delivered", QStringLiteral("delivered")},
        {"cleared", QStringLiteral("cleared")},     {"returned", QStringLiteral("returned")},
    };
    const std::string_view raw = reports::raw_text(st, column);
    for (const auto& [word, text] : words)
        if (raw == word) return text;
    return memo.text(st, column);
}

// Whether a planned cheque that settles an invoice has a given due-date text.
const char* const COUNTED_DUE_TEXT =
    "SELECT EXISTS (SELECT 1 FROM planned_checks pc WHERE pc.due_date = ?"
    " AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id))";

// The cheques the counts take, a planned one only while it settles an invoice:
// the open ones whatever their due date (by the status indexes), and those
// cleared and returned dated (by text) in the period (by the date indexes).
const char* const OPEN_CHECKS =
    "SELECT pc.amount, pc.due_date FROM planned_checks pc WHERE pc.status IN ('waiting', 'delivered')"
    " AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
    " UNION ALL SELECT amount, due_date FROM invoice_checks WHERE status IN ('waiting', 'delivered')";
const char* const CLEARED_CHECKS =
    "SELECT pc.amount, pc.clearance_date FROM planned_checks pc WHERE pc.clearance_date BETWEEN ?1 AND ?2"
    " AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
    " UNION ALL SELECT amount, clearance_date FROM invoice_checks WHERE clearance_date BETWEEN ?1 AND ?2";
// A period that holds most cheques reads them in stored order: cheaper than a
// search of the table for each entry of the date index. Its planned cheques
// come with their ids, to be met with the cheques that have shares
// (ALLOCATED_CHECKS) in one pass rather than a search for each.
const char* const PLANNED_CLEARED_WIDE =
    "SELECT pc.amount, pc.clearance_date, pc.id FROM planned_checks pc WHERE +pc.clearance_date BETWEEN ?1 AND ?2";
const char* const LEGACY_CLEARED_WIDE =
    "SELECT amount, clearance_date FROM invoice_checks WHERE +clearance_date BETWEEN ?1 AND ?2";
const char* const ALLOCATED_CHECKS = "SELECT DISTINCT check_id FROM planned_check_allocations ORDER BY check_id";
const char* const RETURNED_CHECKS =
    "SELECT pc.amount, pc.return_date FROM planned_checks pc WHERE pc.return_date BETWEEN ?1 AND ?2"
    " AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
    " UNION ALL SELECT amount, return_date FROM invoice_checks WHERE return_date BETWEEN ?1 AND ?2";

const char* const PERIOD_CHECK_COUNT =
    "SELECT (SELECT COUNT(*) FROM planned_checks WHERE due_date BETWEEN ?1 AND ?2)"
    " + (SELECT COUNT(*) FROM invoice_checks WHERE due_date BETWEEN ?1 AND ?2)";
// The cheques due before the period (?1) or after it, counted only up to ?2.
const char* const CHECKS_DUE_BEFORE =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM planned_checks WHERE due_date < ?1 LIMIT ?2))"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM invoice_checks WHERE due_date < ?1 LIMIT ?2))";
const char* const CHECKS_DUE_AFTER =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM planned_checks WHERE due_date > ?1 LIMIT ?2))"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM invoice_checks WHERE due_date > ?1 LIMIT ?2))";

// The cheques due in the period with what the report shows of them, in any
// order: the sort of the listed rows decides it.
const char* const PERIOD_CHECKS =
    "SELECT pc.id, 'planned', pc.check_number, pc.amount, pc.due_date, pc.status, cp.bank_name, cp.account_id,"
    " cp.company_id, 0, '' FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
    " WHERE pc.due_date BETWEEN ?1 AND ?2"
    " UNION ALL"
    " SELECT ic.id, 'legacy', ic.check_number, ic.amount, ic.due_date, ic.status, ic.bank_name, ic.account_id,"
    " pi.company_id, 1, pi.invoice_number FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
    " WHERE ic.due_date BETWEEN ?1 AND ?2";
// A period that holds most cheques reads them in stored order, not by a search
// of the table for each entry of the due-date index.
const char* const PERIOD_CHECKS_WIDE =
    "SELECT pc.id, 'planned', pc.check_number, pc.amount, pc.due_date, pc.status, cp.bank_name, cp.account_id,"
    " cp.company_id, 0, '' FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
    " WHERE +pc.due_date BETWEEN ?1 AND ?2"
    " UNION ALL"
    " SELECT ic.id, 'legacy', ic.check_number, ic.amount, ic.due_date, ic.status, ic.bank_name, ic.account_id,"
    " pi.company_id, 1, pi.invoice_number FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
    " WHERE +ic.due_date BETWEEN ?1 AND ?2";

// The invoices a planned cheque settles: of every cheque in one read, or of one.
// The one read takes the numbers from the narrow index of (company, number)
// rather than a search of the wide invoices' table for each.
const char* const ALL_ALLOCATIONS =
    "SELECT check_id, invoice_id FROM planned_check_allocations ORDER BY check_id, invoice_id";
const char* const INVOICE_NUMBERS = "SELECT id, invoice_number FROM purchase_invoices";
const char* const CHECK_ALLOCATIONS =
    "SELECT al.check_id, pi.invoice_number FROM planned_check_allocations al"
    " JOIN purchase_invoices pi ON pi.id = al.invoice_id WHERE al.check_id = ? ORDER BY al.invoice_id";
// Above this many planned cheques in the period one read of all allocations is cheaper.
constexpr qsizetype ONE_READ_FROM = 2000;

// The place of the group of a name, added at the end when new.
template <class Row>
size_t group_place(std::vector<Row>& rows, QHash<QString, size_t>& index, const QString& name)
{
    auto it = index.find(name);
    if (it == index.end()) {
        it = index.insert(name, rows.size());
        rows.push_back(Row{.name = name});
    }
    return *it;
}

// Fails with the date message when a counted cheque's due date cannot be read:
// each distinct odd text is read once, and only an unreadable one looks at its cheques.
void refuse_unreadable_due_dates(Connection& c, DateMemo& memo)
{
    static const QString planned_texts = reports::odd_dates_query("planned_checks", "due_date");
    static const QString legacy_texts = reports::odd_dates_query("invoice_checks", "due_date");
    std::vector<QString> unreadable;
    Connection::Kept planned = c.kept_query(planned_texts);
    while (planned->executeStep())
        if (!memo.key(reports::raw_text(*planned, 0))) unreadable.push_back(sql::text(*planned, 0));
    for (const QString& text : unreadable)
        if (c.scalar_int(QString::fromUtf8(COUNTED_DUE_TEXT), text).value_or(0) != 0)
            throw UserError(INVALID_DATE_MESSAGE);
    Connection::Kept legacy = c.kept_query(legacy_texts);
    while (legacy->executeStep())
        if (!memo.key(reports::raw_text(*legacy, 0))) throw UserError(INVALID_DATE_MESSAGE);
}

// Whether more than half of all cheques fall due in the period; those outside
// are counted only as far as needed, so that a short period never counts the whole history.
bool most_checks_due_in(Connection& c, const reports::PeriodTexts& texts, qint64 in_range)
{
    if (in_range == 0) return false;
    const qint64 before = c.scalar_int(QString::fromUtf8(CHECKS_DUE_BEFORE), texts.from, in_range).value_or(0);
    if (before >= in_range) return false;
    const qint64 after = c.scalar_int(QString::fromUtf8(CHECKS_DUE_AFTER), texts.to, in_range - before).value_or(0);
    return before + after < in_range;
}

// The planned cheques cleared in a wide period that settle an invoice: those
// cleared (by text) in it, in id order, met with the cheques that have shares.
void add_planned_cleared_wide(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                              const reports::PeriodTexts& texts, CheckReport& r)
{
    std::vector<std::pair<qint64, qint64>> cleared;  // id, amount
    Connection::Kept st = c.kept_query(QString::fromUtf8(PLANNED_CLEARED_WIDE), texts.from, texts.to);
    while (st->executeStep())
        if (reports::in_period(memo.key(reports::raw_text(*st, 1)), period))
            cleared.push_back({sql::int64(*st, 2), sql::int64(*st, 0)});
    std::sort(cleared.begin(), cleared.end());
    auto next = cleared.begin();
    Connection::Kept shared = c.kept_query(QString::fromUtf8(ALLOCATED_CHECKS));
    while (next != cleared.end() && shared->executeStep()) {
        const qint64 id = sql::int64(*shared, 0);
        for (; next != cleared.end() && next->first <= id; ++next)
            if (next->first == id) {
                r.cleared_count += 1;
                r.cleared_amount += next->second;
            }
    }
}

// Overdue and due soon at the end, cleared and returned in the period.
void add_counts(Connection& c, DateMemo& memo, const reports::PeriodKeys& period, const reports::PeriodTexts& texts,
                bool wide, CheckReport& r)
{
    const LocalDateKey soon_end = add_days_key(period.end, 30);
    Connection::Kept open = c.kept_query(QString::fromUtf8(OPEN_CHECKS));
    while (open->executeStep()) {
        const qint64 amount = sql::int64(*open, 0);
        const LocalDateKey* due = memo.key(reports::raw_text(*open, 1));
        if (!due) throw UserError(INVALID_DATE_MESSAGE);
        if (*due < period.end) {
            r.overdue_count += 1;
            r.overdue_amount += amount;
        } else if (*due <= soon_end) {
            r.upcoming_30_count += 1;
            r.upcoming_30_amount += amount;
        }
    }
    auto dated_in_period = [&](const char* query, qint64& count, qint64& amount) {
        Connection::Kept st = c.kept_query(QString::fromUtf8(query), texts.from, texts.to);
        while (st->executeStep())
            if (reports::in_period(memo.key(reports::raw_text(*st, 1)), period)) {
                count += 1;
                amount += sql::int64(*st, 0);
            }
    };
    if (wide) {
        add_planned_cleared_wide(c, memo, period, texts, r);
        dated_in_period(LEGACY_CLEARED_WIDE, r.cleared_count, r.cleared_amount);
    } else {
        dated_in_period(CLEARED_CHECKS, r.cleared_count, r.cleared_amount);
    }
    dated_in_period(RETURNED_CHECKS, r.returned_count, r.returned_amount);
}

// The cheques due (by text) in the period, read straight into the report's
// rows, and each one's due date as read (none when unreadable).
std::vector<const LocalDateKey*> read_period_rows(Connection& c, DateMemo& memo, const reports::PeriodTexts& texts,
                                                  qint64 count, bool wide, std::vector<CheckReportRow>& rows)
{
    rows.reserve(size_t(count));
    std::vector<const LocalDateKey*> due;
    due.reserve(size_t(count));
    const QHash<qint64, QString> companies = reports::company_names(c);
    const QHash<qint64, QString> accounts = reports::account_names(c);
    reports::TextMemo shared;  // dates and banks repeat over the cheques
    Connection::Kept st = c.kept_query(QString::fromUtf8(wide ? PERIOD_CHECKS_WIDE : PERIOD_CHECKS), texts.from, texts.to);
    while (st->executeStep()) {
        rows.push_back({.check = {.id = sql::int64(*st, 0),
                                  .source = stored_word(shared, *st, 1),
                                  .check_number = sql::text(*st, 2),
                                  .amount = sql::int64(*st, 3),
                                  .due_date = shared.text(*st, 4),
                                  .status = stored_word(shared, *st, 5),
                                  .bank_name = shared.text(*st, 6),
                                  .company_name = companies.value(sql::int64(*st, 8)),
                                  .account_name = accounts.value(sql::int64(*st, 7)),
                                  .invoice_count = sql::int64(*st, 9),
                                  .invoice_numbers = sql::text(*st, 10)}});
        due.push_back(memo.key(reports::raw_text(*st, 4)));
    }
    return due;
}

// The numbers of the invoices named, each read once from one pass over the
// invoices' numbers: the k-th named has texts[named[k]], none when no such
// invoice is stored.
struct NamedInvoices {
    std::vector<std::optional<QString>> texts;
    std::vector<qint32> named;
};

NamedInvoices invoice_numbers_of(Connection& c, const std::vector<qint64>& invoices)
{
    NamedInvoices r{.texts = {}, .named = std::vector<qint32>(invoices.size())};
    if (invoices.empty()) return r;
    const auto [first, last] = std::minmax_element(invoices.begin(), invoices.end());
    // Each id's place: a table by id, or a map when the ids are sparse.
    const bool dense = *first >= 0 && *last <= qint64(invoices.size()) * 8 + 4096;
    std::vector<qint32> table(dense ? size_t(*last) + 1 : 0, -1);
    std::unordered_map<qint64, qint32> sparse;
    auto place_of = [&](qint64 id) -> qint32 {
        if (dense) return id >= 0 && id < qint64(table.size()) ? table[size_t(id)] : -1;
        const auto it = sparse.find(id);
        return it == sparse.end() ? -1 : it->second;
    };
    for (size_t k = 0; k < invoices.size(); ++k) {
        qint32 at = place_of(invoices[k]);
        if (at < 0) {
            at = qint32(r.texts.size());
            (dense ? table[size_t(invoices[k])] : sparse[invoices[k]]) = at;
            r.texts.emplace_back();
        }
        r.named[k] = at;
    }
    Connection::Kept st = c.kept_query(QString::fromUtf8(INVOICE_NUMBERS));
    while (st->executeStep())
        if (const qint32 at = place_of(sql::int64(*st, 0)); at >= 0) r.texts[size_t(at)] = sql::text(*st, 1);
    return r;
}

// Each planned cheque's invoice numbers, joined in invoice order.
void add_invoice_numbers(Connection& c, std::vector<CheckReportRow>& rows)
{
    static const QString SEPARATOR = QStringLiteral("، ");
    std::vector<std::pair<qint64, size_t>> planned;  // cheque id, row
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].check.source == QLatin1String("planned")) planned.push_back({rows[i].check.id, i});
    auto add = [&](ReportCheck& check, const QString& number) {
        if (check.invoice_count++ == 0) {
            check.invoice_numbers = number;  // most cheques pay one invoice: the text is shared
            return;
        }
        check.invoice_numbers += SEPARATOR;
        check.invoice_numbers += number;
    };
    if (qsizetype(planned.size()) <= ONE_READ_FROM) {
        for (const auto& [id, i] : planned) {
            Connection::Kept al = c.kept_query(QString::fromUtf8(CHECK_ALLOCATIONS), id);
            while (al->executeStep()) add(rows[i].check, sql::text(*al, 1));
        }
        return;
    }
    // Both in cheque order: one pass over every allocation.
    std::sort(planned.begin(), planned.end());
    std::vector<quint32> settling;  // each share's row and invoice, in the order they join
    std::vector<qint64> invoices;
    auto next = planned.begin();
    Connection::Kept al = c.kept_query(QString::fromUtf8(ALL_ALLOCATIONS));
    while (next != planned.end() && al->executeStep()) {
        const qint64 id = sql::int64(*al, 0);
        while (next != planned.end() && next->first < id) ++next;
        if (next != planned.end() && next->first == id) {
            settling.push_back(quint32(next->second));
            invoices.push_back(sql::int64(*al, 1));
        }
    }
    std::vector<std::pair<qint64, size_t>>().swap(planned);  // the peak comes next
    const NamedInvoices numbers = invoice_numbers_of(c, invoices);
    std::vector<qint64>().swap(invoices);
    for (size_t k = 0; k < settling.size(); ++k)
        if (const std::optional<QString>& text = numbers.texts[size_t(numbers.named[k])]) add(rows[settling[k]].check, *text);
}

// The order of two cheques due the same day with the same company and number.
bool alike_in_order(const ReportCheck& a, const ReportCheck& b)
{
    const bool a_planned = a.source == QLatin1String("planned");
    if (a_planned != (b.source == QLatin1String("planned"))) return a_planned;
    if (a.due_date != b.due_date) return a.due_date.toUtf8() < b.due_date.toUtf8();
    if (a.status != b.status) return a.status < b.status;
    return a.id < b.id;
}

// A text's place among the distinct texts seen, found by the place of its
// characters: the rows share a few names' texts, so each text is compared once.
class SharedTexts {
public:
    size_t place(const QString& text)
    {
        const auto [it, added] = m_places.try_emplace({text.constData(), text.size()}, m_texts.size());
        if (added) m_texts.push_back(text);
        return it->second;
    }
    // Each place's rank in text order, alike texts alike.
    std::vector<qint32> ranks() const
    {
        std::vector<size_t> by_text(m_texts.size());
        std::iota(by_text.begin(), by_text.end(), size_t(0));
        std::sort(by_text.begin(), by_text.end(), [&](size_t a, size_t b) { return m_texts[a] < m_texts[b]; });
        std::vector<qint32> rank(m_texts.size());
        for (size_t k = 0; k < by_text.size(); ++k)
            rank[by_text[k]] = k > 0 && m_texts[by_text[k]] == m_texts[by_text[k - 1]] ? rank[by_text[k - 1]] : qint32(k);
        return rank;
    }

private:
    struct Hash {
        size_t operator()(const std::pair<const QChar*, qsizetype>& k) const
        {
            return std::hash<const QChar*>{}(k.first) ^ std::hash<qsizetype>{}(k.second);
        }
    };
    std::unordered_map<std::pair<const QChar*, qsizetype>, size_t, Hash> m_places;
    std::vector<QString> m_texts;  // kept, so that no place is taken by another text
};

// Keeps the rows listed (not a planned cheque settling no invoice, nor one due
// outside the period) in due date, company and number order; rows alike in
// those come planned first, then by due-date text (in the engine's byte
// order), state and id. The rows are large: each moves about once, through
// the cycles of the order, in place.
void keep_listed_in_order(const reports::PeriodKeys& period, std::vector<CheckReportRow>& rows,
                          std::vector<const LocalDateKey*>& due)
{
    const bool many = rows.size() > size_t(ONE_READ_FROM);
    SharedTexts companies;
    std::vector<size_t> company(many ? rows.size() : 0);
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReportCheck& check = rows[i].check;
        if (check.source == QLatin1String("planned") && check.invoice_count == 0) continue;
        if (!reports::in_period(due[i], period)) continue;
        if (many) company[kept] = companies.place(check.company_name);
        if (kept != i) {
            rows[kept] = std::move(rows[i]);
            due[kept] = due[i];
        }
        ++kept;
    }
    rows.erase(rows.begin() + std::ptrdiff_t(kept), rows.end());
    due.resize(kept);

    auto alike_after_day_and_company = [&](size_t x, size_t y) {
        const ReportCheck& a = rows[x].check;
        const ReportCheck& b = rows[y].check;
        if (a.check_number != b.check_number) return a.check_number < b.check_number;
        return alike_in_order(a, b);
    };
    std::vector<size_t> order(kept);  // the row that belongs at each place
    if (!many) {
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
            if (*due[x] != *due[y]) return *due[x] < *due[y];
            const QString& a = rows[x].check.company_name;
            const QString& b = rows[y].check.company_name;
            if (a != b) return a < b;
            return alike_after_day_and_company(x, y);
        });
    } else {
        // Many rows: the sort compares small keys, the day and the company's
        // rank among the names, and looks at the rows only for cheques alike in both.
        struct Key {
            LocalDateKey due;
            qint32 company;
            quint32 row;
        };
        const std::vector<qint32> rank = companies.ranks();
        std::vector<Key> keys(kept);
        for (size_t k = 0; k < kept; ++k) keys[k] = {*due[k], rank[company[k]], quint32(k)};
        std::sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) {
            if (x.due != y.due) return x.due < y.due;
            if (x.company != y.company) return x.company < y.company;
            return alike_after_day_and_company(x.row, y.row);
        });
        for (size_t k = 0; k < kept; ++k) order[k] = keys[k].row;
    }
    std::vector<const LocalDateKey*> sorted_due(kept);
    for (size_t k = 0; k < kept; ++k) sorted_due[k] = due[order[k]];
    due = std::move(sorted_due);
    reorder_in_place(rows, order);
}

// A cleared or returned cheque is closed; any other is overdue by its days
// before the end, else due today. The overdue texts are shared by days.
QString urgency_at_end(const QString& status, qint64 days, std::unordered_map<qint64, QString>& overdue_texts)
{
    if (status == QLatin1String("cleared") || status == QLatin1String("returned")) return CLOSED;
    if (days >= 0) return DUE_TODAY;
    QString& text = overdue_texts[days];
    if (text.isEmpty()) text = QString::number(-days) + DAYS_OVERDUE;
    return text;
}

void add_to_period_totals(const ReportCheck& check, CheckReport& r)
{
    r.period_count += 1;
    r.period_amount += check.amount;
    if (check.status == QLatin1String("waiting")) {
        r.waiting_count += 1;
        r.waiting_amount += check.amount;
    } else if (check.status == QLatin1String("delivered")) {
        r.delivered_count += 1;
        r.delivered_amount += check.amount;
    }
}

// Each listed row's urgency at the end, and the figures and groups of the period's rows.
void add_period_figures(const reports::PeriodKeys& period, const std::vector<const LocalDateKey*>& due_keys,
                        CheckReport& r)
{
    QHash<QString, size_t> company_index, account_index;
    SharedTexts company_texts, account_texts;  // the groups' names, each looked up once
    std::vector<size_t> company_group, account_group;
    auto group_of = [](auto& rows, QHash<QString, size_t>& index, SharedTexts& texts, std::vector<size_t>& groups,
                       const QString& name) -> auto& {
        const size_t place = texts.place(name);
        if (place == groups.size()) groups.push_back(group_place(rows, index, name));
        return rows[groups[place]];
    };
    std::map<std::pair<int, int>, CheckMonthRow> months;
    std::unordered_map<qint64, QString> overdue_texts;  // by days overdue, shared by the rows
    // The rows come in day order: each day's distance and month are found once.
    const LocalDateKey* last_due = nullptr;
    qint64 days = 0;
    CheckMonthRow* month_row = nullptr;
    for (size_t i = 0; i < r.period_rows.size(); ++i) {
        CheckReportRow& row = r.period_rows[i];
        const ReportCheck& check = row.check;
        const LocalDateKey& due = *due_keys[i];
        if (!last_due || *last_due != due) {
            if (!last_due || last_due->year != due.year || last_due->month != due.month) month_row = &months[{due.year, due.month}];
            days = days_between_keys(period.end, due);
            last_due = &due;
        }
        row.days_from_end = days;
        row.status_label = status_label(check.status);
        row.urgency = urgency_at_end(check.status, days, overdue_texts);
        const bool open = is_open(check.status);
        const bool cleared = check.status == QLatin1String("cleared");
        add_to_period_totals(check, r);
        CheckCompanyRow& company = group_of(r.company_rows, company_index, company_texts, company_group, check.company_name);
        company.count += 1;
        company.amount += check.amount;
        if (open) company.open_amount += check.amount;
        if (cleared) company.cleared_amount += check.amount;
        if (check.status == QLatin1String("returned")) company.returned_amount += check.amount;
        CheckAccountRow& account = group_of(r.account_rows, account_index, account_texts, account_group, check.account_name);
        account.count += 1;
        account.amount += check.amount;
        if (open) account.open_amount += check.amount;
        CheckMonthRow& month = *month_row;
        month.count += 1;
        month.amount += check.amount;
        if (open) month.open_amount += check.amount;
        if (cleared) month.cleared_amount += check.amount;
    }
    reports::rank_by_amount(r.company_rows);
    reports::rank_by_amount(r.account_rows);
    for (auto& [ym, row] : months) {
        row.month = reports::month_label(ym.first, ym.second);
        r.month_rows.push_back(row);
    }
}

}  // namespace

CheckReport ReportStore::check_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        DateMemo memo;
        CheckReport r{.date_from = date_from, .date_to = date_to};
        refuse_unreadable_due_dates(c, memo);
        const qint64 due_in_period =
            c.scalar_int(QString::fromUtf8(PERIOD_CHECK_COUNT), texts.from, texts.to).value_or(0);
        const bool wide = most_checks_due_in(c, texts, due_in_period);
        add_counts(c, memo, period, texts, wide, r);
        std::vector<const LocalDateKey*> due_keys = read_period_rows(c, memo, texts, due_in_period, wide, r.period_rows);
        add_invoice_numbers(c, r.period_rows);
        keep_listed_in_order(period, r.period_rows, due_keys);
        add_period_figures(period, due_keys, r);
        return r;
    });
}
