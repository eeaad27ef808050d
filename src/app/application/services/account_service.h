#pragma once
// Accounts and transfers for the pages; changes need "accounts.manage". A
// transfer's receipt is a copy in the attachment store, never the picked file.

#include "app/application/services/access_guard.h"
#include "app/domain/records/account_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class AccountRepository;
class AttachmentStorage;

class AccountService {
public:
    AccountService(std::shared_ptr<AccountRepository> repository, std::shared_ptr<AttachmentStorage> storage,
                   AccessGuard guard);

    // The page reads one account through here; the service has no get of its own.
    const std::shared_ptr<AccountRepository>& repository() const { return m_repository; }

    // Whether the signed-in user may change accounts, transfers and reconciliation.
    bool can_manage() const;
    // The folder every stored receipt lies in.
    QString receipt_folder() const;

    std::optional<Account> get(qint64 account_id) const;
    AccountSummary summary() const;
    FinancialMovementPage movements_page(const QString& search, qint64 offset, qint64 limit,
                                         const FinancialMovementTotals* known = nullptr) const;
    std::vector<AccountTransaction> reconciliation_movements(qint64 account_id, bool only_open) const;
    void set_reconciled(qint64 transaction_id, bool reconciled, const QString& note = QString()) const;

    std::vector<Account> list(const QString& search = QString(), const QString& account_type = QString()) const;
    qint64 create(const AccountValues& values) const;
    void update(qint64 account_id, const AccountValues& values) const;
    void remove(qint64 account_id) const;

    std::vector<AccountTransfer> list_transfers(const QString& search = QString()) const;
    AccountTransferPage transfers_page(const QString& search, qint64 offset, qint64 limit) const;
    std::optional<AccountTransfer> get_transfer(qint64 transfer_id) const;
    qint64 create_transfer(const AccountTransferValues& values) const;
    void update_transfer(qint64 transfer_id, const AccountTransferValues& values) const;
    void void_transfer(qint64 transfer_id, const QString& reason) const;

private:
    std::shared_ptr<AccountRepository> m_repository;
    std::shared_ptr<AttachmentStorage> m_storage;
    AccessGuard m_guard;
};
