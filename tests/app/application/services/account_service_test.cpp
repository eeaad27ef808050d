/*
 * Runs the account service against a real store under two roles. Accounts and a transfer are first
 * written straight to the store, then a viewer reads them and an accountant changes them through
 * services that share the same database. The final checks read the results back through both the
 * service and the store.
 */
#include "app/application/services/account_service.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/infrastructure/repositories/account_repository.h"

#include "support/account_builders.h"
#include "support/catalog_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// Builds a new service per role over the given database, so what one role writes the other can
// read.
AccountService account_service_for(const std::shared_ptr<Database>& db, const QString& role)
{
    return AccountService(std::make_shared<AccountRepository>(db), std::make_shared<AttachmentStorage>(), guard_of(role));
}

TEST(AccountService, AViewOnlyRoleReadsAndTheAccountantChanges)
{
    auto db = shared_store(QStringLiteral("account-service"));
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 1'000));
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    const qint64 transfer = db->accounts().create_account_transfer(transfer_values(cash, bank, 100));

    const AccountService viewer = account_service_for(db, QStringLiteral("viewer"));
    EXPECT_EQ(viewer.list().size(), 2u);
    EXPECT_EQ(viewer.list_transfers().size(), 1u);
    EXPECT_TRUE(viewer.get_transfer(transfer).has_value());
    EXPECT_TRUE(viewer.repository()->get(cash).has_value());

    const AccountService accountant = account_service_for(db, QStringLiteral("accountant"));
    const qint64 other = accountant.create(cash_account(QStringLiteral("دیگر")));
    // The transfer moves from the bank to the new account and is then voided, so it no longer
    // names the bank when that account is removed.
    accountant.update_transfer(transfer, transfer_values(cash, other, 200));
    accountant.void_transfer(transfer, QStringLiteral("اشتباه"));
    accountant.remove(bank);
    EXPECT_EQ(accountant.list(QStringLiteral("دیگر")).front().id, other);
    EXPECT_FALSE(db->accounts().get_account(bank).has_value());
}

}  // namespace
