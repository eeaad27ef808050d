/*
 * Checks the date range that each report preset yields for a given today, and the presets' labels
 * and order. Today and the data bounds are arguments, so year changes and leap years can be tested
 * directly.
 */
#include "app/domain/report_presets.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportPresets, RangesFromTodayAcrossALeapEsfand)
{
    struct Case {
        const char* key;
        LocalDateKey today, from, to;
    };
    // The current month and year end at today, not at their last day, while the previous month is
    // taken whole. From Farvardin it steps back to Esfand of the year before, with 30 days in 1403
    // but 29 in 1404.
    const Case cases[] = {
        {"current_month", {1404, 1, 10}, {1404, 1, 1}, {1404, 1, 10}},
        {"current_month", {1404, 5, 1}, {1404, 5, 1}, {1404, 5, 1}},
        {"previous_month", {1404, 1, 10}, {1403, 12, 1}, {1403, 12, 30}},  // 1403 is a leap year
        {"previous_month", {1405, 1, 3}, {1404, 12, 1}, {1404, 12, 29}},
        {"previous_month", {1404, 8, 15}, {1404, 7, 1}, {1404, 7, 30}},
        {"current_year", {1404, 1, 10}, {1404, 1, 1}, {1404, 1, 10}},
    };
    for (const Case& c : cases) {
        const auto range = preset_range(QString::fromLatin1(c.key), c.today, {});
        ASSERT_TRUE(range) << c.key;
        EXPECT_EQ(range->from, c.from) << c.key;
        EXPECT_EQ(range->to, c.to) << c.key;
    }
}

TEST(ReportPresets, AllTakesTheBoundsAndCustomKeepsTheFields)
{
    const DateBounds bounds{QStringLiteral("۱۳۹۵/۰۲/۰۳"), QStringLiteral("1404/01/10")};
    const auto all = preset_range(QStringLiteral("all"), {1404, 1, 10}, bounds);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->from, (LocalDateKey{1395, 2, 3}));
    EXPECT_EQ(all->to, (LocalDateKey{1404, 1, 10}));
    // custom yields no range, so a caller must test the result before reading it.
    EXPECT_FALSE(preset_range(QStringLiteral("custom"), {1404, 1, 10}, bounds));

    QStringList labels;
    for (const ReportPreset& p : REPORT_PRESETS()) labels << p.label + ":" + p.key;
    EXPECT_EQ(labels, QStringList({"این ماه:current_month", "ماه گذشته:previous_month", "امسال:current_year",
                                   "همه دورهها:all", "بازه دلخواه:custom"}));
}

}  // namespace
