/*
 * Checks what opening a store adds to a file that lacks it: missing columns with their defaults,
 * and a "created" history row for an expense that has no history. The old state is written first,
 * through a plain SQLite connection, a helper or the store itself, and a Database is then
 * constructed on the same path to bring it up to date. The history step works on every start
 * instead of once, so it must find the expenses that need a row by itself and add nothing on a
 * repeat.
 */
#include "app/infrastructure/sqlite_database.h"

#include "support/legacy_files.h"
#include "support/store_rows.h"

#include <SQLiteCpp/Database.h>

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

TEST(StoreUpgrades, AnOlderTableGetsItsMissingColumnsAtTheEnd)
{
    const QString path = fresh_store_path(QStringLiteral("old-file"));
    {
        // The raw connection creates the file with nothing but this table, and the inner block
        // closes it before the store opens the same path.
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec("CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, category_id INTEGER NOT NULL, "
                 "account_id INTEGER NOT NULL, amount INTEGER NOT NULL, expense_date TEXT NOT NULL, "
                 "description TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', "
                 "created_at TEXT NOT NULL, updated_at TEXT NOT NULL)");
        old.exec("INSERT INTO expenses(category_id, account_id, amount, expense_date, created_at, updated_at) "
                 "VALUES (1, 1, 5, '1403/1/1', 'c', 'u')");
    }
    Database db(path);
    db.read([](Connection& c) {
        QStringList columns;
        SQLite::Statement st = c.query(QStringLiteral("SELECT name FROM pragma_table_info('expenses') ORDER BY cid"));
        while (st.executeStep()) columns << sql::text(st, "name");
        // The old table has nine columns, at positions 0 to 8, so mid(9) gives exactly those added
        // by the start, in the order they were added.
        EXPECT_EQ(columns.mid(9), (QStringList{"attachment_path", "status", "voided_at", "void_reason",
                                               "accounting_type", "accounting_details"}));
        // The row was written before these columns existed, so what it shows now are their
        // defaults. QString() compares equal to an empty text.
        SQLite::Statement row = c.query(QStringLiteral("SELECT status, accounting_type, attachment_path FROM expenses"));
        ASSERT_TRUE(row.executeStep());
        EXPECT_EQ(sql::text(row, "status"), QStringLiteral("active"));
        EXPECT_EQ(sql::text(row, "attachment_path"), QString());
    });
}

// An expense counts as having history if it has a row of any action. Expense 1 has only an
// "updated" row and still gets no "created" one.
TEST(StoreUpgrades, EachStartGivesAnExpenseWithoutHistoryExactlyOneCreatedRow)
{
    Database db = fresh_store(QStringLiteral("history"));
    db.write([](Connection& c) {
        const qint64 account = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        c.execute(QStringLiteral("INSERT INTO expense_categories(name, created_at, updated_at) VALUES ('اجاره', 'x', 'x')"));
        const qint64 category = c.last_insert_id();
        for (const char* stamp : {"2024-01-01T08:00:00", "2024-01-02T08:00:00"})
            c.execute(QStringLiteral("INSERT INTO expenses(category_id, account_id, amount, expense_date, created_at, "
                                     "updated_at) VALUES (?, ?, 10, '۱۴۰۳/۰۱/۰۱', ?, ?)"),
                      category, account, stamp, stamp);
        // MIN(id) picks the first of the two expenses, which leaves the second without history.
        c.execute(QStringLiteral("INSERT INTO expense_history(expense_id, action, details, created_at) "
                                 "SELECT MIN(id), 'updated', '{\"a\":1}', 'h' FROM expenses"));
    });
    // Each pass opens the store and closes it at once. The second start must see the row added by
    // the first and not add another.
    for (int start = 0; start < 2; ++start) Database again(db.path());
    db.read([](Connection& c) {
        QStringList rows;
        SQLite::Statement st = c.query(QStringLiteral("SELECT expense_id, action, details, created_at FROM expense_history ORDER BY id"));
        // The three texts go into one arg() call, which fills their places in a single pass, so a
        // percent sign inside a text is not taken for a place marker.
        while (st.executeStep())
            rows << QStringLiteral("%1 %2 %3 %4").arg(sql::int64(st, "expense_id")).arg(sql::text(st, "action"),
                                                        sql::text(st, "details"), sql::text(st, "created_at"));
        // The added row takes its time from the expense's own created_at, not from the moment of
        // the start.
        EXPECT_EQ(rows, (QStringList{"1 updated {\"a\":1} h", "2 created {} 2024-01-02T08:00:00"}));
    });
}

// Guards against finding missing rows by comparing totals. With expenses 1, 4, 5 and history for
// 4, 5, 7 both sides count three, yet expense 1 has none. Expenses 1, 2 with history for 1, 3 is
// the same trap without a gap.
TEST(StoreUpgrades, AnExpenseWithoutHistoryGetsItsRowWhateverGapsTheIdsHave)
{
    struct Case {
        const char* what;
        std::vector<qint64> ids;
        std::vector<qint64> with_history;  // a row for an id no expense has stays as it is
        QStringList created;               // the expenses that get a "created" row
    };
    const Case cases[] = {
        {"no gap, all with history", {1, 2, 3}, {1, 2, 3}, {}},
        {"no gap, one without", {1, 2, 3}, {1, 3}, {"2"}},
        {"a gap, all with history", {1, 4, 5}, {1, 4, 5}, {}},
        {"a gap, one without", {1, 4, 5}, {4, 5, 7}, {"1"}},
        {"history for a removed expense counts for nothing", {1, 2}, {1, 3}, {"2"}},
        {"none with history", {2, 3}, {}, {"2", "3"}},
    };
    for (const Case& k : cases) {
        // Each case needs an empty file, because the ids are given explicitly and would collide
        // with those of the case before.
        Database db = fresh_store(QStringLiteral("history-gaps"));
        {
            // Without the engine's reference checks, as an older program may have written them.
            Connection c = db.connect();
            // SQLite keeps this setting per connection, so it affects only this one, which closes
            // at the end of the block. With the checks on, a history row for an expense that does
            // not exist, such as 7, would be refused.
            c.raw().exec("PRAGMA foreign_keys = OFF");
            const qint64 account = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
            c.execute(QStringLiteral("INSERT INTO expense_categories(name, created_at, updated_at) VALUES ('اجاره', 'x', 'x')"));
            const qint64 category = c.last_insert_id();
            for (qint64 id : k.ids)
                c.execute(QStringLiteral("INSERT INTO expenses(id, category_id, account_id, amount, expense_date, created_at, "
                                         "updated_at) VALUES (?, ?, ?, 10, '1403-01-01', 'c', 'u')"),
                          id, category, account);
            for (qint64 id : k.with_history)
                c.execute(QStringLiteral("INSERT INTO expense_history(expense_id, action, details, created_at) "
                                         "VALUES (?, 'updated', '{}', 'h')"),
                          id);
        }
        // The first Database opened an empty file and had nothing to fill in. This second start is
        // the one under test.
        Database again(db.path());
        // The rows inserted above all carry the action "updated", so filtering on "created" leaves
        // only what the start added.
        EXPECT_EQ(query_rows(again, QStringLiteral("SELECT expense_id FROM expense_history WHERE action = 'created' "
                                                   "ORDER BY expense_id")),
                  k.created)
            << k.what;
    }
}

// One account, one supplier and one invoice are there before the upgrade, so for those three
// tables the value an existing row receives can be checked too.
TEST(StoreUpgrades, AnOldFileGetsEveryLaterColumnWithItsDefault)
{
    LegacyFile old(QStringLiteral("old-columns"));
    old.add_account(QStringLiteral("بانک"), QStringLiteral("bank"));
    old.add_purchase_invoice(old.add_supplier(QStringLiteral("پخش دارویی شهر")), QStringLiteral("۱"), QString());
    Database db(old.path());
    struct Expected {
        const char* table;
        const char* column;
        const char* value;  // of the row already there, "-" when the table is empty
    };
    // The text null stands for an SQL NULL, as the row helper prints it, and an empty string for
    // an empty text. The two links are left unset as NULL, while the text columns start empty.
    const Expected expected[] = {
        {"purchase_invoices", "is_consignment", "0"},  {"accounts", "terminal_number", ""},
        {"accounts", "linked_bank_account_id", "null"}, {"companies", "group_id", "null"},
        {"companies", "default_due_days", "0"},         {"companies", "national_id", ""},
        {"daily_sale_pos_lines", "destination_account_id", "-"}, {"daily_sales", "pos_account_id", "-"},
        {"loan_payments", "installment_id", "-"},       {"invoice_checks", "clearance_notes", "-"},
        {"planned_checks", "clearance_date", "-"},      {"recurring_expenses", "accounting_details", "-"},
        {"account_transactions", "reconciliation_note", "-"},
    };
    for (const Expected& e : expected) {
        const QString table = QString::fromLatin1(e.table);
        const QString column = QString::fromLatin1(e.column);
        // Looks the column up in the table's description, which works for empty tables as well. A
        // result of 0 would mean the start did not add it.
        EXPECT_EQ(query_rows(db, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name = '%2'")
                                     .arg(table, column)),
                  QStringList{"1"})
            << e.table << "." << e.column;
        const QStringList values = query_rows(db, QStringLiteral("SELECT %1 FROM %2").arg(column, table));
        // Converted before comparing, because == on two char pointers would compare addresses and
        // not text. For a table marked "-" the check is that it really is empty, so that no value
        // goes untested unnoticed.
        if (QString::fromLatin1(e.value) == QLatin1String("-"))
            EXPECT_TRUE(values.isEmpty()) << e.table;
        else
            EXPECT_EQ(values, QStringList{QString::fromUtf8(e.value)}) << e.table << "." << e.column;
    }
}
