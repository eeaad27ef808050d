// The balances a money-out check reads are kept by triggers; they must always
// equal the sum of the account's movements, and a start-up mends any that do not.

#include "app/infrastructure/store/store_rules.h"

#include "app/infrastructure/sqlite_database.h"
#include "support/purchase_builders.h"
#include "support/store_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// "account:sum of movements:kept balance" for every account.
QStringList balances(const Database& db)
{
    // The sum is worked out from the movements and set beside the kept row. An account without
    // movements sums to 0, while a missing balance row shows as "none", so a lost row can be told
    // from a balance of 0.
    return db.read([](Connection& c) {
        QStringList rows;
        SQLite::Statement st = c.query(QStringLiteral(
            "SELECT a.id, COALESCE((SELECT SUM(t.amount) FROM account_transactions t WHERE t.account_id = a.id), 0),"
            " (SELECT b.balance FROM account_balances b WHERE b.account_id = a.id) FROM accounts a ORDER BY a.id"));
        while (st.executeStep())
            rows << QStringLiteral("%1:%2:%3").arg(st.getColumn(0).getInt64()).arg(st.getColumn(1).getInt64()).arg(
                        st.getColumn(2).isNull() ? QStringLiteral("none") : QString::number(st.getColumn(2).getInt64()));
        return rows;
    });
}

// Inserts straight into the table, past the account store, so only the triggers can bring the
// balance along. SQLite restores the last insert id when a trigger ends, so the id returned is the
// movement's.
qint64 add_movement(const Database& db, qint64 account, qint64 amount)
{
    return db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date,"
                                 " created_at) VALUES (?, ?, 'sale', '1403-02-01', '2024-01-01T00:00:00')"),
                  account, amount);
        return c.last_insert_id();
    });
}

}  // namespace

TEST(AccountBalances, FollowEveryMovementWrittenAndAreWorkedOutAnewAtStartUp)
{
    const QString path = fresh_store_path(QStringLiteral("balances"));
    auto db = std::make_unique<Database>(path);
    const qint64 cash = add_account(*db, QStringLiteral("صندوق"), "cash", 5'000);
    const qint64 bank = add_account(*db, QStringLiteral("بانک"), "bank", 0);
    const qint64 spare = add_account(*db, QStringLiteral("یدک"), "cash", 0);
    const qint64 sale = add_movement(*db, cash, 700);
    const qint64 moved = add_movement(*db, cash, -200);
    add_movement(*db, bank, 1'000);
    db->write([&](Connection& c) {
        // Three kinds of update: a new amount, a move to another account with a new amount, and a
        // change that touches neither. The move has to take -200 off the cash account and put -250
        // on the bank.
        c.execute(QStringLiteral("UPDATE account_transactions SET amount = 900 WHERE id = ?"), sale);
        c.execute(QStringLiteral("UPDATE account_transactions SET account_id = ?, amount = -250 WHERE id = ?"), bank, moved);
        c.execute(QStringLiteral("UPDATE account_transactions SET description = 'x' WHERE account_id = ?"), cash);
    });
    // Cash is 5,000 + 900 = 5,900, its opening amount being a movement too; bank is 1,000 - 250 =
    // 750. The spare account has had no movement and so has no balance row yet.
    const QStringList expected = {QStringLiteral("%1:5900:5900").arg(cash), QStringLiteral("%1:750:750").arg(bank),
                                  QStringLiteral("%1:0:none").arg(spare)};
    EXPECT_EQ(balances(*db), expected);
    db->read([&](Connection& c) {
        EXPECT_EQ(store::current_account_balance(c, cash), 5'900);
        // A missing balance row reads as 0 and is not an error.
        EXPECT_EQ(store::current_account_balance(c, spare), 0);
    });

    db->write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), sale); });
    EXPECT_EQ(balances(*db)[0], QStringLiteral("%1:5000:5000").arg(cash));

    // Balances gone out of step (a row lost, a row wrong) while a trigger was away, as
    // another program may leave them, are mended by the next start-up, which puts it back.
    db->write([&](Connection& c) {
        c.raw().exec("DROP TRIGGER balance_after_movement_delete");
        // Cash is now kept as 5,001 against movements of 5,000, and the next line leaves the bank
        // with no row at all.
        c.execute(QStringLiteral("UPDATE account_balances SET balance = balance + 1 WHERE account_id = ?"), cash);
        c.execute(QStringLiteral("DELETE FROM account_balances WHERE account_id = ?"), bank);
    });
    // The old store must be gone first; assigning straight away would build the new one while the
    // old still had the file open.
    db.reset();
    db = std::make_unique<Database>(path);
    // The start-up also gives the spare account a row, so "none" has become 0.
    EXPECT_EQ(balances(*db), (QStringList{QStringLiteral("%1:5000:5000").arg(cash), QStringLiteral("%1:750:750").arg(bank),
                                          QStringLiteral("%1:0:0").arg(spare)}));

    // The spare account has had a balance row since the start-up, so the count of 0 below shows
    // that the row went with its account.
    db->write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM accounts WHERE id = ?"), spare); });
    EXPECT_EQ(*db->read([&](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM account_balances WHERE account_id = ?"), spare);
    }), 0);
}
