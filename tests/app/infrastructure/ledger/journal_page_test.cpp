#include "app/domain/records/ledger_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/ledger/ledger_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

TEST(JournalPage, PagesTheJournalInItsListOrderWithTheSameTotals)
{
    Database db = fresh_store(QStringLiteral("journal-page"));
    db.ledger().initialize();
    const qint64 cash = db.accounts().create_account(cash_account(QStringLiteral("صندوق"), 9'000));
    const qint64 bank = db.accounts().create_account(bank_account(QStringLiteral("بانک"), 1'000));
    for (int i = 0; i < 5; ++i) db.accounts().create_account_transfer(transfer_values(cash, bank, 200 + i, 10));

    for (const QString search : {QString(), QStringLiteral("انتقال")}) {
        const std::vector<JournalEntry> whole = db.ledger().list_entries(QString(), QString(), search);
        ASSERT_GT(whole.size(), 4u);
        for (qint64 offset : {0, 3}) {
            const JournalEntryPage page = db.ledger().list_entries_page(QString(), QString(), search, offset, 3);
            EXPECT_EQ(page.total, qint64(whole.size()));
            ASSERT_EQ(page.entries.size(), std::min<std::size_t>(3, whole.size() - std::size_t(offset)));
            for (std::size_t r = 0; r < page.entries.size(); ++r) {
                const JournalEntry& expected = whole[std::size_t(offset) + r];
                EXPECT_EQ(page.entries[r].id, expected.id);
                EXPECT_EQ(page.entries[r].total_debit, expected.total_debit);
                EXPECT_EQ(page.entries[r].total_credit, expected.total_credit);
            }
        }
    }
    const JournalEntryPage none = db.ledger().list_entries_page(QStringLiteral("۱۳۰۰/۰۱/۰۱"),
                                                                QStringLiteral("۱۳۰۰/۰۱/۰۲"), QString(), 0, 20);
    EXPECT_EQ(none.total, 0);
    EXPECT_TRUE(none.entries.empty());
}

}  // namespace
