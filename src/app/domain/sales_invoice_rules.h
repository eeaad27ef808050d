#pragma once
// The figures and rules of standalone sales invoices, one function each, so
// that the store, the service, the editor's live totals and the printed
// document all compute the same numbers.

#include "app/core/local_dates.h"
#include "app/domain/records/sales_records.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

extern const QString SALES_AMOUNT_TOO_LARGE_MESSAGE;

// quantity x unit price in double, rounded half to even; a result beyond 64
// bits is refused with SALES_AMOUNT_TOO_LARGE_MESSAGE.
qint64 sales_line_gross(double quantity, qint64 unit_price);
// The gross less the line discount, never below 0.
qint64 sales_line_total(double quantity, qint64 unit_price, qint64 discount_amount);

// The sum of the line totals less the invoice discount, never below 0; a
// negative invoice discount is refused.
qint64 calculate_sales_invoice_total(const std::vector<SalesInvoiceLineValues>& lines, qint64 invoice_discount = 0);

// The money of an invoice within one document's limit: a discount of 0 or
// more, prices, line figures and the subtotal at most MAX_DOCUMENT_AMOUNT.
// The store runs it before every write; validate_sales_invoice runs it last.
void check_sales_invoice_amounts(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines);

// Fills subtotal-derived figures from the stored sums (lines already totalled).
void apply_sales_invoice_figures(SalesInvoice& invoice, qint64 subtotal, qint64 received);

// "cancelled", "paid", "partial", "overdue" or "unpaid", the first that holds.
QString sales_payment_status(const SalesInvoice& invoice, const LocalDateKey& today);

// Refuses with the first failing rule's message: number, buyer, dates, lines, total.
void validate_sales_invoice(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines);

// A date text local_date_key reads, or the refusal "{caption} معتبر نیست.".
void require_valid_sales_date(const QString& date_text, const QString& caption);

// "SF-" + the date's digits + "-", the prefix of a day's invoice numbers.
QString sales_invoice_number_prefix(const QString& date_text);
// The proposal following the last number created with that prefix (none: the first).
QString next_sales_invoice_number(const QString& prefix, const std::optional<QString>& last_number);

// What the sales invoices page's cards show: the count of every listed
// invoice, and the sums of those not cancelled.
struct SalesInvoiceListTotals {
    qint64 count = 0;
    qint64 total_amount = 0;
    qint64 received_amount = 0;
    qint64 remaining_amount = 0;
};
SalesInvoiceListTotals sales_invoice_list_totals(const std::vector<SalesInvoice>& invoices);

// A quantity in its short general form, at most six significant digits
// (1 as "1", 2.5 as "2.5", 123456.78 as "123457"), ASCII digits.
QString sales_quantity_text(double quantity);
