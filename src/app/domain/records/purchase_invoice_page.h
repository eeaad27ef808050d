#pragma once
// One page of the filtered purchase invoice list, with the figures of the
// whole filtered list.

#include "app/domain/purchase_due_filter.h"
#include "app/domain/records/purchase_records.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct PurchaseInvoiceFilter {
    std::optional<qint64> company_id;
    QString search;
    QString status;  // "" for every status; "partial" also lists consignment invoices
    // When set, the status is ignored and the list is the near-due selection in its order.
    std::optional<InvoiceDueFilterValues> due_filter;
};

// Rows in the list's order: newest invoice date first, then newest id; the
// offset is the one asked for, pulled back to the last page when fewer rows remain.
struct PurchaseInvoicePage {
    qint64 count = 0;
    InvoiceTotals totals;
    qint64 offset = 0;
    std::vector<PurchaseInvoice> rows;
};
