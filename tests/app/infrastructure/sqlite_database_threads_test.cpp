// One store used by two threads of one process at once: each thread works on
// a connection of its own, so a reader is never refused while a writer holds
// the file, and it sees whole commits only.
#include "app/domain/records/account_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/account_builders.h"
#include "support/store_rows.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

TEST(StoreThreads, AWriterAndAReaderAtOnceNeitherFailNorSeeHalfACommit)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("threads"));
    constexpr qint64 opening = 1'000'000;
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), opening));
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));

    std::atomic<bool> stop{false};
    std::atomic<int> writes{0}, reads{0}, write_failures{0}, read_failures{0}, torn{0};
    std::string first_failure;
    // At least 2 s, and on a loaded machine on until both threads have done
    // a hundred operations while the other worked (a minute at most).
    const auto start = std::chrono::steady_clock::now();
    const auto working = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent >= std::chrono::seconds(60)) return false;
        return spent < std::chrono::seconds(2) || writes <= 100 || reads <= 100;
    };

    std::thread writer([&] {
        while (working()) {
            try {
                db->accounts().create_account_transfer(transfer_values(cash, bank, 1));
                ++writes;
            } catch (const std::exception& e) {
                if (write_failures++ == 0) first_failure = e.what();
            }
        }
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            try {
                // A transfer is two movements and one row: a torn read would show an
                // odd number of movements or a total that is not the opening balance.
                const AccountSummary summary = db->accounts().account_summary();
                const auto [transfers, movements] = db->read([&](Connection& c) {
                    return std::pair{*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM account_transfers")),
                                     *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM account_transactions "
                                                                  "WHERE reference_type = 'account_transfer'"))};
                });
                if (summary.total_balance != opening || movements != 2 * transfers) ++torn;
                db->accounts().list_accounts();
                ++reads;
            } catch (const std::exception&) {
                ++read_failures;
            }
        }
    });
    writer.join();
    reader.join();

    EXPECT_EQ(write_failures.load(), 0) << first_failure;
    EXPECT_EQ(read_failures.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(writes.load(), 100);
    EXPECT_GT(reads.load(), 100);
    EXPECT_EQ(balance_of(*db, bank), writes.load());
    EXPECT_EQ(balance_of(*db, cash), opening - writes.load());
    std::printf("two threads at once: %d transfers written, %d reads, 0 failed\n", writes.load(), reads.load());
}

TEST(StoreThreads, AClosedStoreRefusesOperationsAndLeavesTheFileWhole)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("closed"));
    db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 10));
    db->close();
    EXPECT_TRUE(db->is_closed());
    EXPECT_THROW(db->accounts().list_accounts(), DatabaseError);
    EXPECT_EQ(QFileInfo(db->path() + QStringLiteral("-wal")).size(), 0);  // the log is in the main file
    const Database again(db->path());
    EXPECT_EQ(again.accounts().list_accounts().size(), 1u);
}

TEST(StoreThreads, APageCacheLimitStaysWithTheCallingThreadsConnection)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("threads-cache"));
    const auto cache_size = [&db] {
        return db->read([](Connection& c) { return *c.scalar_int(QStringLiteral("PRAGMA cache_size")); });
    };
    const qint64 before = cache_size();
    qint64 limited = 0, later = 0;
    std::thread worker([&] {
        db->limit_page_cache(2048);
        limited = cache_size();
        db->accounts().list_accounts();
        later = cache_size();
    });
    worker.join();
    EXPECT_EQ(limited, -2048);
    EXPECT_EQ(later, -2048);  // kept for the thread's next operations
    EXPECT_NE(before, -2048);
    EXPECT_EQ(cache_size(), before);
}
