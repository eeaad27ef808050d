#pragma once
// The purchase-invoice search: what of an invoice a search looks at, and how
// both sides are normalised (case folded, ASCII digits, no separators or blanks).

#include "app/domain/records/purchase_records.h"

#include <QString>

#include <optional>

QString normalise_invoice_search(const QString& text);
// The invoice's searchable text, normalised: number, supplier, date, due date,
// due phrase, notes, total, paid, remaining and the search's status word.
// Normalising works character by character, so the text is the normalised
// parts one after the other; a long read keeps the parts many invoices share.
QString invoice_search_text(const PurchaseInvoice& row);
// The date, due date and due phrase part, normalised.
QString invoice_due_search_part(const QString& invoice_date, const QString& due_date,
                                const std::optional<qint64>& days_until_due);
// The status word part, normalised.
QString invoice_status_search_part(const QString& status);
