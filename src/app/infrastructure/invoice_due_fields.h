#pragma once
// The due date and days left of a purchase invoice, derived from its date and
// payment term whenever an invoice list is read; neither is stored.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct InvoiceDueFields {
    QString due_date;                       // empty: no term, or an unreadable invoice date
    std::optional<qint64> days_until_due;   // 0 on the due day, negative once passed
};

InvoiceDueFields invoice_due_fields(const QString& invoice_date, qint64 due_days);

// Fills due_date and days_until_due of every row from its invoice_date and due_days.
template <class Row>
std::vector<Row>& attach_invoice_due_fields(std::vector<Row>& rows)
{
    for (Row& row : rows) {
        InvoiceDueFields fields = invoice_due_fields(row.invoice_date, row.due_days);
        row.due_date = std::move(fields.due_date);
        row.days_until_due = fields.days_until_due;
    }
    return rows;
}
