/*
 * Exercises the withdrawal report figures on rows built in memory. A period word and a reference
 * day become an optional date range, the range filters the rows, and the totals group what is left
 * by owner. Dates are Jalali and the rows carry them as text in Persian digits.
 */
#include "app/domain/withdrawal_figures.h"

#include <gtest/gtest.h>

namespace {

OwnerWithdrawal row(const QString& owner, qint64 amount, const QString& date, const QString& status = "active")
{
    return OwnerWithdrawal{.owner_name = owner, .amount = amount, .withdrawal_date = date, .status = status};
}

TEST(WithdrawalFigures, TheMonthOfEsfandEndsOnItsThirtiethInALeapYearOnly)
{
    // Esfand has 30 days in the leap year 1403 and 29 in 1402, so a fixed month length would fail
    // one of the two.
    const QDate leap_esfand = JALALI().dateFromParts(1403, 12, 5);
    const QDate plain_esfand = JALALI().dateFromParts(1402, 12, 5);
    const auto leap = withdrawal_date_range(QStringLiteral("month"), leap_esfand, {}, {});
    const auto plain = withdrawal_date_range(QStringLiteral("month"), plain_esfand, {}, {});
    ASSERT_TRUE(leap && plain);
    EXPECT_EQ(leap->from, (LocalDateKey{1403, 12, 1}));
    EXPECT_EQ(leap->to, (LocalDateKey{1403, 12, 30}));
    EXPECT_EQ(plain->to, (LocalDateKey{1402, 12, 29}));
    // No range means no limit: passing nullopt to filter_by_date below keeps the undated row as
    // well.
    EXPECT_FALSE(withdrawal_date_range(QStringLiteral("all"), leap_esfand, {}, {}));

    const std::vector<OwnerWithdrawal> rows = {row("الف", 1, QStringLiteral("۱۴۰۳/۱۲/۳۰")),
                                               row("ب", 2, QStringLiteral("۱۴۰۴/۰۱/۰۱")),
                                               row("ج", 3, QStringLiteral("بدون تاریخ"))};
    // Only 1403/12/30 is inside the range; the next day and the text that is not a date both drop
    // out.
    const std::vector<OwnerWithdrawal> kept = filter_by_date(rows, leap);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().amount, 1);
    EXPECT_EQ(filter_by_date(rows, std::nullopt).size(), 3u);
}

TEST(WithdrawalFigures, TotalsLeaveVoidedRowsOutAndTellOwnersApartByTrimmedName)
{
    const std::vector<OwnerWithdrawal> rows = {
        row(QStringLiteral("رضا"), 100, QStringLiteral("۱۴۰۳/۰۱/۰۱")),
        row(QStringLiteral("  رضا "), 50, QStringLiteral("۱۴۰۳/۰۱/۰۲")),
        row(QStringLiteral("علی"), 70, QStringLiteral("۱۴۰۳/۰۱/۰۳")),
        row(QStringLiteral("علی"), 999, QStringLiteral("۱۴۰۳/۰۱/۰۴"), QStringLiteral("voided")),
        row(QStringLiteral(" "), 5, QStringLiteral("۱۴۰۳/۰۱/۰۵")),
    };
    // 100 + 50 + 70 + 5 = 225 over four rows, without the voided 999. The blank owner is totalled
    // under a placeholder name, yet distinct_owner_names leaves it out.
    const WithdrawalTotals totals = withdrawal_totals(rows);
    EXPECT_EQ(totals.total, 225);
    EXPECT_EQ(totals.counted, 4);
    const std::vector<std::pair<QString, qint64>> expected = {
        {QStringLiteral("بدون نام"), 5}, {QStringLiteral("رضا"), 150}, {QStringLiteral("علی"), 70}};
    EXPECT_EQ(totals.per_owner, expected);
    EXPECT_EQ(distinct_owner_names(rows), (QStringList{QStringLiteral("رضا"), QStringLiteral("علی")}));
    EXPECT_EQ(withdrawal_totals({rows[3]}).counted, 0);
}

}  // namespace
