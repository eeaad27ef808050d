/*
 * Checks that an invoice line's total rounds ties to the even neighbour, stops at zero and refuses
 * a product too large to hold.
 */
#include "app/core/errors.h"
#include "app/domain/sales_invoice_item.h"

#include <gtest/gtest.h>

#include <limits>

TEST(SalesInvoiceItem, TotalRoundsHalfToEvenLessTheDiscount)
{
    struct Case {
        double quantity;
        qint64 unit_price, discount, total;
    };
    // 2.5 x 1 gives 2 and 3.5 x 1 gives 4; a discount above the gross, or a negative quantity,
    // ends at 0.
    const Case cases[] = {
        {2.5, 1, 0, 2},        {3.5, 1, 0, 4},        {0.5, 1, 0, 0},     {1.5, 1, 0, 2},
        {1.5, 1000, 200, 1300}, {1, 100, 250, 0},     {2, 15000, 0, 30000}, {-3, 100, 0, 0},
        {1, 100, 100, 0},      {0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        const SalesInvoiceItem item{.description = QStringLiteral("قرص"), .quantity = c.quantity,
                                    .unit = QStringLiteral("عدد"), .unit_price = c.unit_price,
                                    .discount_amount = c.discount};
        EXPECT_EQ(item.total(), c.total) << c.quantity << " x " << c.unit_price << " - " << c.discount;
    }
}

TEST(SalesInvoiceItem, HugeProductsAreRefused)
{
    // The product is 1e33, far beyond the qint64 limit of about 9.2e18.
    const SalesInvoiceItem item{.quantity = 1e30, .unit_price = 1000};
    EXPECT_THROW(item.total(), UserError);
}
