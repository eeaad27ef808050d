/*
 * Passes account, transfer, movement and reconciliation calls on to the account store of the
 * database it holds. Each method fetches that store anew through the shared pointer, passes its
 * arguments on unchanged and returns the store's result as it is. No state is kept between calls
 * apart from the pointer itself, so a change in behaviour belongs in the store.
 */
#include "app/infrastructure/repositories/account_repository.h"
#include "app/infrastructure/accounts/account_store.h"

#include "app/infrastructure/sqlite_database.h"

// The methods below use m_database without testing it, so the argument has to pass through
// require_store before it is kept.
AccountRepository::AccountRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

std::vector<Account> AccountRepository::list(const QString& search, const QString& account_type) const
{
    return m_database->accounts().list_accounts(search, account_type);
}

std::optional<Account> AccountRepository::get(qint64 account_id) const { return m_database->accounts().get_account(account_id); }

qint64 AccountRepository::create(const AccountValues& values) const { return m_database->accounts().create_account(values); }

void AccountRepository::update(qint64 account_id, const AccountValues& values) const
{
    m_database->accounts().update_account(account_id, values);
}

// Accounts are removed with a delete call, unlike transfers, which this class can only void.
void AccountRepository::remove(qint64 account_id) const { m_database->accounts().delete_account(account_id); }

std::vector<AccountTransfer> AccountRepository::list_transfers(const QString& search) const
{
    return m_database->accounts().list_account_transfers(search);
}

// The search text goes along with the offset and limit, so the store, not this method, decides
// which rows make up the page.
AccountTransferPage AccountRepository::transfers_page(const QString& search, qint64 offset, qint64 limit) const
{
    return m_database->accounts().list_account_transfers_page(search, offset, limit);
}

std::optional<AccountTransfer> AccountRepository::get_transfer(qint64 transfer_id) const
{
    return m_database->accounts().get_account_transfer(transfer_id);
}

qint64 AccountRepository::create_transfer(const AccountTransferValues& values) const
{
    return m_database->accounts().create_account_transfer(values);
}

void AccountRepository::update_transfer(qint64 transfer_id, const AccountTransferValues& values) const
{
    m_database->accounts().update_account_transfer(transfer_id, values);
}

// A transfer is voided with a reason instead of being deleted, and the reason goes to the store in
// the same call as the id.
void AccountRepository::void_transfer(qint64 transfer_id, const QString& reason) const
{
    m_database->accounts().void_account_transfer(transfer_id, reason);
}

AccountSummary AccountRepository::summary() const { return m_database->accounts().account_summary(); }

// The totals pointer is handed on as received, null included, so nothing here follows it or takes
// ownership of it.
FinancialMovementPage AccountRepository::movements_page(const QString& search, qint64 offset, qint64 limit,
                                                  const FinancialMovementTotals* known) const
{
    return m_database->accounts().list_financial_movements_page(search, offset, limit, known);
}

std::vector<AccountTransaction> AccountRepository::reconciliation_movements(qint64 account_id, bool only_open) const
{
    return m_database->accounts().list_reconciliation_movements(account_id, only_open);
}

// The id names a single transaction, not an account; reconciliation_movements above is the call
// that takes an account id.
void AccountRepository::set_reconciled(qint64 transaction_id, bool reconciled, const QString& note) const
{
    m_database->accounts().set_transaction_reconciled(transaction_id, reconciled, note);
}
