#pragma once
// How many invoices of each supplier still owe and what they owe (each invoice
// never below nothing), kept by triggers on the invoices' kept figures, so the
// position at a date starts from what is owed now and looks only at what lies
// after the date instead of at every invoice that owes.

#include "app/infrastructure/store/sqlite_connection.h"

namespace store {

// Creates the kept sums and their triggers after the invoice figures, and works
// them out from those figures when the table or a trigger was missing or their
// totals differ; at every opening.
void keep_invoice_company_figures(Connection& c);

}  // namespace store
