/*
 * Lists the invoices of a company that a cheque can still be drawn against, in two steps: SQL
 * picks and orders them by what is left to pay, then the search text is matched in memory.
 */
#include "app/infrastructure/sqlite_database.h"

#include "app/infrastructure/invoice_figures.h"
#include "app/infrastructure/records/check_records.h"

#include <QStringList>

std::vector<CheckEligibleInvoice> Database::list_check_eligible_invoices(qint64 company_id, const QString& search) const
{
    std::vector<CheckEligibleInvoice> rows = read([&](Connection& c) {
        std::vector<CheckEligibleInvoice> found;
        // Rows with nothing left, or less, drop out here, so allocatable_amount is above zero in
        // each result; id settles the order of invoices with the same date.
        SQLite::Statement st = c.query(QStringLiteral("SELECT inv.* FROM ") + store::invoice_figures_table() +
                                           QStringLiteral(" inv WHERE inv.company_id = ? AND inv.available_payment_amount > 0"
                                                          " ORDER BY inv.invoice_date, inv.id"),
                                       company_id);
        while (st.executeStep())
            found.push_back({.id = sql::int64(st, "id"),
                             .invoice_number = sql::text(st, "invoice_number"),
                             .invoice_date = sql::text(st, "invoice_date"),
                             .total_amount = sql::int64(st, "total_amount"),
                             .status = sql::text(st, "status"),
                             .paid_amount = sql::int64(st, "paid_amount"),
                             .reserved_amount = sql::int64(st, "reserved_check_amount"),
                             .allocatable_amount = sql::int64(st, "available_payment_amount")});
        return found;
    });
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty()) return rows;
    std::vector<CheckEligibleInvoice> kept;
    for (CheckEligibleInvoice& row : rows) {
        // The needle may span fields because they are joined by one space: "17 1403" finds number
        // A-17 dated 1403/02/05. The total is plain digits, 1500000, without separators.
        const QString text = QStringList{row.invoice_number, row.invoice_date, QString::number(row.total_amount),
                                         row.status}
                                 .join(QLatin1Char(' '))
                                 .toLower();
        // Moving is fine since rows is dropped afterwards.
        if (text.contains(needle)) kept.push_back(std::move(row));
    }
    return kept;
}
