/*
 * Checks that reading the journal page by page gives the same entries, order and totals as reading
 * it whole. list_entries serves as the reference throughout: a page from list_entries_page must
 * equal the matching slice of it, and the page's total must be the full number of matching
 * entries, not the number on the page. The tests build a small journal from two accounts and their
 * transfers, then vary the search, the period, the offset and the order of calls. The last test
 * adds writes, including some from a second store on the same file.
 */
#include "app/domain/records/ledger_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/ledger/ledger_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(JournalPage, PagesTheJournalInItsListOrderWithTheSameTotals)
{
    Database db = fresh_store(QStringLiteral("journal-page"));
    db.ledger().initialize();
    const qint64 cash = db.accounts().create_account(cash_account(QStringLiteral("صندوق"), 9'000));
    const qint64 bank = db.accounts().create_account(bank_account(QStringLiteral("بانک"), 1'000));
    for (int i = 0; i < 5; ++i) db.accounts().create_account_transfer(transfer_values(cash, bank, 200 + i, 10));

    // Paging is checked without a search and with one, since the total has to follow the filter.
    for (const QString search : {QString(), QStringLiteral("انتقال")}) {
        const std::vector<JournalEntry> whole = db.ledger().list_entries(QString(), QString(), search);
        // At least five entries are needed for the page at offset 3 to hold two or more rows.
        ASSERT_GT(whole.size(), 4u);
        // The two offsets give adjoining pages. With five entries the first holds three and the
        // second min(3, 5 - 3) = 2.
        for (qint64 offset : {0, 3}) {
            const JournalEntryPage page = db.ledger().list_entries_page(QString(), QString(), search, offset, 3);
            EXPECT_EQ(page.total, qint64(whole.size()));
            // A fatal check, because the loop below indexes the whole list by the page's size.
            ASSERT_EQ(page.entries.size(), std::min<std::size_t>(3, whole.size() - std::size_t(offset)));
            for (std::size_t r = 0; r < page.entries.size(); ++r) {
                const JournalEntry& expected = whole[std::size_t(offset) + r];
                EXPECT_EQ(page.entries[r].id, expected.id);
                EXPECT_EQ(page.entries[r].total_debit, expected.total_debit);
                EXPECT_EQ(page.entries[r].total_credit, expected.total_credit);
            }
        }
    }
    // The period lies before the entries, so both the total and the page must be empty.
    const JournalEntryPage none = db.ledger().list_entries_page(QStringLiteral("۱۳۰۰/۰۱/۰۱"),
                                                                QStringLiteral("۱۳۰۰/۰۱/۰۲"), QString(), 0, 20);
    EXPECT_EQ(none.total, 0);
    EXPECT_TRUE(none.entries.empty());
}

// The first pages are read from the date index with a kept count, a page far
// in from every id kept once; each way, and either after the other, gives the
// list's own rows and count, inside a period too.
TEST(JournalPage, NearAndFarPagesAgreeWithTheWholeList)
{
    Database db = fresh_store(QStringLiteral("journal-page-near-far"));
    db.ledger().initialize();
    const qint64 cash = db.accounts().create_account(cash_account(QStringLiteral("صندوق"), 9'000));
    const qint64 bank = db.accounts().create_account(bank_account(QStringLiteral("بانک"), 1'000));
    for (int i = 0; i < 5; ++i) db.accounts().create_account_transfer(transfer_values(cash, bank, 200 + i, 10));
    const std::vector<JournalEntry> dated = db.ledger().list_entries(QString(), QString(), QString());
    ASSERT_GT(dated.size(), 4u);
    // A day taken from the journal itself, so the periods built from it are sure to contain
    // entries.
    const QString day = dated.front().entry_date;

    // The four periods are open on both sides, a single day, open at the end and open at the
    // start.
    for (const auto& [from, to] : {std::pair{QString(), QString()}, std::pair{day, day}, std::pair{day, QString()},
                                   std::pair{QString(), day}}) {
        const std::vector<JournalEntry> whole = db.ledger().list_entries(from, to, QString());
        const auto expect_page = [&](qint64 offset, qint64 limit, const char* way) {
            const JournalEntryPage page = db.ledger().list_entries_page(from, to, QString(), offset, limit);
            EXPECT_EQ(page.total, qint64(whole.size())) << way;
            // An offset past the end is cut to the list's size, so no rows are expected. With 7
            // entries and offset 10, first is 7 and 7 - 7 = 0 rows remain, while the total must
            // still be 7.
            const std::size_t first = std::min(whole.size(), std::size_t(offset));
            ASSERT_EQ(page.entries.size(), std::min(whole.size() - first, std::size_t(limit))) << way;
            for (std::size_t r = 0; r < page.entries.size(); ++r) {
                EXPECT_EQ(page.entries[r].id, whole[first + r].id) << way;
                EXPECT_EQ(page.entries[r].total_debit, whole[first + r].total_debit) << way;
            }
        };
        // The order of these calls matters: the third repeats a near page after the large one, so
        // that it is answered with the ids already kept.
        expect_page(2, 2, "near, counted");
        expect_page(0, 5'000, "far, every id");
        expect_page(1, 3, "near, after the ids");
        expect_page(qint64(whole.size()) + 3, 2, "past the end");
    }
}

// Page turns keep the count of the filtered entries; a write through this
// store, a write through another store on the same file, or another filter
// must each give the count anew.
TEST(JournalPage, TheCountFollowsEveryWriteAndFilter)
{
    const QString path = fresh_store_path(QStringLiteral("journal-page-count"));
    Database db(path);
    db.ledger().initialize();
    const qint64 cash = db.accounts().create_account(cash_account(QStringLiteral("صندوق"), 9'000));
    const qint64 bank = db.accounts().create_account(bank_account(QStringLiteral("بانک"), 1'000));
    // A second store on the same file, whose writes do not pass through db.
    Database other(path);
    // Each count is compared at once with the length of the full list, so a stale total fails here
    // even where the caller only expects growth. The small page at offset 1 shows that the total
    // does not depend on the part being read.
    const auto count = [&](const QString& search) {
        const qint64 total = db.ledger().list_entries_page(QString(), QString(), search, 1, 2).total;
        EXPECT_EQ(total, qint64(db.ledger().list_entries(QString(), QString(), search).size())) << search.toStdString();
        return total;
    };
    const QString transfer = QStringLiteral("انتقال");
    const qint64 before = count(QString());
    const qint64 transfers = count(transfer);
    const struct {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"this store", [&] { db.accounts().create_account_transfer(transfer_values(cash, bank, 200, 10)); }},
        {"another store", [&] { other.accounts().create_account_transfer(transfer_values(cash, bank, 300, 0)); }},
    };
    qint64 expected = before;
    for (const auto& w : writes) {
        EXPECT_EQ(count(QString()), expected) << w.what;  // kept, then turned again
        w.write();
        // The first count after the write must already include it; there is no call in between
        // that asks for a fresh count.
        const qint64 now = count(QString());
        EXPECT_GT(now, expected) << w.what;
        expected = now;
        // The baseline stays the one taken before both writes; the exact number is checked inside
        // count.
        EXPECT_GT(count(transfer), transfers) << w.what;
    }
    // Asking for an empty period in between must not leave its 0 behind for the unfiltered count
    // that follows.
    EXPECT_EQ(db.ledger().list_entries_page(QStringLiteral("۱۳۰۰/۰۱/۰۱"), QStringLiteral("۱۳۰۰/۰۱/۰۲"), QString(), 0, 2).total, 0);
    EXPECT_EQ(count(QString()), expected);
}

}  // namespace
