/*
 * Plain value structs for a loan, its instalments and its payments, the last two tied to the loan
 * by loan_id; principal and interest stay in separate integer fields throughout, and no field
 * holds their sum.
 */
#pragma once
// Rows of loans, their payments and their instalment schedule.

#include <QString>
#include <QtGlobal>

#include <optional>

struct Loan {
    qint64 id = 0;
    QString lender;
    QString contract_number;
    QString received_date;
    qint64 principal_amount = 0;
    qint64 interest_amount = 0;
    qint64 installment_count = 0;
    QString first_due_date;
    qint64 destination_account_id = 0;
    QString collateral;
    QString notes;
    QString created_at;
    QString updated_at;
};

struct LoanPayment {
    qint64 id = 0;
    qint64 loan_id = 0;
    // Empty when the payment is tied to no instalment, which keeps that case apart from an id of
    // 0.
    std::optional<qint64> installment_id;
    QString payment_date;
    qint64 principal_amount = 0;
    qint64 interest_amount = 0;
    qint64 account_id = 0;
    QString notes;
    QString created_at;
};

struct LoanInstallment {
    qint64 id = 0;
    qint64 loan_id = 0;
    qint64 installment_number = 0;
    QString due_date;
    qint64 principal_due = 0;
    qint64 interest_due = 0;
    qint64 paid_principal = 0;
    qint64 paid_interest = 0;
    QString status = QStringLiteral("pending");  // "pending", "partial", "paid"
    QString paid_at;
    QString notes;
};
