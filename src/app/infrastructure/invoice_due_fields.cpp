/*
 * Works out an invoice's due date from its date and term, and the days left counted from today to
 * that date.
 */
#include "app/infrastructure/invoice_due_fields.h"

#include "app/core/errors.h"
#include "app/core/local_dates.h"

InvoiceDueFields invoice_due_fields(const QString& invoice_date, qint64 due_days)
{
    return invoice_due_fields(invoice_date, due_days, today_local_key());
}

InvoiceDueFields invoice_due_fields(const QString& invoice_date, qint64 due_days, const LocalDateKey& today)
{
    // A term of zero or less yields empty fields without parsing the date.
    if (due_days <= 0) return {};
    try {
        const QString due_date = add_days_local(invoice_date, due_days);
        return {due_date, days_between_keys(today, local_date_key(due_date))};
    } catch (const UserError&) {
        return {};
    }
}
