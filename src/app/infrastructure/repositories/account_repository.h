/*
 * Declares a small class that shares ownership of a database and offers account work in three
 * groups: the accounts themselves, their movements with reconciliation, and the transfers. The
 * methods are const even where they write, because const protects only the pointer and not the
 * database behind it.
 */
#pragma once
// Accounts and transfers of one pharmacy store; every call goes to its Database.

#include "app/domain/records/account_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// A forward declaration is enough here, since the header only stores and returns a shared pointer;
// the source file includes what the calls need.
class Database;

class AccountRepository {
public:
    explicit AccountRepository(std::shared_ptr<Database> database);

    const std::shared_ptr<Database>& database() const { return m_database; }

    std::vector<Account> list(const QString& search = QString(), const QString& account_type = QString()) const;
    std::optional<Account> get(qint64 account_id) const;
    qint64 create(const AccountValues& values) const;
    void update(qint64 account_id, const AccountValues& values) const;
    void remove(qint64 account_id) const;

    AccountSummary summary() const;
    // The known totals are optional: a caller that leaves them out passes null down to the store.
    FinancialMovementPage movements_page(const QString& search, qint64 offset, qint64 limit,
                                         const FinancialMovementTotals* known = nullptr) const;
    std::vector<AccountTransaction> reconciliation_movements(qint64 account_id, bool only_open) const;
    void set_reconciled(qint64 transaction_id, bool reconciled, const QString& note) const;

    std::vector<AccountTransfer> list_transfers(const QString& search = QString()) const;
    AccountTransferPage transfers_page(const QString& search, qint64 offset, qint64 limit) const;
    std::optional<AccountTransfer> get_transfer(qint64 transfer_id) const;
    qint64 create_transfer(const AccountTransferValues& values) const;
    void update_transfer(qint64 transfer_id, const AccountTransferValues& values) const;
    void void_transfer(qint64 transfer_id, const QString& reason) const;

private:
    // Shared ownership keeps the database alive for as long as this repository exists, even if its
    // creator lets go first.
    std::shared_ptr<Database> m_database;
};
