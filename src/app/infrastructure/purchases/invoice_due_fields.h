#pragma once
// The due date and days left of a purchase invoice, derived from its date and
// payment term whenever an invoice list is read; neither is stored.

#include "app/core/local_dates.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct InvoiceDueFields {
    QString due_date;                       // empty: no term, or an unreadable invoice date
    std::optional<qint64> days_until_due;   // 0 on the due day, negative once passed
};

InvoiceDueFields invoice_due_fields(const QString& invoice_date, qint64 due_days);
InvoiceDueFields invoice_due_fields(const QString& invoice_date, qint64 due_days, const LocalDateKey& today);

// The due fields against one today, kept for every date and term asked for
// on that day: a whole book repeats a few thousand pairs, and the same ones at
// every read. Safe from any thread.
InvoiceDueFields remembered_due_fields(const QString& invoice_date, qint64 due_days, const LocalDateKey& today);

// Fills due_date and days_until_due of every row from its invoice_date and
// due_days, against one today.
template <class Row>
std::vector<Row>& attach_invoice_due_fields(std::vector<Row>& rows)
{
    const LocalDateKey today = today_local_key();
    // A list in date order repeats each date and term over many rows in a row.
    const Row* previous = nullptr;
    for (Row& row : rows) {
        if (previous != nullptr && row.due_days == previous->due_days && row.invoice_date == previous->invoice_date) {
            row.due_date = previous->due_date;
            row.days_until_due = previous->days_until_due;
        } else {
            const InvoiceDueFields fields = remembered_due_fields(row.invoice_date, row.due_days, today);
            row.due_date = fields.due_date;
            row.days_until_due = fields.days_until_due;
        }
        previous = &row;
    }
    return rows;
}
