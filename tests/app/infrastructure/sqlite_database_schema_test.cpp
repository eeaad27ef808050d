/*
 * Checks what opening a store does to its file: what a new file contains, and what a later start
 * leaves alone, removes or puts back. names_of and column_names read the structure from SQLite's
 * own catalogue, and file_fingerprint condenses structure and some rows into one string for
 * comparison. Constructing a Database counts as a start, so the tests of a later start construct
 * several on the same path. The expected names are written out here, so a schema change must be
 * made in these lists too, at the right position for tables and triggers.
 */
#include "app/infrastructure/sqlite_database.h"

#include "support/test_environment.h"
#include "support/store_rows.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Returns one kind of object in rowid order, which in a new file is the order of creation. Objects
// SQLite makes by itself, such as sqlite_sequence and the automatic indexes, are left out by their
// prefix.
QStringList names_of(const Database& db, const char* type)
{
    return db.read([&](Connection& c) {
        QStringList names;
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
            type);
        while (st.executeStep()) names << sql::text(st, "name");
        return names;
    });
}

QStringList column_names(const Database& db, const QString& table)
{
    return db.read([&](Connection& c) {
        QStringList names;
        SQLite::Statement st = c.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), table);
        while (st.executeStep()) names << sql::text(st, "name");
        return names;
    });
}

// Everything a second start could change: schema text and every table's rows.
QString file_fingerprint(const Database& db)
{
    QString all;
    for (const char* type : {"table", "index", "trigger"}) all += names_of(db, type).join(QLatin1Char(','));
    db.read([&](Connection& c) {
        // Automatic indexes have no SQL text, and group_concat skips their NULLs. An aggregate
        // without GROUP BY returns one row, so a single step is enough.
        SQLite::Statement st = c.query(QStringLiteral("SELECT group_concat(sql, ';') AS s FROM sqlite_master"));
        st.executeStep();
        all += sql::text(st, "s");
        // Row contents are taken from these four tables. Their names are joined into the statement
        // because SQLite cannot bind an identifier.
        for (const char* t : {"app_settings", "company_groups", "operation_audit_log", "expense_history"}) {
            SQLite::Statement rows = c.query(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(t)));
            // Every column is read as text whatever its type, time stamps included, so a start
            // that rewrote a settings row with a new time would change the string.
            while (rows.executeStep())
                for (int i = 0; i < rows.getColumnCount(); ++i) all += QString::fromUtf8(rows.getColumn(i).getText());
        }
    });
    return all;
}

// Tables with audit triggers, in the order those triggers are created. The test below makes three
// names from each, so the 12 entries stand for 36 triggers, the first being
// audit_account_transfers_created.
const QStringList AUDITED = {
    QStringLiteral("account_transfers"), QStringLiteral("purchase_invoices"),  QStringLiteral("invoice_payments"),
    QStringLiteral("invoice_checks"),    QStringLiteral("planned_checks"),     QStringLiteral("expenses"),
    QStringLiteral("owner_withdrawals"), QStringLiteral("daily_sales"),        QStringLiteral("insurance_receipts"),
    QStringLiteral("loans"),             QStringLiteral("loan_payments"),      QStringLiteral("sales_invoices"),
};

}  // namespace

// The path has two subfolders below the temp folder that the store must make before SQLite can
// create the file. The lists are compared whole, so an unexpected object fails the test just as a
// missing one does.
TEST(StoreSchema, NewFileInMissingFolderHasEveryTableInOrderAndWal)
{
    const QString path = make_temp_folder(QStringLiteral("schema")) + QStringLiteral("/a/b/pharmacy.db");
    Database db(path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(db.read([](Connection& c) { return *c.scalar_text(QStringLiteral("PRAGMA journal_mode")); }),
              QStringLiteral("wal"));

    // Order counts here, as names_of returns creation order: a new table belongs at the place
    // where it is created.
    const QStringList expected_tables = {
        "accounts", "account_transactions", "operation_audit_log", "account_transfers", "companies",
        "company_groups", "purchase_invoices", "invoice_payments", "invoice_checks", "check_plans",
        "planned_checks", "planned_check_allocations", "check_status_history", "expense_categories", "expenses",
        "expense_history", "recurring_expenses", "owner_withdrawals", "daily_sales", "insurance_receivables",
        "daily_sale_pos_lines", "insurance_receipts", "loans", "loan_payments", "loan_installments",
        "app_settings", "sales_invoices", "sales_invoice_items", "sales_invoice_receipts", "expenses_without_history", "account_balances",
        "invoice_settlement_figures", "invoice_company_figures", "invoice_overview_figures", "insurance_claim_figures",
        "insurance_insurer_figures", "insurance_claim_totals", "loan_paid_figures",
        "movement_search_edits", "movement_day_figures"};
    EXPECT_EQ(names_of(db, "table"), expected_tables);

    // Both index lists are sorted before the comparison, so only the set of names counts and a new
    // index may be added anywhere.
    QStringList indexes = names_of(db, "index");
    indexes.sort();
    QStringList expected_indexes = {
        "idx_account_transactions_account", "idx_account_transactions_date", "idx_account_transfers_date",
        "idx_invoice_checks_invoice", "idx_check_plans_company", "idx_planned_checks_plan",
        "idx_check_status_history_check", "idx_expenses_date", "idx_expenses_account",
        "idx_expense_history_expense", "idx_recurring_expenses_due", "idx_owner_withdrawals_date",
        "idx_daily_sales_date", "idx_sales_invoices_date", "idx_sales_invoices_customer",
        "idx_sales_invoice_items_invoice", "idx_sales_invoice_receipts_invoice", "idx_account_transactions_balance",
        "idx_planned_allocations_invoice_amounts", "idx_account_transactions_reference",
        "idx_invoice_checks_account_number", "idx_planned_checks_number", "idx_purchase_invoices_date_amount",
        "idx_daily_sale_pos_lines_sale", "idx_insurance_receivables_sale", "idx_insurance_receipts_receivable",
        "idx_account_transactions_report", "idx_invoice_payments_report", "idx_account_transactions_search",
        "idx_planned_checks_status", "idx_purchase_invoices_company_date", "idx_invoice_settlement_figures_company",
        "idx_purchase_invoices_open", "idx_planned_checks_due", "idx_invoice_checks_due",
        "idx_purchase_invoices_open_amounts", "idx_insurance_receivables_due",
        "idx_invoice_payments_date_discount", "idx_planned_checks_clearance", "idx_invoice_checks_clearance",
        "idx_planned_checks_return", "idx_invoice_checks_return", "idx_invoice_settlement_figures_owing",
        "idx_account_transactions_odd_date", "idx_purchase_invoices_odd_date", "idx_invoice_payments_odd_date",
        "idx_planned_checks_odd_due", "idx_invoice_checks_odd_due", "idx_planned_checks_odd_clearance",
        "idx_invoice_checks_odd_clearance", "idx_insurance_receipts_date", "idx_insurance_receipts_odd_date",
        "idx_daily_sales_odd_date", "idx_loan_payments_date", "idx_loan_payments_odd_date",
        "idx_loan_installments_open", "idx_insurance_receivables_odd_due", "idx_insurance_claim_figures_settled"};
    expected_indexes.sort();
    EXPECT_EQ(indexes, expected_indexes);

    QStringList expected_triggers;
    // The trigger list is not sorted, so the nesting matters: created, updated and deleted for one
    // table before the next table starts.
    for (const QString& t : AUDITED)
        for (const char* a : {"created", "updated", "deleted"})
            expected_triggers << QStringLiteral("audit_") + t + QLatin1Char('_') + QString::fromLatin1(a);
    // Gives seven names, from kept_expense_history_expense_insert to
    // kept_expense_history_row_delete.
    for (const char* change : {"expense_insert", "expense_update", "expense_delete", "row_replace", "row_insert", "row_update",
                               "row_delete"})
        expected_triggers << QStringLiteral("kept_expense_history_") + QLatin1String(change);
    expected_triggers << "balance_after_movement_insert" << "balance_after_movement_update" << "balance_after_movement_delete";
    // Five table parts times three changes give 15 names, such as
    // kept_figures_invoice_payments_update.
    for (const char* table : {"invoice", "invoice_payments", "invoice_checks", "planned_check_allocations", "planned_checks"})
        for (const char* change : {"insert", "update", "delete"})
            expected_triggers << QStringLiteral("kept_figures_%1_%2").arg(QLatin1String(table), QLatin1String(change));
    for (const char* change : {"insert", "update", "delete"})
        expected_triggers << QStringLiteral("kept_company_figures_%1").arg(QLatin1String(change));
    // The table parts are shorter than in the kept_figures names, for example payments for
    // invoice_payments, so the two loops cannot share one list.
    for (const char* table : {"invoice", "payments", "checks", "allocations", "planned_checks"})
        for (const char* change : {"insert", "update", "delete"})
            expected_triggers << QStringLiteral("kept_overview_%1_%2").arg(QLatin1String(table), QLatin1String(change));
    for (const char* table : {"receivable", "receipt", "figures", "totals"})
        for (const char* change : {"insert", "update", "delete"})
            expected_triggers << QStringLiteral("kept_claims_%1_%2").arg(QLatin1String(table), QLatin1String(change));
    expected_triggers << "kept_loan_paid_payment_insert" << "kept_loan_paid_payment_update" << "kept_loan_paid_payment_delete"
                      << "kept_loan_paid_loan_delete";
    // The first three come as update, delete, insert, unlike the loops above, so they are written
    // out to keep that order.
    expected_triggers << "kept_movement_search_update" << "kept_movement_search_delete" << "kept_movement_search_insert"
                      << "kept_movement_search_account" << "kept_movement_search_account_delete";
    expected_triggers << "kept_movement_days_insert" << "kept_movement_days_update" << "kept_movement_days_delete";
    // Compares 103 names in creation order, so moving a trigger fails even when the set stays the
    // same.
    EXPECT_EQ(names_of(db, "trigger"), expected_triggers);
}

// SQLite's ADD COLUMN puts a column at the end, so a new file has to keep such columns last to
// match an upgraded one. Otherwise SELECT * or an INSERT without column names would mean different
// columns in the two.
TEST(StoreSchema, UpgradedColumnsStandAfterUpdatedAt)
{
    Database db(fresh_store_path(QStringLiteral("columns")));
    const QStringList companies = column_names(db, QStringLiteral("companies"));
    // mid(6) drops positions 0 to 5, so updated_at must be the seventh column and default_due_days
    // the last; a further column at the end fails too.
    EXPECT_EQ(companies.mid(6), (QStringList{"updated_at", "group_id", "contact_name", "mobile", "national_id",
                                             "address", "default_due_days"}));
    EXPECT_EQ(column_names(db, QStringLiteral("account_transactions")).mid(9),
              (QStringList{"is_reconciled", "reconciled_at", "reconciliation_note"}));
    EXPECT_EQ(column_names(db, QStringLiteral("invoice_checks")).mid(14),
              (QStringList{"updated_at", "clearance_date", "clearance_notes"}));
}

// Reading the groups by id fixes the order they are seeded in as well as their names.
TEST(StoreSchema, SeedsGroupsAndDueAlertSettings)
{
    Database db(fresh_store_path(QStringLiteral("seeds")));
    const QStringList groups = db.read([](Connection& c) {
        QStringList names;
        SQLite::Statement st = c.query(QStringLiteral("SELECT name, is_active FROM company_groups ORDER BY id"));
        while (st.executeStep()) {
            // This has to be an EXPECT: a failing ASSERT returns without a value, which a lambda
            // returning a list does not allow.
            EXPECT_TRUE(sql::boolean(st, "is_active"));
            names << sql::text(st, "name");
        }
        return names;
    });
    EXPECT_EQ(groups, (QStringList{"شرکتهای دارویی", "آرایشی و بهداشتی", "تجهیزات پزشکی", "مکمل و ورزشی",
                                   "ملزومات و مصرفی", "سایر"}));
    db.read([](Connection& c) {
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = "
                                                "'invoice_due_alert_enabled'")),
                  QStringLiteral("1"));
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = "
                                                "'invoice_due_alert_days'")),
                  QStringLiteral("7"));
    });
}

// Opening an unchanged file again must give the same fingerprint. The second half finds when the
// groups are seeded again: one remaining row, even an inactive one, prevents it, and an empty
// table brings it about.
TEST(StoreSchema, SecondStartChangesNothingButRefillsAnEmptiedGroupTable)
{
    const QString path = fresh_store_path(QStringLiteral("twice"));
    // The temporary Database lives until the end of the statement, so this store is closed before
    // the next line opens the file again.
    const QString first = file_fingerprint(Database(path));
    EXPECT_EQ(file_fingerprint(Database(path)), first);

    Database db(path);
    db.write([](Connection& c) {
        c.execute(QStringLiteral("UPDATE company_groups SET is_active = 0"));
        // Leaves the group with id 1, made inactive by the statement before. The next start must
        // not add the other five, hence the count of 1.
        c.execute(QStringLiteral("DELETE FROM company_groups WHERE id > 1"));
    });
    Database kept(path);
    EXPECT_EQ(kept.read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM company_groups")); }), 1);

    // With no row left, the next start must seed all six again. The earlier stores are still open,
    // so this delete has to be committed for the new one to see an empty table.
    kept.write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM company_groups")); });
    Database refilled(path);
    EXPECT_EQ(refilled.read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM company_groups")); }), 6);
}

// An older file still has the narrow indexes; opening drops them, and a lookup
// by their column still searches the wider index instead of reading the table.
TEST(StoreSchema, OpeningRetiresNarrowIndexesTheWiderOnesServe)
{
    // Pairs an index to be dropped with the wider one that must serve the same lookup. The column
    // has to come first in the wider index, since an equality search on it starts from the index's
    // leading column.
    struct Retired {
        const char* name;
        const char* table;
        const char* column;
        const char* replaced_by;
    };
    const Retired cases[] = {
        {"idx_purchase_invoices_company", "purchase_invoices", "company_id", "idx_purchase_invoices_company_date"},
        {"idx_invoice_payments_invoice", "invoice_payments", "invoice_id", "idx_invoice_payments_report"},
        {"idx_planned_allocations_invoice", "planned_check_allocations", "invoice_id",
         "idx_planned_allocations_invoice_amounts"},
        {"idx_purchase_invoices_date", "purchase_invoices", "invoice_date", "idx_purchase_invoices_date_amount"},
        {"idx_invoice_payments_date", "invoice_payments", "payment_date", "idx_invoice_payments_date_discount"},
    };
    const QString path = fresh_store_path(QStringLiteral("retired-indexes"));
    {
        // The enclosing block closes this store before the file is opened again.
        Database old(path);
        old.write([&](Connection& c) {
            // A new file does not have these indexes, so they are created by hand to make it
            // resemble an older one.
            for (const Retired& r : cases)
                c.execute(QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                              .arg(QLatin1String(r.name), QLatin1String(r.table), QLatin1String(r.column)));
        });
        // Shows that the indexes were really there; otherwise their absence after reopening would
        // prove nothing.
        for (const Retired& r : cases) ASSERT_TRUE(names_of(old, "index").contains(QLatin1String(r.name)));
    }
    Database reopened(path);
    const QStringList indexes = names_of(reopened, "index");
    for (const Retired& r : cases) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(indexes.contains(QLatin1String(r.name)));
        EXPECT_TRUE(indexes.contains(QLatin1String(r.replaced_by)));
        const QString plan = reopened.read([&](Connection& c) {
            // EXPLAIN QUERY PLAN describes the query without running it, so empty tables will do
            // and the value 1 need not suit a date column.
            SQLite::Statement st = c.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM %1 WHERE %2 = 1")
                                               .arg(QLatin1String(r.table), QLatin1String(r.column)));
            QString detail;
            while (st.executeStep()) detail += sql::text(st, "detail");
            return detail;
        });
        // A fitting plan reads like SEARCH purchase_invoices USING COVERING INDEX
        // idx_purchase_invoices_company_date (company_id=?). The expected part starts at INDEX, so
        // it fits with or without COVERING, while a full scan lacks the bracketed column.
        EXPECT_TRUE(plan.contains(QStringLiteral("INDEX %1 (%2=?)").arg(QLatin1String(r.replaced_by), QLatin1String(r.column))))
            << plan.toStdString();
    }
}

// Every round drops one object and opens the same file again, so each case after the first starts
// from what the previous one restored.
TEST(StoreSchema, AFileMissingATableAnIndexOrATriggerGetsItBackAtItsNextStart)
{
    struct Case {
        const char* type;
        const char* name;
    };
    const Case cases[] = {
        {"table", "sales_invoice_receipts"},
        {"index", "idx_expenses_date"},
        {"trigger", "audit_loans_deleted"},
        {"trigger", "balance_after_movement_delete"},
    };
    const QString path = fresh_store_path(QStringLiteral("lost-objects"));
    for (const Case& k : cases) {
        {
            Database db(path);
            db.write([&](Connection& c) {
                // DROP takes no bound parameters, so type and name are put into the statement
                // text.
                c.raw().exec(QStringLiteral("DROP %1 %2").arg(QString::fromLatin1(k.type), QString::fromLatin1(k.name)).toStdString());
            });
            // Confirms the drop, without which the check after the next start would pass for
            // nothing. The store is then closed by the end of the block.
            EXPECT_FALSE(names_of(db, k.type).contains(QString::fromLatin1(k.name))) << k.name;
        }
        EXPECT_TRUE(names_of(Database(path), k.type).contains(QString::fromLatin1(k.name))) << k.name;
    }
}
