#pragma once
// Each day's movements summed by the text of their date, kept by triggers on
// the movements: how many, how many are not transfers between accounts, and
// what those bring in and take out. A period's cash flow reads a row a day
// instead of every movement of the period.

#include "app/infrastructure/store/sqlite_connection.h"

namespace store {

// Creates the kept sums and their triggers, and works them out from the
// movements when the table or a trigger was missing or the newest movement is
// not counted; at every opening.
void keep_movement_day_figures(Connection& c);

}  // namespace store
