/*
 * Checks that a page of the financial movements list agrees with the full list on rows, running
 * balances, row count and per-account sums. The full list is the reference: two helpers work the
 * expected balances and totals out of it in memory, relying on its rows running newest first. One
 * test turns pages with and without totals handed back, one runs many searches over edited, voided
 * and directly inserted movements, and one repeats a few searches after each kind of write. In
 * that last test the order of steps matters, because each check ends by reading the search that
 * the next one starts with.
 */
#include "app/domain/records/account_records.h"
#include "app/infrastructure/accounts/account_movements.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The running balance walked over the whole list, oldest row first, per account.
std::vector<qint64> walked_balances(const std::vector<AccountTransaction>& rows)
{
    std::vector<qint64> out(rows.size());
    std::map<qint64, qint64> sums;
    // Goes from the last index down because the oldest row is last; testing before the decrement
    // keeps the unsigned index from wrapping, also for an empty list. An account's sum starts at 0
    // on first use. For one account with rows 30, -20, 100 from newest to oldest, the balances are
    // 110, 80, 100.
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

    // With a search, the expected balance runs over the listed rows alone, so it need not match
    // the account's real balance.
    for (const QString search : {QString(), QStringLiteral("بانک")}) {
        const std::vector<AccountTransaction> whole = db.accounts().list_financial_movements(search);
        const std::vector<qint64> expected = walked_balances(whole);
        // Offsets 3 and 7 are not multiples of the page size of 4, so a page's balances must take
        // in whatever older rows lie below it, wherever it is cut.
        for (qint64 offset : {0, 3, 7, 40}) {
            const FinancialMovementPage page = db.accounts().list_financial_movements_page(search, offset, 4);
            EXPECT_EQ(page.total, qint64(whole.size()));
            // A page turn handing back the totals it was given reads the same rows and balances.
            const FinancialMovementPage turned =
                db.accounts().list_financial_movements_page(search, offset, 4, &page.totals);
            // Stops the test on a mismatch, because the loop below indexes both pages by the size
            // of one.
            ASSERT_EQ(turned.rows.size(), page.rows.size());
            for (std::size_t r = 0; r < page.rows.size(); ++r)
                EXPECT_EQ(turned.rows[r].running_balance, page.rows[r].running_balance);
            for (std::size_t r = 0; r < page.rows.size(); ++r) {
                EXPECT_EQ(page.rows[r].movement.id, whole[std::size_t(offset) + r].id) << offset;
                EXPECT_EQ(page.rows[r].running_balance, expected[std::size_t(offset) + r]) << offset;
            }
            // The subtraction is signed, so an offset past the end goes negative and clamps to 0.
            // With 9 rows, offset 7 expects 2 rows, offset 3 expects 4, and offset 40 expects
            // none.
            EXPECT_EQ(page.rows.size(), std::size_t(std::clamp<qint64>(qint64(whole.size()) - offset, 0, 4)));
        }
    }
    // Unfiltered, each account's newest row ends at the account's balance.
    const FinancialMovementPage first = db.accounts().list_financial_movements_page(QString(), 0, 100);
    std::map<qint64, qint64> newest;
    // try_emplace keeps the first value for an account and ignores later ones; as rows run newest
    // first, that value is the balance at its newest row. The page of 100 has to reach the newest
    // row of both accounts.
    for (const FinancialMovementRow& row : first.rows) newest.try_emplace(row.movement.account_id, row.running_balance);
    EXPECT_EQ(newest[cash], balance_of(db, cash));
    EXPECT_EQ(newest[bank], balance_of(db, bank));
}


// The totals of a filtered list: per account the sum of its listed rows, and the row count.
FinancialMovementTotals summed(const std::vector<AccountTransaction>& rows)
{
    FinancialMovementTotals totals;
    // An account gets an entry as soon as one of its rows is listed, even if the sum is 0, and
    // none otherwise. Comparing the maps therefore also checks which accounts appear.
    for (const AccountTransaction& m : rows) totals.per_account[m.account_id] += m.amount;
    totals.count = qint64(rows.size());
    return totals;
}

// Each expectation sets a page against the full list for the same search. It proves that the two
// agree, not how many rows a search should find.
TEST(FinancialMovementsPage, SearchesOverNamesDescriptionsDatesAndKindsGiveTheWholeListsRowsAndSums)
{
    Database db = fresh_store(QStringLiteral("movement-page-search"));
    AccountStore& accounts = db.accounts();
    const qint64 cash = accounts.create_account(cash_account(QStringLiteral("صندوق"), 9'000));
    const qint64 melli = accounts.create_account(bank_account(QStringLiteral("بانک ملی"), 4'000));
    const qint64 mellat = accounts.create_account(bank_account(QStringLiteral("بانک ملت"), 0));
    accounts.create_account(bank_account(QStringLiteral("بانک بیگردش"), 0));
    // Transfer texts name the other account, so a name search also lists other accounts' rows.
    const qint64 edited = accounts.create_account_transfer(transfer_values(cash, melli, 700, 20));
    const qint64 voided = accounts.create_account_transfer(transfer_values(melli, mellat, 300, 5));
    accounts.create_account_transfer(transfer_values(mellat, cash, 100, 0, {}, QStringLiteral("1403/02/10")));
    // Changes the second account from melli to mellat and the amount from 700 to 650, so rows and
    // sums must follow the edit for searches on either bank's name.
    accounts.update_account_transfer(edited, transfer_values(cash, mellat, 650, 10));
    accounts.void_account_transfer(voided, QStringLiteral("اشتباه"));
    db.write([&](Connection& c) {
        // A zero amount adds to the row count while leaving the sum alone, and the text holds a
        // literal percent sign for the search below.
        store::insert_movement(c, {.account_id = cash, .amount = 0, .entry_kind = QStringLiteral("expense"),
                                   .description = QStringLiteral("هزینه 100% نقد"),
                                   .transaction_date = QStringLiteral("1403/02/10"), .created_at = QStringLiteral("t")});
        // Belongs to melli but names mellat in its text, so a search for mellat must sum it under
        // melli. Its date is earlier than the others although it is inserted last, so insertion
        // order and date order differ.
        store::insert_movement(c, {.account_id = melli, .amount = -40, .entry_kind = QStringLiteral("expense"),
                                   .description = QStringLiteral("کارمزد بانک ملت"),
                                   .transaction_date = QStringLiteral("1402/12/29"), .created_at = QStringLiteral("t")});
    });
    // Renders melli inactive with a changed opening amount; page and list must still treat its
    // movements alike.
    AccountValues closed = bank_account(QStringLiteral("بانک ملی"), 3'000);
    closed.is_active = false;
    accounts.update_account(melli, closed);

    // The percent sign and underscore are wildcards in SQL LIKE, so a page query and a list query
    // that handled them differently would disagree here. The mixed-case entry tests letter case in
    // the kind, and the last word occurs in none of the names or texts written above.
    const QStringList searches = {QString(),           QStringLiteral("بانک ملت"), QStringLiteral("بانک"),
                                  QStringLiteral("ملی"), QStringLiteral("1403/02"),  QStringLiteral("TRANSFER_in"),
                                  QStringLiteral("100%"), QStringLiteral("_"),       QStringLiteral("بیگردش"),
                                  QStringLiteral("هیچ")};
    for (const QString& search : searches) {
        const std::vector<AccountTransaction> whole = accounts.list_financial_movements(search);
        const std::vector<qint64> expected = walked_balances(whole);
        const FinancialMovementTotals sums = summed(whole);
        for (qint64 offset : {0, 2, 5}) {
            const FinancialMovementPage page = accounts.list_financial_movements_page(search, offset, 3);
            EXPECT_EQ(page.total, sums.count) << search.toStdString();
            EXPECT_EQ(page.totals.count, sums.count) << search.toStdString();
            EXPECT_EQ(page.totals.per_account, sums.per_account) << search.toStdString();
            // Stops on a wrong size, which also keeps the indexing of the full list below within
            // its bounds.
            ASSERT_EQ(page.rows.size(), std::size_t(std::clamp<qint64>(qint64(whole.size()) - offset, 0, 3)))
                << search.toStdString() << " at " << offset;
            for (std::size_t r = 0; r < page.rows.size(); ++r) {
                EXPECT_EQ(page.rows[r].movement.id, whole[std::size_t(offset) + r].id) << search.toStdString();
                EXPECT_EQ(page.rows[r].running_balance, expected[std::size_t(offset) + r]) << search.toStdString();
            }
        }
    }
}

// A search's totals are kept while the file is unchanged; each write, from
// this connection or another, is seen by the next page.
TEST(FinancialMovementsPage, KeptSearchTotalsSeeEveryWrite)
{
    Database db = fresh_store(QStringLiteral("movement-page-kept"));
    AccountStore& accounts = db.accounts();
    const qint64 cash = accounts.create_account(cash_account(QStringLiteral("صندوق"), 9'000));
    const qint64 melli = accounts.create_account(bank_account(QStringLiteral("بانک ملی"), 4'000));
    const qint64 mellat = accounts.create_account(bank_account(QStringLiteral("بانک ملت"), 1'000));
    accounts.create_account_transfer(transfer_values(cash, mellat, 700, 20));
    const QStringList searches = {QStringLiteral("بانک ملت"), QString(), QStringLiteral("صندوق")};
    // Reads each search twice against sums freshly worked out from the full list: the first read
    // meets whatever was kept before the write, the second whatever the first left behind.
    const auto same_as_whole_list = [&](const char* when) {
        for (const QString& search : searches) {
            const FinancialMovementTotals sums = summed(accounts.list_financial_movements(search));
            for (int read = 0; read < 2; ++read) {
                const FinancialMovementPage page = accounts.list_financial_movements_page(search, 0, 3);
                EXPECT_EQ(page.total, sums.count) << when << ' ' << search.toStdString();
                EXPECT_EQ(page.totals.per_account, sums.per_account) << when << ' ' << search.toStdString();
            }
        }
        // The next check begins with the search read last.
        accounts.list_financial_movements_page(searches.front(), 0, 3);
    };
    same_as_whole_list("first");
    accounts.create_account_transfer(transfer_values(mellat, cash, 300, 5));
    same_as_whole_list("after a transfer");
    // The new name contains the first search text, so melli's movements must now turn up in that
    // search although none of them was edited.
    AccountValues renamed = bank_account(QStringLiteral("بانک ملت شعبه ۲"), 4'000);
    accounts.update_account(melli, renamed);
    same_as_whole_list("after a rename");
    {
        // Writes through a second connection to the same file, so the first store has to notice a
        // change it did not make itself.
        Database other(db.path());
        other.accounts().create_account_transfer(transfer_values(mellat, melli, 90, 0));
    }
    same_as_whole_list("after a transfer on another connection");

    // Each write below changes rows a kept search has already summed, so it
    // must be read anew; an append alone is read on top of what was kept.
    const qint64 oldest = db.read([](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT MIN(id) FROM account_transactions")).value_or(0);
    });
    const auto sql_write = [&](const char* statement, auto... values) {
        db.write([&](Connection& c) { c.execute(QString::fromUtf8(statement), values...); });
    };
    // The new text contains the first search, so the row may join its results while the table's
    // row count, amounts and highest id stay the same.
    sql_write("UPDATE account_transactions SET description = 'واریز بانک ملت' WHERE id = ?", oldest);
    same_as_whole_list("after an old movement's text is edited");
    // Changes a sum but no row count, so totals checked by count alone would look current.
    sql_write("UPDATE account_transactions SET amount = amount + 55 WHERE id = ?", oldest);
    same_as_whole_list("after an old movement's amount is edited");
    // The grand total and count stay the same; only the split between accounts moves. The
    // statement needs a row with the id after the oldest, as an UPDATE that matches nothing raises
    // no error.
    sql_write("UPDATE account_transactions SET account_id = ? WHERE id = ?", mellat, oldest + 1);
    same_as_whole_list("after an old movement moves to another account");
    sql_write("DELETE FROM account_transactions WHERE id = ?", oldest);
    same_as_whole_list("after an old movement is removed");
    // The caller picks the id, so a row can be placed above or below the highest one. Its text
    // contains the first search, which must therefore take it in.
    const auto insert_at = [&](qint64 id, qint64 account) {
        sql_write("INSERT INTO account_transactions (id, account_id, amount, entry_kind, description, transaction_date,"
                  " created_at) VALUES (?, ?, 25, 'manual', 'دریافت بانک ملت', '1403/01/05', 't')",
                  id, account);
    };
    const qint64 newest = db.read([](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT MAX(id) FROM account_transactions")).value_or(0);
    });
    // Leaves a gap under the new highest id, which the next insert uses.
    insert_at(newest + 10, cash);
    same_as_whole_list("after a movement appended");
    // The id is below the one just added, so a read that only picks up ids above the last one seen
    // would miss this row.
    insert_at(newest + 5, cash);
    same_as_whole_list("after a movement placed below the newest");
    // Renamed alone, no movement touched: the account moves between the named and the searched.
    sql_write("UPDATE accounts SET name = 'صندوق بانک ملت' WHERE id = ?", cash);
    // Cash's new name contains both non-empty searches, so its rows must join the first while
    // staying in the other.
    same_as_whole_list("after an account alone is renamed");
}

}  // namespace
