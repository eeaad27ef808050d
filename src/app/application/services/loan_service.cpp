/*
 * Checks the loans right before each call that creates, removes or pays, then hands the work to
 * the repository and returns its result unchanged. Reads skip the check. The constructor has to
 * finish first, since it fills in the schedules that the later reads count on.
 */
#include "app/application/services/loan_service.h"

#include "app/infrastructure/repositories/loan_repository.h"

namespace {
const QString LOAN_MANAGE = QStringLiteral("loans.manage");
}

// The schedules are built in the body, after both members are set and without asking the guard, so
// a user who may only read still finds them complete. A failure there leaves no service behind.
LoanService::LoanService(std::shared_ptr<LoanRepository> repository, AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))), m_guard(std::move(guard))
{
    m_repository->build_missing_schedules();
}

bool LoanService::can_manage() const { return m_guard.allows(LOAN_MANAGE); }

std::vector<LoanOverview> LoanService::overview(const QString& search) const { return m_repository->overview(search); }

std::vector<Loan> LoanService::list(const QString& search) const { return m_repository->list(search); }

qint64 LoanService::create(const LoanValues& values) const
{
    m_guard.require(LOAN_MANAGE);
    return m_repository->create(values);
}

void LoanService::remove(qint64 loan_id) const
{
    m_guard.require(LOAN_MANAGE);
    m_repository->remove(loan_id);
}

std::vector<LoanInstallment> LoanService::list_installments(qint64 loan_id) const
{
    return m_repository->list_installments(loan_id);
}

qint64 LoanService::pay_installment(qint64 installment_id, const LoanPaymentValues& values) const
{
    m_guard.require(LOAN_MANAGE);
    return m_repository->pay_installment(installment_id, values);
}

std::vector<LoanPayment> LoanService::list_payments(qint64 installment_id) const
{
    return m_repository->list_payments(installment_id);
}

void LoanService::update_payment(qint64 payment_id, const LoanPaymentValues& values) const
{
    m_guard.require(LOAN_MANAGE);
    m_repository->update_payment(payment_id, values);
}

void LoanService::delete_payment(qint64 payment_id) const
{
    m_guard.require(LOAN_MANAGE);
    m_repository->delete_payment(payment_id);
}
