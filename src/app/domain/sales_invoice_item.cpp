/*
 * Computes a line's total through the shared sales rules, keeping no copy.
 */
#include "app/domain/sales_invoice_item.h"

#include "app/domain/sales_invoice_rules.h"

qint64 SalesInvoiceItem::total() const { return sales_line_total(quantity, unit_price, discount_amount); }
