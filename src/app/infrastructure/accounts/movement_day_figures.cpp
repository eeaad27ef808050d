/*
 * Builds the SQL that keeps one row of sums for each date in movement_day_figures and hands it to
 * keep_figures as one description. The day_change text serves the three triggers, taking a row's
 * old values away and adding its new ones, while refresh_script computes the same sums from
 * nothing. Both paths share counted() and amount(), so a change to either rule reaches the
 * triggers and the full recount together.
 */
#include "app/infrastructure/accounts/movement_day_figures.h"
#include "app/infrastructure/store/kept_figures.h"

#include <string>

namespace store {

namespace {

// A movement's parts, read as a report reads its columns: the kind and the
// amount as text and integer whatever is stored. Only a date stored as text
// lies between two dates' texts, so only those movements are counted.
std::string counted(const std::string& row)
{
    // The comparison gives 1 or 0 in SQLite, so the same text works as a condition and as a number
    // to sum.
    return "(CAST(" + row + ".entry_kind AS TEXT) NOT IN ('internal_transfer_in', 'internal_transfer_out'))";
}

std::string amount(const std::string& row) { return "CAST(" + row + ".amount AS INTEGER)"; }

// Adds (sign "+") or takes away ("-") the movement row's part of its day.
std::string day_change(const std::string& row, const std::string& sign)
{
    // Both sums are kept as positive numbers. An amount of -500 gives in = 0 and out = 500; with
    // sign "-" the statement adds -500 to outflow and so undoes the earlier +500.
    const std::string is_counted = counted(row);
    const std::string in = "(CASE WHEN " + is_counted + " AND " + amount(row) + " > 0 THEN " + amount(row) + " ELSE 0 END)";
    const std::string out = "(CASE WHEN " + is_counted + " AND " + amount(row) + " < 0 THEN -" + amount(row) + " ELSE 0 END)";
    std::string sql = "INSERT INTO movement_day_figures(transaction_date, moves, counted, inflow, outflow) SELECT " + row +
                      ".transaction_date, " + sign + "1, " + sign + is_counted + ", " + sign + in + ", " + sign + out +
                      " WHERE typeof(" + row + ".transaction_date) = 'text'"
                      " ON CONFLICT(transaction_date) DO UPDATE SET moves = moves + excluded.moves,"
                      " counted = counted + excluded.counted, inflow = inflow + excluded.inflow,"
                      " outflow = outflow + excluded.outflow;";
    // This must follow the upsert that lowers moves. The test is on moves, not counted, so a day
    // holding only transfers keeps its row.
    if (sign == "-") sql += "DELETE FROM movement_day_figures WHERE transaction_date = " + row + ".transaction_date AND moves = 0;";
    return sql;
}

std::string day_trigger(const std::string& name, const std::string& event, const std::string& body)
{
    return kept_trigger(name, "AFTER " + event + " ON account_transactions", body);
}

std::string kept_days_script()
{
    // An update takes OLD away before adding NEW, which also carries a movement from one date to
    // another. If it was the day's only movement, the row is deleted and then made again.
    return "CREATE TABLE IF NOT EXISTS movement_day_figures ("
           " transaction_date TEXT PRIMARY KEY,"
           " moves INTEGER NOT NULL,"
           " counted INTEGER NOT NULL,"
           " inflow INTEGER NOT NULL,"
           " outflow INTEGER NOT NULL) WITHOUT ROWID;" +
           day_trigger("kept_movement_days_insert", "INSERT", day_change("NEW", "+")) +
           day_trigger("kept_movement_days_update", "UPDATE OF transaction_date, entry_kind, amount",
                       day_change("OLD", "-") + day_change("NEW", "+")) +
           day_trigger("kept_movement_days_delete", "DELETE", day_change("OLD", "-"));
}

std::string refresh_script()
{
    const std::string t = "t";
    // Emptying the table first and grouping by date gives one insert for each primary key, so no
    // conflict clause is needed.
    return "DELETE FROM movement_day_figures;"
           "INSERT INTO movement_day_figures(transaction_date, moves, counted, inflow, outflow)"
           " SELECT t.transaction_date, COUNT(*), SUM(" + counted(t) + "),"
           " SUM(CASE WHEN " + counted(t) + " AND " + amount(t) + " > 0 THEN " + amount(t) + " ELSE 0 END),"
           " SUM(CASE WHEN " + counted(t) + " AND " + amount(t) + " < 0 THEN -" + amount(t) + " ELSE 0 END)"
           " FROM account_transactions t WHERE typeof(t.transaction_date) = 'text' GROUP BY t.transaction_date;";
}

}  // namespace

void keep_movement_day_figures(Connection& c)
{
    // The newest movement is the one with the highest id. With no movements, or a newest date not
    // stored as text, the inner query finds nothing and the figures count as in step.
    static const KeptFigures kept{
        .objects = QStringLiteral("name = 'movement_day_figures'"
                                  " OR (type = 'trigger' AND name LIKE 'kept\\_movement\\_days\\_%' ESCAPE '\\')"),
        .script = kept_days_script(),
        .in_step = QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM account_transactions t"
                                  " WHERE t.id = (SELECT MAX(id) FROM account_transactions)"
                                  " AND typeof(t.transaction_date) = 'text' AND NOT EXISTS"
                                  " (SELECT 1 FROM movement_day_figures d WHERE d.transaction_date = t.transaction_date))"),
        .refresh = refresh_script(),
    };
    keep_figures(c, kept);
}

}  // namespace store
