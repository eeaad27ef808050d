/*
 * Checks the one-time steps that run when a store opens an existing file, each recorded in
 * app_settings by a marker so that it is not repeated. A test builds a file in an earlier state,
 * or deletes a marker from a current one, then constructs a Database on that path, since the steps
 * run inside its constructor. It then reads back the rows and the marker, whose value is a count
 * for the terminal split and the sample removal. Most tests open the same file a second time to
 * show that later choices and earlier results survive.
 */
#include "app/infrastructure/sqlite_database.h"

#include "support/legacy_files.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

// The expected list is in rowid order, so it also fixes the order in which a new file records its
// steps. The two counting steps store 0 because an empty file has nothing to split or remove,
// while the others store a plain 1.
TEST(StoreOneTimeUpgrades, NewFileCarriesTheSixMarkersAndASecondStartChangesNothing)
{
    Database db = fresh_store(QStringLiteral("markers"));
    // Due alerts and settled schema versions share the table but are not one-time steps, so they
    // are filtered out. In LIKE an underscore matches any character; the ESCAPE clause makes those
    // of the second pattern literal.
    const QStringList markers =
        query_rows(db, QStringLiteral("SELECT setting_key, setting_value FROM app_settings WHERE setting_key NOT LIKE "
                                      "'invoice_due_alert_%' AND setting_key NOT LIKE '%\\_settled\\_schema\\_version' ESCAPE '\\'"
                                      " ORDER BY rowid"));
    EXPECT_EQ(markers,
              (QStringList{"legacy_pos_accounts_split_v1|0", "expense_accounting_classification_migrated|1",
                           "expense_recurring_classification_migrated|1", "untouched_purchase_demo_removed_v1|0",
                           "business_dates_normalized_ymd_v1|1", "monetary_unit_rial_v1|1"}));

    // The sql column is compared as well as the names, and in rowid order, so an object whose
    // definition changed on the second start would show up here.
    const QString everything = QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid");
    const QStringList schema = query_rows(db, everything);
    const QStringList settings = query_rows(db, QStringLiteral("SELECT * FROM app_settings ORDER BY rowid"));
    Database again(db.path());
    EXPECT_EQ(query_rows(again, everything), schema);
    EXPECT_EQ(query_rows(again, QStringLiteral("SELECT * FROM app_settings ORDER BY rowid")), settings);
    // The audit log must be empty too: neither start may leave a trace of having rewritten rows
    // when there were none.
    EXPECT_EQ(query_rows(again, QStringLiteral("SELECT COUNT(*) FROM operation_audit_log")), QStringList{"0"});
}

// The old row keeps its id and turns into the bank account, so rows that point at it now mean the
// bank. A new pos row takes over as the terminal, linked to it, with the same bank name and active
// flag.
TEST(StoreOneTimeUpgrades, OldTerminalAccountsBecomeBankAccountsWithANewLinkedTerminal)
{
    LegacyFile old(QStringLiteral("pos-split"));
    const qint64 pasargad =
        old.add_account(QStringLiteral("Pasargad"), QStringLiteral("pos"), QStringLiteral("پاسارگاد"));
    const qint64 saman =
        old.add_account(QStringLiteral("Saman"), QStringLiteral("pos"), QStringLiteral("سامان"), false);
    // These two bank accounts occupy the names the new terminal for Saman would take first. The
    // match ignores case and account type, so the plain name and the one ending in 2 are both
    // taken and the terminal ends in 3.
    old.add_account(QStringLiteral("کارتخوان SAMAN"), QStringLiteral("bank"));
    old.add_account(QStringLiteral("کارتخوان saman 2"), QStringLiteral("bank"));
    const qint64 sale =
        old.insert(QStringLiteral("INSERT INTO daily_sales(sale_date, pos_sales, created_at, updated_at) "
                                  "VALUES ('1403/1/5', 700, 'c', 'u')"));
    // The two lines, 400 and 300, add up to the sale's 700. The sale id is needed in both value
    // rows, and arg() replaces each occurrence of %1 at once.
    old.exec(QStringLiteral("INSERT INTO daily_sale_pos_lines(daily_sale_id, account_id, amount) VALUES (%1, %2, 400), "
                            "(%1, %3, 300)")
                 .arg(sale)
                 .arg(pasargad)
                 .arg(saman));

    Database db(old.path());
    // The marker holds the number of accounts split: Pasargad and the inactive Saman, so 2.
    EXPECT_EQ(setting_value(db, "legacy_pos_accounts_split_v1"), QStringLiteral("2"));
    EXPECT_EQ(query_rows(
                  db, QStringLiteral("SELECT id, name, account_type, bank_name, account_number, card_number, "
                                     "terminal_number, linked_bank_account_id, opening_balance, description, is_active "
                                     "FROM accounts ORDER BY id")),
              (QStringList{
                  "1|Pasargad|bank|پاسارگاد||||null|0||1",
                  "2|Saman|bank|سامان||||null|0||0",
                  "3|کارتخوان SAMAN|bank|||||null|0||1",
                  "4|کارتخوان saman 2|bank|||||null|0||1",
                  "5|کارتخوان Pasargad|pos|پاسارگاد||||1|0|ایجاد خودکار از کارتخوان قدیمی «Pasargad»|1",
                  "6|کارتخوان Saman 3|pos|سامان||||2|0|ایجاد خودکار از کارتخوان قدیمی «Saman»|0",
              }));
    // Sale lines move to the new terminals 5 and 6, and the former accounts 1 and 2 become their
    // destinations. The amounts are ten times the stored ones, 400 to 4000, because the money step
    // runs during the same start.
    EXPECT_EQ(
        query_rows(db, QStringLiteral("SELECT account_id, destination_account_id, amount FROM daily_sale_pos_lines "
                                      "ORDER BY id")),
        (QStringList{"5|1|4000", "6|2|3000"}));

    // The new terminals are pos accounts themselves. Six rows after another start show that they
    // are not split in their turn.
    Database again(db.path());
    EXPECT_EQ(query_rows(again, QStringLiteral("SELECT COUNT(*) FROM accounts")), QStringList{"6"});
}

// Works on a current file, where a sale can name a terminal directly and a line can already have a
// destination. Ids follow insertion: 1 the old terminal, 2 the other bank, 3 the linked terminal.
TEST(StoreOneTimeUpgrades, SplitMovesTheSaleTerminalAndKeepsAChosenDestination)
{
    Database db = fresh_store(QStringLiteral("pos-split-current"));
    db.write([](Connection& c) {
        const qint64 terminal = insert_account_row(c, QStringLiteral("ملت"), QStringLiteral("pos"));
        const qint64 other_bank = insert_account_row(c, QStringLiteral("بانک تجارت"));
        const qint64 linked = insert_account_row(c, QStringLiteral("کارتخوان تجارت"), QStringLiteral("pos"));
        // The link is what sets this terminal apart from the first: it already has a bank account
        // behind it, so the split leaves it as 3|pos|2.
        c.execute(QStringLiteral("UPDATE accounts SET linked_bank_account_id = ? WHERE id = ?"), other_bank, linked);
        c.execute(QStringLiteral("INSERT INTO daily_sales(sale_date, pos_account_id, created_at, updated_at) "
                                 "VALUES ('۱۴۰۳/۰۱/۰۵', ?, 'c', 'u')"),
                  terminal);
        c.execute(QStringLiteral("INSERT INTO daily_sale_pos_lines(daily_sale_id, account_id, destination_account_id, "
                                 "amount) VALUES (1, ?, ?, 10)"),
                  terminal, other_bank);
        // The new file recorded this step when it was created. Without the delete the next start
        // would skip the split.
        c.execute(QStringLiteral("DELETE FROM app_settings WHERE setting_key = 'legacy_pos_accounts_split_v1'"));
    });
    Database again(db.path());
    EXPECT_EQ(setting_value(again, "legacy_pos_accounts_split_v1"), QStringLiteral("1"));
    EXPECT_EQ(
        query_rows(again, QStringLiteral("SELECT id, account_type, linked_bank_account_id FROM accounts ORDER BY id")),
        (QStringList{"1|bank|null", "2|bank|null", "3|pos|2", "4|pos|1"}));
    EXPECT_EQ(query_rows(again, QStringLiteral("SELECT pos_account_id FROM daily_sales")), QStringList{"4"});
    // The line's terminal moves from 1 to the new 4, but its destination stays 2, the bank already
    // chosen. Only an unset destination may be filled with the split account, as in the test
    // above.
    EXPECT_EQ(query_rows(again, QStringLiteral("SELECT account_id, destination_account_id FROM daily_sale_pos_lines")),
              QStringList{"4|2"});
}

TEST(StoreOneTimeUpgrades, OldExpensesAndTemplatesWaitUnclassifiedOnce)
{
    LegacyFile old(QStringLiteral("classify"));
    const qint64 cash = old.add_account(QStringLiteral("صندوق"), QStringLiteral("cash"));
    old.add_expense(cash, 50, QStringLiteral("1403/1/5"));
    old.exec(QStringLiteral("INSERT INTO recurring_expenses(category_id, account_id, amount, frequency, next_due_date, "
                            "created_at, updated_at) VALUES (1, %1, 20, 'monthly', '1403/2/1', 'c', 'u')")
                 .arg(cash));
    Database db(old.path());
    EXPECT_EQ(query_rows(db, QStringLiteral("SELECT accounting_type FROM expenses")), QStringList{"unclassified"});
    EXPECT_EQ(query_rows(db, QStringLiteral("SELECT accounting_type FROM recurring_expenses")),
              QStringList{"unclassified"});

    // Stands for a user classifying the rows after the upgrade. If the step ran again, both would
    // fall back to unclassified and the choice would be lost.
    db.write([](Connection& c) {
        c.execute(QStringLiteral("UPDATE expenses SET accounting_type = 'operating'"));
        c.execute(QStringLiteral("UPDATE recurring_expenses SET accounting_type = 'inventory'"));
    });
    Database again(db.path());
    EXPECT_EQ(query_rows(again, QStringLiteral("SELECT accounting_type FROM expenses")), QStringList{"operating"});
    EXPECT_EQ(query_rows(again, QStringLiteral("SELECT accounting_type FROM recurring_expenses")),
              QStringList{"inventory"});
}

// An invoice goes only if it belongs to a sample supplier, still has the sample description, and
// is neither paid nor partly settled. Each kept invoice breaks one of these conditions: 1002 was
// edited, 1003 has a payment, 3002 is partial, and the second 1001 belongs to the user's own
// supplier.
TEST(StoreOneTimeUpgrades, OnlyUntouchedSampleInvoicesAndTheirFreeSuppliersAreRemoved)
{
    LegacyFile old(QStringLiteral("demo"));
    const QString demo = QStringLiteral("داده آزمایشی");
    const qint64 alborz = old.add_supplier(QStringLiteral("پخش نمونه البرز"));
    const qint64 zagros = old.add_supplier(QStringLiteral("پخش نمونه زاگرس"));
    const qint64 damavand = old.add_supplier(QStringLiteral("پخش نمونه دماوند"));
    const qint64 own = old.add_supplier(QStringLiteral("پخش دارویی شهر"));
    const qint64 bank = old.add_account(QStringLiteral("بانک"), QStringLiteral("bank"));
    old.add_purchase_invoice(alborz, QStringLiteral("۱۰۰۱"), demo);
    old.add_purchase_invoice(alborz, QStringLiteral("۱۰۰۲"), QStringLiteral("داده آزمایشی ویرایش شده"));
    const qint64 paid = old.add_purchase_invoice(alborz, QStringLiteral("۱۰۰۳"), demo);
    old.exec(
        QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount, payment_date, "
                       "created_at, updated_at) VALUES (%1, %2, 'cash', 100, '1403/1/6', 'c', 'u')")
            .arg(paid)
            .arg(bank));
    old.add_purchase_invoice(zagros, QStringLiteral("۲۰۰۱"), demo);
    old.add_purchase_invoice(zagros, QStringLiteral("۲۰۰۲"), demo);
    old.add_purchase_invoice(damavand, QStringLiteral("۳۰۰۱"), demo);
    old.add_purchase_invoice(damavand, QStringLiteral("۳۰۰۲"), demo, QStringLiteral("partial"));
    old.add_purchase_invoice(own, QStringLiteral("۱۰۰۱"), demo);
    // After its two invoices are removed, zagros has none left. This check plan is the only thing
    // that keeps the supplier in the file.
    old.exec(QStringLiteral("INSERT INTO check_plans(company_id, account_id, bank_name, created_at, updated_at) "
                            "VALUES (%1, %2, 'ملت', 'c', 'u')")
                 .arg(zagros)
                 .arg(bank));

    Database db(old.path());
    // Four invoices are removed: 1001 of alborz, 2001, 2002 and 3001.
    EXPECT_EQ(setting_value(db, "untouched_purchase_demo_removed_v1"), QStringLiteral("4"));
    EXPECT_EQ(
        query_rows(db, QStringLiteral("SELECT c.name, i.invoice_number FROM purchase_invoices i "
                                      "JOIN companies c ON c.id = i.company_id ORDER BY i.id")),
        (QStringList{"پخش نمونه البرز|۱۰۰۲", "پخش نمونه البرز|۱۰۰۳", "پخش نمونه دماوند|۳۰۰۲", "پخش دارویی شهر|۱۰۰۱"}));
    EXPECT_EQ(query_rows(db, QStringLiteral("SELECT name FROM companies ORDER BY id")),
              (QStringList{"پخش نمونه البرز", "پخش نمونه زاگرس", "پخش نمونه دماوند", "پخش دارویی شهر"}));
}

TEST(StoreOneTimeUpgrades, SampleSuppliersWithoutInvoicesOrPlansGo)
{
    LegacyFile old(QStringLiteral("demo-suppliers"));
    old.add_purchase_invoice(old.add_supplier(QStringLiteral("پخش نمونه زاگرس")), QStringLiteral("۲۰۰۱"),
                             QStringLiteral("داده آزمایشی"));
    // This supplier has no invoice from the start, and still goes. The marker counts removed
    // invoices only, so it reads 1 although two suppliers disappear.
    old.add_supplier(QStringLiteral("پخش نمونه دماوند"));
    Database db(old.path());
    EXPECT_EQ(setting_value(db, "untouched_purchase_demo_removed_v1"), QStringLiteral("1"));
    EXPECT_EQ(query_rows(db, QStringLiteral("SELECT COUNT(*) FROM companies")), QStringList{"0"});
}

TEST(StoreOneTimeUpgrades, ARefusedSampleRemovalLeavesEverythingAndTheStepPending)
{
    LegacyFile old(QStringLiteral("demo-refused"));
    old.add_purchase_invoice(old.add_supplier(QStringLiteral("پخش نمونه البرز")), QStringLiteral("۱۰۰۱"),
                             QStringLiteral("داده آزمایشی"));
    old.add_purchase_invoice(old.add_supplier(QStringLiteral("پخش نمونه زاگرس")), QStringLiteral("۲۰۰۱"),
                             QStringLiteral("داده آزمایشی"));
    // The trigger blocks one of the two deletes. It fires on DELETE only, so the later money step
    // can still update the same table.
    old.exec(
        QStringLiteral("CREATE TRIGGER keep_zagros BEFORE DELETE ON purchase_invoices WHEN OLD.invoice_number = '۲۰۰۱' "
                       "BEGIN SELECT RAISE(ABORT, 'نگه دار'); END"));
    Database db(old.path());
    // The refusal does not stop the start, but the step leaves no marker and so stays due. Both
    // invoices remain, including 1001, whose own delete nothing forbids: the removal is all or
    // nothing. The money marker shows that the following steps still ran.
    EXPECT_EQ(setting_value(db, "untouched_purchase_demo_removed_v1"), QStringLiteral("missing"));
    EXPECT_EQ(query_rows(db, QStringLiteral("SELECT COUNT(*) FROM purchase_invoices")), QStringList{"2"});
    EXPECT_EQ(query_rows(db, QStringLiteral("SELECT COUNT(*) FROM companies")), QStringList{"2"});
    EXPECT_EQ(setting_value(db, "monetary_unit_rial_v1"), QStringLiteral("1"));
}
