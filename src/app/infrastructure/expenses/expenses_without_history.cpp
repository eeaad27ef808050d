/*
 * Builds one SQL script with a table of expense ids and the triggers on expenses and
 * expense_history that maintain it, then answers from that table whether a search for missing
 * history can be skipped. keep_expenses_without_history has to run first, since the other two
 * functions query the table directly.
 */
#include "app/infrastructure/expenses/expenses_without_history.h"
#include "app/infrastructure/store/kept_figures.h"

#include <string>

namespace store {

namespace {

// An expense still there that no history row names; adding one that is not
// missing only brings back the opening's look, so every doubt adds.
std::string note_if_lacking(const std::string& expense)
{
    // The argument is spliced in as SQL, such as NEW.id. Selecting from expenses keeps an id whose
    // expense is gone from being added.
    return "INSERT OR IGNORE INTO expenses_without_history(expense_id) SELECT e.id FROM expenses e WHERE e.id = " +
           expense + " AND NOT EXISTS (SELECT 1 FROM expense_history h WHERE h.expense_id = e.id);";
}

std::string kept_script()
{
    std::string script = "CREATE TABLE IF NOT EXISTS expenses_without_history (expense_id INTEGER PRIMARY KEY);";
    script += kept_trigger("kept_expense_history_expense_insert", "AFTER INSERT ON expenses", note_if_lacking("NEW.id"));
    script += kept_trigger("kept_expense_history_expense_update", "AFTER UPDATE OF id ON expenses",
                      "DELETE FROM expenses_without_history WHERE expense_id = OLD.id;" + note_if_lacking("NEW.id"));
    script += kept_trigger("kept_expense_history_expense_delete", "AFTER DELETE ON expenses",
                      "DELETE FROM expenses_without_history WHERE expense_id = OLD.id;");
    // A row replaced by its id is deleted without its delete trigger: its expense is noted before.
    script += kept_trigger("kept_expense_history_row_replace", "BEFORE INSERT ON expense_history",
                      "INSERT OR IGNORE INTO expenses_without_history(expense_id)"
                      " SELECT h.expense_id FROM expense_history h WHERE h.id = NEW.id;");
    // If a row of expense 5 is replaced by one for expense 6, the trigger above lists 5 and this
    // one removes 6; if the new row is also for 5, it is taken out again.
    script += kept_trigger("kept_expense_history_row_insert", "AFTER INSERT ON expense_history",
                      "DELETE FROM expenses_without_history WHERE expense_id = NEW.expense_id"
                      " AND EXISTS (SELECT 1 FROM expense_history h WHERE h.expense_id = NEW.expense_id);");
    script += kept_trigger("kept_expense_history_row_update", "AFTER UPDATE OF expense_id ON expense_history",
                      note_if_lacking("OLD.expense_id") +
                          "DELETE FROM expenses_without_history WHERE expense_id = NEW.expense_id;");
    // Deleting one of two rows lists nothing; deleting the last one lists the expense.
    script += kept_trigger("kept_expense_history_row_delete", "AFTER DELETE ON expense_history", note_if_lacking("OLD.expense_id"));
    return script;
}

// The underscores are escaped because LIKE takes a bare one as any character. A new trigger needs
// this name prefix to be matched.
const QString OBJECTS = QStringLiteral(
    "(type = 'table' AND name = 'expenses_without_history')"
    " OR (type = 'trigger' AND name LIKE 'kept\\_expense\\_history\\_%' ESCAPE '\\')");

}  // namespace

bool keep_expenses_without_history(Connection& c, bool kept_in_step)
{
    static const std::string script = kept_script();
    // make_missing stands first so that it runs even when kept_in_step is false.
    return make_missing(c, OBJECTS, script) && kept_in_step;
}

bool no_expense_may_lack_history(Connection& c)
{
    // No result counts as doubt and gives false.
    return c.scalar_int(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM expenses_without_history)")).value_or(0) != 0;
}

void note_every_expense_has_history(Connection& c) { c.execute(QStringLiteral("DELETE FROM expenses_without_history")); }

}  // namespace store
