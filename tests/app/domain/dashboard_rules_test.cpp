/*
 * Pins the rules behind a dashboard: short axis labels, sales bars, rows of due cheques and
 * invoices, calendar rows, drop payloads and agenda order. The builders at the top express dates
 * as day offsets from one fixed today, so no result depends on the clock. Rows pass two stages: a
 * build function merges and orders them, then filtered_due_rows or calendar_rows_of_day cuts out a
 * window.
 */
#include "app/domain/dashboard_rules.h"

#include <gtest/gtest.h>

namespace {

// This is 7 Tir 1405 in the Jalali calendar. The bar labels and totals expected below are worked
// out from it, so moving it means recomputing them.
const LocalDateKey DASHBOARD_TODAY{1405, 4, 7};

QString day_text(qint64 offset) { return local_key_text(add_days_key(DASHBOARD_TODAY, offset)); }

DashboardCheck cheque(qint64 id, qint64 offset, const QString& status = QStringLiteral("waiting"))
{
    return {.id = id, .check_number = QString::number(id), .status = status, .due_date = day_text(offset),
            .amount = 1000, .company_name = QStringLiteral("پخش")};
}

// One offset fills both due_date and days_until_due, so the two cannot disagree. With nullopt the
// date is empty and the day count unset, giving an invoice without a term.
DashboardInvoice invoice(qint64 id, std::optional<qint64> offset, const QString& status = QStringLiteral("unpaid"))
{
    return {.id = id, .invoice_number = QString::number(id), .company_name = QStringLiteral("البرز"), .status = status,
            .remaining_amount = 500, .due_date = offset ? day_text(*offset) : QString(), .days_until_due = offset};
}

QStringList keys(const std::vector<DashboardDueRow>& rows)
{
    QStringList out;
    for (const DashboardDueRow& r : rows) out << r.event_key;
    return out;
}

}  // namespace

TEST(DashboardAxis, CompactValuesRoundExactHalvesToEvenAndGroupSmallOnes)
{
    // 1.25 is exact as a double, so the tie goes to the even digit and gives 1.2. 1.15 has no
    // exact double and the nearest lies slightly below it, hence 1.1.
    const std::vector<std::pair<qint64, QString>> cases = {
        {1'250'000, QStringLiteral("۱.۲ میلیون")},   {999'999, QStringLiteral("۹۹۹٬۹۹۹")},
        {2'500'000'000, QStringLiteral("۲.۵ میلیارد")}, {3'000'000, QStringLiteral("۳.۰ میلیون")},
        {1'350'000, QStringLiteral("۱.۴ میلیون")},   {1'150'000, QStringLiteral("۱.۱ میلیون")},
        {0, QStringLiteral("۰")},                     {1, QStringLiteral("۱")}};
    for (const auto& [value, text] : cases) EXPECT_EQ(compact_axis_value(value), text) << value;
}

TEST(DashboardChart, SeriesHaveFourteenTwelveAndFiveBarsAndFloorEachRowAtZero)
{
    // The two rows of today must add up to 1,150,000. Offset -13 is the oldest day of the
    // fourteen-day window and -14 the first outside it. The unreadable date's 1,000 appears in no
    // total.
    const std::vector<DashboardSaleDay> days = {{day_text(0), 900'000},
                                                {day_text(0), 250'000},
                                                {day_text(-13), 10},
                                                {day_text(-14), 99},
                                                {local_key_text({1401, 3, 1}), 7},
                                                {local_key_text({1400, 3, 1}), 5},
                                                {QStringLiteral("خراب"), 1'000}};
    const ChartSeries daily = sales_chart_series(days, QStringLiteral("daily"), DASHBOARD_TODAY);
    ASSERT_EQ(daily.values.size(), 14u);
    EXPECT_EQ(daily.values.back(), 1'150'000);
    EXPECT_EQ(daily.values.front(), 10);
    EXPECT_EQ(daily.labels.back(), QStringLiteral("۷ تیر"));
    const ChartSeries monthly = sales_chart_series(days, QStringLiteral("monthly"), DASHBOARD_TODAY);
    ASSERT_EQ(monthly.values.size(), 12u);
    EXPECT_EQ(monthly.labels.first(), QStringLiteral("فروردین"));
    // Offsets -13 and -14 are 25 and 24 Khordad 1405, so both count towards this year's months,
    // while the rows of 1401 and 1400 do not.
    EXPECT_EQ(series_total(monthly), 1'150'000 + 10 + 99);
    const ChartSeries yearly = sales_chart_series(days, QStringLiteral("yearly"), DASHBOARD_TODAY);
    EXPECT_EQ(yearly.labels, (QStringList{"۱۴۰۱", "۱۴۰۲", "۱۴۰۳", "۱۴۰۴", "۱۴۰۵"}));
    EXPECT_EQ(yearly.values.front(), 7);
    EXPECT_EQ(series_total(sales_chart_series({}, QStringLiteral("daily"), DASHBOARD_TODAY)), 0);
}

TEST(DashboardDue, NearChequesCountFromTodayToSevenDaysAndOnlyWhileOpen)
{
    // Ids 1 and 2 sit on the inclusive ends of the window, day 0 and day 7; 3 and 4 lie one day
    // outside. Ids 5 and 6 fail by status and 7 by its date, which leaves 2.
    const std::vector<DashboardCheck> checks = {cheque(1, 0), cheque(2, 7, QStringLiteral("delivered")), cheque(3, 8),
                                                cheque(4, -1), cheque(5, 2, QStringLiteral("returned")),
                                                cheque(6, 2, QStringLiteral("cleared")),
                                                {.id = 7, .status = QStringLiteral("waiting"), .due_date = QStringLiteral("بد")}};
    EXPECT_EQ(near_check_count(checks, DASHBOARD_TODAY), 2);
    const auto rows = build_due_rows({}, checks, DASHBOARD_TODAY);
    // The overdue cheque 4 leads the full list, which runs by days left, yet both filtered windows
    // below start at today and omit it.
    EXPECT_EQ(keys(rows), (QStringList{"check:4", "check:1", "check:2", "check:3"}));
    EXPECT_EQ(rows[1].title, QStringLiteral("چک صیادی شماره 1"));
    EXPECT_EQ(keys(filtered_due_rows(rows, 7)), (QStringList{"check:1", "check:2"}));
    EXPECT_EQ(keys(filtered_due_rows(rows, 15)), (QStringList{"check:1", "check:2", "check:3"}));
}

TEST(DashboardDue, InvoicesWithoutTermOrSettledStayOutAndChequesLeadTies)
{
    const auto rows = build_due_rows({invoice(1, 3), invoice(2, std::nullopt), invoice(3, 3, QStringLiteral("settled"))},
                                     {cheque(9, 3)}, DASHBOARD_TODAY);
    EXPECT_EQ(keys(rows), (QStringList{"check:9", "invoice:1"}));
    EXPECT_EQ(rows[1].title, QStringLiteral("فاکتور خرید از البرز"));
    EXPECT_EQ(rows[1].subtitle, QStringLiteral("شماره 1"));
    std::vector<DashboardCheck> eleven;
    for (int i = 1; i <= 11; ++i) eleven.push_back(cheque(i, 1));
    EXPECT_EQ(filtered_due_rows(build_due_rows({}, eleven, DASHBOARD_TODAY), 7).size(), 10u);
}

TEST(DashboardCalendar, RowsTakeLoanInsuranceAndExpenseEventsOnlyAndADayShowsSix)
{
    std::vector<AgendaEvent> events;
    for (const char* kind : {"loan", "insurance", "expense", "invoice", "check", "receivable"})
        events.push_back({.date = day_text(1), .kind = QString::fromUtf8(kind), .title = QStringLiteral("t"),
                          .event_key = QStringLiteral("%1:1").arg(QString::fromUtf8(kind))});
    events.push_back({.date = QStringLiteral("خراب"), .kind = QStringLiteral("loan"), .event_key = QStringLiteral("loan:2")});
    const auto rows = build_calendar_rows({}, events, DASHBOARD_TODAY);
    // Rows of one date and title come back in key order, not as pushed. loan:2 is missing because
    // its date cannot be read.
    EXPECT_EQ(keys(rows), (QStringList{"expense:1", "insurance:1", "loan:1"}));
    std::vector<DashboardDueRow> due;
    // Day 1 now holds eight cheques and three events. The day's list stops at six, and the due
    // rows take those places first.
    for (int i = 0; i < 8; ++i)
        due.push_back({.event_key = QStringLiteral("check:%1").arg(i), .date = day_text(1), .days = 1});
    due.push_back({.event_key = QStringLiteral("check:9"), .date = day_text(3), .days = 3});
    const auto calendar = build_calendar_rows(due, events, DASHBOARD_TODAY);
    EXPECT_EQ(keys(calendar_rows_of_day(calendar, 1)),
              (QStringList{"check:0", "check:1", "check:2", "check:3", "check:4", "check:5"}));
    EXPECT_EQ(keys(calendar_rows_of_day(calendar, 3)), QStringList{"check:9"});
    EXPECT_TRUE(has_calendar_rows_on(calendar, 1));
    EXPECT_FALSE(has_calendar_rows_on(calendar, 2));
}

TEST(DashboardCalendar, DefaultHoursAndDropPayloads)
{
    const std::vector<std::pair<const char*, int>> hours = {{"check", 9},     {"invoice", 10}, {"loan", 11},
                                                            {"insurance", 12}, {"expense", 13}, {"task", 14},
                                                            {"receivable", 14}};
    for (const auto& [kind, hour] : hours) EXPECT_EQ(default_event_hour(QString::fromUtf8(kind)), hour) << kind;
    for (const char* ok : {"check:5", "task:70", "insurance:1"}) EXPECT_TRUE(is_event_key(QString::fromUtf8(ok))) << ok;
    // The trailing newline has its own case because a regular expression ending in $ would still
    // match it. receivable has a default hour above but is no valid key.
    for (const char* bad : {"check:", "file:5", "check:5\n", " check:5", "check:۵", "check:5;drop", "receivable:1"})
        EXPECT_FALSE(is_event_key(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(hour_text(8), QStringLiteral("08:00"));
}

TEST(DashboardAgendaOrder, UnreadableDatesAreDroppedAndTiesKeepTitleThenSourceOrder)
{
    std::vector<AgendaEvent> events = {{.date = day_text(0), .priority = 3, .title = QStringLiteral("ب")},
                                       {.date = QStringLiteral("??"), .priority = 0, .title = QStringLiteral("x")},
                                       {.date = day_text(0), .priority = 3, .title = QStringLiteral("الف")},
                                       {.date = day_text(-1), .priority = 3, .title = QStringLiteral("ج")}};
    // Sorting works in place and also shrinks the vector, so the size is asserted before any index
    // is used.
    sort_agenda_events(events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].title, QStringLiteral("ج"));
    EXPECT_EQ(events[1].title, QStringLiteral("الف"));
}
