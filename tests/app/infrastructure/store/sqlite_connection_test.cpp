/*
 * Runs the store's connection layer against a real SQLite file and checks what callers of read()
 * and write() can count on: rollback, statement reuse, typed errors and literal searches. Most
 * tests open a ScratchStore and pass lambdas that get the Connection of one operation. Results are
 * usually read back in a later operation, so they show what was committed. The last test needs no
 * store: it hands made-up engine errors straight to the translation.
 */
#include "app/infrastructure/sqlite_database.h"

#include "support/store_rows.h"

#include <QDir>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {
// A store with a scratch table t(id, v UNIQUE, who).
struct ScratchStore : Database {
    ScratchStore() : Database(fresh_store_path(QStringLiteral("conn")))
    {
        // The table is made in a write of its own, so it is committed before a test body starts.
        // UNIQUE on v gives the tests a constraint to break at will.
        write([](Connection& c) { c.raw().exec("CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, v TEXT UNIQUE, who TEXT)"); });
    }
};
}  // namespace

TEST(Connection, ForeignKeysOnAndActorFollowsTheFieldLive)
{
    ScratchStore db;
    // All the checks share one Connection: the actor changes in the middle of the read, and the
    // SQL function must give the new name without a new operation.
    db.read([&](Connection& c) {
        EXPECT_EQ(c.scalar_int(QStringLiteral("PRAGMA foreign_keys")).value(), 1);
        EXPECT_EQ(c.scalar_text(QStringLiteral("SELECT current_actor()")).value(), QStringLiteral("system"));
        db.set_current_actor(QStringLiteral("مریم"));
        EXPECT_EQ(c.scalar_text(QStringLiteral("SELECT current_actor()")).value(), QStringLiteral("مریم"));
        // A null name falls back to "system", the same answer as before a name was set.
        db.set_current_actor(QString());
        EXPECT_EQ(c.scalar_text(QStringLiteral("SELECT current_actor()")).value(), QStringLiteral("system"));
    });
}

TEST(Connection, FailedWriteLeavesNoRowAndNextWriteProceeds)
{
    ScratchStore db;
    // The insert has already succeeded when the lambda throws, so only a rollback by write() can
    // take the row away.
    EXPECT_THROW(db.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO t(v) VALUES (?)"), QStringLiteral("a"));
        throw UserError(QStringLiteral("نه"));
    }),
                 UserError);
    db.write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t(v) VALUES (?)"), QStringLiteral("b")); });
    // The one row is "b"; a count of 2 would mean "a" had outlived its failed write.
    EXPECT_EQ(db.read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM t")); }), 1);
}

// One query text run again in an operation reuses its statement; a use nested
// inside another of the same text gets its own, and a failed run leaves the
// kept statement fit for the next.
TEST(Connection, KeptStatementsServeNestedUsesFailuresAndSchemaChanges)
{
    ScratchStore db;
    db.write([](Connection& c) {
        const QString insert = QStringLiteral("INSERT INTO t(v, who) VALUES (?, ?)");
        for (const char* v : {"a", "b", "c"}) c.execute(insert, QString::fromLatin1(v), QStringLiteral("x"));
        // The failure is caught inside the operation, so the transaction goes on. SQLite undoes
        // just the failed statement, and the same text must run again on the next line.
        EXPECT_THROW(c.execute(insert, QStringLiteral("a"), QStringLiteral("y")), SQLite::Exception);
        c.execute(insert, QStringLiteral("d"), QStringLiteral("y"));

        const QString by_who = QStringLiteral("SELECT v FROM t WHERE who = ? ORDER BY v");
        QStringList pairs;
        Connection::Kept outer = c.kept_query(by_who, QStringLiteral("x"));
        while (outer->executeStep()) {
            // The outer query is still standing on a row here. If both shared one statement,
            // binding "y" would disturb the outer walk; with two, the rows a, b and c each meet
            // the single d.
            Connection::Kept inner = c.kept_query(by_who, QStringLiteral("y"));
            while (inner->executeStep()) pairs << QString::fromStdString(outer->getColumn(0).getString() + inner->getColumn(0).getString());
        }
        EXPECT_EQ(pairs, (QStringList{"ad", "bd", "cd"}));

        const QString count = QStringLiteral("SELECT COUNT(*) FROM t");
        EXPECT_EQ(c.scalar_int(count), 4);
        // The insert and the count were both prepared before this change of the table, and must
        // still run after it and see the fifth row.
        c.raw().exec("ALTER TABLE t ADD COLUMN extra TEXT");
        c.execute(insert, QStringLiteral("e"), QStringLiteral("y"));
        EXPECT_EQ(c.scalar_int(count), 5);
    });
    EXPECT_EQ(db.read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM t")); }), 5);
}

TEST(Connection, UniqueViolationArrivesAsConstraintErrorWithExtendedCode)
{
    ScratchStore db;
    db.write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t(v) VALUES ('x')")); });
    try {
        db.write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t(v) VALUES ('x')")); });
        FAIL() << "expected a constraint error";
    } catch (const ConstraintError& e) {
        // Inside an operation the same violation is caught as SQLite::Exception, as the test above
        // shows; once it leaves write() it is a ConstraintError.
        EXPECT_TRUE(e.is_unique());
        // 2067 is SQLITE_CONSTRAINT_UNIQUE: the basic code 19 plus 8 * 256.
        EXPECT_EQ(e.extended_code(), 2067);
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE")));
    }
}

TEST(Connection, LikeContainsMatchesWildcardsLiterally)
{
    ScratchStore db;
    db.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO t(v) VALUES ('50% off'), ('500 off'), ('a_b'), ('axb')"));
    });
    auto count = [&](const QString& needle) {
        return db.read([&](Connection& c) {
            // The C++ literal yields a single backslash, which has to be the character
            // like_contains() puts before a wildcard.
            return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM t WHERE v LIKE ? ESCAPE '\\'"),
                                 sql::like_contains(needle));
        });
    };
    // As a wildcard, "0%" would also find "500 off" and give 2; likewise "a_b" would find "axb".
    EXPECT_EQ(count(QStringLiteral("0%")), 1);
    EXPECT_EQ(count(QStringLiteral("a_b")), 1);
    EXPECT_EQ(count(QStringLiteral("off")), 2);
}

TEST(Connection, EngineFailuresOfTheFileReachThePersonInPersian)
{
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {SQLITE_FULL, "فضای خالی دیسک برای ذخیره اطلاعات کافی نیست. فضای دیسک را آزاد کنید و دوباره تلاش کنید."},
        {SQLITE_IOERR, "خواندن یا نوشتن فایل اطلاعات ناموفق بود. دیسک و دسترسی به فایل را بررسی کنید."},
        {SQLITE_BUSY, "فایل اطلاعات در حال استفاده است. چند لحظه بعد دوباره تلاش کنید."},
        {SQLITE_LOCKED, "فایل اطلاعات در حال استفاده است. چند لحظه بعد دوباره تلاش کنید."},
        {SQLITE_READONLY,
         "فایل اطلاعات فقط خواندنی است و تغییری در آن ذخیره نمیشود. دسترسی نوشتن فایل و پوشه آن را بررسی کنید."},
        {SQLITE_CORRUPT, "فایل اطلاعات آسیب دیده است یا فایل اطلاعات برنامه نیست."},
        {SQLITE_NOTADB, "فایل اطلاعات آسیب دیده است یا فایل اطلاعات برنامه نیست."},
        {SQLITE_CANTOPEN, "فایل اطلاعات باز نشد. مسیر و دسترسی فایل را بررسی کنید."},
    };
    // ADD_FAILURE notes a code that threw nothing and lets the loop go on to the other codes.
    for (const auto& [code, message] : cases) {
        try {
            sql::rethrow_engine_error(SQLite::Exception("engine text", code));
            ADD_FAILURE() << "no error for code " << code;
        } catch (const StorageError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
            EXPECT_EQ(e.code(), code);
        }
    }
    // A misuse of the engine is no trouble with the file, so it has no sentence in the table and
    // is expected as a DatabaseError.
    EXPECT_THROW(sql::rethrow_engine_error(SQLite::Exception("misuse", SQLITE_MISUSE)), DatabaseError);
}
