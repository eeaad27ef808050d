#pragma once
// The purchase-invoice search: what of an invoice a search looks at, and how
// both sides are normalised (case folded, ASCII digits, no separators or blanks).

#include "app/domain/records/purchase_records.h"

#include <QString>

QString normalise_invoice_search(const QString& text);
// The invoice's searchable text, normalised: number, supplier, date, due date,
// due phrase, notes, total, paid, remaining and the search's status word.
QString invoice_search_text(const PurchaseInvoice& row);
