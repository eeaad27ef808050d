#pragma once
// The settlement figures of a purchase invoice, defined once. Every query that
// shows or tests what is paid, reserved, remaining or free on an invoice reads
// them from this table, so the list, the single read, the payment checks, the
// cheque capacity and the supplier debt can never disagree.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace store {

// Creates the kept figures of every invoice (its supplier, status and total
// beside what payments, single-invoice cheques and cheque plans pay, reserve
// and hold open), their triggers, and brings them in line with the rows when
// needed; at every opening. A whole list's sums read this narrow table alone.
void keep_invoice_figures(Connection& c);

// A derived table with every column of purchase_invoices plus paid_amount,
// reserved_check_amount, remaining_amount, available_payment_amount (both
// floored at 0) and open_check_count. Use as "FROM " + invoice_figures_table() + " inv".
const QString& invoice_figures_table();
// The kept figures alone, one narrow row per invoice: invoice_id, company_id,
// status, total_amount, paid_amount and remaining_amount (floored at 0, as in
// the table above). For sums over many invoices that need no other column.
const QString& kept_invoice_sums_table();
// Read from the kept figures, so a condition of the outer query reaches the
// invoices and a whole list costs one join.
const QString& invoice_figures_scan_table();
// The same table summed from the payment and cheque rows themselves; tests
// hold the kept figures to it.
const QString& invoice_figures_from_rows_table();

struct InvoiceFigures {
    qint64 invoice_id = 0;
    qint64 total_amount = 0;
    bool is_consignment = false;
    QString status;
    qint64 paid_amount = 0;
    qint64 reserved_check_amount = 0;
    qint64 open_check_count = 0;
    // Total less paid less reserved, not floored.
    qint64 unreserved() const { return total_amount - paid_amount - reserved_check_amount; }
};

// The figures of one invoice on the caller's connection; none when it is missing.
std::optional<InvoiceFigures> invoice_figures(Connection& c, qint64 invoice_id);

}  // namespace store
