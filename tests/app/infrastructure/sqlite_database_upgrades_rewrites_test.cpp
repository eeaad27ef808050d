/*
 * Checks the two steps that rewrite stored values when a store opens an old file: business dates
 * become padded local texts, and money is multiplied by ten. Most tests fill an old file through
 * one shared fixture, open a Database on it, and compare one-row digests of its money and dates
 * with hand-computed results. Opening the file again must change nothing, because a second
 * multiplication would corrupt the books. The remaining checks cover the triggers that protect a
 * closed ledger period, a start that fails midway, and an index that cannot be built.
 */
#include "app/infrastructure/sqlite_database.h"

#include "app/infrastructure/repositories/accounting_repository.h"
#include "support/ledger_rows.h"
#include "support/legacy_files.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// An old file in toman with dates in older forms and a ledger whose period is closed.
struct OldBooks {
    LegacyFile file;
    qint64 bank = 0;

    // Each amount and date is picked so that its rewritten form is easy to recognise in the
    // digests below. The ledger helper needs the bank's id, so the accounts come first.
    explicit OldBooks(const QString& name) : file(name)
    {
        bank = file.add_account(QStringLiteral("بانک ملی"), QStringLiteral("bank"));
        const qint64 cash = file.add_account(QStringLiteral("صندوق"), QStringLiteral("cash"));
        file.exec(QStringLiteral("UPDATE accounts SET opening_balance = 200 WHERE id = %1").arg(bank));
        file.add_ledger_with_closed_period(bank);
        // The date is written day first, and must still become year first: 05/01/1403 to
        // 1403/01/05. The created_at value is a timestamp rather than a business date, and has to
        // stay as it is.
        file.exec(QStringLiteral(
                      "INSERT INTO account_transfers(source_account_id, destination_account_id, amount, fee_amount, "
                      "transfer_date, created_at, updated_at) VALUES (%1, %2, 300, 5, '05/01/1403', "
                      "'2024-02-29T10:00:00', 'u')")
                      .arg(bank)
                      .arg(cash));
        // Three cases for the date step: text that is no date and must stay, a date without
        // leading zeros, and one already in the final form.
        file.add_expense(cash, 50, QStringLiteral("abc"));
        file.add_expense(cash, 60, QStringLiteral("1403/1/5"));
        file.add_expense(cash, 70, QStringLiteral("۱۴۰۳/۰۱/۰۶"));
        const qint64 invoice = file.add_purchase_invoice(file.add_supplier(QStringLiteral("پخش دارویی شهر")),
                                                         QStringLiteral("۵۵"), QString());
        // Only the amounts here are money. The discount of 3 becomes 30, but the percentage must
        // stay 2.5.
        file.exec(QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount, "
                                 "discount_percent, discount_amount, payment_date, created_at, updated_at) "
                                 "VALUES (%1, %2, 'cash', 100, 2.5, 3, '2024-03-20', 'c', 'u')")
                      .arg(invoice)
                      .arg(bank));
        file.exec(QStringLiteral("INSERT INTO loans(lender, received_date, principal_amount, interest_amount, "
                                 "destination_account_id, created_at, updated_at) VALUES ('بانک', '2024-03-21', 1000, "
                                 "120, %1, 'c', 'u')")
                      .arg(bank));
    }
};

// Packs the money of the whole file into one row, so that a single comparison covers it. The
// closing count of journal entries would rise if the rewrite were posted to the ledger as new
// business.
const QString MONEY = QStringLiteral(
    "SELECT (SELECT group_concat(opening_balance) FROM accounts), (SELECT amount FROM account_transactions), "
    "(SELECT amount || '/' || fee_amount FROM account_transfers), (SELECT group_concat(amount) FROM expenses), "
    "(SELECT amount || '/' || discount_amount || '/' || discount_percent FROM invoice_payments), "
    "(SELECT total_amount FROM purchase_invoices), (SELECT principal_amount || '/' || interest_amount FROM loans), "
    "(SELECT group_concat(debit || '/' || credit) FROM journal_lines), (SELECT COUNT(*) FROM journal_entries)");

// The creation times are read next to the dates to show that the date step leaves them alone.
const QString DATES = QStringLiteral(
    "SELECT (SELECT transaction_date || ' ' || created_at FROM account_transactions), "
    "(SELECT transfer_date || ' ' || created_at FROM account_transfers), "
    "(SELECT group_concat(expense_date, ',') FROM expenses), (SELECT payment_date FROM invoice_payments), "
    "(SELECT invoice_date FROM purchase_invoices), (SELECT received_date FROM loans)");

const QString MARKERS = QStringLiteral("SELECT setting_key FROM app_settings ORDER BY setting_key");

}  // namespace

TEST(StoreValueRewrites, OldDatesBecomeLocalDateTextsOnceAndOtherTextStays)
{
    OldBooks old(QStringLiteral("dates"));
    Database db(old.file.path());
    // Worked values: 2024-02-29 becomes 1402/12/10, 2024-03-20 becomes 1403/01/01 and 2024-03-21
    // becomes 1403/01/02, while abc is unchanged.
    const QStringList expected = {
        "۱۴۰۲/۱۲/۱۰ 2024-02-29T10:00:00|۱۴۰۳/۰۱/۰۵ 2024-02-29T10:00:00|abc,۱۴۰۳/۰۱/۰۵,۱۴۰۳/۰۱/۰۶|۱۴۰۳/۰۱/۰۱|"
        "۱۴۰۳/۰۱/۰۵|۱۴۰۳/۰۱/۰۲"};
    EXPECT_EQ(query_rows(db, DATES), expected);
    EXPECT_EQ(setting_value(db, "business_dates_normalized_ymd_v1"), QStringLiteral("1"));

    // Puts an older form back after the step is recorded. It must survive the next start, which
    // shows that the marker decides and not the look of the data.
    db.write([](Connection& c) { c.execute(QStringLiteral("UPDATE loans SET received_date = '2024-04-01'")); });
    Database again(db.path());
    EXPECT_EQ(query_rows(again, QStringLiteral("SELECT received_date FROM loans")), QStringList{"2024-04-01"});
}

TEST(StoreValueRewrites, MoneyIsMultipliedByTenOnceWithTheJournalAndWithoutPosting)
{
    OldBooks old(QStringLiteral("rial"));
    Database db(old.file.path());
    // The opening balance goes from 200 to 2000, the transfer from 300/5 to 3000/50, and the loan
    // from 1000/120 to 10000/1200. Both journal lines grow alike, so the entry still balances at
    // 15000, and there is still one entry.
    const QStringList expected = {"2000,0|15000|3000/50|500,600,700|1000/30/2.5|9000|10000/1200|15000/0,0/15000|1"};
    EXPECT_EQ(query_rows(db, MONEY), expected);
    EXPECT_EQ(setting_value(db, "monetary_unit_rial_v1"), QStringLiteral("1"));
    db.read([](Connection& c) {
        const QStringList audit = audit_rows(c).filter(QStringLiteral("account_transfers:"));
        // The one transfer is rewritten twice, first its date and then its amounts, and each
        // change is logged as made by the system.
        EXPECT_EQ(audit, (QStringList{"account_transfers:1:updated:system", "account_transfers:1:updated:system"}));
    });

    // A repeat would turn the opening 2000 into 20000.
    Database again(db.path());
    EXPECT_EQ(query_rows(again, MONEY), expected);
}

TEST(StoreValueRewrites, LedgerAndGuardTriggersComeBackWithTheirTextUnchanged)
{
    OldBooks old(QStringLiteral("triggers"));
    const QStringList ledger = old.file.stored_triggers(QStringLiteral("ledger_%"));
    const QStringList guards = old.file.stored_triggers(QStringLiteral("guard_%"));
    // Without these counts the comparisons below would also pass on two empty lists.
    ASSERT_EQ(ledger.size(), 1);
    ASSERT_EQ(guards.size(), 3);

    Database db(old.file.path());
    EXPECT_EQ(old.file.stored_triggers(QStringLiteral("ledger_%")), ledger);
    EXPECT_EQ(old.file.stored_triggers(QStringLiteral("guard_%")), guards);
    // Equal text does not prove that the guards work, so one is set off. It refuses a plain update
    // of expenses, the table the start has just rewritten, so the guards must be out of force
    // during the rewrite and back afterwards.
    EXPECT_THROW(db.write([](Connection& c) { c.execute(QStringLiteral("UPDATE expenses SET notes = 'x'")); }),
                 ConstraintError);
}

TEST(StoreValueRewrites, AFailedUpgradeLeavesTheOldFileAsItWas)
{
    OldBooks old(QStringLiteral("refused"));
    // The trigger watches principal_amount only, so the date step passes and the failure comes in
    // the later money step. By then there is finished work to undo. RAISE(ABORT) takes back just
    // its own statement; the rest depends on the start rolling back as a whole.
    old.file.exec(
        QStringLiteral("CREATE TRIGGER keep_loans BEFORE UPDATE OF principal_amount ON loans "
                       "BEGIN SELECT RAISE(ABORT, 'وام تغییر نمیکند'); END"));
    const QStringList money = old.file.rows(MONEY);
    const QStringList dates = old.file.rows(DATES);
    // Selecting all columns means that a column added by the start and left behind would show as
    // well.
    const QStringList accounts = old.file.rows(QStringLiteral("SELECT * FROM accounts ORDER BY id"));
    const QStringList triggers = old.file.stored_triggers(QStringLiteral("%"));
    const QString tables = QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY name");
    const QStringList schema = old.file.rows(tables);

    try {
        Database db(old.file.path());
        FAIL() << "the start-up should have failed";
    } catch (const ConstraintError& e) {
        // The trigger's own text must reach the caller unchanged, marked as coming from a trigger.
        EXPECT_EQ(e.message(), QStringLiteral("وام تغییر نمیکند"));
        EXPECT_TRUE(e.is_trigger());
    }
    EXPECT_EQ(old.file.rows(MONEY), money);
    EXPECT_EQ(old.file.rows(DATES), dates);
    EXPECT_EQ(old.file.rows(QStringLiteral("SELECT * FROM accounts ORDER BY id")), accounts);
    // No marker may remain, or the next start would skip a step whose work was undone.
    EXPECT_EQ(old.file.rows(MARKERS), QStringList());
    EXPECT_EQ(old.file.stored_triggers(QStringLiteral("%")), triggers);
    EXPECT_EQ(old.file.rows(tables), schema);
}

TEST(StoreValueRewrites, AnIndexOnAColumnTheFileLacksDoesNotStopTheStart)
{
    LegacyFile old(QStringLiteral("index"));
    // The table is rebuilt without a column that one of its indexes needs. That index is left out,
    // while the rest of the start, the other index and the money step included, goes ahead.
    old.exec(
        QStringLiteral("DROP TABLE recurring_expenses; CREATE TABLE recurring_expenses (id INTEGER PRIMARY KEY, "
                       "category_id INTEGER NOT NULL, account_id INTEGER NOT NULL, amount INTEGER NOT NULL, "
                       "frequency TEXT NOT NULL, next_due_date TEXT NOT NULL, created_at TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL)"));
    Database db(old.path());
    EXPECT_EQ(setting_value(db, "monetary_unit_rial_v1"), QStringLiteral("1"));
    EXPECT_EQ(query_rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
                                            "('idx_recurring_expenses_due', 'idx_expenses_date') ORDER BY name")),
              QStringList{"idx_expenses_date"});
}

TEST(StoreValueRewrites, AFileWhoseLedgerHasAClosedPeriodIsRewrittenOnceAndKeepsItsLedger)
{
    FreshLedger s = fresh_ledger(QStringLiteral("real-ledger"));
    s.database->write([](Connection& c) {
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک ملت"));
        insert_movement_row(c, bank, 1500, QStringLiteral("opening"), QStringLiteral("2024-04-20"));
        // The new file already counts as upgraded. With both markers gone, the next start treats
        // the 1500 and the 2024 date as old values.
        c.execute(QStringLiteral("DELETE FROM app_settings WHERE setting_key IN "
                                 "('business_dates_normalized_ymd_v1', 'monetary_unit_rial_v1')"));
    });
    // The movement's date, 2024-04-20, is 1403/02/01 and lies inside the period closed here, so
    // the rewrite has to change a row of a closed period.
    s.repository->close_period(QStringLiteral("بهار"), day("1403/01/01"), day("1403/03/31"), QStringLiteral("بستن"));
    const QString triggers = QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND (name LIKE 'ledger_%' OR name LIKE 'guard_%') "
        "ORDER BY name");
    const QStringList before = query_rows(*s.database, triggers);
    ASSERT_FALSE(before.filter(QStringLiteral("guard_")).isEmpty());

    const QString books = QStringLiteral(
        "SELECT (SELECT transaction_date || ' ' || amount FROM account_transactions), "
        "(SELECT COUNT(*) FROM journal_lines)");
    Database upgraded(s.database->path());
    const QStringList after = query_rows(upgraded, books);
    ASSERT_EQ(after.size(), 1);
    // Only the start is compared, since the number of journal lines after the bar is up to the
    // ledger. It is held fixed by comparing with the next start instead.
    EXPECT_TRUE(after.first().startsWith(QStringLiteral("۱۴۰۳/۰۲/۰۱ 15000|")));
    // The ledger has to follow the movement: 1500 becomes 15000 in both, and stays there after
    // another start.
    EXPECT_EQ(upgraded.read([](Connection& c) { return ledger_balance(c, QStringLiteral("11000001")); }), 15000);
    EXPECT_EQ(query_rows(upgraded, triggers), before);
    EXPECT_TRUE(s.repository->integrity_report().ok);

    Database again(s.database->path());
    EXPECT_EQ(query_rows(again, books), after);
    EXPECT_EQ(again.read([](Connection& c) { return ledger_balance(c, QStringLiteral("11000001")); }), 15000);
}
