#pragma once
// Rows of loans, their payments and their instalment schedule.

#include "app/domain/stored_words.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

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
    // Read with the loan: the receiving account's name and what was paid so far.
    QString destination_account;
    qint64 paid_principal = 0;
    qint64 paid_interest = 0;
};

struct LoanPayment {
    qint64 id = 0;
    qint64 loan_id = 0;
    std::optional<qint64> installment_id;
    QString payment_date;
    qint64 principal_amount = 0;
    qint64 interest_amount = 0;
    qint64 account_id = 0;
    QString notes;
    QString created_at;
    QString account_name;  // the paying account's name, read with the payment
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
    QString status = loan_installment_status::PENDING;
    QString paid_at;
    QString notes;
};

// A new loan. Missing amounts and counts are 0.
struct LoanValues {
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
};

// A payment on one instalment, or its edit.
struct LoanPaymentValues {
    QString payment_date;
    qint64 principal_amount = 0;
    qint64 interest_amount = 0;
    std::optional<qint64> account_id;
    QString notes;
};

// A loan with its whole schedule, as the loans page reads them in one go.
// schedule_error names why a loan that should have instalments has none.
struct LoanOverview {
    Loan loan;
    std::vector<LoanInstallment> installments;
    QString schedule_error;
};
