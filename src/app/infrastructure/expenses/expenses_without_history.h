#pragma once
// The expenses that may lack a history row, kept by triggers in
// expenses_without_history: an expense written joins it unless it already has
// a row, a history row written takes its expense out, and a history row
// removed or moved (or about to be replaced) puts its expense back. The table
// holds at least every expense without a row, so while it stands with its
// triggers and is empty the opening need not look for one. Its history rows
// are the program's own writes, not the triggers', so only the triggers can
// say so.

#include "app/infrastructure/store/sqlite_connection.h"

namespace store {

// Makes the table and its triggers when missing. Answers whether an empty
// table means that every expense has a history row: it and its triggers stood
// already and the file's kept figures are in step (`kept_in_step`).
bool keep_expenses_without_history(Connection& c, bool kept_in_step);

// Whether the kept table names no expense.
bool no_expense_may_lack_history(Connection& c);

// After every expense was given a history row.
void note_every_expense_has_history(Connection& c);

}  // namespace store
