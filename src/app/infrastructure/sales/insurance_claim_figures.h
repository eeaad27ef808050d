#pragma once
// What each insurance claim has received, and what each insurer's claims owe
// (each claim never below nothing), kept by triggers on the claims and their
// receipts, so the position at a date starts from what is owed now and takes
// back only what lies after the date instead of summing the whole books; the
// count and sum of all that is owed serve the insurance report the same way.

#include "app/infrastructure/store/sqlite_connection.h"

namespace store {

// Creates the kept figures (each claim's insurer, amount and the sum of its
// receipts; each insurer's sum of what its claims owe; how many claims owe and
// how much in all; an index of the claims received in full) and their triggers, and
// works them out from the rows when a table or a trigger was missing or the
// newest claim lacks its row; at every opening.
void keep_insurance_claim_figures(Connection& c);

}  // namespace store
