#pragma once
// Accounts and transfers for the pages; changes need "accounts.manage".

#include "app/application/services/access_guard.h"
#include "app/domain/records/account_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class AccountRepository;

class AccountService {
public:
    explicit AccountService(std::shared_ptr<AccountRepository> repository, AccessGuard guard);

    // The page reads one account through here; the service has no get of its own.
    const std::shared_ptr<AccountRepository>& repository() const { return m_repository; }

    std::vector<Account> list(const QString& search = QString(), const QString& account_type = QString()) const;
    qint64 create(const AccountValues& values) const;
    void update(qint64 account_id, const AccountValues& values) const;
    void remove(qint64 account_id) const;

    std::vector<AccountTransfer> list_transfers(const QString& search = QString()) const;
    std::optional<AccountTransfer> get_transfer(qint64 transfer_id) const;
    qint64 create_transfer(const AccountTransferValues& values) const;
    void update_transfer(qint64 transfer_id, const AccountTransferValues& values) const;
    void void_transfer(qint64 transfer_id, const QString& reason) const;

private:
    std::shared_ptr<AccountRepository> m_repository;
    AccessGuard m_guard;
};
