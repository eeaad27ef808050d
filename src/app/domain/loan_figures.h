#pragma once
// What the loans page shows of a loan and its instalments: what remains, and
// which instalments are overdue or due within the coming week.

#include "app/core/local_dates.h"
#include "app/domain/records/loan_records.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

enum class DueState { None, DueSoon, Overdue };

// A due date as typed or stored, read leniently: Persian digits and "-" are
// accepted, a first part of four characters is the year, otherwise the text is
// day/month/year. Anything else is (9999, 12, 31), a date never due.
LocalDateKey loan_date_key(const QString& text);

qint64 installment_remaining(const LoanInstallment& installment);
qint64 installment_total(const LoanInstallment& installment);  // principal and interest due
qint64 installment_paid(const LoanInstallment& installment);
qint64 payment_total(const LoanPayment& payment);

// What is left of each part of an instalment; for an edit, as if the edited
// payment had not been made.
struct InstallmentRemainders {
    qint64 principal = 0;
    qint64 interest = 0;
};
InstallmentRemainders installment_remainders(const LoanInstallment& installment,
                                             const std::optional<LoanPayment>& edited = std::nullopt);
// Overdue before today, due soon up to today plus seven days; "today" is taken
// in the calendar of the due date. Nothing is due once the instalment is paid.
DueState installment_due_state(const LoanInstallment& installment, const QDate& today);

struct LoanFigures {
    qint64 remaining_principal = 0;
    qint64 remaining_interest = 0;
    qint64 remaining = 0;
    bool settled = false;
};
LoanFigures loan_figures(const Loan& loan);

struct DueCounts {
    int overdue = 0;
    int due_soon = 0;
};
DueCounts count_due(const std::vector<LoanInstallment>& installments, const QDate& today);

struct LoanBookSummary {
    qint64 principal_total = 0;
    qint64 remaining_total = 0;
    qint64 remaining_interest_total = 0;
    int active_count = 0;
    DueCounts due;
};
LoanBookSummary summarize_loans(const std::vector<LoanOverview>& loans, const QDate& today);
