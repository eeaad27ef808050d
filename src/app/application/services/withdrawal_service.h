/*
 * Declares the service through which pages list, record, change and void owner withdrawals. It
 * keeps only the repository and the guard, so it carries no state from one call to the next.
 */
#pragma once
// Owner withdrawals for the pages; changes need "withdrawals.manage".

#include "app/application/services/access_guard.h"
#include "app/domain/records/withdrawal_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class WithdrawalRepository;

class WithdrawalService {
public:
    explicit WithdrawalService(std::shared_ptr<WithdrawalRepository> repository,
                               AccessGuard guard);

    const std::shared_ptr<WithdrawalRepository>& repository() const { return m_repository; }

    bool can_manage() const;
    // Called without arguments it asks for the "active" status, so a caller wanting other
    // withdrawals must name a status.
    std::vector<OwnerWithdrawal> list(const QString& search = QString(),
                                      const QString& status = QStringLiteral("active")) const;
    qint64 create(const WithdrawalValues& values) const;
    void update(qint64 withdrawal_id, const WithdrawalValues& values) const;
    void void_withdrawal(qint64 withdrawal_id, const QString& reason) const;

private:
    std::shared_ptr<WithdrawalRepository> m_repository;
    AccessGuard m_guard;
};
