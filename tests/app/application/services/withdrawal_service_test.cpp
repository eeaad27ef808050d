/*
 * Follows owner withdrawals through the service and checks the cash balance they leave. The
 * account and the first withdrawal are written straight through the stores, then an accountant
 * lists them and a manager updates, creates and voids on the same database.
 */
#include "app/application/services/withdrawal_service.h"
#include "app/infrastructure/withdrawals/withdrawal_store.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/repositories/withdrawal_repository.h"

#include "support/account_builders.h"
#include "support/catalog_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

WithdrawalService withdrawal_service_for(const std::shared_ptr<Database>& db, const QString& role)
{
    return WithdrawalService(std::make_shared<WithdrawalRepository>(db), guard_of(role));
}

TEST(WithdrawalService, TheAccountantReadsAndTheManagerChanges)
{
    auto db = shared_store(QStringLiteral("withdrawal-service"));
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 1'000));
    const qint64 id = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 100));

    const WithdrawalService accountant = withdrawal_service_for(db, QStringLiteral("accountant"));
    EXPECT_EQ(accountant.list().size(), 1u);
    // The withdrawal is taken off the opening balance: 1,000 - 100 = 900.
    EXPECT_EQ(balance_of(*db, cash), 900);

    const WithdrawalService manager = withdrawal_service_for(db, QStringLiteral("manager"));
    manager.update(id, withdrawal_values(QStringLiteral("علی"), cash, 300));
    const qint64 second = manager.create(withdrawal_values(QStringLiteral("رضا"), cash, 200));
    manager.void_withdrawal(second, QStringLiteral("اشتباه"));
    // The update replaces the first amount instead of adding to it, and voiding gives the 200
    // back: 1,000 - 300 = 700.
    EXPECT_EQ(balance_of(*db, cash), 700);
    // The voided row stays in the store and is counted here.
    EXPECT_EQ(manager.list(QString(), QStringLiteral("all")).size(), 2u);
    EXPECT_EQ(manager.repository()->get(second)->status, QStringLiteral("voided"));
}

}  // namespace
