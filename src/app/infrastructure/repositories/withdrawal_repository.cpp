/*
 * Hands owner-withdrawal reads and writes on to the withdrawals store reached through the shared
 * Database. The pointer goes through require_store once, in the constructor, and the methods then
 * dereference it with no check of their own. Each call asks the Database for its store anew, and
 * arguments and results pass through unchanged, so the rules for a withdrawal belong in that
 * store.
 */
#include "app/infrastructure/repositories/withdrawal_repository.h"
#include "app/infrastructure/withdrawals/withdrawal_store.h"

#include "app/infrastructure/sqlite_database.h"

WithdrawalRepository::WithdrawalRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

std::vector<OwnerWithdrawal> WithdrawalRepository::list(const QString& search, const QString& status) const
{
    return m_database->withdrawals().list_owner_withdrawals(search, status);
}

std::optional<OwnerWithdrawal> WithdrawalRepository::get(qint64 withdrawal_id) const
{
    return m_database->withdrawals().get_owner_withdrawal(withdrawal_id);
}

qint64 WithdrawalRepository::create(const WithdrawalValues& values) const
{
    return m_database->withdrawals().create_owner_withdrawal(values);
}

void WithdrawalRepository::update(qint64 withdrawal_id, const WithdrawalValues& values) const
{
    m_database->withdrawals().update_owner_withdrawal(withdrawal_id, values);
}

void WithdrawalRepository::void_withdrawal(qint64 withdrawal_id, const QString& reason) const
{
    m_database->withdrawals().void_owner_withdrawal(withdrawal_id, reason);
}
