#include "app/domain/sales_invoice_item.h"

#include <cmath>
#include <limits>

qint64 SalesInvoiceItem::total() const
{
    // nearbyint under the default rounding mode rounds ties to even.
    const double gross = std::nearbyint(quantity * double(unit_price));
    if (!(gross > 0)) return 0;  // also NaN
    constexpr double kMax = 9223372036854775807.0;
    const qint64 whole = gross >= kMax ? std::numeric_limits<qint64>::max() : qint64(gross);
    if (discount_amount >= whole) return 0;
    if (discount_amount < 0 && whole > std::numeric_limits<qint64>::max() + discount_amount)
        return std::numeric_limits<qint64>::max();
    return whole - discount_amount;
}
