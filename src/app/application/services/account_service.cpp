#include "app/application/services/account_service.h"

#include "app/infrastructure/repositories/account_repository.h"

namespace {
const QString MANAGE = QStringLiteral("accounts.manage");
}

AccountService::AccountService(std::shared_ptr<AccountRepository> repository, AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))),
      m_guard(std::move(guard))
{
}

std::vector<Account> AccountService::list(const QString& search, const QString& account_type) const
{
    return m_repository->list(search, account_type);
}

qint64 AccountService::create(const AccountValues& values) const
{
    m_guard.require(MANAGE);
    return m_repository->create(values);
}

void AccountService::update(qint64 account_id, const AccountValues& values) const
{
    m_guard.require(MANAGE);
    m_repository->update(account_id, values);
}

void AccountService::remove(qint64 account_id) const
{
    m_guard.require(MANAGE);
    m_repository->remove(account_id);
}

std::vector<AccountTransfer> AccountService::list_transfers(const QString& search) const
{
    return m_repository->list_transfers(search);
}

std::optional<AccountTransfer> AccountService::get_transfer(qint64 transfer_id) const
{
    return m_repository->get_transfer(transfer_id);
}

qint64 AccountService::create_transfer(const AccountTransferValues& values) const
{
    m_guard.require(MANAGE);
    return m_repository->create_transfer(values);
}

void AccountService::update_transfer(qint64 transfer_id, const AccountTransferValues& values) const
{
    m_guard.require(MANAGE);
    m_repository->update_transfer(transfer_id, values);
}

void AccountService::void_transfer(qint64 transfer_id, const QString& reason) const
{
    m_guard.require(MANAGE);
    m_repository->void_transfer(transfer_id, reason);
}
