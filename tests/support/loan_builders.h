/*
 * Builds loan and loan payment records in memory without touching a store. The default due date of
 * the loan equals the default payment date, so a default payment falls on the day the first
 * installment is due.
 */
#pragma once
// Loan values for tests: a plain loan into the given account, changed by the test where it matters.

#include "app/domain/records/loan_records.h"

// With the defaults neither amount divides evenly by the count: 1000000 over 3 is 333333 with 1
// left, and 100 over 3 is 33 with 1 left.
inline LoanValues loan_values(qint64 account_id, qint64 principal = 1000000, qint64 interest = 100, qint64 count = 3,
                              const QString& first_due = QStringLiteral("۱۴۰۳/۰۶/۳۱"))
{
    return LoanValues{
        .lender = QStringLiteral("بانک ملت"),
        .contract_number = QStringLiteral("C-17"),
        .received_date = QStringLiteral("۱۴۰۳/۰۵/۳۱"),
        .principal_amount = principal,
        .interest_amount = interest,
        .installment_count = count,
        .first_due_date = first_due,
        .destination_account_id = account_id,
    };
}

inline LoanPaymentValues payment_values(qint64 account_id, qint64 principal, qint64 interest,
                                        const QString& notes = QString(),
                                        const QString& date = QStringLiteral("۱۴۰۳/۰۶/۳۱"))
{
    return LoanPaymentValues{.payment_date = date,
                             .principal_amount = principal,
                             .interest_amount = interest,
                             .account_id = account_id,
                             .notes = notes};
}
