/*
 * Tests the cheque rules that depend on dates and status: splitting a total over rows, urgency,
 * timeline steps and the monthly calendar. Every call that needs the current day receives it as an
 * argument, so results don't depend on the clock. Cheques are built relative to that fixed day,
 * and the calendar tests combine several of them to show which one decides the outcome.
 */
#include "app/domain/check_rules.h"

#include "app/core/local_dates.h"

#include <gtest/gtest.h>

namespace {

const LocalDateKey kRulesToday{1403, 5, 10};

// Takes the due date as an offset from kRulesToday, negative for the past, so tests state
// distances instead of dates.
ManagedCheck cheque(qint64 id, const QString& status, qint64 days_from_today, qint64 amount = 100)
{
    return ManagedCheck{.id = id, .source = QStringLiteral("planned"), .amount = amount,
                        .due_date = local_key_text(add_days_key(kRulesToday, days_from_today)), .status = status};
}

TEST(ChequeSplit, EqualShareWithTheRemainderOnTheLastOpenRow)
{
    // 6001 / 4 is 1500 with 1 left over, which goes to the last row.
    EXPECT_EQ(spread_check_amounts(6'001, {0, 0, 0, 0}, {false, false, false, false}),
              (std::vector<qint64>{1'500, 1'500, 1'500, 1'501}));
    // The locked 2000 leaves 4001 for three rows: 1333 each, and the remainder 2 makes the last
    // one 1335.
    EXPECT_EQ(spread_check_amounts(6'001, {2'000, 0, 0, 0}, {true, false, false, false}),
              (std::vector<qint64>{2'000, 1'333, 1'333, 1'335}));
    // Locks beyond the total leave nothing to share, never a negative share.
    EXPECT_EQ(spread_check_amounts(1'000, {900, 300, 7}, {true, true, false}), (std::vector<qint64>{900, 300, 0}));
    // With every row locked the typed amounts stay.
    EXPECT_EQ(spread_check_amounts(1'000, {10, 20}, {true, true}), (std::vector<qint64>{10, 20}));
}

TEST(ChequeDue, UrgencyByDaysAndStatus)
{
    struct Case { QString status; std::optional<qint64> days; const char* urgency; };
    // Status comes first: a returned or cleared cheque is closed whatever its date. For open ones
    // the bands end at 5 days for "soon" and at 10 for "near"; a missing day count gives
    // "unknown".
    const std::vector<Case> cases{{"waiting", -1, "overdue"}, {"waiting", 0, "today"}, {"delivered", 5, "soon"},
                                  {"waiting", 6, "near"},     {"waiting", 10, "near"}, {"waiting", 11, "safe"},
                                  {"returned", -1, "closed"}, {"cleared", 3, "closed"}, {"waiting", std::nullopt, "unknown"}};
    for (const Case& c : cases) EXPECT_EQ(due_urgency(c.status, c.days), c.urgency) << c.status.toStdString();
    EXPECT_EQ(days_until_due(QStringLiteral("1403/05/17"), kRulesToday), 7);
    EXPECT_EQ(days_until_due(QStringLiteral("۱۴۰۳/۰۵/۰۹"), kRulesToday), -1);
    // Month 13 yields no value rather than a misleading number of days.
    EXPECT_EQ(days_until_due(QStringLiteral("1403/13/01"), kRulesToday), std::nullopt);
}

TEST(ChequeTimeline, StatesFollowDeliveryDueAndResult)
{
    ManagedCheck waiting = cheque(1, "waiting", -1);
    // The due step follows the calendar alone: it is done a day after the due date although
    // delivery is still active.
    EXPECT_EQ(check_timeline_states(waiting, kRulesToday), (std::array<QString, 4>{"done", "active", "done", "pending"}));
    ManagedCheck returned = cheque(2, "returned", 4);
    returned.delivery_date = QStringLiteral("۱۴۰۳/۰۵/۰۱");
    // The reverse case: the result is already an error while the due date, four days ahead, is
    // still pending.
    EXPECT_EQ(check_timeline_states(returned, kRulesToday), (std::array<QString, 4>{"done", "done", "pending", "error"}));
}

TEST(ChequeCalendar, MonthGridStartsOnSaturday)
{
    // 1403/02/01 is a Saturday, 1403/04/01 a Friday (Tir has 31 days).
    const auto ordibehesht = jalali_month_cells(1403, 2);
    // Rows count from 1 and columns from 0, with Saturday in column 0.
    EXPECT_EQ(ordibehesht.front().row, 1);
    EXPECT_EQ(ordibehesht.front().column, 0);
    const auto tir = jalali_month_cells(1403, 4);
    ASSERT_EQ(tir.size(), 31u);
    EXPECT_EQ(tir.front().column, 6);
    // Starting in column 6, day 31 has index 6 + 30 = 36; 36 / 7 is 5, which is row 6 when
    // counting from 1.
    EXPECT_EQ(tir.back().row, 6);
    EXPECT_EQ(jalali_month_cells(1403, 1).front().column, 4);  // a Wednesday
    EXPECT_EQ(jalali_month_cells(1403, 12).size(), 30u);       // 1403 is a leap year
}

TEST(ChequeCalendar, DayUrgencyAndMonthToneNeedAnOpenCheque)
{
    const ManagedCheck cleared = cheque(1, "cleared", 1);
    const ManagedCheck waiting = cheque(2, "waiting", 1);
    const LocalDateKey tomorrow = add_days_key(kRulesToday, 1);
    // One open cheque outweighs a closed one on the same day; "closed" needs a day with cheques
    // but none open.
    EXPECT_EQ(calendar_day_urgency({&cleared, &waiting}, tomorrow, kRulesToday), "upcoming");
    EXPECT_EQ(calendar_day_urgency({&cleared}, tomorrow, kRulesToday), "closed");
    EXPECT_EQ(calendar_day_urgency({&waiting}, kRulesToday, kRulesToday), "today");
    EXPECT_EQ(calendar_day_urgency({}, kRulesToday, kRulesToday), "empty");

    const ManagedCheck returned = cheque(3, "returned", -2);
    const ManagedCheck late = cheque(4, "waiting", -1);
    EXPECT_EQ(calendar_month_figure({&returned, &waiting}, kRulesToday).tone, "returned");
    // Overdue outranks returned in the month's tone, and returned outranks a cheque that is merely
    // waiting.
    EXPECT_EQ(calendar_month_figure({&returned, &late}, kRulesToday).tone, "overdue");
    EXPECT_EQ(calendar_month_figure({&cleared}, kRulesToday).tone, "closed");
    const CalendarMonthFigure figure = calendar_month_figure({&returned, &waiting, &cleared}, kRulesToday);
    // The cleared cheque counts in the overall figure but in neither of the two below.
    EXPECT_EQ(figure.all.count, 3);
    EXPECT_EQ(figure.open, 1);
    EXPECT_EQ(figure.returned, 1);

    // The second cheque falls 365 days later, in month 5 of 1404. It must stay out of month 5 of
    // 1403, so the index has to use the year as well.
    const std::vector<ManagedCheck> rows{cheque(1, "waiting", 0), cheque(2, "waiting", 365), cheque(3, "waiting", 0)};
    const CheckCalendarIndex index(rows);
    EXPECT_EQ(index.day(kRulesToday).size(), 2u);
    EXPECT_EQ(index.month(1403, 5).size(), 2u);
}

}  // namespace
