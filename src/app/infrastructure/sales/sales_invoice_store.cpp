// Every read derives an invoice's figures from its lines, discount and
// receipts; line totals come from the one domain rule (sales_line_total), so
// the lists, the editor and the printed document agree to the rial.

#include "app/infrastructure/sales/sales_invoice_store.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/core/money_limits.h"
#include "app/domain/records/sales_records.h"
#include "app/domain/sales_invoice_rules.h"
#include "app/domain/stored_words.h"

#include <QHash>

namespace {

const QString SALES_INVOICE_NOT_FOUND = QStringLiteral("فاکتور فروش پیدا نشد.");
const QString BELOW_RECEIVED = QStringLiteral("مبلغ جدید فاکتور نمیتواند از جمع دریافتهای ثبتشده کمتر باشد.");
const QString HAS_RECEIPTS = QStringLiteral("فاکتور دارای سابقه دریافت است؛ ابتدا دریافت اشتباه را حذف کنید.");
const QString NO_RECEIPTS_ALLOWED = QStringLiteral("امکان ثبت دریافت برای این فاکتور وجود ندارد.");
const QString RECEIPT_NOT_POSITIVE = QStringLiteral("مبلغ دریافت باید بیشتر از صفر باشد.");
const QString RECEIPT_ABOVE_REMAINING = QStringLiteral("مبلغ دریافت از مانده فاکتور بیشتر است.");
const QString RECEIPT_DATE_CAPTION = QStringLiteral("تاریخ دریافت");

// The invoices with their receipt sums; the lines are summed in code by the line rule.
const QString SUMMARY_SELECT = QStringLiteral(
    "SELECT i.*, COALESCE(r.received, 0) AS received_amount FROM sales_invoices i "
    "LEFT JOIN (SELECT invoice_id, SUM(amount) AS received FROM sales_invoice_receipts GROUP BY invoice_id) r "
    "ON r.invoice_id = i.id ");
// Used by both queries of list_sales_invoices, so that headers and lines are chosen by the same
// test. ?1 is the trimmed search text, ?2 its LIKE pattern and ?3 the status filter; the numbers
// let ?2 be bound once for its five uses. An empty search matches every invoice, and a filter word
// not listed in the CASE falls to ELSE 1 and keeps all statuses.
const QString LIST_FILTER = QStringLiteral(
    "WHERE (?1 = '' OR i.invoice_number LIKE ?2 ESCAPE '\\' OR i.customer_name LIKE ?2 ESCAPE '\\' "
    "OR i.customer_phone LIKE ?2 ESCAPE '\\' OR i.customer_national_id LIKE ?2 ESCAPE '\\' "
    "OR i.notes LIKE ?2 ESCAPE '\\') AND (CASE ?3 WHEN 'active' THEN i.document_status <> 'cancelled' "
    "WHEN 'draft' THEN i.document_status = 'draft' WHEN 'final' THEN i.document_status = 'final' "
    "WHEN 'cancelled' THEN i.document_status = 'cancelled' ELSE 1 END) ");

// Needs a row from SUMMARY_SELECT, since received_amount is not a column of the invoice table but
// is summed there. The figures that depend on the lines and the payment status are still unset;
// finish fills them in.
SalesInvoice read_header(const SQLite::Statement& st)
{
    return SalesInvoice{
        .id = sql::int64(st, "id"),
        .invoice_number = sql::text(st, "invoice_number"),
        .customer_name = sql::text(st, "customer_name"),
        .customer_phone = sql::text(st, "customer_phone"),
        .customer_national_id = sql::text(st, "customer_national_id"),
        .customer_address = sql::text(st, "customer_address"),
        .invoice_date = sql::text(st, "invoice_date"),
        .due_date = sql::text(st, "due_date"),
        .discount_amount = sql::int64(st, "discount_amount"),
        .notes = sql::text(st, "notes"),
        .document_status = sql::text(st, "document_status"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
        .received_amount = sql::int64(st, "received_amount"),
    };
}

// The total is worked out on reading and is not among the columns written by replace_items, so a
// change to the line rule also shows in invoices already stored.
SalesInvoiceLine read_line(const SQLite::Statement& st)
{
    SalesInvoiceLine line{.id = sql::int64(st, "id"),
                          .invoice_id = sql::int64(st, "invoice_id"),
                          .description = sql::text(st, "description"),
                          .quantity = sql::real(st, "quantity"),
                          .unit = sql::text(st, "unit"),
                          .unit_price = sql::int64(st, "unit_price"),
                          .discount_amount = sql::int64(st, "discount_amount"),
                          .sort_order = sql::int64(st, "sort_order")};
    line.total = sales_line_total(line.quantity, line.unit_price, line.discount_amount);
    return line;
}

// The second half of reading an invoice, shared by the list and the single read. The figures must
// be set before the payment status, which is judged from the invoice they are written into.
void finish(SalesInvoice& invoice, qint64 subtotal, const LocalDateKey& today)
{
    apply_sales_invoice_figures(invoice, subtotal, invoice.received_amount);
    invoice.payment_status = sales_payment_status(invoice, today);
}

// Reads header, lines and receipts in three queries and returns nothing if the header is missing.
// It takes the caller's connection, so update_sales_invoice and add_sales_invoice_receipt can run
// it inside their own write and check against the state they are about to change.
std::optional<SalesInvoice> find_invoice(Connection& c, qint64 invoice_id)
{
    std::optional<SalesInvoice> invoice;
    {
        Connection::Kept st = c.kept_query(SUMMARY_SELECT + QStringLiteral("WHERE i.id = ?"), invoice_id);
        if (!st->executeStep()) return std::nullopt;
        invoice = read_header(*st);
    }
    // Summed from the rounded line totals, not from raw quantities and prices, so the subtotal
    // matches the lines as shown: totals of 300 and 450 give 750.
    qint64 subtotal = 0;
    {
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT * FROM sales_invoice_items WHERE invoice_id = ? ORDER BY sort_order, id"), invoice_id);
        while (st->executeStep()) {
            invoice->items.push_back(read_line(*st));
            subtotal = checked_sum(subtotal, invoice->items.back().total);
        }
    }
    // Newest receipt first, with the id deciding between receipts of one day. These rows are for
    // display; the received sum already came with the header.
    Connection::Kept st = c.kept_query(
        QStringLiteral("SELECT * FROM sales_invoice_receipts WHERE invoice_id = ? ORDER BY receipt_date DESC, id DESC"),
        invoice_id);
    while (st->executeStep())
        invoice->receipts.push_back({.id = sql::int64(*st, "id"),
                                     .invoice_id = sql::int64(*st, "invoice_id"),
                                     .receipt_date = sql::text(*st, "receipt_date"),
                                     .amount = sql::int64(*st, "amount"),
                                     .method = sql::text(*st, "method"),
                                     .reference = sql::text(*st, "reference"),
                                     .description = sql::text(*st, "description"),
                                     .created_at = sql::text(*st, "created_at")});
    finish(*invoice, subtotal, today_local_key());
    return invoice;
}

// A due date may be left blank, and blank text must not reach canonical_local_date, which is kept
// for real dates.
QString optional_date(const QString& text)
{
    return text.trimmed().isEmpty() ? QString() : canonical_local_date(text);
}

// Binds one set of values to either statement, so the placeholder order in both callers' SQL must
// follow this one. The first ten values are the same; an INSERT ends with created_at and
// updated_at, both now, while an UPDATE ends with updated_at and the id. created_at is thus left
// alone on an edit.
void write_header(Connection& c, const QString& sql_text, const SalesInvoiceValues& v, const QString& now,
                  std::optional<qint64> invoice_id)
{
    // An empty status means final, on an update as well as on creation, so a caller editing a
    // draft has to pass its status along.
    const QString status = v.document_status.isEmpty() ? QString(sales_document_status::FINAL) : v.document_status;
    if (invoice_id)
        c.execute(sql_text, v.invoice_number.trimmed(), v.customer_name.trimmed(), v.customer_phone.trimmed(),
                  v.customer_national_id.trimmed(), v.customer_address.trimmed(), canonical_local_date(v.invoice_date),
                  optional_date(v.due_date), v.discount_amount, v.notes.trimmed(), status, now, *invoice_id);
    else
        c.execute(sql_text, v.invoice_number.trimmed(), v.customer_name.trimmed(), v.customer_phone.trimmed(),
                  v.customer_national_id.trimmed(), v.customer_address.trimmed(), canonical_local_date(v.invoice_date),
                  optional_date(v.due_date), v.discount_amount, v.notes.trimmed(), status, now, now);
}

// Deletes all lines and writes the given ones, so line ids change with each save and must not be
// kept by callers. An empty list leaves the invoice without lines. Runs inside the caller's write,
// which joins the deletion and the inserts to the header's change.
void replace_items(Connection& c, qint64 invoice_id, const std::vector<SalesInvoiceLineValues>& lines)
{
    c.execute(QStringLiteral("DELETE FROM sales_invoice_items WHERE invoice_id = ?"), invoice_id);
    // Positions follow the order of the list from 0, so three lines get 0, 1 and 2, and
    // find_invoice reads them back in that order.
    qint64 order = 0;
    for (const SalesInvoiceLineValues& line : lines)
        c.execute(QStringLiteral("INSERT INTO sales_invoice_items (invoice_id, description, quantity, unit, unit_price, "
                                 "discount_amount, sort_order) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  invoice_id, line.description.trimmed(), line.quantity,
                  line.unit.trimmed().isEmpty() ? QStringLiteral("عدد") : line.unit.trimmed(), line.unit_price,
                  line.discount_amount, order++);
}

}  // namespace

// Reads the headers first and then the lines of the same invoices in one further query, so the
// number of queries does not grow with the number of invoices. The rows returned have their
// figures and payment status, but items and receipts stay empty; get_sales_invoice fills those.
std::vector<SalesInvoice> SalesInvoiceStore::list_sales_invoices(const QString& search, const QString& document_filter) const
{
    const QString needle = search.trimmed();
    return read([&](Connection& c) {
        std::vector<SalesInvoice> rows;
        // Maps an invoice id to its place in rows, so that lines arriving in any order find their
        // invoice.
        QHash<qint64, std::size_t> at;
        {
            Connection::Kept st = c.kept_query(
                SUMMARY_SELECT + LIST_FILTER + QStringLiteral("ORDER BY i.invoice_date DESC, i.id DESC"), needle,
                sql::like_contains(needle), document_filter);
            while (st->executeStep()) {
                rows.push_back(read_header(*st));
                at.insert(rows.back().id, rows.size() - 1);
            }
        }
        // Starts at 0 for each row, so an invoice without lines, which the join below leaves out,
        // still gets a subtotal.
        std::vector<qint64> subtotals(rows.size(), 0);
        // Kept apart from the header query, because joining the lines there would repeat an
        // invoice once for each of its lines.
        Connection::Kept st = c.kept_query(QStringLiteral(
            "SELECT i.id, t.quantity, t.unit_price, t.discount_amount FROM sales_invoices i "
            "JOIN sales_invoice_items t ON t.invoice_id = i.id ") + LIST_FILTER, needle, sql::like_contains(needle),
            document_filter);
        while (st->executeStep()) {
            const auto found = at.constFind(sql::int64(*st, 0));
            // A line whose invoice is not among the headers read above has no place to be added
            // to.
            if (found == at.constEnd()) continue;
            const qint64 line = sales_line_total(st->getColumn(1).getDouble(), sql::int64(*st, 2), sql::int64(*st, 3));
            subtotals[*found] = checked_sum(subtotals[*found], line);
        }
        // Read once for the whole list, so that all rows are judged against the same day even if
        // midnight passes during the loop.
        const LocalDateKey today = today_local_key();
        for (std::size_t i = 0; i < rows.size(); ++i) finish(rows[i], subtotals[i], today);
        return rows;
    });
}

std::optional<SalesInvoice> SalesInvoiceStore::get_sales_invoice(qint64 invoice_id) const
{
    return read([&](Connection& c) { return find_invoice(c, invoice_id); });
}

// Suggests a number from the date's prefix and the last number that begins with it. Nothing is
// written, so the number is not reserved: a second call before an invoice is saved starts from the
// same last number.
QString SalesInvoiceStore::next_sales_invoice_number(const QString& date_text) const
{
    const QString prefix = sales_invoice_number_prefix(date_text);
    const std::optional<QString> last = read([&](Connection& c) {
        // mid(1) cuts off the leading % of the "contains" pattern, so the prefix must stand at the
        // start of the number: %ABC% becomes ABC%. The last number is that of the newest row by
        // id, not the highest by text.
        return c.scalar_text(QStringLiteral("SELECT invoice_number FROM sales_invoices WHERE invoice_number LIKE ? "
                                            "ESCAPE '\\' ORDER BY id DESC LIMIT 1"),
                             sql::like_contains(prefix).mid(1));
    });
    // The leading :: picks the free function of the domain rules; without it the name would
    // resolve to this method.
    return ::next_sales_invoice_number(prefix, last);
}

qint64 SalesInvoiceStore::create_sales_invoice(const SalesInvoiceValues& values,
                                               const std::vector<SalesInvoiceLineValues>& lines) const
{
    // The amounts are checked before the write begins, so refused values do not touch the
    // database.
    check_sales_invoice_amounts(values, lines);
    return write([&](Connection& c) {
        write_header(c,
                     QStringLiteral("INSERT INTO sales_invoices (invoice_number, customer_name, customer_phone, "
                                    "customer_national_id, customer_address, invoice_date, due_date, discount_amount, "
                                    "notes, document_status, created_at, updated_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     values, local_now_text(), std::nullopt);
        // Must be read before replace_items, whose own inserts would change the last insert id to
        // that of a line.
        const qint64 id = c.last_insert_id();
        replace_items(c, id, lines);
        return id;
    });
}

// Replaces the header and all lines in one write, and refuses a total below what has already been
// received.
void SalesInvoiceStore::update_sales_invoice(qint64 invoice_id, const SalesInvoiceValues& values,
                                             const std::vector<SalesInvoiceLineValues>& lines) const
{
    check_sales_invoice_amounts(values, lines);
    write([&](Connection& c) {
        // The received sum is read inside the write, not taken from the caller, whose copy may be
        // out of date.
        const std::optional<SalesInvoice> stored = find_invoice(c, invoice_id);
        if (!stored) throw UserError(SALES_INVOICE_NOT_FOUND);
        // With 700 received, a new total of 700 is accepted and 699 is refused. The total is
        // worked out from the new lines and the new discount, before anything is stored.
        if (calculate_sales_invoice_total(lines, values.discount_amount) < stored->received_amount)
            throw UserError(BELOW_RECEIVED);
        write_header(c,
                     QStringLiteral("UPDATE sales_invoices SET invoice_number = ?, customer_name = ?, customer_phone = ?, "
                                    "customer_national_id = ?, customer_address = ?, invoice_date = ?, due_date = ?, "
                                    "discount_amount = ?, notes = ?, document_status = ?, updated_at = ? WHERE id = ?"),
                     values, local_now_text(), invoice_id);
        // Has to follow the UPDATE directly, as the statements in replace_items would overwrite
        // the count of changed rows.
        if (c.changes() == 0) throw UserError(SALES_INVOICE_NOT_FOUND);
        replace_items(c, invoice_id, lines);
    });
}

// Changes just the status and updated_at, leaving lines and receipts as they are. An id without a
// row changes nothing and raises no error, unlike update_sales_invoice.
void SalesInvoiceStore::set_sales_invoice_status(qint64 invoice_id, const QString& status) const
{
    write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE sales_invoices SET document_status = ?, updated_at = ? WHERE id = ?"), status,
                  local_now_text(), invoice_id);
    });
}

// Deleting an invoice that is already gone counts as done and returns quietly. One with receipts
// is refused, whatever their sum, as the test counts rows and not money.
void SalesInvoiceStore::delete_sales_invoice(qint64 invoice_id) const
{
    write([&](Connection& c) {
        if (!c.scalar_int(QStringLiteral("SELECT id FROM sales_invoices WHERE id = ?"), invoice_id)) return;
        if (c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM sales_invoice_receipts WHERE invoice_id = ?"), invoice_id)
                .value_or(0)
            > 0)
            throw UserError(HAS_RECEIPTS);
        c.execute(QStringLiteral("DELETE FROM sales_invoices WHERE id = ?"), invoice_id);
    });
}

// Returns the new receipt's id. A missing and a cancelled invoice get the same refusal, while a
// draft may take receipts. The first failed check is the one reported: the invoice, then the
// amount, then the date.
qint64 SalesInvoiceStore::add_sales_invoice_receipt(qint64 invoice_id, const SalesInvoiceReceiptValues& values) const
{
    return write([&](Connection& c) {
        const std::optional<SalesInvoice> invoice = find_invoice(c, invoice_id);
        if (!invoice || invoice->document_status == sales_document_status::CANCELLED) throw UserError(NO_RECEIPTS_ALLOWED);
        if (values.amount <= 0) throw UserError(RECEIPT_NOT_POSITIVE);
        // The remaining amount was worked out by find_invoice within this same write. With 400
        // remaining, a receipt of 400 settles the invoice and 401 is refused.
        if (values.amount > invoice->remaining_amount) throw UserError(RECEIPT_ABOVE_REMAINING);
        // The date is tested before canonical_local_date converts it in the insert below, so a bad
        // one is refused under its own caption.
        require_valid_sales_date(values.receipt_date, RECEIPT_DATE_CAPTION);
        c.execute(QStringLiteral("INSERT INTO sales_invoice_receipts (invoice_id, receipt_date, amount, method, reference, "
                                 "description, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  invoice_id, canonical_local_date(values.receipt_date), values.amount,
                  values.method.isEmpty() ? QString(sales_receipt_method::OTHER) : values.method, values.reference.trimmed(),
                  values.description.trimmed(), local_now_text());
        return c.last_insert_id();
    });
}

// No stored sum needs correcting: the received and remaining amounts and the payment status are
// derived anew at the next read. An unknown id deletes nothing and raises no error.
void SalesInvoiceStore::delete_sales_invoice_receipt(qint64 receipt_id) const
{
    write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM sales_invoice_receipts WHERE id = ?"), receipt_id);
    });
}
