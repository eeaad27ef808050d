// An opening works the kept balances out anew from every movement only when
// they may be out of step; a file in step is opened without that pass.

#include "app/infrastructure/accounts/kept_balances.h"

#include "app/infrastructure/ledger/ledger_store.h"
#include "app/infrastructure/sqlite_database.h"
#include "app/infrastructure/store/damaged_files.h"
#include "support/purchase_builders.h"
#include "support/store_rows.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

qint64 kept_balance(const QString& path, qint64 account)
{
    Connection c(path, nullptr);
    return c.scalar_int(QStringLiteral("SELECT balance FROM account_balances WHERE account_id = ?"), account).value_or(-1);
}

// Puts the kept balance out of step as no writer of the program would: the
// movements' triggers do not see it.
void put_out_of_step(const QString& path, qint64 account)
{
    Connection c(path, nullptr);
    c.execute(QStringLiteral("UPDATE account_balances SET balance = 1 WHERE account_id = ?"), account);
}

// A file with one account of 5,000 and a filler table of many pages, opened
// twice more so that it is settled whatever this process did before.
qint64 settled_file(const QString& path)
{
    qint64 cash = 0;
    {
        Database db(path);
        cash = add_account(db, QStringLiteral("صندوق"), "cash", 5'000);
        db.write([](Connection& c) {
            c.raw().exec("CREATE TABLE filler(x TEXT)");
            for (int i = 0; i < 200; ++i)
                c.execute(QStringLiteral("INSERT INTO filler(x) VALUES (?)"),
                          QStringLiteral("%1-%2").arg(i == 199 ? QStringLiteral("LAST-ONE") : QStringLiteral("row")).arg(i).repeated(10));
        });
    }
    // As the program opens a pharmacy: the ledger's set-up after the store's.
    open_pharmacy_file(path)->close();
    open_pharmacy_file(path)->close();
    return cash;
}

QByteArray bytes_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A read of the open store meets a damaged page of the filler and marks the
// file; then the file is put back whole.
void found_damaged_then_mended(const QString& path, Database& db)
{
    db.checkpoint_log();
    const QByteArray good = bytes_of(path);
    const qsizetype at = good.lastIndexOf(QByteArrayLiteral("LAST-ONE"));
    ASSERT_GT(at, 4096);
    QByteArray damaged = good;
    std::fill(damaged.begin() + at / 4096 * 4096, damaged.begin() + (at / 4096 + 1) * 4096, '\x5a');
    write_file(path, damaged);
    EXPECT_ANY_THROW(db.read([](Connection& c) { c.scalar_int(QStringLiteral("SELECT COUNT(x) FROM filler")); }));
    ASSERT_TRUE(db.read([](Connection& c) { return file_found_damaged(c); }));
    write_file(path, good);
}

}  // namespace

TEST(KeptBalances, AnOpeningOfAFileInStepDoesNotPassOverTheMovements)
{
    const QString path = fresh_store_path(QStringLiteral("balances-in-step"));
    const qint64 cash = settled_file(path);
    put_out_of_step(path, cash);
    open_pharmacy_file(path)->close();
    // Left as it was: the opening did not work it out from the movements.
    EXPECT_EQ(kept_balance(path, cash), 1);
}

TEST(KeptBalances, AnOpeningWorksThemOutAnewWhenTheyMayBeOutOfStep)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> before_opening;
    };
    const auto sql = [](const char* statements) {
        return [statements](const QString& path) { Connection(path, nullptr).raw().exec(statements); };
    };
    const Case cases[] = {
        {"never worked out in this file",
         sql("DELETE FROM app_settings WHERE setting_key = 'account_balances_settled_schema_version'")},
        {"a trigger dropped by another program", sql("DROP TRIGGER balance_after_movement_insert")},
        {"a trigger replaced by another program",
         sql("DROP TRIGGER balance_after_movement_delete;"
             " CREATE TRIGGER balance_after_movement_delete AFTER DELETE ON account_transactions BEGIN SELECT 1; END;")},
        {"a file of an older version", sql("PRAGMA user_version = 0")},
        {"an interrupted restore", [](const QString&) { store::recount_balances_at_next_openings(); }},
        {"found damaged, then mended",
         [](const QString& path) {
             Database db(path);
             found_damaged_then_mended(path, db);
         }},
        {"found damaged, then sound by the integrity check",
         [](const QString& path) {
             Database db(path);
             found_damaged_then_mended(path, db);
             EXPECT_TRUE(db.ledger().integrity_report().ok);
             EXPECT_FALSE(db.read([](Connection& c) { return file_found_damaged(c); }));
         }},
    };
    for (const Case& k : cases) {
        const QString path = fresh_store_path(QStringLiteral("balances-out-of-step"));
        const qint64 cash = settled_file(path);
        put_out_of_step(path, cash);
        k.before_opening(path);
        Database{path};
        EXPECT_EQ(kept_balance(path, cash), 5'000) << k.name;
        // Worked out once: the next opening finds the file in step again.
        put_out_of_step(path, cash);
        Database{path};
        EXPECT_EQ(kept_balance(path, cash), 1) << k.name;
    }
}
