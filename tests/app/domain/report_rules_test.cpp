/*
 * Checks the arithmetic and date rules behind reports: comparison periods, percentages, averages,
 * shares and the reading of written dates. DateMemo turns a text into a pointer to a date key,
 * null when the text is no valid date, and the period tests accept that pointer directly.
 */
#include "app/domain/report_rules.h"

#include "support/report_builders.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ReportRules, PreviousPeriodHasTheSameNumberOfDaysEndingTheDayBefore)
{
    struct Case {
        LocalDateKey from, to;
        QString prev_from, prev_to;
    };
    // The previous period is counted in days, not months. Farvardin 1404 has 31 days and Esfand
    // 1403 only 30, so the period before it reaches back to 30 Bahman.
    const Case cases[] = {
        // a 31-day month compares with the 31 days before it
        {{1403, 2, 1}, {1403, 2, 31}, jdate(1403, 1, 1), jdate(1403, 1, 31)},
        // a 30-day month after a 31-day one is not the calendar month before
        {{1403, 7, 1}, {1403, 7, 30}, jdate(1403, 6, 2), jdate(1403, 6, 31)},
        // Farvardin after the leap Esfand of 1403 (30 days)
        {{1404, 1, 1}, {1404, 1, 31}, jdate(1403, 11, 30), jdate(1403, 12, 30)},
        // one day
        {{1403, 5, 10}, {1403, 5, 10}, jdate(1403, 5, 9), jdate(1403, 5, 9)},
    };
    for (const Case& c : cases) {
        const ReportPeriod p = reports::previous_period({c.from, c.to});
        EXPECT_EQ(p.date_from, c.prev_from) << local_key_text(c.from).toStdString();
        EXPECT_EQ(p.date_to, c.prev_to) << local_key_text(c.from).toStdString();
    }
}

TEST(ReportRules, ChangePercentAgainstThePreviousValue)
{
    struct Case {
        qint64 current, previous;
        std::optional<double> percent;
    };
    // The change is divided by the size of the previous value without its sign, so a rise stays
    // positive: from -50 to 100 is 150 / 50 = 300%. From zero there is no percentage, unless both
    // values are zero.
    const Case cases[] = {{0, 0, 0.0}, {150, 0, std::nullopt}, {50, 200, -75.0}, {-100, -200, 50.0}, {100, -50, 300.0}};
    for (const Case& c : cases) EXPECT_EQ(reports::change_percent(c.current, c.previous), c.percent) << c.current;
}

TEST(ReportRules, AveragesRoundHalfToEven)
{
    // 2.5 goes to 2 and 3.5 to 4, the even neighbour each time, and -2.5 goes to -2. A count of
    // zero returns the amount itself.
    EXPECT_EQ(reports::average_amount(5, 2), 2);
    EXPECT_EQ(reports::average_amount(7, 2), 4);
    EXPECT_EQ(reports::average_amount(10'000'003, 2), 5'000'002);
    EXPECT_EQ(reports::average_amount(2'000'003, 2), 1'000'002);
    EXPECT_EQ(reports::average_amount(-5, 2), -2);
    EXPECT_EQ(reports::average_amount(900, 0), 900);
    EXPECT_EQ(reports::average_days({12, 13}), 12.5);
    // 38 / 3 = 12.67 is rounded to one decimal. An empty list has no average, which differs from
    // an average of 0.
    EXPECT_EQ(reports::average_days({12, 13, 13}), 12.7);
    EXPECT_EQ(reports::average_days({}), std::nullopt);
}

TEST(ReportRules, ShareDividesByAtLeastOne)
{
    EXPECT_DOUBLE_EQ(reports::share(1, 3), 100.0 / 3.0);
    EXPECT_DOUBLE_EQ(reports::share(7, 0), 700.0);
    EXPECT_DOUBLE_EQ(reports::share(7, -5), 700.0);
}

TEST(ReportRules, ADateThatDoesNotParseIsInNoPeriod)
{
    reports::DateMemo memo;
    const reports::PeriodKeys period{{1403, 1, 1}, {1403, 12, 30}};
    for (const QString& text : {QString(), QStringLiteral("  "), jdate(1403, 13, 1), jdate(1403, 7, 31),
                                QStringLiteral("abc")}) {
        EXPECT_FALSE(reports::in_period(memo.key(text), period)) << text.toStdString();
        EXPECT_FALSE(reports::on_or_before(memo.key(text), {1500, 1, 1})) << text.toStdString();
    }
    EXPECT_TRUE(reports::in_period(memo.key(jdate(1403, 12, 30)), period));
    // Gregorian dates are not converted; the year 2024 is simply larger than 1403.
    EXPECT_FALSE(reports::in_period(memo.key(QStringLiteral("2024-06-01")), period));  // Gregorian lies after
    // This compares two pointers, so it holds only if the second call returns the stored key
    // instead of a new one.
    EXPECT_EQ(memo.key(jdate(1403, 5, 1)), memo.key(jdate(1403, 5, 1)));  // parsed once, kept
}

TEST(ReportRules, ADateReadsAsItsDayInEveryWrittenFormAndAnImpossibleDayAsNone)
{
    struct Case {
        QString text;
        std::optional<LocalDateKey> key;
    };
    // The day is checked against the length of its own month, in the calendar the year belongs to:
    // 30 Esfand exists in 1403 but not in 1404, and 29 February in 2024 but not in 2023.
    const Case cases[] = {
        {QStringLiteral("۱۴۰۳/۱۲/۳۰"), LocalDateKey{1403, 12, 30}},  // Esfand of a leap year
        {QStringLiteral("۱۴۰۴/۱۲/۳۰"), std::nullopt},                 // ... and of a common one
        {QStringLiteral("۱۴۰۳/۰۶/۳۱"), LocalDateKey{1403, 6, 31}},
        {QStringLiteral("۱۴۰۳/۰۰/۱۰"), std::nullopt},
        {QStringLiteral("۱۴۰۳/۰۵/۰۰"), std::nullopt},
        {QStringLiteral("۲۰۲۴/۰۲/۲۹"), LocalDateKey{2024, 2, 29}},  // Gregorian
        {QStringLiteral("۲۰۲۳/۰۲/۲۹"), std::nullopt},
        {QStringLiteral("۱۴۰۳/۵/۱"), LocalDateKey{1403, 5, 1}},
        {QStringLiteral("1403/05/01"), LocalDateKey{1403, 5, 1}},
        {QStringLiteral("١٤٠٣/٠٥/٠١"), LocalDateKey{1403, 5, 1}},  // Arabic-Indic digits
        {QStringLiteral("۱۴۰۳/۰۵-۰۱"), LocalDateKey{1403, 5, 1}},
        {QStringLiteral("۰۱/۰۵/۱۴۰۳"), LocalDateKey{1403, 5, 1}},  // day first
    };
    reports::DateMemo memo;
    for (const Case& c : cases) {
        const LocalDateKey* key = memo.key(c.text);
        // The assertion stops the test on a mismatch, so below a non-null key always has an
        // expected value to compare with.
        ASSERT_EQ(key != nullptr, c.key.has_value()) << c.text.toStdString();
        if (key) EXPECT_TRUE(*key == *c.key) << c.text.toStdString();
    }
}

TEST(ReportRules, AStartAfterTheEndIsRefused)
{
    EXPECT_EQ(refusal_of([] { reports::period_keys(jdate(1403, 2, 2), jdate(1403, 2, 1)); }), QStringLiteral("تاریخ شروع نمیتواند بعد از تاریخ پایان باشد."));
    EXPECT_EQ(refusal_of([] { reports::period_keys(QStringLiteral("x"), jdate(1403, 2, 1)); }), QStringLiteral("تاریخ معتبر نیست."));
    // Equal start and end form a valid period of one day.
    EXPECT_NO_THROW(reports::period_keys(jdate(1403, 2, 1), jdate(1403, 2, 1)));
}

TEST(ReportRules, MonthLabelIsYearAndMonthInPersianDigits)
{
    EXPECT_EQ(reports::month_label(1403, 2), QStringLiteral("۱۴۰۳/۰۲"));
}

}  // namespace
