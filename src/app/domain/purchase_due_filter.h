#pragma once
// What the purchase page shows of a filtered invoice list: the near-due
// selection, the totals over every filtered invoice, and how close a due date is.

#include "app/domain/records/purchase_records.h"

#include <QString>
#include <QtGlobal>

#include <vector>

struct InvoiceDueFilterValues {
    QString mode = QStringLiteral("count");  // "count" or "date"
    int count = 20;                          // 1 to 200, mode "count"
    QString date;                            // local date text, mode "date"
};

// Invoices with a due date and something left to pay, not settled, nearest due
// first (then due date, then id); the first `count`, or those due by `date`.
std::vector<PurchaseInvoice> apply_due_filter(const std::vector<PurchaseInvoice>& rows,
                                              const InvoiceDueFilterValues& filter);

struct InvoiceTotals {
    qint64 total = 0;
    qint64 paid = 0;
    qint64 remaining = 0;
};
InvoiceTotals invoice_totals(const std::vector<PurchaseInvoice>& rows);
InvoiceTotals invoice_totals(const std::vector<const PurchaseInvoice*>& rows);

// "settled", "neutral" (no due date or more than 15 days), "overdue" (0 days or
// fewer) or "soon" (1 to 15 days).
QString due_urgency(const PurchaseInvoice& invoice);
