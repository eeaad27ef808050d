/*
 * Pins the money and numbering rules of sales invoices as plain function calls, with no database.
 * Payment status is derived from document status, amounts and due date against a fixed day, totals
 * are summed from lines that are already rounded, and the next number is derived from the date
 * prefix and the last number used.
 */
#include "app/core/errors.h"
#include "app/domain/records/sales_records.h"
#include "app/domain/sales_invoice_item.h"
#include "app/domain/sales_invoice_rules.h"

#include <gtest/gtest.h>

namespace {

const LocalDateKey SALES_INVOICE_TODAY{1403, 5, 10};

SalesInvoice figures(const char* document_status, qint64 total, qint64 received, const char* due)
{
    SalesInvoice invoice{.due_date = QString::fromUtf8(due), .document_status = QString::fromLatin1(document_status)};
    invoice.total_amount = total;
    invoice.received_amount = received;
    return invoice;
}

}  // namespace

TEST(SalesInvoiceRules, PaymentStatusTakesTheFirstRuleThatHolds)
{
    // Rows that satisfy several rules fix their order: cancelled beats paid, and paid and partial
    // beat a due date long past. Due on the day itself is still unpaid, and a date with month 13
    // cannot make an invoice overdue.
    const struct {
        SalesInvoice invoice;
        const char* status;
    } cases[] = {
        {figures("cancelled", 100, 100, ""), "cancelled"},
        {figures("final", 100, 100, "1403/01/01"), "paid"},
        {figures("draft", 100, 150, ""), "paid"},
        {figures("final", 0, 0, ""), "unpaid"},
        {figures("final", 100, 40, "1403/01/01"), "partial"},
        {figures("final", 100, 0, "1403/05/09"), "overdue"},
        {figures("final", 100, 0, "۱۴۰۳/۰۵/۰۹"), "overdue"},
        {figures("final", 100, 0, "1403/05/10"), "unpaid"},
        {figures("final", 100, 0, "1403/13/40"), "unpaid"},
        {figures("final", 100, 0, ""), "unpaid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sales_payment_status(c.invoice, SALES_INVOICE_TODAY), QString::fromLatin1(c.status)) << c.invoice.due_date.toStdString();
}

TEST(SalesInvoiceRules, TotalsRoundEachLineHalfToEvenAndNeverGoBelowZero)
{
    // Each line is 500.5 and rounds to 500, so the sum is 1'000; rounding only the sum would give
    // 1'001.
    const std::vector<SalesInvoiceLineValues> halves = {{.description = QStringLiteral("a"), .quantity = 0.5, .unit_price = 1'001},
                                                        {.description = QStringLiteral("b"), .quantity = 0.5, .unit_price = 1'001}};
    EXPECT_EQ(calculate_sales_invoice_total(halves), 1'000);
    EXPECT_EQ(calculate_sales_invoice_total(halves, 999), 1);
    EXPECT_EQ(calculate_sales_invoice_total(halves, 5'000), 0);
    EXPECT_EQ(sales_line_total(1.5, 1'001, 0), 1'502);
    EXPECT_EQ(sales_line_total(2.5, 1, 0), 2);
    EXPECT_EQ(sales_line_total(1, 100, 250), 0);
    const SalesInvoiceItem item{.quantity = 0.5, .unit_price = 1'001};
    EXPECT_EQ(item.total(), 500);
}

TEST(SalesInvoiceRules, ProductsBeyondSixtyFourBitsAreRefused)
{
    // 9.3e18 lies just above the qint64 maximum of about 9.22e18, so it probes the edge that 1e30
    // would miss.
    for (double quantity : {1e30, -1e30, 9.3e18, std::numeric_limits<double>::infinity()}) {
        try {
            sales_line_gross(quantity, 1);
            ADD_FAILURE() << quantity;
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("مبلغ فاکتور از حد مجاز بیشتر است."));
        }
    }
    // The price is 4611686018427387903, but the expected gross is one higher: a double cannot hold
    // that integer and rounds it to 2^62.
    EXPECT_EQ(sales_line_gross(1, std::numeric_limits<qint64>::max() / 2), 4611686018427387904);
}

TEST(SalesInvoiceRules, NumberProposal)
{
    const QString prefix = sales_invoice_number_prefix(QStringLiteral("۱۴۰۳/۰۵/۰۷"));
    EXPECT_EQ(prefix, QStringLiteral("SF-14030507-"));
    EXPECT_EQ(next_sales_invoice_number(prefix, std::nullopt), QStringLiteral("SF-14030507-001"));
    EXPECT_EQ(next_sales_invoice_number(prefix, QStringLiteral("SF-14030507-009")), QStringLiteral("SF-14030507-010"));
    // Three digits are a minimum width, so 999 grows to 1000. A last number without a numeric tail
    // starts again at 001.
    EXPECT_EQ(next_sales_invoice_number(prefix, QStringLiteral("SF-14030507-999")), QStringLiteral("SF-14030507-1000"));
    EXPECT_EQ(next_sales_invoice_number(prefix, QStringLiteral("SF-14030507-A")), QStringLiteral("SF-14030507-001"));
}
