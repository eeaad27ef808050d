/*
 * Checks the Iranian holiday titles for single Solar Hijri days and for a whole year. Titles that
 * share a day are joined with a bullet and the weekly Friday title comes last, which the helpers
 * rebuild to form the expected text. For 1405 the lunar holidays follow an official table, while
 * the other years tested take them from the computed Islamic calendar.
 */
#include "app/core/iran_holidays.h"

#include <gtest/gtest.h>

namespace {
const QString kFriday = QStringLiteral("تعطیل هفتگی جمعه");
const QString kJoin = QStringLiteral(" • ");

bool is_friday(const LocalDateKey& key)
{
    return JALALI().dateFromParts(key.year, key.month, key.day).dayOfWeek() == Qt::Friday;
}

QString with_friday(const LocalDateKey& key, const QString& titles)
{
    // The weekly title is appended and does not replace the others, so the expected text holds
    // whatever weekday the date falls on.
    return is_friday(key) ? titles + kJoin + kFriday : titles;
}

LocalDateKey jalali_of_islamic(int year, int month, int day)
{
    // QDate is the common ground between the two calendars. IslamicCivil is computed by rule, so
    // it can differ by a day or so from the announced dates.
    const QDate date = QCalendar(QCalendar::System::IslamicCivil).dateFromParts(year, month, day);
    const auto ymd = JALALI().partsFromDate(date);
    return {ymd.year, ymd.month, ymd.day};
}
}  // namespace

TEST(IranHolidays, NowruzStartsTheYear)
{
    EXPECT_EQ(holiday_name({1403, 1, 1}), QStringLiteral("آغاز نوروز"));
    // startsWith leaves room for a lunar or Friday title after the fixed one.
    for (int year : {1390, 1402, 1404, 1410})
        EXPECT_TRUE(holiday_name({year, 1, 1}).startsWith(QStringLiteral("آغاز نوروز"))) << year;
}

TEST(IranHolidays, FixedDaysOfTheYear)
{
    struct Case {
        int month, day;
        QString title;
    };
    const Case cases[] = {
        {1, 2, QStringLiteral("عید نوروز")},
        {1, 4, QStringLiteral("عید نوروز")},
        {1, 12, QStringLiteral("روز جمهوری اسلامی ایران")},
        {1, 13, QStringLiteral("روز طبیعت")},
        {3, 15, QStringLiteral("قیام پانزده خرداد")},
        {11, 22, QStringLiteral("پیروزی انقلاب اسلامی")},
        {12, 29, QStringLiteral("ملی شدن صنعت نفت ایران")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(holiday_name({1403, c.month, c.day}).startsWith(c.title)) << c.month << "/" << c.day;
}

TEST(IranHolidays, OfficialTableOf1405)
{
    const LocalDateKey nowruz{1405, 1, 1};
    EXPECT_EQ(holiday_name(nowruz), with_friday(nowruz, QStringLiteral("آغاز نوروز • عید سعید فطر")));
    const LocalDateKey khordad14{1405, 3, 14};
    const QString name = holiday_name(khordad14);
    EXPECT_TRUE(name.startsWith(QStringLiteral("رحلت حضرت امام خمینی") + kJoin + QStringLiteral("عید سعید غدیر خم")))
        << name.toStdString();
    EXPECT_EQ(holiday_name({1405, 12, 20}), with_friday({1405, 12, 20}, QStringLiteral("تعطیل عید سعید فطر")));
}

TEST(IranHolidays, LunarTableIsNotConsultedInAYearWithAnOfficialTable)
{
    struct Day {
        int month, day;
        QString title;
    };
    const QString ashura = QStringLiteral("عاشورای حسینی");
    const QString arbaeen = QStringLiteral("اربعین حسینی");
    const QString mabath = QStringLiteral("مبعث رسول اکرم");
    const QString fitr = QStringLiteral("عید سعید فطر");
    const QString qorban = QStringLiteral("عید سعید قربان");
    // These months and days are Islamic; those in the table below are Solar Hijri.
    const Day lunar[] = {{1, 10, ashura}, {2, 20, arbaeen}, {7, 27, mabath}, {10, 1, fitr}, {12, 10, qorban}};
    // fitr occurs twice because the lunar year is about eleven days shorter, so 1405 meets it at
    // both ends.
    const Day official[] = {{4, 4, ashura}, {5, 13, arbaeen}, {10, 16, mabath},
                            {1, 1, fitr},   {12, 19, fitr},   {3, 6, qorban}};
    int differing = 0;
    // 1405 overlaps two Islamic years, so both are tried and dates outside 1405 are dropped.
    for (int islamic_year : {1447, 1448}) {
        for (const Day& day : lunar) {
            const LocalDateKey tabular = jalali_of_islamic(islamic_year, day.month, day.day);
            if (tabular.year != 1405) continue;
            bool listed = false;
            for (const Day& o : official)
                listed = listed || (o.title == day.title && o.month == tabular.month && o.day == tabular.day);
            if (!listed) ++differing;
            // A computed day may carry the title just when the official table has it on that same
            // day.
            EXPECT_EQ(holiday_name(tabular).contains(day.title), listed) << tabular.month << "/" << tabular.day;
        }
    }
    // Without a day on which the two calendars disagree, the loop would prove nothing.
    EXPECT_GT(differing, 0);
    EXPECT_EQ(holiday_name({1405, 4, 4}), with_friday({1405, 4, 4}, ashura));
}

TEST(IranHolidays, LunarDaysInOtherYears)
{
    const LocalDateKey ashura = jalali_of_islamic(1446, 1, 10);
    // Confirms that the conversion lands in 1403 and so outside the 1405 table.
    ASSERT_EQ(ashura.year, 1403);
    EXPECT_EQ(holiday_name(ashura), with_friday(ashura, QStringLiteral("عاشورای حسینی")));
    const LocalDateKey ghadir = jalali_of_islamic(1446, 12, 18);
    EXPECT_TRUE(holiday_name(ghadir).contains(QStringLiteral("عید سعید غدیر خم")));
}

TEST(IranHolidays, AnOrdinaryFridayCarriesOnlyTheWeeklyTitle)
{
    // 1403/07/06 is Friday 27 September 2024.
    ASSERT_TRUE(is_friday({1403, 7, 6}));
    EXPECT_EQ(holiday_name({1403, 7, 6}), QStringLiteral("تعطیل هفتگی جمعه"));
    EXPECT_EQ(holiday_name({1403, 7, 7}), QString());
}

TEST(IranHolidays, DaysThatDoNotExistHaveNoTitle)
{
    // 1404 is a common year, so month 12 ends on day 29. Month 7, used in the last case, has 30
    // days in every year.
    EXPECT_EQ(holiday_name({1404, 12, 30}), QString());
    EXPECT_EQ(holiday_name({1403, 13, 1}), QString());
    EXPECT_EQ(holiday_name({1403, 0, 1}), QString());
    EXPECT_EQ(holiday_name({1403, 7, 31}), QString());
}

TEST(IranHolidays, YearListHoldsEveryFridayAndTheFixedDays)
{
    const QMap<QDate, QString> year = holidays_for_year(1403);
    int fridays = 0;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= JALALI().daysInMonth(month, 1403); ++day) {
            const QDate date = JALALI().dateFromParts(1403, month, day);
            if (date.dayOfWeek() != Qt::Friday) continue;
            ++fridays;
            ASSERT_TRUE(year.contains(date));
            EXPECT_TRUE(year.value(date).endsWith(kFriday));
        }
    }
    // 1403 is a leap year: 366 days are 52 weeks and two days, so there are 52 or 53 Fridays.
    EXPECT_GE(fridays, 52);
    const int fixed[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 12}, {1, 13}, {3, 14}, {3, 15}, {11, 22}, {12, 29}};
    for (const auto& md : fixed) EXPECT_TRUE(year.contains(JALALI().dateFromParts(1403, md[0], md[1])));
    // Every entry must agree with the single-day lookup, so the two ways of asking cannot drift
    // apart.
    for (auto it = year.cbegin(); it != year.cend(); ++it) {
        const auto ymd = JALALI().partsFromDate(it.key());
        EXPECT_EQ(it.value(), holiday_name({ymd.year, ymd.month, ymd.day}));
    }
    EXPECT_EQ(holidays_for_year(1403), year);
}
