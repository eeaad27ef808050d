/*
 * Checks three purchase rules: splitting a payment into cash and discount, deriving an invoice
 * status from its amounts, and the permitted changes of cheque status. Each runs through a table
 * or a full grid of cases, and refusals are compared by their exact message.
 */
#include "app/domain/purchase_rules.h"

#include "app/core/errors.h"
#include "support/refusal.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

TEST(PaymentSplit, DiscountRoundsHalfToEvenInBothForms)
{
    struct Case {
        qint64 amount;
        double percent;
        bool settlement_total;
        qint64 cash, discount, settled;
    };
    // With the flag off, the amount is the cash and the discount comes on top: 30 at 5% gives 1.5,
    // rounded to 2, so 32 is settled. With it on, the amount is the settled total and the discount
    // comes out of it: 600 at 10% leaves 540 cash. In every case cash plus discount equals
    // settled.
    const Case cases[] = {
        {30, 5, false, 30, 2, 32},                           // 1.5 -> 2
        {10, 5, false, 10, 0, 10},                           // 0.5 -> 0
        {1'000'005, 2.5, false, 1'000'005, 25'000, 1'025'005},  // 25000.125
        {1'000'000, 2.5, true, 975'000, 25'000, 1'000'000},
        {600, 10, true, 540, 60, 600},
        {600, 100, true, 0, 600, 600},
        {3'200'000, 6.25, true, 3'000'000, 200'000, 3'200'000},
        {600, 0, true, 600, 0, 600},
    };
    for (const Case& k : cases) {
        const PaymentSplit s = split_invoice_payment(k.amount, k.percent, k.settlement_total);
        EXPECT_EQ(s.cash, k.cash) << k.amount << " at " << k.percent;
        EXPECT_EQ(s.discount, k.discount) << k.amount << " at " << k.percent;
        EXPECT_EQ(s.settled, k.settled) << k.amount << " at " << k.percent;
    }
}

TEST(InvoiceStatusRule, FirstMatchingLineWins)
{
    struct Case {
        qint64 total, paid, open;
        bool consignment;
        const char* status;
    };
    // The first row meets several conditions at once and must still be settled. After that a
    // non-zero open value outranks consignment, and consignment outranks a part payment.
    const Case cases[] = {
        {1000, 1000, 1, true, "settled"}, {1000, 1200, 0, false, "settled"}, {1000, 200, 1, true, "check"},
        {1000, 200, 0, true, "consignment"}, {1000, 0, 0, true, "consignment"}, {1000, 1, 0, false, "partial"},
        {1000, 0, 0, false, "unpaid"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(derive_invoice_status(k.total, k.paid, k.open, k.consignment), QString::fromUtf8(k.status))
            << k.total << "/" << k.paid << "/" << k.open << "/" << k.consignment;
}

TEST(CheckTransitions, OnlyTheTableIsAllowed)
{
    const QStringList statuses = {"waiting", "delivered", "cleared", "returned", "bogus"};
    const QSet<QString> allowed = {"waiting>delivered", "waiting>returned",  "delivered>cleared",
                                   "delivered>waiting", "delivered>returned", "returned>waiting",
                                   "returned>delivered", "cleared>returned"};
    for (const QString& from : statuses)
        for (const QString& to : statuses) {
            const QString pair = from + ">" + to;
            // Equality is tested first, so even bogus to bogus expects the message for an
            // unchanged status. Of the 25 pairs, 5 are equal, 8 allowed and 12 refused.
            if (from == to) {
                EXPECT_EQ(refusal_of([&] { validate_check_transition(from, to); }), QStringLiteral("وضعیت چک تغییری نکرده است.")) << pair.toStdString();
            } else if (allowed.contains(pair)) {
                EXPECT_NO_THROW(validate_check_transition(from, to)) << pair.toStdString();
            } else {
                EXPECT_EQ(refusal_of([&] { validate_check_transition(from, to); }), QStringLiteral("این تغییر وضعیت مجاز نیست.")) << pair.toStdString();
            }
        }
}
