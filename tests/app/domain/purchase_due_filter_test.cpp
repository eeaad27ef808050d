/*
 * Checks which purchase invoices a due filter keeps and in what order, how totals are summed and
 * how urgent an invoice is. The filter tests and the totals test share mixed_book, so a row added
 * there changes the expected ids and sums of all of them.
 */
#include "app/domain/purchase_due_filter.h"

#include "support/qstring_printing.h"

#include <gtest/gtest.h>

namespace {
// The total is fixed at 100 and paid follows from remaining, so the three amounts agree. The day
// count and the date are separate arguments, and the caller has to keep them consistent.
PurchaseInvoice due_invoice(qint64 id, std::optional<qint64> days, const QString& due_date, qint64 remaining = 100,
                            const QString& status = QStringLiteral("unpaid"))
{
    PurchaseInvoice invoice;
    invoice.id = id;
    invoice.total_amount = 100;
    invoice.paid_amount = 100 - remaining;
    invoice.remaining_amount = remaining;
    invoice.status = status;
    invoice.days_until_due = days;
    invoice.due_date = due_date;
    return invoice;
}

std::vector<qint64> ids_of(const std::vector<PurchaseInvoice>& rows)
{
    std::vector<qint64> ids;
    for (const PurchaseInvoice& row : rows) ids.push_back(row.id);
    return ids;
}

// Eight eligible invoices (ids 1-8) around 1403/05/10, plus three that never qualify.
std::vector<PurchaseInvoice> mixed_book()
{
    // Ids 4 and 6 share a due date to show how ties fall. Id 11 is partial, not settled, yet
    // nothing remains on it, so it has to be skipped for its amount.
    std::vector<PurchaseInvoice> rows = {
        due_invoice(1, 20, QStringLiteral("۱۴۰۳/۰۵/۳۰")),  due_invoice(2, -5, QStringLiteral("۱۴۰۳/۰۵/۰۵")),
        due_invoice(3, 0, QStringLiteral("۱۴۰۳/۰۵/۱۰")),   due_invoice(4, 3, QStringLiteral("۱۴۰۳/۰۵/۱۳")),
        due_invoice(5, -40, QStringLiteral("۱۴۰۳/۰۳/۳۱")), due_invoice(6, 3, QStringLiteral("۱۴۰۳/۰۵/۱۳")),
        due_invoice(7, 60, QStringLiteral("۱۴۰۳/۰۷/۰۹")),  due_invoice(8, 10, QStringLiteral("۱۴۰۳/۰۵/۲۰")),
        due_invoice(9, std::nullopt, QString()),
        due_invoice(10, -9, QStringLiteral("۱۴۰۳/۰۵/۰۱"), 0, QStringLiteral("settled")),
        due_invoice(11, -9, QStringLiteral("۱۴۰۳/۰۵/۰۱"), 0, QStringLiteral("partial")),
    };
    // Fully reserved by open cheques: nothing is free, but something remains.
    rows.push_back(due_invoice(12, 100, QStringLiteral("۱۴۰۳/۰۸/۱۹"), 100, QStringLiteral("check")));
    return rows;
}
}  // namespace

TEST(InvoiceDueFilter, CountKeepsTheMostOverdueFirstAndSkipsWhatCannotBeDue)
{
    const std::vector<PurchaseInvoice> five = apply_due_filter(mixed_book(), {.mode = QStringLiteral("count"), .count = 5});
    // The order is by days left: -40, -5, 0, 3, 3. Ids 10 and 11 at -9 days would come second if
    // they were not excluded.
    EXPECT_EQ(ids_of(five), (std::vector<qint64>{5, 2, 3, 4, 6}));
    // A count above the nine eligible invoices returns all nine.
    const std::vector<PurchaseInvoice> all = apply_due_filter(mixed_book(), {.mode = QStringLiteral("count"), .count = 200});
    EXPECT_EQ(ids_of(all), (std::vector<qint64>{5, 2, 3, 4, 6, 8, 1, 7, 12}));
}

TEST(InvoiceDueFilter, DateKeepsEveryOverdueInvoiceAndThoseDueByThatDay)
{
    const InvoiceDueFilterValues until{.mode = QStringLiteral("date"), .date = QStringLiteral("۱۴۰۳/۰۵/۲۰")};
    // Id 8 is due on the limit day itself and is kept.
    EXPECT_EQ(ids_of(apply_due_filter(mixed_book(), until)), (std::vector<qint64>{5, 2, 3, 4, 6, 8}));
}

TEST(InvoiceDueFilter, TotalsSumEveryRowGiven)
{
    const InvoiceTotals totals = invoice_totals(mixed_book());
    EXPECT_EQ(totals.total, 1200);
    // Twelve rows of 100 make 1200. Ids 10 and 11 have nothing remaining, which leaves ten rows of
    // 100 and puts 200 in paid.
    EXPECT_EQ(totals.remaining, 100 * 10);
    EXPECT_EQ(totals.paid, 200);
}

TEST(InvoiceDueFilter, UrgencyFollowsTheDaysLeft)
{
    const struct {
        std::optional<qint64> days;
        // Day 0 already counts as overdue and day 15 is the last that is soon. The settled status
        // wins over any day count, even with 100 still remaining on the invoice.
        const char* status;
        const char* urgency;
    } cases[] = {{-3, "unpaid", "overdue"}, {0, "partial", "overdue"}, {1, "unpaid", "soon"},
                 {15, "check", "soon"},     {16, "unpaid", "neutral"}, {std::nullopt, "unpaid", "neutral"},
                 {-3, "settled", "settled"}, {std::nullopt, "settled", "settled"}};
    for (const auto& c : cases) {
        PurchaseInvoice invoice = due_invoice(1, c.days, QString(), 100, QString::fromLatin1(c.status));
        EXPECT_EQ(due_urgency(invoice), QString::fromLatin1(c.urgency)) << c.status << " " << c.days.value_or(999);
    }
}
