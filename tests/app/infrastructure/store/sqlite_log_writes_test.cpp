// The store's connections gather the write-ahead log's writes; what they write
// must be in the file exactly when it was without gathering.

#include "app/infrastructure/store/sqlite_connection.h"

#include "support/test_environment.h"

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// A connection of the platform's own file system, which reads the log through
// a file handle of its own.
class PlainReader {
public:
    explicit PlainReader(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, "unix");
    }
    ~PlainReader() { sqlite3_close(m_db); }
    PlainReader(const PlainReader&) = delete;
    PlainReader& operator=(const PlainReader&) = delete;

    qint64 count(const char* query) const
    {
        sqlite3_stmt* st = nullptr;
        qint64 n = -1;
        if (sqlite3_prepare_v2(m_db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }

private:
    sqlite3* m_db = nullptr;
};

QString log_file(const char* name)
{
    return make_temp_folder(QString::fromLatin1(name)) + QStringLiteral("/p.db");
}

Connection opened_in_wal(const QString& path)
{
    Connection c(path, nullptr);
    c.enable_write_ahead_log();
    c.exec_script("CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, pad BLOB)");
    return c;
}

// Counts the platform's writes into files whose name ends in "-wal", through
// whichever of its two positioned writes the platform's file system uses.
std::atomic<int> g_log_writes{0};
sqlite3_syscall_ptr g_pwrite = nullptr;
sqlite3_syscall_ptr g_pwrite64 = nullptr;

void count_if_log(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n > 4 && std::string(target, std::size_t(n)).ends_with("-wal")) ++g_log_writes;
}

ssize_t counting_pwrite(int fd, const void* data, size_t size, off_t offset)
{
    count_if_log(fd);
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(g_pwrite)(fd, data, size, offset);
}

ssize_t counting_pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    count_if_log(fd);
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(g_pwrite64)(fd, data, size, offset);
}

}  // namespace

// However the engine syncs, a commit is in the log before the commit returns:
// another handle on the file reads it while the writer stays open.
TEST(GatheredLog, EveryCommitIsInTheLogForAnotherHandleWhateverTheSync)
{
    for (const char* sync : {"FULL", "NORMAL", "OFF"}) {
        SCOPED_TRACE(sync);
        const QString path = log_file("gathered-log-commit");
        Connection writer = opened_in_wal(path);
        writer.exec_script((std::string("PRAGMA synchronous = ") + sync).c_str());
        const PlainReader reader(path);
        for (int round = 1; round <= 3; ++round) {
            writer.run(TxMode::Write, [&](Connection& c) {
                for (int i = 0; i < 40; ++i) c.execute(QStringLiteral("INSERT INTO t(pad) VALUES (randomblob(900))"));
            });
            EXPECT_EQ(reader.count("SELECT COUNT(*) FROM t"), 40 * round);
        }
    }
}

// A transaction larger than the page cache writes pages into the log before
// its commit and reads them back from there.
TEST(GatheredLog, ATransactionThatSpillsReadsItsOwnPagesBack)
{
    const QString path = log_file("gathered-log-spill");
    Connection c = opened_in_wal(path);
    c.exec_script("PRAGMA cache_size = 10");
    const qint64 inside = c.run(TxMode::Write, [](Connection& t) {
        for (int i = 0; i < 2000; ++i) t.execute(QStringLiteral("INSERT INTO t(pad) VALUES (zeroblob(3000))"));
        return t.scalar_int(QStringLiteral("SELECT SUM(length(pad)) FROM t")).value_or(0);
    });
    EXPECT_EQ(inside, 2000 * 3000);
    EXPECT_EQ(PlainReader(path).count("SELECT SUM(length(pad)) FROM t"), 2000 * 3000);
    EXPECT_EQ(PlainReader(path).count("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

// The point of it all: a commit of some twenty pages reaches the log in one
// write instead of two for every page.
TEST(GatheredLog, ACommitOfManyPagesIsOneWriteToTheLog)
{
    const QString path = log_file("gathered-log-writes");
    Connection c = opened_in_wal(path);
    sqlite3_vfs* platform = sqlite3_vfs_find("unix");
    ASSERT_NE(platform, nullptr);
    g_pwrite = platform->xGetSystemCall(platform, "pwrite");
    g_pwrite64 = platform->xGetSystemCall(platform, "pwrite64");
    ASSERT_TRUE(g_pwrite || g_pwrite64);
    if (g_pwrite) platform->xSetSystemCall(platform, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(counting_pwrite));
    if (g_pwrite64)
        platform->xSetSystemCall(platform, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(counting_pwrite64));
    g_log_writes = 0;
    c.run(TxMode::Write, [](Connection& t) {
        for (int i = 0; i < 20; ++i) t.execute(QStringLiteral("INSERT INTO t(pad) VALUES (zeroblob(3500))"));
    });
    const int writes = g_log_writes;
    if (g_pwrite) platform->xSetSystemCall(platform, "pwrite", nullptr);
    if (g_pwrite64) platform->xSetSystemCall(platform, "pwrite64", nullptr);
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, 2);
    EXPECT_EQ(PlainReader(path).count("SELECT COUNT(*) FROM t"), 20);
}
