#pragma once

#include "app/application/services/access_guard.h"
#include "app/domain/records/loan_records.h"

#include <memory>
#include <vector>

class LoanRepository;

// The loans page's use cases: checks the right, then passes the call on.
// Building it writes the schedule of any loan that lacks one, so the page's
// reads never write.
class LoanService {
public:
    explicit LoanService(std::shared_ptr<LoanRepository> repository, AccessGuard guard);

    const std::shared_ptr<LoanRepository>& repository() const { return m_repository; }

    bool can_manage() const;
    std::vector<LoanOverview> overview(const QString& search = QString()) const;
    std::vector<Loan> list(const QString& search = QString()) const;
    qint64 create(const LoanValues& values) const;
    void remove(qint64 loan_id) const;
    std::vector<LoanInstallment> list_installments(qint64 loan_id) const;
    qint64 pay_installment(qint64 installment_id, const LoanPaymentValues& values) const;
    std::vector<LoanPayment> list_payments(qint64 installment_id) const;
    void update_payment(qint64 payment_id, const LoanPaymentValues& values) const;
    void delete_payment(qint64 payment_id) const;

private:
    std::shared_ptr<LoanRepository> m_repository;
    AccessGuard m_guard;
};
