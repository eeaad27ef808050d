#pragma once
// The expense insert on the caller's connection, shared by create_expense and
// the confirmation of a recurring template so both run the same rules.

#include "app/infrastructure/store/sqlite_connection.h"

struct ExpenseValues;

namespace expense_store {

// Checks amount, date and accounting type (outside any transaction).
void check_expense_values(const ExpenseValues& values);
// Checks category, account and balance, writes the expense, its movement and
// its "created" history row; returns the new id.
qint64 insert_expense(Connection& c, const ExpenseValues& values);

}  // namespace expense_store
