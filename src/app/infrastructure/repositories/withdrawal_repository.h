/*
 * Declares a thin, stateless front over the Database's withdrawals store, holding nothing but the
 * shared pointer.
 */
#pragma once
// Owner withdrawals of one pharmacy store; every call goes to its Database.

#include "app/domain/records/withdrawal_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class Database;

class WithdrawalRepository {
public:
    // Shares ownership: the Database stays alive at least as long as this repository or a copy of
    // it.
    explicit WithdrawalRepository(std::shared_ptr<Database> database);

    const std::shared_ptr<Database>& database() const { return m_database; }

    // Called without arguments, it passes an empty search and the status "active".
    std::vector<OwnerWithdrawal> list(const QString& search = QString(),
                                      const QString& status = QStringLiteral("active")) const;
    std::optional<OwnerWithdrawal> get(qint64 withdrawal_id) const;
    qint64 create(const WithdrawalValues& values) const;
    void update(qint64 withdrawal_id, const WithdrawalValues& values) const;
    void void_withdrawal(qint64 withdrawal_id, const QString& reason) const;

private:
    std::shared_ptr<Database> m_database;
};
