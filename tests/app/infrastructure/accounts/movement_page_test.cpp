#include "app/domain/records/account_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The running balance walked over the whole list, oldest row first, per account.
std::vector<qint64> walked_balances(const std::vector<AccountTransaction>& rows)
{
    std::vector<qint64> out(rows.size());
    std::map<qint64, qint64> sums;
    for (std::size_t i = rows.size(); i-- > 0;) out[i] = sums[rows[i].account_id] += rows[i].amount;
    return out;
}

TEST(FinancialMovementsPage, EveryPageCarriesTheBalanceOfTheWholeListWalkedOldestFirst)
{
    Database db = fresh_store(QStringLiteral("movement-page"));
    const qint64 cash = db.accounts().create_account(cash_account(QStringLiteral("صندوق"), 5'000));
    const qint64 bank = db.accounts().create_account(bank_account(QStringLiteral("بانک"), 2'000));
    for (int i = 0; i < 6; ++i) db.accounts().create_account_transfer(transfer_values(cash, bank, 100 + i, i % 2));
    db.accounts().create_account_transfer(transfer_values(bank, cash, 50, 0, QStringLiteral("R-9")));

    for (const QString search : {QString(), QStringLiteral("بانک")}) {
        const std::vector<AccountTransaction> whole = db.accounts().list_financial_movements(search);
        const std::vector<qint64> expected = walked_balances(whole);
        for (qint64 offset : {0, 3, 7, 40}) {
            const FinancialMovementPage page = db.accounts().list_financial_movements_page(search, offset, 4);
            EXPECT_EQ(page.total, qint64(whole.size()));
            // A page turn handing back the totals it was given reads the same rows and balances.
            const FinancialMovementPage turned =
                db.accounts().list_financial_movements_page(search, offset, 4, &page.totals);
            ASSERT_EQ(turned.rows.size(), page.rows.size());
            for (std::size_t r = 0; r < page.rows.size(); ++r)
                EXPECT_EQ(turned.rows[r].running_balance, page.rows[r].running_balance);
            for (std::size_t r = 0; r < page.rows.size(); ++r) {
                EXPECT_EQ(page.rows[r].movement.id, whole[std::size_t(offset) + r].id) << offset;
                EXPECT_EQ(page.rows[r].running_balance, expected[std::size_t(offset) + r]) << offset;
            }
            EXPECT_EQ(page.rows.size(), std::size_t(std::clamp<qint64>(qint64(whole.size()) - offset, 0, 4)));
        }
    }
    // Unfiltered, each account's newest row ends at the account's balance.
    const FinancialMovementPage first = db.accounts().list_financial_movements_page(QString(), 0, 100);
    std::map<qint64, qint64> newest;
    for (const FinancialMovementRow& row : first.rows) newest.try_emplace(row.movement.account_id, row.running_balance);
    EXPECT_EQ(newest[cash], balance_of(db, cash));
    EXPECT_EQ(newest[bank], balance_of(db, bank));
}

}  // namespace
