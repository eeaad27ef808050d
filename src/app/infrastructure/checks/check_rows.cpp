/*
 * Turns cheque rows of the two stores into records. The look-ups for one cheque read columns by
 * name and give no value when the id is not found; find_check brings both stores to one shape, so
 * a status change need not know which table it came from. The managed-cheque readers work by
 * column position, for long lists, and share one row function that differs only in how it reads
 * repeating texts.
 */
#include "app/infrastructure/checks/check_rows.h"
#include "app/domain/stored_words.h"


namespace checks {

std::optional<InvoiceCheck> find_legacy(Connection& c, qint64 check_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM invoice_checks WHERE id = ?"), check_id);
    if (!st.executeStep()) return std::nullopt;
    InvoiceCheck row{.id = sql::int64(st, "id"),
                     .invoice_id = sql::int64(st, "invoice_id"),
                     .account_id = sql::int64(st, "account_id"),
                     .check_number = sql::text(st, "check_number"),
                     .bank_name = sql::text(st, "bank_name"),
                     .amount = sql::int64(st, "amount"),
                     .due_date = sql::text(st, "due_date"),
                     .status = sql::text(st, "status"),
                     .created_at = sql::text(st, "created_at"),
                     .updated_at = sql::text(st, "updated_at")};
    // Fills the delivery, return and clearance fields that the initialiser leaves out; it must run
    // while st still stands on the row.
    read_status_fields(row, st);
    return row;
}

// A source other than the planned word is read as legacy, and the result carries the matching
// constant, not the caller's text.
std::optional<CheckState> find_check(Connection& c, const QString& source, qint64 check_id)
{
    const bool planned = source == check_source::PLANNED;
    // The legacy query supplies a plan_id of 0 and the planned one takes account_id from the plan,
    // so the reads by name below work for either row.
    const Connection::Kept kept = c.kept_query(
        planned ? QStringLiteral("SELECT pc.*, cp.account_id FROM planned_checks pc"
                                 " JOIN check_plans cp ON cp.id = pc.plan_id WHERE pc.id = ?")
                : QStringLiteral("SELECT ic.*, 0 AS plan_id FROM invoice_checks ic WHERE ic.id = ?"),
        check_id);
    SQLite::Statement& st = *kept;
    if (!st.executeStep()) return std::nullopt;
    CheckState s{.source = planned ? check_source::PLANNED : check_source::LEGACY,
                 .id = check_id,
                 .plan_id = sql::int64(st, "plan_id"),
                 .account_id = sql::int64(st, "account_id"),
                 .check_number = sql::text(st, "check_number"),
                 .amount = sql::int64(st, "amount"),
                 .status = sql::text(st, "status"),
                 .delivery_date = sql::text(st, "delivery_date"),
                 .recipient_name = sql::text(st, "recipient_name"),
                 .delivery_notes = sql::text(st, "delivery_notes")};
    if (!planned) {
        // A legacy cheque belongs to one invoice and pays it with its whole amount, so it gets a
        // single entry instead of stored allocations.
        s.invoices.emplace_back(sql::int64(st, "invoice_id"), s.amount);
        return s;
    }
    // A planned cheque can be split over several invoices. The order by invoice id makes the list
    // repeatable, and a cheque without allocations ends with an empty one.
    const Connection::Kept al = c.kept_query(QStringLiteral("SELECT invoice_id, amount FROM planned_check_allocations"
                                                            " WHERE check_id = ? ORDER BY invoice_id"),
                                             check_id);
    while (al->executeStep()) s.invoices.emplace_back(sql::int64(*al, 0), sql::int64(*al, 1));
    return s;
}

bool number_taken_on_account(Connection& c, qint64 account_id, const QString& number, const QString& except_source,
                             qint64 except_id)
{
    // The exception applies to its own store alone, as ids can coincide between them. Excepting
    // legacy cheque 12 gives skips of 12 and 0, so planned cheque 12 with the same number still
    // counts as taken. With no source given both skips are 0.
    const qint64 legacy_skip = except_source == check_source::LEGACY ? except_id : 0;
    const qint64 planned_skip = except_source == check_source::PLANNED ? except_id : 0;
    // A planned cheque has its account through its plan, hence the join in the second half. The
    // numbered parameters let both halves use the same account and number.
    return c.scalar_int(QStringLiteral("SELECT EXISTS(SELECT 1 FROM invoice_checks"
                                       "  WHERE account_id = ?1 AND check_number = ?2 AND id <> ?3)"
                                       " OR EXISTS(SELECT 1 FROM planned_checks pc JOIN check_plans cp"
                                       "  ON cp.id = pc.plan_id WHERE cp.account_id = ?1 AND pc.check_number = ?2"
                                       "  AND pc.id <> ?4)"),
                        account_id, number, legacy_skip, planned_skip)
               .value_or(0) != 0;
}

}  // namespace checks

namespace {
// Whole lists pass here row by row: each text is read with one text and one
// length call of the engine.
QString text_at(const SQLite::Statement& st, int column)
{
    // The text is fetched before its length, because the engine may convert the value to UTF-8
    // first and the byte count must be that of the converted text. A null column becomes a null
    // QString.
    const SQLite::Column c = st.getColumn(column);
    const char* text = c.getText(nullptr);
    return text == nullptr ? QString() : QString::fromUtf8(text, c.getBytes());
}
// The engine reads a null column as 0 here.
qint64 int_at(const SQLite::Statement& st, int column) { return st.getColumn(column).getInt64(); }
}  // namespace

namespace {
// One row of the managed-cheque layout; `shared` reads the texts that repeat over many cheques.
template <class Shared>
ManagedCheck managed_check_row(const SQLite::Statement& st, Shared&& shared)
{
    // The numbers are positions in the SELECT, so its column order must match this list; a column
    // put in the middle shifts those after it. Numbers, notes and invoice lists tend to differ per
    // cheque and are read directly.
    return ManagedCheck{.id = int_at(st, 0),
                        .source = shared(1),
                        .check_number = text_at(st, 2),
                        .amount = int_at(st, 3),
                        .due_date = shared(4),
                        .status = shared(5),
                        .delivery_date = shared(6),
                        .recipient_name = shared(7),
                        .delivery_notes = text_at(st, 8),
                        .return_date = shared(9),
                        .return_notes = text_at(st, 10),
                        .clearance_date = shared(11),
                        .clearance_notes = text_at(st, 12),
                        .bank_name = shared(13),
                        .account_id = int_at(st, 14),
                        .company_id = int_at(st, 15),
                        .plan_notes = text_at(st, 16),
                        .company_name = shared(17),
                        .account_name = shared(18),
                        .invoice_count = int_at(st, 19),
                        .invoice_numbers = text_at(st, 20)};
}
}  // namespace

// For single rows: repeating texts are read like the rest, with nothing kept between calls.
ManagedCheck read_managed_check(const SQLite::Statement& st)
{
    return managed_check_row(st, [&st](int column) { return text_at(st, column); });
}

// Sharing lasts as long as the reader, so use one reader for the whole list.
ManagedCheck ManagedCheckListReader::read(const SQLite::Statement& st)
{
    // The stated return type keeps this a reference; without it the lambda would return a copy.
    // That is also why the null case returns a static string, which matches what text_at gives for
    // null.
    return managed_check_row(st, [&](int column) -> const QString& {
        static const QString none;
        return st.getColumn(column).isNull() ? none : m_texts.text(st, column);
    });
}
