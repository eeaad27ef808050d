#pragma once
// The due date and days left of a purchase invoice, derived from its date and
// payment term whenever an invoice list is read; neither is stored.

#include "app/core/local_dates.h"

#include <QHash>
#include <QPair>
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

// Fills due_date and days_until_due of every row from its invoice_date and
// due_days, against one today; rows of one date and term are worked out once.
template <class Row>
std::vector<Row>& attach_invoice_due_fields(std::vector<Row>& rows)
{
    const LocalDateKey today = today_local_key();
    QHash<QPair<QString, qint64>, InvoiceDueFields> worked_out;
    for (Row& row : rows) {
        const QPair<QString, qint64> key(row.invoice_date, row.due_days);
        auto it = worked_out.constFind(key);
        if (it == worked_out.constEnd()) it = worked_out.insert(key, invoice_due_fields(row.invoice_date, row.due_days, today));
        row.due_date = it->due_date;
        row.days_until_due = it->days_until_due;
    }
    return rows;
}
