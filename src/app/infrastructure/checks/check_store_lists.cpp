// The cheques page's reads: one filtered, sorted page of the list with its
// row count, the cards' figures and the rows of a span of due dates (all over
// the kept list of check_list_memo.h), and the names already written on
// cheques. The SQL functions of check_sql_functions.h read dates as the page
// shows them.

#include "app/infrastructure/checks/check_store.h"

#include "app/infrastructure/checks/check_rows.h"
#include "app/infrastructure/checks/check_list_memo.h"
#include "app/infrastructure/checks/check_sql_functions.h"
#include "app/domain/check_rules.h"
#include "app/domain/records/check_records.h"
#include "app/domain/stored_words.h"

#include <tuple>

namespace {

// The list's order: status rank, due date, id, then planned ahead of legacy.
QString rank_of(const QString& status)
{
    // The argument goes into the SQL as text, so it must be a column expression, not a status
    // value. A status outside the four gets 9 and sorts after them.
    return QStringLiteral("CASE %1 WHEN 'waiting' THEN 0 WHEN 'delivered' THEN 1 WHEN 'returned' THEN 2"
                          " WHEN 'cleared' THEN 3 ELSE 9 END")
        .arg(status);
}

// Reads pc.id from the statement around it, so it works only where planned_checks is aliased pc.
// group_concat over no rows gives NULL, which COALESCE turns into an empty text.
const QString PLANNED_INVOICES = QStringLiteral(
    "COALESCE((SELECT group_concat(pi.invoice_number, '، ') FROM planned_check_allocations al"
    " JOIN purchase_invoices pi ON pi.id = al.invoice_id WHERE al.check_id = pc.id), '')");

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
// Must keep the same columns in the same order as PLANNED_ROW, because read_managed_check reads
// both. A legacy cheque has no plan and hangs on one purchase invoice, hence the empty notes and
// the fixed count of 1.
const QString LEGACY_ROW = QStringLiteral(
    "SELECT ic.id AS id, 'legacy' AS source, ic.check_number, ic.amount, ic.due_date AS due_date,"
    " ic.status AS status, ic.delivery_date,"
    " ic.recipient_name, ic.delivery_notes, ic.return_date, ic.return_notes, ic.clearance_date, ic.clearance_notes,"
    " ic.bank_name, ic.account_id, pi.company_id, '', COALESCE(co.name, ''), COALESCE(a.name, ''), 1,"
    " pi.invoice_number FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
    " LEFT JOIN companies co ON co.id = pi.company_id LEFT JOIN accounts a ON a.id = ic.account_id");

}  // namespace

namespace checks {

// The source picks the table and the id is bound to its WHERE clause. An unknown source gives
// nullopt before any SQL runs; a cheque that is gone, or whose inner joins find no partner, gives
// nullopt as well.
std::optional<ManagedCheck> managed_check(Connection& c, const QString& source, qint64 check_id)
{
    const bool planned = source == check_source::PLANNED;
    if (!planned && source != check_source::LEGACY) return std::nullopt;
    Connection::Kept st = c.kept_query(planned ? PLANNED_ROW + QStringLiteral(" WHERE pc.id = ?")
                                               : LEGACY_ROW + QStringLiteral(" WHERE ic.id = ?"),
                                       check_id);
    if (!st->executeStep()) return std::nullopt;
    return read_managed_check(*st);
}

}  // namespace checks

// Call it with m_memo_guard held, and keep holding it while the returned reference is used:
// another call may replace m_memo when the kept one does not serve its connection.
checks::CheckListMemo& CheckStore::kept_list(Connection& c) const
{
    if (!m_memo || !m_memo->serves(c)) m_memo = std::make_shared<checks::CheckListMemo>(c);
    return *m_memo;
}

// Works in two steps inside one read: the memo picks the (source, id) pairs and the total, then
// each full row is fetched by its key in the picked order.
CheckListPage CheckStore::list_managed_check_page(const CheckListRequest& request) const
{
    return read([&](Connection& c) {
        CheckListPage page;
        std::vector<CheckRef> picked;
        {
            // The inner block frees the lock before the row queries, so other threads wait for the
            // memo step alone. The picked pairs are copied out for that reason.
            const std::lock_guard lock(m_memo_guard);
            std::tie(picked, page.total) = kept_list(c).page(c, request);
        }
        // A pair whose row can't be read is skipped, so the page may hold fewer rows than were
        // picked while the total stays as the memo counted it.
        for (const auto& [source, id] : picked)
            if (std::optional<ManagedCheck> row = checks::managed_check(c, source, id)) page.rows.push_back(std::move(*row));
        return page;
    });
}

CheckSummary CheckStore::summarise_managed_checks(const LocalDateKey& today) const
{
    return read([&](Connection& c) {
        const std::lock_guard lock(m_memo_guard);
        return kept_list(c).summary(today);
    });
}

std::vector<ManagedCheck> CheckStore::list_managed_checks_due(const LocalDateKey& first, const LocalDateKey& last) const
{
    // Packs a date into one number whose order is the date order: 1403/2/15 becomes 14030000 + 200
    // + 15 = 14030215. An all-zero first date would give 0, which the lower bound of 1 below
    // replaces.
    const auto number = [](const LocalDateKey& k) { return qint64(k.year) * 10000 + k.month * 100 + k.day; };
    return read([&](Connection& c) {
        std::vector<CheckRef> picked;
        {
            // Unreadable dates (key 0) stay off the calendar.
            const std::lock_guard lock(m_memo_guard);
            picked = kept_list(c).due_between(std::max<qint64>(1, number(first)), number(last));
        }
        std::vector<ManagedCheck> rows;
        rows.reserve(picked.size());
        for (const auto& [source, id] : picked)
            if (std::optional<ManagedCheck> row = checks::managed_check(c, source, id)) rows.push_back(std::move(*row));
        return rows;
    });
}

QStringList CheckStore::list_check_names(CheckNameField field) const
{
    const bool banks = field == CheckNameField::bank;
    // Numbers every cheque in list order, then keeps each name once at its earliest position:
    // names A, B, A at positions 1, 2, 3 come out as A, B. A planned cheque's bank is taken from
    // its plan, a legacy one's from the cheque itself. At equal ids src puts planned (0) before
    // legacy (1).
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
        // Has to come before the query: SQLite resolves function names while preparing a
        // statement, and this one calls cheque_due_key.
        checks::ensure_list_functions(c);
        QStringList names;
        SQLite::Statement st = c.query(text);
        while (st.executeStep()) {
            // Trimming serves only the blank test. Names are returned as stored, so two spellings
            // that differ by a trailing space remain two entries.
            const QString name = sql::text(st, 0);
            if (!name.trimmed().isEmpty()) names.append(name);
        }
        return names;
    });
}
