// The trial balance of the whole file reads each ledger account's kept totals;
// they must always equal the sums of the journal lines, and an opening mends
// them when the table, a trigger or the newest line's part is missing.

#include "app/infrastructure/repositories/accounting_repository.h"

#include "app/infrastructure/sqlite_database.h"
#include "support/ledger_rows.h"
#include "support/legacy_files.h"
#include "support/store_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// Rows of zeros are left out because the sums below yield only accounts that have lines, and a
// kept row of zeros would have no partner there.
const QString KEPT = QStringLiteral("SELECT ledger_account_id, debit, credit FROM ledger_account_totals"
                                    " WHERE debit <> 0 OR credit <> 0 ORDER BY ledger_account_id");
const QString SUMMED = QStringLiteral("SELECT ledger_account_id, SUM(debit), SUM(credit) FROM journal_lines"
                                      " GROUP BY ledger_account_id ORDER BY ledger_account_id");

// Turns each row into one text so that two trial balances can be compared as lists and a mismatch
// is printed readably.
QStringList rows_of(const std::vector<TrialBalanceRow>& rows)
{
    QStringList out;
    for (const TrialBalanceRow& r : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(r.id).arg(r.code, r.account_type).arg(r.debit).arg(r.credit).arg(r.balance);
    return out;
}

// The whole file's trial balance against one bounded by dates around every
// entry, which sums the lines themselves; and the kept rows against the sums.
void expect_totals_match_lines(const FreshLedger& s, const char* when)
{
    EXPECT_EQ(query_rows(*s.database, KEPT), query_rows(*s.database, SUMMED)) << when;
    const QStringList whole = rows_of(s.repository->trial_balance());
    EXPECT_EQ(whole, rows_of(s.repository->trial_balance(day("1300/01/01"), day("1499/12/29")))) << when;
    // Guards against an empty success: with no journal lines at all the comparisons above would
    // hold trivially.
    EXPECT_FALSE(query_rows(*s.database, SUMMED).isEmpty()) << when;
}

class KeptAccountTotals : public ::testing::Test {
protected:
    void SetUp() override
    {
        s = fresh_ledger(QStringLiteral("kept-totals"));
        // The accounts, the company and the two ledger account ids are obtained in a single write.
        s.database->write([&](Connection& c) {
            cash = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
            bank = insert_account_row(c, QStringLiteral("حساب جاری"), QStringLiteral("bank"));
            company = insert_company_row(c);
            capital = ledger_account_id(c, QStringLiteral("3100"));
            fees = ledger_account_id(c, QStringLiteral("5200"));
        });
    }

    void run_sql(const QString& statement) const
    {
        s.database->write([&](Connection& c) { c.execute(statement); });
    }

    // Inserts the movement without calling the repository, so the journal lines and totals must
    // follow from the insert itself. Returns the new row's id, handed back through write.
    qint64 post_movement(qint64 account, qint64 amount, const char* date = "1403/02/01") const
    {
        return s.database->write(
            [&](Connection& c) { return insert_movement_row(c, account, amount, QStringLiteral("sale"), day(date)); });
    }

    // Closes it, reopens the file with the ledger's set-up.
    void reopen()
    {
        // The path is copied first because the next line lets go of the database it comes from.
        const QString path = s.database->path();
        // Drops the fixture's hold on the old store and repository before the same file is opened
        // again.
        s = {};
        auto database = std::make_shared<Database>(path);
        auto repository = std::make_shared<AccountingRepository>(database);
        repository->initialize();
        s = {database, repository};
    }

    FreshLedger s;
    qint64 cash = 0;
    qint64 bank = 0;
    qint64 company = 0;
    qint64 capital = 0;
    qint64 fees = 0;
};

}  // namespace

// One ledger goes through a chain of changes, and kept totals are compared with the lines after
// each group. Later steps build on earlier ones: the invoice deleted midway and the capital line
// edited by hand both come from above.
TEST_F(KeptAccountTotals, FollowPostingsReversalsDeletesAndAClosedPeriodsRefusal)
{
    const qint64 sale = post_movement(cash, 2'000'000);
    const qint64 spent = post_movement(bank, -300'000, "1403/02/03");
    s.database->write([&](Connection& c) {
        const qint64 invoice = insert_purchase_invoice_row(c, company, QStringLiteral("F-1"), 900'000);
        insert_invoice_payment_row(c, invoice, cash, 400'000, 20'000);
        insert_daily_sale_row(c, 150'000);
    });
    expect_totals_match_lines(s, "movements and accruals");

    // An edit reverses the mirror and posts anew; a delete reverses it.
    run_sql(QStringLiteral("UPDATE account_transactions SET amount = 2500000, account_id = %1 WHERE id = %2").arg(bank).arg(sale));
    run_sql(QStringLiteral("DELETE FROM account_transactions WHERE id = %1").arg(spent));
    // The entry balances, with 7,000 debited to fees and 7,000 credited to capital. Its reversal
    // is a separate posting a day later.
    const qint64 manual = s.repository->post_entry(day("1403/02/05"), QStringLiteral("کارمزد"),
                                                   {JournalLine(fees, 7'000, 0), JournalLine(capital, 0, 7'000)});
    s.repository->reverse_entry(manual, day("1403/02/06"), QStringLiteral("اشتباه"));
    expect_totals_match_lines(s, "edited and deleted movements, a manual entry and its reversal");

    // Deleting the invoice cascades to its payment, whose discount is reversed.
    run_sql(QStringLiteral("DELETE FROM purchase_invoices WHERE invoice_number = 'F-1'"));
    // Makes sure the payment really went with the invoice, so the comparison that follows covers
    // the cascade.
    EXPECT_EQ(query_rows(*s.database, QStringLiteral("SELECT COUNT(*) FROM invoice_payments")), QStringList{"0"});
    expect_totals_match_lines(s, "an invoice deleted with its payment");

    // Lines changed or removed by hand, the newest one among them.
    run_sql(QStringLiteral("UPDATE journal_lines SET ledger_account_id = %1, debit = debit + 5"
                           " WHERE id = (SELECT MIN(id) FROM journal_lines WHERE debit > 0)").arg(fees));
    // The manual entry's credit of 7,000 becomes 14,000. The totals must take up the difference,
    // whether or not the journal still balances.
    run_sql(QStringLiteral("UPDATE journal_lines SET credit = credit * 2 WHERE credit > 0 AND ledger_account_id = %1").arg(capital));
    run_sql(QStringLiteral("DELETE FROM journal_lines WHERE id IN ((SELECT MIN(id) + 1 FROM journal_lines),"
                           " (SELECT MAX(id) FROM journal_lines))"));
    expect_totals_match_lines(s, "lines edited and deleted");

    // The second row meets the closed period: the whole statement is undone,
    // the first row's mirror and its totals with it, and the operation goes on.
    s.repository->close_period(QStringLiteral("۱۴۰۲"), day("1402/01/01"), day("1402/12/29"), QStringLiteral("بسته"));
    // Taken before the write so that the later comparison can show the totals moved.
    const QStringList before = query_rows(*s.database, KEPT);
    int refused = 0;
    // The exception is caught inside the callback. If it left the callback, the write would not
    // reach the movement that follows.
    s.database->write([&](Connection& c) {
        try {
            c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date, created_at)"
                                     " VALUES (?1, 800, 'sale', ?2, 'x'), (?1, 900, 'sale', ?3, 'x')"),
                      cash, day("1403/03/01"), day("1402/06/01"));
        } catch (const SQLite::Exception& e) {
            // The extended code tells a refusal raised by a trigger from other constraint
            // failures.
            refused = e.getExtendedErrorCode();
        }
        // Falls in an open period and has to be stored even though the statement before it was
        // refused.
        insert_movement_row(c, bank, 1'200, QStringLiteral("sale"), day("1403/03/02"));
    });
    EXPECT_EQ(refused, SQLITE_CONSTRAINT_TRIGGER);
    // The 1,200 must have reached the totals. The comparison after this would fail if the undone
    // 800 had stayed in them.
    EXPECT_NE(query_rows(*s.database, KEPT), before);
    expect_totals_match_lines(s, "after a refused statement");
}

// Each case goes through the same steps: post, damage, perhaps write more, check that the trial
// balance is still right, reopen, and check the mended totals. All cases share one ledger, so each
// repair has to hold for the next.
TEST_F(KeptAccountTotals, AnOpeningRebuildsThemWhenTheTableATriggerOrTheNewestLinesPartIsMissing)
{
    struct Case {
        const char* what;
        const char* damage;
        // False where further writes would add a newer line, so that the newest line is still the
        // one whose account lost its row.
        bool lines_written_meanwhile;
    };
    const Case cases[] = {
        {"a file from before the totals",
         "DROP TRIGGER kept_totals_line_insert; DROP TRIGGER kept_totals_line_update;"
         " DROP TRIGGER kept_totals_line_delete; DROP TABLE ledger_account_totals;",
         true},
        {"a lost insert trigger", "DROP TRIGGER kept_totals_line_insert;", true},
        {"a lost delete trigger", "DROP TRIGGER kept_totals_line_delete;", true},
        {"the newest line's account lost its row",
         "DELETE FROM ledger_account_totals WHERE ledger_account_id ="
         " (SELECT ledger_account_id FROM journal_lines ORDER BY id DESC LIMIT 1);",
         false},
    };
    // The amount grows with each posting, so the movements differ in size. The first case posts
    // 2,000 and 3,000, then takes out 1,500; the second posts 4,000 and 5,000, then takes out
    // 2,500.
    qint64 amount = 1'000;
    for (const Case& k : cases) {
        post_movement(cash, amount += 1'000);
        // Run on the raw connection because a case's damage may hold several statements.
        s.database->write([&](Connection& c) { c.raw().exec(k.damage); });
        if (k.lines_written_meanwhile) {
            // One line is added and one removed while the damage is in place, so a missing insert
            // trigger and a missing delete trigger each leave the kept totals wrong.
            post_movement(bank, amount += 1'000);
            run_sql(QStringLiteral("DELETE FROM journal_lines WHERE id = (SELECT MIN(id) FROM journal_lines)"));
        }
        // Until the next opening the whole file's trial balance does not trust them.
        EXPECT_EQ(rows_of(s.repository->trial_balance()),
                  rows_of(s.repository->trial_balance(day("1300/01/01"), day("1499/12/29"))))
            << k.what;

        reopen();
        expect_totals_match_lines(s, k.what);
        // A posting after the reopening shows that the triggers work again, not merely that the
        // totals were summed once.
        post_movement(cash, -(amount / 2));
        expect_totals_match_lines(s, k.what);
    }
}

// The file starts with movements and no ledger. The test posts nothing itself, so the lines it
// compares come from opening the file and setting up the ledger.
TEST(KeptAccountTotalsLegacy, AnOlderFileWithoutALedgerGetsTotalsOfEveryBackfilledLine)
{
    LegacyFile old(QStringLiteral("older-ledger"));
    const qint64 cash = old.add_account(QStringLiteral("صندوق"), QStringLiteral("cash"));
    // Both rows use the same account, as one arg call fills each occurrence of %1.
    old.exec(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date, created_at)"
                            " VALUES (%1, 4000, 'opening', '1403/01/05', 'x'), (%1, -1500, 'owner_withdrawal', '1403/01/06', 'x')")
                 .arg(cash));
    auto database = std::make_shared<Database>(old.path());
    const FreshLedger s{database, std::make_shared<AccountingRepository>(database)};
    s.repository->initialize();
    expect_totals_match_lines(s, "backfilled");
    // Two movements touch three ledger accounts: cash in both, and a different counterpart for
    // each of the two kinds.
    EXPECT_EQ(query_rows(*s.database, SUMMED).size(), 3);
}
