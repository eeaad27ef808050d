/*
 * Guards changes to owner withdrawals: create, update and void each require the right before the
 * repository is called, while the list is open to read.
 */
#include "app/application/services/withdrawal_service.h"

#include "app/infrastructure/repositories/withdrawal_repository.h"

namespace {
const QString WITHDRAWAL_MANAGE = QStringLiteral("withdrawals.manage");
}

WithdrawalService::WithdrawalService(std::shared_ptr<WithdrawalRepository> repository, AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))),
      m_guard(std::move(guard))
{
}

// Uses the key the writes require, but answers with a bool instead of refusing.
bool WithdrawalService::can_manage() const { return m_guard.allows(WITHDRAWAL_MANAGE); }

std::vector<OwnerWithdrawal> WithdrawalService::list(const QString& search, const QString& status) const
{
    return m_repository->list(search, status);
}

qint64 WithdrawalService::create(const WithdrawalValues& values) const
{
    m_guard.require(WITHDRAWAL_MANAGE);
    return m_repository->create(values);
}

void WithdrawalService::update(qint64 withdrawal_id, const WithdrawalValues& values) const
{
    m_guard.require(WITHDRAWAL_MANAGE);
    m_repository->update(withdrawal_id, values);
}

void WithdrawalService::void_withdrawal(qint64 withdrawal_id, const QString& reason) const
{
    m_guard.require(WITHDRAWAL_MANAGE);
    // The reason is passed on as typed; no check for an empty one is made at this level.
    m_repository->void_withdrawal(withdrawal_id, reason);
}
