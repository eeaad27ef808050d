#pragma once
// Each account's balance is kept in account_balances by triggers on its
// movements. Every writer of the file fires them, so the kept rows stay in step
// with the movements for as long as the triggers stand as they were. Opening a
// file works them out anew from every movement only when they may have left
// step: the schema changed since they were last worked out (their triggers
// made or replaced, an upgrade), the file is of an older version, it was found
// damaged (and later sound) in this process, or a restore was interrupted.

#include "app/infrastructure/store/sqlite_connection.h"

namespace store {

// At the start of the opening's write transaction, once the tables stand:
// whether the figures kept by triggers were left in step by the last opening
// and nothing since could have put them out of it (the schema is as that
// opening left it, the file is of this version, not found damaged, no
// restore asks for a recount). Asks an interrupted restore's recount once.
bool kept_figures_in_step(Connection& c, bool file_was_damaged);

// Inside the opening's write transaction, after every change it makes to the
// schema: re-sums the balances unless they were in step at its start and the
// schema is still as then, and records the schema's version they were worked
// out at.
void keep_account_balances(Connection& c, bool kept_in_step);

// After an interrupted restore, or a damaged file found sound again: each file
// opened from now on in this process has its balances worked out anew once.
void recount_balances_at_next_openings();

}  // namespace store
