// Between operations the log may hold commits the main file lacks; after
// checkpoint_log(), or once the store is gone, the main file alone holds every
// commit, so a copy of it or a file renamed over it (a backup's copy, a
// restore) is sound.

#include "app/infrastructure/sqlite_database.h"

#include "support/test_environment.h"
#include "support/store_rows.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

qint64 wal_size(const QString& path)
{
    const QFileInfo wal(path + QStringLiteral("-wal"));
    return wal.exists() ? wal.size() : 0;
}

void fill(const Database& db, const QString& tag, int rows)
{
    db.write([&](Connection& c) {
        c.raw().exec("CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, tag TEXT, pad BLOB)");
        for (int i = 0; i < rows; ++i) c.execute(QStringLiteral("INSERT INTO t(tag, pad) VALUES (?, zeroblob(1000))"), tag);
    });
}

qint64 rows_tagged(const QString& path, const QString& tag)
{
    Connection c(path, nullptr);
    return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM t WHERE tag = ?"), tag).value_or(-1);
}

}  // namespace

TEST(ConnectionWal, AfterACheckpointTheLogIsEmptySoACopyOfTheFileHoldsEverything)
{
    const QString folder = make_temp_folder(QStringLiteral("wal-copy"));
    const QString path = folder + QStringLiteral("/p.db");
    const Database db(path);
    fill(db, QStringLiteral("a"), 6000);  // some 6 MB, past the log's size limit
    fill(db, QStringLiteral("b"), 30);

    db.checkpoint_log();
    EXPECT_EQ(wal_size(path), 0);
    const QString copy = folder + QStringLiteral("/copy.db");
    ASSERT_TRUE(QFile::copy(path, copy));
    EXPECT_EQ(rows_tagged(copy, QStringLiteral("a")), 6000);
    EXPECT_EQ(rows_tagged(copy, QStringLiteral("b")), 30);

    fill(db, QStringLiteral("c"), 20);  // the store goes on after a checkpoint
    EXPECT_EQ(rows_tagged(path, QStringLiteral("c")), 20);
}

// With the store's idle connection no operation is the last to close, so the
// log is checkpointed as it grows instead; it must not grow without end.
TEST(ConnectionWal, BetweenCheckpointsTheLogStaysNearItsLimit)
{
    const QString path = fresh_store_path(QStringLiteral("wal-bounded"));
    const Database db(path);
    fill(db, QStringLiteral("a"), 1);
    qint64 largest = 0;
    for (int i = 0; i < 2500; ++i) {
        db.write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t(tag, pad) VALUES ('b', zeroblob(1500))")); });
        largest = std::max(largest, wal_size(path));
    }
    EXPECT_GT(largest, 1'000'000);
    EXPECT_LE(largest, 4'400'000);  // 1,000 pages of 4 KiB, the engine's checkpoint mark, and one transaction
    EXPECT_EQ(rows_tagged(path, QStringLiteral("b")), 2500);
}

TEST(ConnectionWal, OnceTheStoreIsGoneTheMainFileHoldsEveryCommit)
{
    const QString folder = make_temp_folder(QStringLiteral("wal-closed"));
    const QString path = folder + QStringLiteral("/p.db");
    {
        const Database db(path);
        fill(db, QStringLiteral("a"), 50);
        EXPECT_GT(wal_size(path), 0);  // kept in the log between operations
    }
    EXPECT_EQ(wal_size(path), 0);
    const QString copy = folder + QStringLiteral("/copy.db");
    ASSERT_TRUE(QFile::copy(path, copy));
    EXPECT_EQ(rows_tagged(copy, QStringLiteral("a")), 50);
}

TEST(ConnectionWal, AFileRenamedOverTheStoreAfterACheckpointIsReadAsItIs)
{
    const QString folder = make_temp_folder(QStringLiteral("wal-restore"));
    const QString path = folder + QStringLiteral("/p.db");
    const QString staged = folder + QStringLiteral("/staged.db");
    const Database db(path);
    fill(db, QStringLiteral("old"), 300);
    fill(Database(staged), QStringLiteral("new"), 200);

    db.checkpoint_log();
    ASSERT_EQ(std::rename(staged.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);

    EXPECT_EQ(rows_tagged(path, QStringLiteral("new")), 200);
    EXPECT_EQ(rows_tagged(path, QStringLiteral("old")), 0);
    // The store itself follows the path to the new file.
    EXPECT_EQ(db.read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM t WHERE tag = 'new'")); }),
              200);
    EXPECT_EQ(db.read([](Connection& c) { return *c.scalar_text(QStringLiteral("PRAGMA integrity_check")); }),
              QStringLiteral("ok"));
}
