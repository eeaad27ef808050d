#pragma once
// What the period overview needs of each invoice beside its kept settlement
// figures, kept by triggers: the invoice's date and term, the discounts of its
// payments, and the latest date of what settled it. A long period's purchases
// then read two narrow tables in stored order instead of every invoice with
// every payment and cleared cheque.
//
// The latest date is kept only among dates in the store's own form, whose
// texts sort as their days do; any other date text is counted instead, and
// the overview reads that invoice's dates itself. Each source's triggers read
// only that source's own tables.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>

namespace store {

// Creates the kept rows and their triggers, and works them out from the rows
// when the table or a trigger was missing or the newest invoice lacks its row;
// at every opening.
void keep_invoice_overview_figures(Connection& c);

// The same rows worked out from the invoices, payments and cheques themselves:
// invoice_id, invoice_date, due_days, discount_amount, then for the payments,
// the single-invoice cheques and the cheque plans each their latest date in
// the store's own form (payment_last, check_last, plan_last) and how many of
// their dates are in another (payment_odd, check_odd, plan_odd).
// Tests hold the kept rows to it.
const QString& invoice_overview_figures_from_rows();

// The dates of what settled one invoice (?1): its payments' and its cleared
// cheques' of both kinds, one a row.
const QString& invoice_event_dates_query();

}  // namespace store
