/*
 * Checks what the accounting repository reads back from a ledger: accounts, trial balances,
 * journal entries and the integrity report. A fixture inserts two accounts and three movements as
 * plain rows, and a database trigger turns each movement into a balanced journal entry, so no test
 * here posts through the repository. The results are then compared with totals worked out by hand
 * or by separate SQL. The tests lean on the fixture's amounts, dates and insert order, so a change
 * in the set-up shifts expected sums and entry ids throughout.
 */
#include "app/infrastructure/repositories/accounting_repository.h"

#include "app/infrastructure/sqlite_database.h"
#include "support/ledger_rows.h"
#include "support/store_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so rows a test adds through its own write
// are its own concern and SetUp runs again before the next one.
class LedgerReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        s = fresh_ledger(QStringLiteral("reading"));
        s.database->write([&](Connection& c) {
            // Accounts go in before movements because each movement needs the id returned here.
            // The order also fixes the ledger codes: cash ends in 000001 and bank in 000002.
            cash = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
            bank = insert_account_row(c, QStringLiteral("حساب جاری"), QStringLiteral("bank"));
            // The three movements add up to 2,000,000 + 500,000 + 300,000 = 2,800,000, the total
            // expected on both sides of the full trial balance. This one becomes entry 1, which a
            // later test fetches by id.
            insert_movement_row(c, cash, 2'000'000, QStringLiteral("opening"), day("1403/01/01"), QStringLiteral("موجودی اولیه"));
            insert_movement_row(c, cash, 500'000, QStringLiteral("sale"), day("1403/02/15"), QStringLiteral("فروش روز"));
            insert_movement_row(c, bank, 300'000, QStringLiteral("sale"), day("1403/03/01"), QStringLiteral("سند فروش کارتی"));
        });
    }

    FreshLedger s;
    qint64 cash = 0;
    qint64 bank = 0;
};

// Returns a reference into the given vector, so the vector must outlive the result. An unknown
// code throws, which fails the test with the code as message instead of comparing against some
// default row.
const TrialBalanceRow& row_of(const std::vector<TrialBalanceRow>& rows, const char* code)
{
    for (const TrialBalanceRow& row : rows)
        if (row.code == QLatin1String(code)) return row;
    throw std::logic_error(code);
}

}  // namespace

TEST_F(LedgerReading, AccountsAreListedByCodeWithOperationalAccountsUnderTheirParent)
{
    QStringList codes;
    for (const LedgerAccount& a : s.repository->list_accounts()) codes << a.code;
    // Codes sort as text, not as numbers: 11000001 comes after its prefix 1100 and before 1200,
    // which puts operational accounts directly below their parent.
    EXPECT_EQ(codes.mid(0, 5), (QStringList{"1000", "1100", "11000001", "11000002", "1200"}));
    const LedgerAccount cash_account = s.repository->list_accounts()[2];
    EXPECT_EQ(cash_account.parent_code, QStringLiteral("1100"));
    EXPECT_EQ(cash_account.parent_name, QStringLiteral("وجوه نقد، بانک و کارتخوان"));
    EXPECT_EQ(cash_account.operational_account_id, cash);
    // 1000 is a top-level account, so its parent code has to be absent.
    EXPECT_FALSE(s.repository->list_accounts()[0].parent_code);
}

TEST_F(LedgerReading, TrialBalanceCoversTheWholeFileOrOneDayAndKeepsZeroRows)
{
    const std::vector<TrialBalanceRow> all = s.repository->trial_balance();
    // 24 system accounts plus the fixture's cash and bank accounts; accounts without any line
    // count too.
    EXPECT_EQ(all.size(), 26u);
    qint64 debit = 0;
    qint64 credit = 0;
    for (const TrialBalanceRow& row : all) {
        debit += row.debit;
        credit += row.credit;
    }
    EXPECT_EQ(debit, 2'800'000);
    EXPECT_EQ(credit, 2'800'000);
    // A balance is debit minus credit, so a revenue account goes negative: 0 - (500,000 + 300,000)
    // = -800,000.
    EXPECT_EQ(row_of(all, "4100").balance, -800'000);
    EXPECT_EQ(row_of(all, "11000001").balance, 2'500'000);

    // The same day as both bounds must still find that day's entry, so both bounds are inclusive.
    // Accounts without lines on that day stay in the result with zeros.
    const std::vector<TrialBalanceRow> one_day = s.repository->trial_balance(day("1403/02/15"), day("1403/02/15"));
    EXPECT_EQ(one_day.size(), 26u);
    EXPECT_EQ(row_of(one_day, "4100").credit, 500'000);
    EXPECT_EQ(row_of(one_day, "3100").credit, 0);
    EXPECT_EQ(row_of(one_day, "11000002").debit, 0);
    EXPECT_EQ(row_of(one_day, "11000002").balance, 0);
}

// Bounds of one side or both, narrow and wide, and bounds that hold nothing,
// each against the lines of the entries within them summed by plain SQL.
TEST_F(LedgerReading, DatedTrialBalanceSumsTheLinesOfTheEntriesWithinTheBounds)
{
    s.database->write([&](Connection& c) {
        // A negative movement does not lower the column sums: the fee is posted as 120,000 in
        // debit and in credit. With the 70,000 sale, the whole ledger comes to 2,800,000 + 120,000
        // + 70,000 = 2,990,000.
        insert_movement_row(c, bank, -120'000, QStringLiteral("transfer_fee"), day("1403/02/15"), QStringLiteral("کارمزد"));
        insert_movement_row(c, cash, 70'000, QStringLiteral("sale"), day("1403/03/02"));
    });
    // The date filter sits inside the joined subquery. Placed in the outer WHERE it would drop
    // accounts without matching lines, while here they survive the LEFT JOIN and COALESCE turns
    // their sums into 0. An empty bound leaves that side open.
    const QString summed = QStringLiteral(
        "SELECT a.code || ':' || COALESCE(SUM(l.debit), 0) || ':' || COALESCE(SUM(l.credit), 0) FROM ledger_accounts a "
        "LEFT JOIN (SELECT l.* FROM journal_lines l JOIN journal_entries e ON e.id = l.journal_entry_id "
        "WHERE (?1 = '' OR e.entry_date >= ?1) AND (?2 = '' OR e.entry_date <= ?2)) l ON l.ledger_account_id = a.id "
        "GROUP BY a.id ORDER BY a.code");
    // The sums come from the dated movements. From 1403/02/15 onwards, for example, they are
    // 500,000 + 120,000 + 300,000 + 70,000 = 990,000. A fixed figure guards against the repository
    // and the SQL above agreeing on a wrong result.
    const struct {
        QString from, to;
        qint64 debit;  // the debit column's sum
    } cases[] = {
        {day("1403/02/15"), QString(), 990'000},
        {QString(), day("1403/02/15"), 2'620'000},
        {day("1403/02/15"), day("1403/03/01"), 920'000},
        {day("1403/03/02"), day("1403/03/02"), 70'000},
        {day("1403/03/02"), QString(), 70'000},
        {QString(), day("1403/01/01"), 2'000'000},
        {day("1403/04/01"), day("1403/12/29"), 0},
        {day("1402/01/01"), day("1402/12/29"), 0},
        // Bounds on or around the first and the last entry's day, and just inside them.
        {day("1403/01/01"), day("1403/03/02"), 2'990'000},
        {QString(), day("1499/12/29"), 2'990'000},
        {day("1300/01/01"), QString(), 2'990'000},
        {day("1403/01/01"), day("1403/03/01"), 2'920'000},
        {day("1403/01/02"), day("1403/03/02"), 990'000},
    };
    for (const auto& c : cases) {
        const std::vector<TrialBalanceRow> rows = s.repository->trial_balance(c.from, c.to);
        QStringList got;
        qint64 debit = 0;
        qint64 credit = 0;
        for (const TrialBalanceRow& row : rows) {
            got << QStringLiteral("%1:%2:%3").arg(row.code).arg(row.debit).arg(row.credit);
            EXPECT_EQ(row.balance, row.debit - row.credit);
            debit += row.debit;
            credit += row.credit;
        }
        const QStringList expected = s.database->read([&](Connection& db) {
            QStringList out;
            SQLite::Statement st = db.query(summed, c.from, c.to);
            while (st.executeStep()) out << sql::text(st, 0);
            return out;
        });
        // Both lists are ordered by code, so this compares the order and the presence of zero rows
        // as well as the amounts.
        EXPECT_EQ(got, expected) << c.from.toStdString() << " " << c.to.toStdString();
        EXPECT_EQ(debit, c.debit) << c.from.toStdString() << " " << c.to.toStdString();
        // The credit column is held to the debit figure because whole entries fall inside or
        // outside the bounds, and each of them balances.
        EXPECT_EQ(credit, c.debit) << c.from.toStdString() << " " << c.to.toStdString();
    }
}

TEST_F(LedgerReading, EntriesNewestFirstWithSearchOverNumberPaddedIdAndDescription)
{
    const std::vector<JournalEntry> all = s.repository->list_entries();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].description, QStringLiteral("سند فروش کارتی"));
    EXPECT_EQ(all[0].total_debit, 300'000);
    EXPECT_EQ(all[2].description, QStringLiteral("موجودی اولیه"));

    EXPECT_EQ(s.repository->list_entries(day("1403/02/01"), day("1403/02/31")).size(), 1u);
    // Surrounding blanks are ignored and the id is matched in its zero-padded form, so 00000002
    // finds entry 2.
    EXPECT_EQ(s.repository->list_entries(QString(), QString(), QStringLiteral("  00000002 ")).at(0).id, 2);
    EXPECT_EQ(s.repository->list_entries(QString(), QString(), QStringLiteral("سند")).size(), 1u);
    EXPECT_EQ(s.repository->list_entries(QString(), QString(), QStringLiteral("at-1-")).size(), 1u);
    // Wildcards match literally.
    EXPECT_TRUE(s.repository->list_entries(QString(), QString(), QStringLiteral("%")).empty());
}

TEST_F(LedgerReading, EntryWithoutLinesIsNeverListedAndAMissingIdIsNone)
{
    // Adds a bare entry header with no journal lines; the list must still hold only the three
    // entries made from movements.
    s.database->write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO journal_entries(journal_number, entry_date, description, created_at) "
                                 "VALUES ('X-1', ?, 'بدون آرتیکل', 'x')"),
                  day("1403/02/01"));
    });
    EXPECT_EQ(s.repository->list_entries().size(), 3u);
    EXPECT_FALSE(s.repository->get_entry(999));
    const std::optional<JournalEntry> mirror = s.repository->get_entry(1);
    ASSERT_TRUE(mirror);
    ASSERT_EQ(mirror->lines.size(), 2u);
    // The opening movement debits cash, and its second line carries the counter-account, 3100.
    EXPECT_EQ(mirror->lines[1].code, QStringLiteral("3100"));
    EXPECT_EQ(mirror->lines[1].account_type, QStringLiteral("equity"));
}

TEST_F(LedgerReading, IntegrityReportIsOkOnAHealthyFileAndNotWithAHandMadeUnbalancedEntry)
{
    LedgerIntegrityReport report = s.repository->integrity_report();
    EXPECT_TRUE(report.ok);
    EXPECT_TRUE(report.unbalanced_entries.empty());

    // Bypasses the movement triggers with a hand-written entry of 100 debit against 90 credit, so
    // the report has exactly one entry to name.
    s.database->write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO journal_entries(journal_number, entry_date, description, created_at) "
                                 "VALUES ('X-1', ?, 'دستی', 'x')"),
                  day("1403/02/20"));
        // Has to be read before the line inserts below, since they would replace the connection's
        // last insert id.
        const qint64 id = c.last_insert_id();
        c.execute(QStringLiteral("INSERT INTO journal_lines(journal_entry_id, ledger_account_id, debit, credit) VALUES (?, ?, 100, 0)"),
                  id, ledger_account_id(c, QStringLiteral("5100")));
        c.execute(QStringLiteral("INSERT INTO journal_lines(journal_entry_id, ledger_account_id, debit, credit) VALUES (?, ?, 0, 90)"),
                  id, ledger_account_id(c, QStringLiteral("3100")));
    });
    report = s.repository->integrity_report();
    EXPECT_FALSE(report.ok);
    ASSERT_EQ(report.unbalanced_entries.size(), 1u);
    EXPECT_EQ(report.unbalanced_entries[0].journal_number, QStringLiteral("X-1"));
    EXPECT_EQ(report.unbalanced_entries[0].debit, 100);
    EXPECT_EQ(report.unbalanced_entries[0].credit, 90);
    // The bad entry is dated 1403/02/20, so a report limited to the following month does not count
    // it.
    EXPECT_TRUE(s.repository->integrity_report(day("1403/03/01"), day("1403/03/31")).ok);
}

TEST_F(LedgerReading, MissingMirrorMakesAnyRangeNotOkAndAOneLeggedTransferShowsInSuspense)
{
    s.database->write([&](Connection& c) {
        insert_movement_row(c, cash, -1'000, QStringLiteral("internal_transfer_out"));
        const qint64 in = insert_movement_row(c, bank, 1'000, QStringLiteral("internal_transfer_in"));
        // Removing the incoming leg leaves only the outgoing one, whose 1,000 then has no
        // counterpart in the suspense account.
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), in);
        // The trigger is dropped only after both transfer legs have been mirrored; the sale that
        // follows therefore stays without a journal entry and becomes the one unmigrated
        // transaction.
        c.raw().exec("DROP TRIGGER ledger_after_transaction_insert");
        insert_movement_row(c, bank, 5, QStringLiteral("sale"));
    });
    // The range lies years before the fixture's entries, yet the unmirrored movement still makes
    // the report not ok: that count is not limited by the dates.
    const LedgerIntegrityReport report = s.repository->integrity_report(day("1399/01/01"), day("1399/01/31"));
    EXPECT_TRUE(report.unbalanced_entries.empty());
    EXPECT_EQ(report.unmigrated_transactions, 1);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.suspense_balance, 1'000);
}
