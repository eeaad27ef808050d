#pragma once
// The loans of one pharmacy file.
// Each operation is one transaction on the calling thread's connection.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct Loan;
struct LoanInstallment;
struct LoanOverview;
struct LoanPayment;
struct LoanValues;
struct LoanPaymentValues;

class LoanStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    std::vector<Loan> list_loans(const QString& search = QString()) const;
    // Every loan of list_loans with its instalments, read in one transaction that writes nothing.
    std::vector<LoanOverview> list_loan_overview(const QString& search = QString()) const;
    // Writes the schedule of each loan that lacks one; a loan whose dates cannot
    // be read is left as it is. Gives how many loans got a schedule.
    int build_missing_schedules() const;
    qint64 create_loan(const LoanValues& values) const;
    void delete_loan(qint64 loan_id) const;
    std::vector<LoanInstallment> list_loan_installments(qint64 loan_id) const;
    qint64 pay_loan_installment(qint64 installment_id, const LoanPaymentValues& values) const;
    std::vector<LoanPayment> list_loan_payments(qint64 installment_id) const;
    void update_loan_payment(qint64 payment_id, const LoanPaymentValues& values) const;
    void delete_loan_payment(qint64 payment_id) const;
};
