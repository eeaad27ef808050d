#pragma once
// SQL functions the cheque reads filter and order by due date with, so the
// engine reads dates as the interface reads them:
//   cheque_due_key(date)      y*10000 + m*100 + d of a readable date, else 0
//   cheque_due_day(date)      the date's Julian day, NULL when unreadable

#include "app/infrastructure/store/sqlite_connection.h"

namespace checks {

// Registers the functions on the connection the first time it is asked.
void ensure_list_functions(Connection& c);

}  // namespace checks
