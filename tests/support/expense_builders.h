/*
 * Builds expense and recurring-template values in memory, without touching a store, so a test
 * spells out only what it cares about. The ids are taken as given, and the caller must have
 * created those rows before saving the values.
 */
#pragma once
// Expense and recurring-template values for tests.

#include "app/domain/records/expense_records.h"

// The default date is 1403/02/10 in Persian digits. Fields not named in the initializer keep the
// defaults of ExpenseValues.
inline ExpenseValues expense_values(qint64 category_id, qint64 account_id, qint64 amount,
                                    const QString& date = QStringLiteral("۱۴۰۳/۰۲/۱۰"),
                                    const QString& description = QStringLiteral("اجاره اردیبهشت"))
{
    return ExpenseValues{.category_id = category_id,
                         .account_id = account_id,
                         .amount = amount,
                         .expense_date = date,
                         .description = description};
}

// The description is fixed, so templates made here differ only by the arguments passed.
inline RecurringExpenseValues recurring_values(qint64 category_id, qint64 account_id, const QString& frequency,
                                               qint64 interval, const QString& next_due, qint64 amount = 50000)
{
    return RecurringExpenseValues{.category_id = category_id,
                                  .account_id = account_id,
                                  .amount = amount,
                                  .description = QStringLiteral("اجاره ماهانه"),
                                  .frequency = frequency,
                                  .interval_count = interval,
                                  .next_due_date = next_due};
}
