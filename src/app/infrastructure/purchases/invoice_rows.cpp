/*
 * Turns rows of the invoice select into PurchaseInvoice records, either one by one or through a
 * reader that reuses repeated texts over a long list. Both ways find the columns by name once per
 * statement and then read by position, so the select and the column names looked up must stay in
 * agreement. The due date and the days until due are not set here; callers add them afterwards.
 */
#include "app/infrastructure/purchases/invoice_rows.h"

#include "app/infrastructure/store/sqlite_connection.h"

#include <cstring>

namespace purchase_rows {

// The figures text must be usable after FROM and offer a company_id. Callers append conditions
// that use the alias inv. Being an inner join, it drops an invoice whose supplier row does not
// exist.
QString invoice_select(const QString& figures)
{
    return QStringLiteral("SELECT inv.*, co.name AS company_name FROM ") + figures +
       QStringLiteral(" inv JOIN companies co ON co.id = inv.company_id");
}

// Looking up by name leaves the column order of the figures table free to change, but SQLiteCpp
// throws for a name the statement lacks, so a select without one of these columns fails here,
// before any row is read.
InvoiceColumns::InvoiceColumns(const SQLite::Statement& st)
    : id(st.getColumnIndex("id")),
      company_id(st.getColumnIndex("company_id")),
      invoice_number(st.getColumnIndex("invoice_number")),
      invoice_date(st.getColumnIndex("invoice_date")),
      total_amount(st.getColumnIndex("total_amount")),
      due_days(st.getColumnIndex("due_days")),
      notes(st.getColumnIndex("notes")),
      is_consignment(st.getColumnIndex("is_consignment")),
      status(st.getColumnIndex("status")),
      created_at(st.getColumnIndex("created_at")),
      updated_at(st.getColumnIndex("updated_at")),
      company_name(st.getColumnIndex("company_name")),
      paid_amount(st.getColumnIndex("paid_amount")),
      reserved_check_amount(st.getColumnIndex("reserved_check_amount")),
      remaining_amount(st.getColumnIndex("remaining_amount")),
      available_payment_amount(st.getColumnIndex("available_payment_amount"))
{
}

// The positions must come from this statement or one with the same columns, and the statement must
// stand on a row.
PurchaseInvoice read_invoice(const SQLite::Statement& st, const InvoiceColumns& at)
{
    return PurchaseInvoice{.id = sql::int64(st, at.id),
                       .company_id = sql::int64(st, at.company_id),
                       .invoice_number = sql::text(st, at.invoice_number),
                       .invoice_date = sql::text(st, at.invoice_date),
                       .total_amount = sql::int64(st, at.total_amount),
                       .due_days = sql::int64(st, at.due_days),
                       .notes = sql::text(st, at.notes),
                       .is_consignment = sql::int64(st, at.is_consignment) != 0,
                       .status = sql::text(st, at.status),
                       .created_at = sql::text(st, at.created_at),
                       .updated_at = sql::text(st, at.updated_at),
                       .company_name = sql::text(st, at.company_name),
                       .paid_amount = sql::int64(st, at.paid_amount),
                       .reserved_check_amount = sql::int64(st, at.reserved_check_amount),
                       .remaining_amount = sql::int64(st, at.remaining_amount),
                       .available_payment_amount = sql::int64(st, at.available_payment_amount)};
}

const QString& InvoiceListReader::text(const SQLite::Statement& st, int column, Last& last)
{
    const SQLite::Column value = st.getColumn(column);
    const char* raw = static_cast<const char*>(value.getBlob());
    const int size = value.getBytes();
    // The known flag makes the first row decode even when its value is empty, which would
    // otherwise equal the empty initial bytes. Sizes are compared first, so memcmp stays within
    // both buffers. Dates A, A, B, A decode three times, as only the previous value is remembered.
    if (!last.known || last.bytes.size() != size || std::memcmp(last.bytes.constData(), raw, std::size_t(size)) != 0) {
        // A deep copy, because SQLite's buffer does not outlive the next step of the statement.
        last.bytes = QByteArray(raw, size);
        last.text = sql::text(st, column);
        last.known = true;
    }
    // The reference is to the remembered text and changes with the next differing value, so the
    // caller has to copy it; a QString copy shares the characters.
    return last.text;
}

PurchaseInvoice InvoiceListReader::read(const SQLite::Statement& st)
{
    const qint64 company_id = sql::int64(st, m_at.company_id);
    auto company = m_companies.constFind(company_id);
    // The name is decoded at a supplier's first row and then found by id, so it is reused even
    // when suppliers alternate from row to row.
    if (company == m_companies.constEnd()) company = m_companies.insert(company_id, sql::text(st, m_at.company_name));
    // Each repeating column has its own remembered value, so a creation stamp does not displace
    // the date. Number and notes are decoded for every row.
    return PurchaseInvoice{.id = sql::int64(st, m_at.id),
                           .company_id = company_id,
                           .invoice_number = sql::text(st, m_at.invoice_number),
                           .invoice_date = text(st, m_at.invoice_date, m_date),
                           .total_amount = sql::int64(st, m_at.total_amount),
                           .due_days = sql::int64(st, m_at.due_days),
                           .notes = sql::text(st, m_at.notes),
                           .is_consignment = sql::int64(st, m_at.is_consignment) != 0,
                           .status = text(st, m_at.status, m_status),
                           .created_at = text(st, m_at.created_at, m_created),
                           .updated_at = text(st, m_at.updated_at, m_updated),
                           .company_name = *company,
                           .paid_amount = sql::int64(st, m_at.paid_amount),
                           .reserved_check_amount = sql::int64(st, m_at.reserved_check_amount),
                           .remaining_amount = sql::int64(st, m_at.remaining_amount),
                           .available_payment_amount = sql::int64(st, m_at.available_payment_amount)};
}

}  // namespace purchase_rows
