// An opening gives an expense without history its "created" row; a file in
// step, where the kept list says none lacks one, is opened without looking.

#include "app/infrastructure/accounts/kept_balances.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/store_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct SettledFile {
    qint64 first = 0;   // an expense with one history row
    qint64 second = 0;  // another, with its own row
};

// Two expenses written with their history rows, opened twice more as the
// program opens a pharmacy so that the file is settled whatever this process did before.
SettledFile settled_file(const QString& path)
{
    // The ids are filled in inside the write callback and returned once the file has been closed.
    SettledFile made;
    {
        // The inner block closes this store before the file is opened again below.
        Database db(path);
        db.write([&made](Connection& c) {
            const qint64 account = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
            c.execute(QStringLiteral("INSERT INTO expense_categories(name, created_at, updated_at) VALUES ('اجاره', 'x', 'x')"));
            const qint64 category = c.last_insert_id();
            for (qint64* id : {&made.first, &made.second}) {
                // The two creation times differ so that a repaired row can be traced to its
                // expense: the repair copies the first expense's time, 2024-01-01T08:00:00.
                const QString stamp = id == &made.first ? QStringLiteral("2024-01-01T08:00:00") : QStringLiteral("2024-01-02T08:00:00");
                c.execute(QStringLiteral("INSERT INTO expenses(category_id, account_id, amount, expense_date, created_at, "
                                         "updated_at) VALUES (?, ?, 10, '1403-01-01', ?, ?)"),
                          category, account, stamp, stamp);
                *id = c.last_insert_id();
                // The action is 'updated', never 'created', so a created row found later can only
                // have been added by an opening.
                c.execute(QStringLiteral("INSERT INTO expense_history(expense_id, action, details, created_at) "
                                         "VALUES (?, 'updated', '{\"a\":1}', 'h')"),
                          *id);
            }
        });
    }
    open_pharmacy_file(path)->close();
    open_pharmacy_file(path)->close();
    return made;
}

// Through an open store, whose expense triggers need its connection's actor.
void run_sql(const QString& path, const QString& statements)
{
    Database db(path);
    // The statements may be a whole script separated by semicolons, which the raw connection's
    // exec runs in order within one write.
    db.write([&statements](Connection& c) { c.raw().exec(statements.toStdString()); });
}

// Each expense's history as "action details created_at" rows, by expense.
QStringList history_of(const QString& path)
{
    // A bare Connection is used and not open_pharmacy_file, whose repair is what the tests
    // measure.
    Connection c(path, nullptr);
    QStringList rows;
    // The left join keeps an expense without history as a row of its id and three empty fields,
    // which is how a missing history row becomes visible.
    SQLite::Statement st = c.query(QStringLiteral(
        "SELECT e.id, h.action, h.details, h.created_at FROM expenses e LEFT JOIN expense_history h ON h.expense_id = e.id"
        " ORDER BY e.id, h.id"));
    // The three texts are filled in by a single arg call, so a percent marker inside the details
    // would not be taken for a placeholder.
    while (st.executeStep())
        rows << QStringLiteral("%1 %2 %3 %4").arg(st.getColumn(0).getInt64()).arg(sql::text(st, 1), sql::text(st, 2), sql::text(st, 3));
    return rows;
}

// The first expense's history removed as no trigger sees it: the kept list
// is emptied after the row goes.
QString removed_unseen(const SettledFile& f)
{
    return QStringLiteral("DELETE FROM expense_history WHERE expense_id = %1; DELETE FROM expenses_without_history;").arg(f.first);
}

}  // namespace

// The damage is real but the kept list is empty, so the opening has no sign of it. The same damage
// is mended in the cases further down that also give the opening a reason to look.
TEST(ExpensesWithoutHistory, AnOpeningOfAFileInStepDoesNotPassOverTheExpenses)
{
    const QString path = fresh_store_path(QStringLiteral("expense-history-in-step"));
    const SettledFile f = settled_file(path);
    run_sql(path, removed_unseen(f));
    open_pharmacy_file(path)->close();
    // Left as it was: the opening did not look for expenses without history.
    EXPECT_EQ(history_of(path), (QStringList{QStringLiteral("%1   ").arg(f.first), QStringLiteral("%1 updated {\"a\":1} h").arg(f.second)}));
}

// Each case damages a newly settled file in its own way, opens it once, and expects one created
// row for the first expense. The second expense keeps its history throughout and must gain no such
// row.
TEST(ExpensesWithoutHistory, AnExpenseThatMayLackHistoryGetsItsCreatedRowAtOpening)
{
    struct Case {
        const char* name;
        // Runs after the file is settled and closed, and before the opening under test.
        std::function<void(const QString& path, const SettledFile& f)> before_opening;
    };
    // Turns a function that builds SQL into a step that runs it. The text cannot be built in
    // advance, since the expense ids are known only once the file exists.
    const auto sql = [](std::function<QString(const SettledFile&)> statements) {
        return [statements](const QString& path, const SettledFile& f) { run_sql(path, statements(f)); };
    };
    // The cases fall into two groups: changes the triggers notice and list, and changes that go
    // unlisted, where a low user_version, a lost table or trigger, or a requested recount must
    // make the opening look for itself.
    const Case cases[] = {
        {"a history row deleted",
         sql([](const SettledFile& f) -> QString { return QStringLiteral("DELETE FROM expense_history WHERE expense_id = %1").arg(f.first); })},
        {"a history row moved to another expense",
         sql([](const SettledFile& f) -> QString {
             // The first arg call fills %1 and the second %2, whatever their order in the text.
             // Afterwards the second expense has two rows and the first has none.
             return QStringLiteral("UPDATE expense_history SET expense_id = %2 WHERE expense_id = %1").arg(f.first).arg(f.second);
         })},
        {"a history row replaced by its id",
         sql([](const SettledFile& f) -> QString {
             // SQLite fires no delete trigger for a row removed by REPLACE unless recursive
             // triggers are on, so losing a row this way is a case apart from a plain delete.
             return QStringLiteral("INSERT OR REPLACE INTO expense_history(id, expense_id, action, details, created_at)"
                                   " SELECT id, %2, 'updated', '{\"a\":1}', 'h' FROM expense_history WHERE expense_id = %1")
                 .arg(f.first)
                 .arg(f.second);
         })},
        {"an expense written without its row",
         sql([](const SettledFile& f) -> QString {
             // The expense returns under its old id without a history row. Its created_at is the
             // original time and its updated_at is 'u', so the expected row proves that the
             // creation time is the one copied.
             return QStringLiteral("DELETE FROM expenses WHERE id = %1;"
                                   " INSERT INTO expenses(id, category_id, account_id, amount, expense_date, created_at, updated_at)"
                                   " SELECT %1, category_id, account_id, 10, '1403-01-01', '2024-01-01T08:00:00', 'u'"
                                   " FROM expenses WHERE id = %2;")
                 .arg(f.first)
                 .arg(f.second);
         })},
        {"a file of an older version",
         sql([](const SettledFile& f) -> QString { return removed_unseen(f) + QStringLiteral("PRAGMA user_version = 0;"); })},
        {"a file written before the list was kept",
         sql([](const SettledFile& f) -> QString {
             // The table and its triggers go first, so the delete that follows is recorded
             // nowhere.
             return QStringLiteral("DROP TABLE expenses_without_history; DROP TRIGGER kept_expense_history_row_delete;"
                                   " DROP TRIGGER kept_expense_history_row_insert; DROP TRIGGER kept_expense_history_row_update;"
                                   " DROP TRIGGER kept_expense_history_row_replace; DROP TRIGGER kept_expense_history_expense_insert;"
                                   " DROP TRIGGER kept_expense_history_expense_update; DROP TRIGGER kept_expense_history_expense_delete;") +
                    QStringLiteral("DELETE FROM expense_history WHERE expense_id = %1;").arg(f.first);
         })},
        {"a trigger dropped by another program",
         sql([](const SettledFile& f) -> QString {
             // Only the first statement of removed_unseen is kept, the delete from the history.
             // With the delete trigger gone nothing enters the list, so it need not be emptied.
             return QStringLiteral("DROP TRIGGER kept_expense_history_row_delete;") + removed_unseen(f).section(u';', 0, 0) + u';';
         })},
        {"an interrupted restore",
         [](const QString& path, const SettledFile& f) {
             // This is the same damage as in the test above, where the opening leaves it alone;
             // the recount request alone makes the difference.
             run_sql(path, removed_unseen(f));
             store::recount_balances_at_next_openings();
         }},
    };
    for (const Case& k : cases) {
        const QString path = fresh_store_path(QStringLiteral("expense-history-repair"));
        const SettledFile f = settled_file(path);
        k.before_opening(path, f);
        open_pharmacy_file(path)->close();
        // The repaired row has empty details and takes the expense's own creation time, not the
        // time of the opening.
        const QString first_created = QStringLiteral("%1 created {} 2024-01-01T08:00:00").arg(f.first);
        const QStringList history = history_of(path);
        EXPECT_TRUE(history.contains(first_created)) << k.name << ": " << history.join(u'|').toStdString();
        // Exactly one created row in the whole file: the first expense was not mended twice and
        // the second was left alone.
        EXPECT_EQ(history.filter(QStringLiteral(" created ")).size(), 1) << k.name;
        // The file is in step again: the next opening finds nothing to mend.
        EXPECT_EQ(Connection(path, nullptr).scalar_int(QStringLiteral("SELECT COUNT(*) FROM expenses_without_history")), 0)
            << k.name;
    }
}
