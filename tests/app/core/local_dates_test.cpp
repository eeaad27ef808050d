/*
 * Checks the reading, writing and arithmetic of dates held as text or as year, month and day keys.
 * One form serves two calendars, and the year decides: 1403 is taken as Solar Hijri and 2024 as
 * Gregorian, with 1900 as the border. Month and day steps keep the calendar they were given,
 * whereas canonical text is Solar Hijri whatever came in.
 */
#include "app/core/local_dates.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

namespace {
const QString kInvalid = QStringLiteral("تاریخ معتبر نیست.");

// Compares the message itself, so a refusal for another reason fails too.
template <typename F>
void expect_invalid_date(F&& f, const std::string& what)
{
    EXPECT_EQ(refusal_of([&] { f(); }), kInvalid) << what;
}
}  // namespace

TEST(LocalDates, ReadsAnyDigitsAndSeparators)
{
    // Persian, Arabic and Latin digits may be mixed in one text, as may slash and hyphen, and
    // blanks beside the inner parts are skipped.
    const QString texts[] = {
        QStringLiteral("۱۴۰۳-۲-۱"), QStringLiteral("1403/2/1"), QStringLiteral("١٤٠٣/٠٢/٠١"),
        QStringLiteral("1403-02-01"), QStringLiteral("۱۴۰۳/02-١"), QStringLiteral("1403/ 2 / 1"),
    };
    for (const QString& text : texts) {
        const ParsedLocalDate p = parse_local_date(text);
        EXPECT_EQ((LocalDateKey{p.year, p.month, p.day}), (LocalDateKey{1403, 2, 1})) << text.toStdString();
        EXPECT_TRUE(p.year_first);
    }
}

TEST(LocalDates, ReadsDayFirstWhenTheFirstPartIsNotFourCharacters)
{
    // The length of the first part picks the order, so both texts mean day 1 of month 2.
    for (const QString& text : {QStringLiteral("01/02/1403"), QStringLiteral("1/2/1403")}) {
        const ParsedLocalDate p = parse_local_date(text);
        EXPECT_EQ((LocalDateKey{p.year, p.month, p.day}), (LocalDateKey{1403, 2, 1}));
        EXPECT_FALSE(p.year_first);
    }
}

TEST(LocalDates, RefusesInvalidDates)
{
    // A blank before the year is refused, unlike blanks further in. Others have the right shape
    // but name no real day: month 7 ends on day 30, and neither 1404 nor 2023 is a leap year.
    const QString texts[] = {
        QStringLiteral(" 1403/01/01"), QStringLiteral("1403/13/01"), QStringLiteral("1403/00/10"),
        QStringLiteral("1403/07/31"),  QStringLiteral("1404/12/30"), QStringLiteral("2023/02/29"),
        QStringLiteral("1403/01"),     QStringLiteral("1403//01"),   QStringLiteral("1403/01/01/01"),
        QStringLiteral("1403/۰a/01"),  QString(),                    QStringLiteral("1403/01/00"),
    };
    for (const QString& text : texts)
        expect_invalid_date([&] { parse_local_date(text); }, text.toStdString());
}

TEST(LocalDates, LeapDaysFollowTheirCalendar)
{
    EXPECT_EQ(local_date_key(QStringLiteral("1403/12/30")), (LocalDateKey{1403, 12, 30}));
    EXPECT_EQ(local_date_key(QStringLiteral("2024/02/29")), (LocalDateKey{2024, 2, 29}));
}

TEST(LocalDates, KeyTextIsPaddedPersian)
{
    EXPECT_EQ(local_key_text({1403, 1, 5}), QStringLiteral("۱۴۰۳/۰۱/۰۵"));
    // A year below 1000 is padded to four digits, which keeps it readable as year first.
    EXPECT_EQ(local_key_text({5, 1, 1}), QStringLiteral("۰۰۰۵/۰۱/۰۱"));
    EXPECT_EQ(local_date_text(QDate(2024, 3, 20)), QStringLiteral("۱۴۰۳/۰۱/۰۱"));
    expect_invalid_date([] { local_date_text(QDate()); }, "invalid QDate");
}

TEST(LocalDates, CanonicalText)
{
    EXPECT_EQ(canonical_local_date(QStringLiteral("1403/1/5")), QStringLiteral("۱۴۰۳/۰۱/۰۵"));
    // 29 February 2024 is day 10 of month 12 in 1402; the day-first text below is converted
    // likewise.
    EXPECT_EQ(canonical_local_date(QStringLiteral("2024-02-29")), QStringLiteral("۱۴۰۲/۱۲/۱۰"));
    EXPECT_EQ(canonical_local_date(QStringLiteral("20/03/2024")), QStringLiteral("۱۴۰۳/۰۱/۰۱"));
    expect_invalid_date([] { canonical_local_date(QStringLiteral("1403/07/31")); }, "1403/07/31");
}

TEST(LocalDates, CanonicalTextAlwaysReadsBackAsTheSameDay)
{
    // Past about 2520 a Gregorian day lands in a Solar Hijri year of 1900 or
    // more, which would read back as a Gregorian date: refused, not stored wrong.
    for (const char* far : {"3000/01/01", "01/01/3000", "01/01/999999999"})
        expect_invalid_date([&] { canonical_local_date(QString::fromUtf8(far)); }, far);
    // 1 January 2520 falls in Solar Hijri 1898, still under the border, so the text survives a
    // second pass and leads back to the same day.
    const QString near = canonical_local_date(QStringLiteral("2520/01/01"));
    EXPECT_EQ(canonical_local_date(near), near);
    EXPECT_EQ(key_to_date(local_date_key(near)), QDate(2520, 1, 1));
}

TEST(LocalDates, AddMonthsClampsTheDay)
{
    struct Case {
        QString from;
        int months;
        QString to;
    };
    // The day is cut to the length of the month reached: 1403/11/30 keeps day 30 as 1403 is a leap
    // year, while 1402/11/30 drops to 29. Going back 17 months from month 5 of 1403 crosses two
    // year ends and gives month 12 of 1401.
    const Case cases[] = {
        {QStringLiteral("1403/11/30"), 1, QStringLiteral("۱۴۰۳/۱۲/۳۰")},
        {QStringLiteral("1402/11/30"), 1, QStringLiteral("۱۴۰۲/۱۲/۲۹")},
        {QStringLiteral("1403/06/31"), 1, QStringLiteral("۱۴۰۳/۰۷/۳۰")},
        {QStringLiteral("1403/12/15"), 1, QStringLiteral("۱۴۰۴/۰۱/۱۵")},
        {QStringLiteral("1403/01/10"), -1, QStringLiteral("۱۴۰۲/۱۲/۱۰")},
        {QStringLiteral("1403/05/20"), 0, QStringLiteral("۱۴۰۳/۰۵/۲۰")},
        {QStringLiteral("1403/05/20"), -17, QStringLiteral("۱۴۰۱/۱۲/۲۰")},
        {QStringLiteral("2024/01/31"), 1, QStringLiteral("۲۰۲۴/۰۲/۲۹")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(add_months_local(c.from, c.months), c.to) << c.from.toStdString() << " " << c.months;
}

TEST(LocalDates, AddDaysStaysInTheOwnCalendar)
{
    // Five days reach 1403/12/30 and five more 1404/01/05.
    EXPECT_EQ(add_days_local(QStringLiteral("1403/12/25"), 10), QStringLiteral("۱۴۰۴/۰۱/۰۵"));
    EXPECT_EQ(add_days_local(QStringLiteral("1403/01/01"), -1), QStringLiteral("۱۴۰۲/۱۲/۲۹"));
    EXPECT_EQ(add_days_local(QStringLiteral("2024/02/28"), 1), QStringLiteral("۲۰۲۴/۰۲/۲۹"));
    EXPECT_EQ(add_days_key({1403, 6, 31}, 1), (LocalDateKey{1403, 7, 1}));
    expect_invalid_date([] { add_days_key({1403, 7, 31}, 1); }, "add to invalid key");
}

TEST(LocalDates, DaysBetweenKeys)
{
    // The leap day at the end of 1403 makes this span 366 days.
    EXPECT_EQ(days_between_keys({1403, 1, 1}, {1404, 1, 1}), 366);
    EXPECT_EQ(days_between_keys({1404, 1, 1}, {1405, 1, 1}), 365);
    EXPECT_EQ(days_between_keys({1403, 1, 1}, {1403, 1, 31}), 30);
    EXPECT_EQ(days_between_keys({1403, 1, 31}, {1403, 1, 1}), -30);
    EXPECT_EQ(days_between_keys({1403, 1, 1}, {1403, 1, 1}), 0);
    // Keys of different calendars may be mixed: 1402/12/29 is 19 March 2024.
    EXPECT_EQ(days_between_keys({1402, 12, 29}, {2024, 3, 20}), 1);
    expect_invalid_date([] { days_between_keys({1403, 13, 1}, {1403, 1, 1}); }, "invalid start");
}

TEST(LocalDates, TodayFollowsTheClock)
{
    set_clock_override([] { return QDateTime(QDate(2024, 3, 20), QTime(10, 0)); });
    EXPECT_EQ(today_local_key(), (LocalDateKey{1403, 1, 1}));
    EXPECT_EQ(today_local_key_text(), QStringLiteral("۱۴۰۳/۰۱/۰۱"));
    // An override left in place would reach tests that run later in the same process.
    set_clock_override({});
}

TEST(LocalDates, KeysCompareYearFirst)
{
    EXPECT_LT((LocalDateKey{1402, 12, 29}), (LocalDateKey{1403, 1, 1}));
    EXPECT_LT((LocalDateKey{1403, 1, 31}), (LocalDateKey{1403, 2, 1}));
}

namespace {
TEST(LocalDates, StoredTimeStampsReadAsSolarHijriDateAndTime)
{
    // Seconds are cut off, not rounded, so 23:59:59 stays on its day. Text that is not a time
    // comes back unchanged.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("2026-12-16T03:33:17"), QStringLiteral("۱۴۰۵/۰۹/۲۵ ۰۳:۳۳")},
        {QStringLiteral("2024-03-20T23:59:59"), QStringLiteral("۱۴۰۳/۰۱/۰۱ ۲۳:۵۹")},
        {QStringLiteral("not a time"), QStringLiteral("not a time")},
        {QString(), QString()},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(local_time_stamp_text(stored), shown) << stored.toStdString();
}
}  // namespace
