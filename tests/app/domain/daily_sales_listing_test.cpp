/*
 * Tests how daily sales are listed: net amounts, grouping of shifts, filters and the state of
 * insurance receivables. Dates are compared by key instead of by text, so one day written in
 * different digits or orders still matches. Grouping builds a summary record over the shifts of a
 * day, whereas filtering returns the matching rows in their given order.
 */
#include "app/domain/daily_sales_listing.h"

#include <gtest/gtest.h>

namespace {

// The amounts are fixed and differ in size, so a sum shows which field it came from and how many
// rows went in.
DailySale sale(qint64 id, const QString& date, bool shift = false, const QString& name = QString())
{
    DailySale s;
    s.id = id;
    s.sale_date = date;
    s.is_shift = shift;
    s.shift_name = name;
    s.cash_sales = 1'000;
    s.pos_sales = 100;
    s.insurance_sales = 10;
    s.discounts = 5;
    s.returns_amount = 1;
    return s;
}

TEST(DailySalesListing, NetSaleSubtractsReturnsButNotDiscounts)
{
    DailySale s;
    s.cash_sales = 1'000'000;
    s.pos_sales = 500'000;
    s.insurance_sales = 200'000;
    s.discounts = 50'000;
    s.returns_amount = 100'000;
    // 1,000,000 + 500,000 + 200,000 - 100,000 = 1,600,000; the discount of 50,000 is reported
    // separately.
    EXPECT_EQ(daily_sale_net(s), 1'600'000);
    const DailySaleFigures f = daily_sale_totals({s, s});
    EXPECT_EQ(f.discounts, 100'000);
    EXPECT_EQ(f.net, 3'200'000);
}

// A shift day is one entry wherever its shifts stand; the summary sums only its own shifts.
TEST(DailySalesListing, ShiftsOfADayFormOneEntryAtTheFirstShift)
{
    // Rows 9, 7 and 6 are the same day in three spellings, with another day in between. Grouping
    // only neighbouring rows, or comparing the text, would split them.
    const std::vector<DailySale> rows = {
        sale(9, QStringLiteral("۱۴۰۳/۰۵/۱۲"), true, QStringLiteral("شب")),
        sale(8, QStringLiteral("1403/05/11")),
        sale(7, QStringLiteral("1403/05/12"), true, QStringLiteral("صبح")),
        sale(6, QStringLiteral("12/05/1403"), true, QStringLiteral("عصر")),
        sale(5, QStringLiteral("1403/05/10"), true, QStringLiteral("صبح")),
    };
    const std::vector<DailySaleEntry> entries = daily_sale_entries(rows);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].shift_day);
    ASSERT_EQ(entries[0].children.size(), 3u);
    EXPECT_EQ(entries[0].children[1].id, 7);
    // The summary keeps the date as the first shift wrote it.
    EXPECT_EQ(entries[0].record.sale_date, QStringLiteral("۱۴۰۳/۰۵/۱۲"));
    // Three shifts of 1,000 each; the whole-day sale in between isn't added.
    EXPECT_EQ(entries[0].record.cash_sales, 3'000);
    EXPECT_EQ(entries[0].record.returns_amount, 3);
    EXPECT_FALSE(entries[1].shift_day);
    EXPECT_EQ(entries[1].record.id, 8);
    // A lone shift still becomes a shift entry with one child, not a plain row.
    EXPECT_EQ(entries[2].children.size(), 1u);
}

TEST(DailySalesListing, FiltersKeepKindAndPeriodByDateKey)
{
    const LocalDateKey today{1403, 5, 12};
    const std::vector<DailySale> rows = {
        sale(1, QStringLiteral("۱۴۰۳/۰۵/۱۲"), true, QStringLiteral("صبح")),
        sale(2, QStringLiteral("10/05/1403")),
        sale(3, QStringLiteral("1403/04/12")),
        sale(4, QStringLiteral("نامعلوم")),
    };
    // Reduces the filtered rows to their ids, so each check shows both the selection and its
    // order.
    const auto ids = [&](SaleKindFilter kind, SalePeriodFilter period) {
        std::vector<qint64> out;
        for (const DailySale& s : filter_daily_sales(rows, kind, period, today)) out.push_back(s.id);
        return out;
    };
    // The sale with an unreadable date appears only when no period is set.
    EXPECT_EQ(ids(SaleKindFilter::all, SalePeriodFilter::all), (std::vector<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(ids(SaleKindFilter::all, SalePeriodFilter::today), (std::vector<qint64>{1}));
    // The month filter takes the 10th and the 12th but not the same day of month 4.
    EXPECT_EQ(ids(SaleKindFilter::all, SalePeriodFilter::month), (std::vector<qint64>{1, 2}));
    EXPECT_EQ(ids(SaleKindFilter::whole_day, SalePeriodFilter::month), (std::vector<qint64>{2}));
    EXPECT_EQ(ids(SaleKindFilter::shift, SalePeriodFilter::all), (std::vector<qint64>{1}));
}

TEST(DailySalesListing, ShiftListNetSubtractsReturns)
{
    DailySaleValues a{.cash_sales = 1'000, .pos_sales = 200, .insurance_sales = 30, .discounts = 7, .returns_amount = 4};
    const ShiftListFigures f = shift_list_totals({a, a});
    EXPECT_EQ(f.count, 2);
    EXPECT_EQ(f.cash, 2'000);
    // One shift gives 1,000 + 200 + 30 - 4 = 1,226; the discount of 7 plays no part.
    EXPECT_EQ(f.net, 2 * 1'226);
}

TEST(DailySalesListing, ReceivableStateReceivedThenOverdueThenWaiting)
{
    const LocalDateKey today{1403, 5, 12};
    const struct {
        const char* status;
        QString due;
        QString shown;
    } cases[] = {
        {"received", QStringLiteral("1403/01/01"), QStringLiteral("وصولشده")},
        {"open", QStringLiteral("۱۴۰۳/۰۵/۱۱"), QStringLiteral("سررسید گذشته")},
        {"open", QStringLiteral("1403/05/12"), QStringLiteral("در انتظار وصول")},
        {"open", QStringLiteral("؟"), QStringLiteral("سررسید گذشته")},
    };
    for (const auto& c : cases) {
        InsuranceReceivable r;
        r.status = QString::fromLatin1(c.status);
        r.due_date = c.due;
        EXPECT_EQ(receivable_state_text(r, today), c.shown) << c.due.toStdString();
    }
}

}  // namespace
