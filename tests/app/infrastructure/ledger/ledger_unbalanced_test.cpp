// The whole-file check of every entry's balance walks the lines and the
// entries side by side; it must find exactly what the per-entry grouping
// finds over a range that holds every entry.

#include "app/infrastructure/ledger/ledger_entries.h"

#include "app/infrastructure/sqlite_database.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "support/ledger_rows.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// Flattens each entry to "id|number|date|debit|credit", keeping the given order, so two results
// compare with one EXPECT_EQ and a failure prints readable rows. The bars let a check match a
// whole field: "|NONE|" cannot hit the entry numbered NONE-LAST.
QStringList described(const std::vector<UnbalancedEntry>& entries)
{
    QStringList out;
    for (const UnbalancedEntry& e : entries)
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(e.id).arg(e.journal_number, e.entry_date).arg(e.debit).arg(e.credit);
    return out;
}

}  // namespace

// Runs both ways of finding unbalanced entries over the same six and expects the same four, in the
// same order. OK-1 (100 against 100) and OK-2 (7 + 3 against 10) balance and stay out; SHORT and
// ONE do not balance, and the two entries without lines are reported as well.
TEST(LedgerUnbalanced, WholeFilePassFindsWhatTheGroupingFinds)
{
    FreshLedger s = fresh_ledger(QStringLiteral("unbalanced"));
    s.database->write([](Connection& c) {
        const qint64 cash = ledger_account_id(c, QStringLiteral("5100"));
        const qint64 equity = ledger_account_id(c, QStringLiteral("3100"));
        // number, date, lines as (debit, credit)
        const struct {
            const char* number;
            const char* date;
            // An empty list writes an entry with no lines at all. Such entries sit both in the
            // middle and at the end of the insertions, where a walk over lines and entries side by
            // side could skip them.
            std::vector<std::pair<qint64, qint64>> lines;
        } entries[] = {
            {"OK-1", "1403/02/01", {{100, 0}, {0, 100}}},
            {"SHORT", "1403/03/05", {{100, 0}, {0, 90}}},
            {"NONE", "1403/01/10", {}},
            {"ONE", "1403/03/05", {{50, 0}}},
            {"OK-2", "1403/01/10", {{7, 0}, {3, 0}, {0, 10}}},
            {"NONE-LAST", "1402/12/29", {}},
        };
        for (const auto& e : entries) {
            c.execute(QStringLiteral("INSERT INTO journal_entries(journal_number, entry_date, description, created_at) "
                                     "VALUES (?, ?, 'دستی', 'x')"),
                      e.number, day(e.date));
            // Must be read before the lines go in, because every insert into journal_lines moves
            // the last inserted id on.
            const qint64 id = c.last_insert_id();
            for (const auto& [debit, credit] : e.lines)
                c.execute(QStringLiteral("INSERT INTO journal_lines(journal_entry_id, ledger_account_id, debit, credit) "
                                         "VALUES (?, ?, ?, ?)"),
                          id, debit > 0 ? cash : equity, debit, credit);
        }
    });
    const auto [whole, ranged] = s.database->read([](Connection& c) {
        // Empty bounds ask for the whole-file pass. The second call gives real bounds, wide enough
        // for every date above (1402/12/29 to 1403/03/05), and so takes the grouping.
        return std::pair{ledger::unbalanced_entries(c, QString(), QString()),
                         ledger::unbalanced_entries(c, day("1300/01/01"), day("1500/12/29"))};
    });
    const QStringList found = described(whole);
    EXPECT_EQ(found, described(ranged));
    // An ASSERT, since the checks below index found[0] to found[3]. The order is by date, and
    // SHORT comes before ONE on their shared date, as they were inserted.
    ASSERT_EQ(found.size(), 4);
    EXPECT_TRUE(found[0].contains(QStringLiteral("|NONE-LAST|")));
    // Zero equals zero, yet an entry without lines is still reported, with both sums as 0.
    EXPECT_TRUE(found[0].endsWith(QStringLiteral("|0|0")));
    EXPECT_TRUE(found[1].contains(QStringLiteral("|NONE|")));
    EXPECT_TRUE(found[2].contains(QStringLiteral("|SHORT|")));
    EXPECT_TRUE(found[2].endsWith(QStringLiteral("|100|90")));
    EXPECT_TRUE(found[3].contains(QStringLiteral("|ONE|")));
}

// A fresh file has just the two covering indexes on journal_lines. The test puts the two
// single-column ones back by hand, as a file that still carries them would have, and expects the
// next opening to drop them and keep the covering pair.
TEST(LedgerUnbalanced, OpeningDropsTheLineIndexesTheCoveringOnesReplace)
{
    FreshLedger s = fresh_ledger(QStringLiteral("line-indexes"));
    // Queries sqlite_master anew on each call, so the same lambda serves before and after the
    // reopening. ORDER BY name makes the list comparable with the fixed one below.
    const auto indexes = [&] {
        return s.database->read([](Connection& c) {
            QStringList names;
            SQLite::Statement st = c.query(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'journal_lines' ORDER BY name"));
            while (st.executeStep()) names << sql::text(st, 0);
            return names;
        });
    };
    const QStringList covering{"idx_journal_lines_account_amounts", "idx_journal_lines_entry_amounts"};
    EXPECT_EQ(indexes(), covering);
    s.database->write([](Connection& c) {
        c.execute(QStringLiteral("CREATE INDEX idx_journal_lines_entry ON journal_lines(journal_entry_id)"));
        c.execute(QStringLiteral("CREATE INDEX idx_journal_lines_account ON journal_lines(ledger_account_id)"));
    });
    open_pharmacy_file(s.database->path());  // the ledger's set-up, as an opening runs it
    EXPECT_EQ(indexes(), covering);
}

// Three movements and one stray mirror must give a count of 1. Comparing totals would not do: two
// non-zero movements less two mirror entries is 0, because the stray mirror would hide the
// movement that waits. The count has to match each movement with its own mirror.
TEST(LedgerUnbalanced, MovementsWaitingForAMirrorAreCountedFromBothSides)
{
    FreshLedger s = fresh_ledger(QStringLiteral("unmigrated"));
    s.database->write([](Connection& c) {
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        insert_movement_row(c, cash, 1'000, QStringLiteral("sale"));  // mirrored by its trigger
        // From here on new movements get no journal entry, which is how one that waits for its
        // mirror is made.
        c.raw().exec("DROP TRIGGER ledger_after_transaction_insert");
        insert_movement_row(c, cash, 2'000, QStringLiteral("sale"));  // waits for one
        insert_movement_row(c, cash, 0, QStringLiteral("sale"));      // cannot carry one
        // A posted mirror whose movement is gone counts for nothing.
        c.execute(QStringLiteral("INSERT INTO journal_entries(journal_number, entry_date, description, source_type, "
                                 "source_id, created_at) VALUES ('AT-GONE', ?, 'x', 'account_transaction', 9999, 'x')"),
                  day("1403/02/01"));
    });
    EXPECT_EQ(s.repository->integrity_report().unmigrated_transactions, 1);
}
