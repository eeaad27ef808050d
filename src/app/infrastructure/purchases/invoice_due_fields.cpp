/*
 * Works out an invoice's due date and days left from its date and term, and remembers the results
 * of one day in a cache that all threads share under a mutex.
 */
#include "app/infrastructure/purchases/invoice_due_fields.h"

#include "app/core/errors.h"
#include "app/core/local_dates.h"

#include <QHash>
#include <QPair>

#include <mutex>

InvoiceDueFields invoice_due_fields(const QString& invoice_date, qint64 due_days)
{
    return invoice_due_fields(invoice_date, due_days, today_local_key());
}

InvoiceDueFields invoice_due_fields(const QString& invoice_date, qint64 due_days, const LocalDateKey& today)
{
    if (due_days <= 0) return {};
    try {
        // A term of 30 days gives 2 when today is 28 days after the invoice date, and -1 after 31.
        const QString due_date = add_days_local(invoice_date, due_days);
        return {due_date, days_between_keys(today, local_date_key(due_date))};
    } catch (const UserError&) {
        return {};
    }
}

InvoiceDueFields remembered_due_fields(const QString& invoice_date, qint64 due_days, const LocalDateKey& today)
{
    if (due_days <= 0) return {};
    static std::mutex guard;
    static LocalDateKey day;
    static QHash<QPair<QString, qint64>, InvoiceDueFields> known;
    const QPair<QString, qint64> key(invoice_date, due_days);
    {
        const std::lock_guard lock(guard);
        if (day == today) {
            const auto it = known.constFind(key);
            if (it != known.constEnd()) return *it;
        }
    }
    // Worked out with the mutex free, so two threads may compute the same pair; the day is
    // compared again below because another thread may have changed it meanwhile.
    const InvoiceDueFields fields = invoice_due_fields(invoice_date, due_days, today);
    const std::lock_guard lock(guard);
    // A new day, or a very long session over many files, starts afresh.
    if (day != today || known.size() > 200'000) {
        known.clear();
        day = today;
    }
    known.insert(key, fields);
    return fields;
}
