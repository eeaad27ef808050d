/*
 * Keeps owner withdrawals through the transactions of AreaStore; the record types are only forward
 * declared, so callers that use their fields include the records header.
 */
#pragma once
// Owner withdrawals of one pharmacy file.
// Each operation is one transaction on the calling thread's connection.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct OwnerWithdrawal;
struct WithdrawalValues;

class WithdrawalStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    std::vector<OwnerWithdrawal> list_owner_withdrawals(const QString& search = QString(),
                                                        const QString& status = QStringLiteral("active")) const;
    // Empty when no row has this id.
    std::optional<OwnerWithdrawal> get_owner_withdrawal(qint64 withdrawal_id) const;
    // Returns the new row's id, or raises UserError for refused values.
    qint64 create_owner_withdrawal(const WithdrawalValues& values) const;
    void update_owner_withdrawal(qint64 withdrawal_id, const WithdrawalValues& values) const;
    void void_owner_withdrawal(qint64 withdrawal_id, const QString& reason) const;
};
