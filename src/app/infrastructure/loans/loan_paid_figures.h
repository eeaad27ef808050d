#pragma once
// What each loan's payments have paid of its principal and of its interest,
// kept by triggers on the payments, so the position at a date starts from what
// is paid now and takes back only the payments after the date instead of
// summing every payment of the books; and an index of the instalments still
// owed, so its list of what falls due reads only those.

#include "app/infrastructure/store/sqlite_connection.h"

namespace store {

// Creates the kept sums, their triggers and the index, and works them out from the rows
// when the table or a trigger was missing or the newest payment's loan lacks
// its row; at every opening.
void keep_loan_paid_figures(Connection& c);

}  // namespace store
