/*
 * Follows an opening balance and a transfer with a fee from the store's account operations into
 * the journal, then reads the trial balance back through the accounting service. The service and
 * the store share one database, which is how the store's writes become visible to the ledger
 * queries.
 */
#include "app/application/services/accounting_service.h"
#include "app/infrastructure/accounts/account_store.h"

#include "app/infrastructure/repositories/accounting_repository.h"
#include "support/account_builders.h"

#include "support/catalog_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

// The books after the store's own account operations, with the ledger set up first.
TEST(LedgerThroughTheStore, OpeningAndATransferWithFeeLeaveTheJournalBalanced)
{
    std::shared_ptr<Database> db = shared_store(QStringLiteral("books"));
    const AccountingService ledger(std::make_shared<AccountingRepository>(db), owner_guard());
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق اصلی"), 2'000'000));
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("حساب جاری")));
    db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000'000, 5'000, QStringLiteral(" 12345 ")));

    qint64 debit = 0;
    qint64 credit = 0;
    // Each side sums to 2,000,000 opening + 1,000,000 out + 1,000,000 in + 5,000 fee = 4,005,000.
    for (const TrialBalanceRow& row : ledger.trial_balance()) {
        debit += row.debit;
        credit += row.credit;
        // The transfer passes through this account once on each side, so it nets to zero.
        if (row.code == QLatin1String("9999")) {
            EXPECT_EQ(row.debit, 1'000'000);
            EXPECT_EQ(row.credit, 1'000'000);
        }
        if (row.code == QLatin1String("5200")) EXPECT_EQ(row.debit, 5'000);
        if (row.code == QLatin1String("3100")) EXPECT_EQ(row.credit, 2'000'000);
    }
    EXPECT_EQ(debit, 4'005'000);
    EXPECT_EQ(credit, 4'005'000);
    EXPECT_TRUE(ledger.integrity().ok);
    const std::vector<JournalEntry> entries = ledger.entries();
    ASSERT_EQ(entries.size(), 4u);
    // The opening entry was made first yet comes last in the list.
    EXPECT_EQ(entries.back().description, QStringLiteral("موجودی اولیه"));
}
