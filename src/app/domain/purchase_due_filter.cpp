/*
 * Picks the purchase invoices that need paying soon, adds up invoice amounts and grades how close
 * a due date is. apply_due_filter first drops rows with nothing to chase, then sorts, and only
 * then cuts by date or by count, so the cut always keeps the nearest ones. The other functions
 * work on their own and do not depend on that selection.
 */
#include "app/domain/purchase_due_filter.h"

#include "app/core/local_dates.h"
#include "app/domain/stored_words.h"

#include <algorithm>

std::vector<PurchaseInvoice> apply_due_filter(const std::vector<PurchaseInvoice>& rows,
                                              const InvoiceDueFilterValues& filter)
{
    std::vector<PurchaseInvoice> due;
    for (const PurchaseInvoice& row : rows)
        if (row.days_until_due && row.remaining_amount > 0 && row.status != purchase_status::SETTLED)
            due.push_back(row);
    std::stable_sort(due.begin(), due.end(), [](const PurchaseInvoice& a, const PurchaseInvoice& b) {
        // Both values can be read without a check because rows lacking days_until_due were left
        // out above.
        if (*a.days_until_due != *b.days_until_due) return *a.days_until_due < *b.days_until_due;
        const LocalDateKey ka = local_date_key(a.due_date), kb = local_date_key(b.due_date);
        if (ka != kb) return ka < kb;
        return a.id < b.id;
    });
    if (filter.mode == QLatin1String("date")) {
        const LocalDateKey until = local_date_key(filter.date);
        // An invoice due on the chosen day itself stays. The count plays no part in this mode.
        std::erase_if(due, [&](const PurchaseInvoice& row) { return until < local_date_key(row.due_date); });
        return due;
    }
    // A negative count becomes 0 and gives an empty list; cast directly to size_t it would turn
    // into a huge number and keep every row.
    if (due.size() > std::size_t(std::max(filter.count, 0))) due.resize(std::size_t(std::max(filter.count, 0)));
    return due;
}

InvoiceTotals invoice_totals(const std::vector<const PurchaseInvoice*>& rows)
{
    InvoiceTotals totals;
    for (const PurchaseInvoice* row : rows) {
        totals.total += row->total_amount;
        totals.paid += row->paid_amount;
        totals.remaining += row->remaining_amount;
    }
    return totals;
}

InvoiceTotals invoice_totals(const std::vector<PurchaseInvoice>& rows)
{
    std::vector<const PurchaseInvoice*> all;
    all.reserve(rows.size());
    for (const PurchaseInvoice& row : rows) all.push_back(&row);
    // The pointers refer to the caller's rows and are used only during this call.
    return invoice_totals(all);
}

QString due_urgency(const PurchaseInvoice& invoice)
{
    // Tested before the days, so a settled invoice whose date has passed is not shown as overdue.
    if (invoice.status == purchase_status::SETTLED) return QStringLiteral("settled");
    if (!invoice.days_until_due) return QStringLiteral("neutral");
    if (*invoice.days_until_due <= 0) return QStringLiteral("overdue");
    if (*invoice.days_until_due <= 15) return QStringLiteral("soon");
    return QStringLiteral("neutral");
}
