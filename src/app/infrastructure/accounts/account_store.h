#pragma once
// Accounts, transfers, movements and reconciliation of one pharmacy file.
// Each operation is one transaction on the calling thread's connection.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct Account;
struct AccountValues;
struct AccountSummary;
struct AccountTransaction;
struct AccountTransfer;
struct AccountTransferPage;
struct FinancialMovementPage;
struct FinancialMovementTotals;
struct AccountTransferValues;

class Connection;

class AccountStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    std::vector<Account> list_accounts(const QString& search = QString(), const QString& account_type = QString()) const;
    std::optional<Account> get_account(qint64 account_id) const;
    qint64 create_account(const AccountValues& values) const;
    void update_account(qint64 account_id, const AccountValues& values) const;
    void delete_account(qint64 account_id) const;
    AccountSummary account_summary() const;
    std::vector<AccountTransfer> list_account_transfers(const QString& search = QString()) const;
    // The rows [offset, offset + limit) of list_account_transfers and how many it has.
    AccountTransferPage list_account_transfers_page(const QString& search, qint64 offset, qint64 limit) const;
    std::optional<AccountTransfer> get_account_transfer(qint64 transfer_id) const;
    qint64 create_account_transfer(const AccountTransferValues& values) const;
    void update_account_transfer(qint64 transfer_id, const AccountTransferValues& values) const;
    void void_account_transfer(qint64 transfer_id, const QString& reason) const;
    std::vector<AccountTransaction> list_financial_movements(const QString& search = QString()) const;
    // The rows [offset, offset + limit) of list_financial_movements, each with its running balance.
    // Totals a previous page of the same search gave save reading them again.
    FinancialMovementPage list_financial_movements_page(const QString& search, qint64 offset, qint64 limit,
                                                        const FinancialMovementTotals* known = nullptr) const;
    std::vector<AccountTransaction> list_reconciliation_movements(qint64 account_id, bool only_open = false) const;
    void set_transaction_reconciled(qint64 transaction_id, bool reconciled, const QString& note = QString()) const;

private:
    struct KeptMovementTotals;
    FinancialMovementTotals movement_totals_kept(Connection& c, const QString& needle, const QString& pattern) const;

    // Recent searches' totals while the file is unchanged: a search over other
    // accounts' texts reads every movement they have.
    mutable std::mutex m_totals_guard;
    mutable std::shared_ptr<const KeptMovementTotals> m_totals;
};
