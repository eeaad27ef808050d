/*
 * Works out which Solar Hijri days are holidays and under what titles. holiday_name() turns a key
 * into a QDate and collects up to three titles: from the fixed table, from the religious tables
 * and for Friday. compute_year() asks it about each day of a year, and holidays_for_year() keeps
 * those results in a small cache shared by all threads behind one mutex. The tables are constant
 * once built, so holiday_name() itself takes no lock.
 */
#include "app/core/iran_holidays.h"

#include <QHash>
#include <QStringList>

#include <list>
#include <mutex>
#include <utility>

const QString FRIDAY_HOLIDAY_TITLE = QStringLiteral("تعطیل هفتگی جمعه");
const QString HOLIDAY_TITLE_JOINER = QStringLiteral(" • ");

namespace {
using DayTable = QHash<int, QString>;  // month * 100 + day -> title

// Days stay below 100, so two dates cannot share a code: month 12, day 29 is 1229 and month 1, day
// 12 is 112.
constexpr int day_code(int month, int day) { return month * 100 + day; }

const QString TASUA = QStringLiteral("تاسوعای حسینی");
const QString ASHURA = QStringLiteral("عاشورای حسینی");
const QString ARBAEEN = QStringLiteral("اربعین حسینی");
const QString PROPHET_DEATH = QStringLiteral("رحلت رسول اکرم و شهادت امام حسن مجتبی");
const QString IMAM_REZA = QStringLiteral("شهادت امام رضا");
const QString IMAM_HASAN_ASKARI = QStringLiteral("شهادت امام حسن عسکری");
const QString PROPHET_BIRTH = QStringLiteral("میلاد رسول اکرم و امام جعفر صادق");
const QString FATEMEH = QStringLiteral("شهادت حضرت فاطمه زهرا");
const QString IMAM_ALI_BIRTH = QStringLiteral("ولادت امام علی");
const QString MABATH = QStringLiteral("مبعث رسول اکرم");
const QString QAEM_BIRTH = QStringLiteral("ولادت حضرت قائم");
const QString IMAM_ALI_MARTYRDOM = QStringLiteral("شهادت حضرت علی");
const QString FITR = QStringLiteral("عید سعید فطر");
const QString FITR_HOLIDAY = QStringLiteral("تعطیل عید سعید فطر");
const QString IMAM_SADEQ = QStringLiteral("شهادت امام جعفر صادق");
const QString QORBAN = QStringLiteral("عید سعید قربان");
const QString GHADIR = QStringLiteral("عید سعید غدیر خم");

const DayTable& FIXED_HOLIDAYS()
{
    static const DayTable table = {
        {day_code(1, 1), QStringLiteral("آغاز نوروز")},
        {day_code(1, 2), QStringLiteral("عید نوروز")},
        {day_code(1, 3), QStringLiteral("عید نوروز")},
        {day_code(1, 4), QStringLiteral("عید نوروز")},
        {day_code(1, 12), QStringLiteral("روز جمهوری اسلامی ایران")},
        {day_code(1, 13), QStringLiteral("روز طبیعت")},
        {day_code(3, 14), QStringLiteral("رحلت حضرت امام خمینی")},
        {day_code(3, 15), QStringLiteral("قیام پانزده خرداد")},
        {day_code(11, 22), QStringLiteral("پیروزی انقلاب اسلامی")},
        {day_code(12, 29), QStringLiteral("ملی شدن صنعت نفت ایران")},
    };
    return table;
}

// Keyed by lunar month and day, unlike the other tables, which use Solar Hijri ones. The titles
// are copied from the constants above on the first call, so that call must come after those
// constants have been initialised.
const DayTable& LUNAR_HOLIDAYS()
{
    static const DayTable table = {
        {day_code(1, 9), TASUA},           {day_code(1, 10), ASHURA},
        {day_code(2, 20), ARBAEEN},        {day_code(2, 28), PROPHET_DEATH},
        {day_code(2, 30), IMAM_REZA},      {day_code(3, 8), IMAM_HASAN_ASKARI},
        {day_code(3, 17), PROPHET_BIRTH},  {day_code(6, 3), FATEMEH},
        {day_code(7, 13), IMAM_ALI_BIRTH}, {day_code(7, 27), MABATH},
        {day_code(8, 15), QAEM_BIRTH},     {day_code(9, 21), IMAM_ALI_MARTYRDOM},
        {day_code(10, 1), FITR},           {day_code(10, 2), FITR_HOLIDAY},
        {day_code(10, 25), IMAM_SADEQ},    {day_code(12, 10), QORBAN},
        {day_code(12, 18), GHADIR},
    };
    return table;
}

// Years whose religious holidays were announced officially; they replace the
// tabular lunar reckoning, which can be a day off.
const QHash<int, DayTable>& OFFICIAL_YEAR_RELIGIOUS_HOLIDAYS()
{
    // The outer key is the Solar Hijri year. A lunar year is about eleven days shorter, so one
    // festival can fall twice in a solar year: FITR is here on 1/1 and again on 12/19.
    static const QHash<int, DayTable> years = {
        {1405,
         {
             {day_code(1, 1), FITR},           {day_code(1, 2), FITR_HOLIDAY},
             {day_code(1, 25), IMAM_SADEQ},    {day_code(3, 6), QORBAN},
             {day_code(3, 14), GHADIR},        {day_code(4, 3), TASUA},
             {day_code(4, 4), ASHURA},         {day_code(5, 13), ARBAEEN},
             {day_code(5, 21), PROPHET_DEATH}, {day_code(5, 22), IMAM_REZA},
             {day_code(5, 30), IMAM_HASAN_ASKARI}, {day_code(6, 8), PROPHET_BIRTH},
             {day_code(8, 22), FATEMEH},       {day_code(10, 2), IMAM_ALI_BIRTH},
             {day_code(10, 16), MABATH},       {day_code(11, 4), QAEM_BIRTH},
             {day_code(12, 9), IMAM_ALI_MARTYRDOM}, {day_code(12, 19), FITR},
             {day_code(12, 20), FITR_HOLIDAY},
         }},
    };
    return years;
}

QString religious_title(const LocalDateKey& key, const QDate& date)
{
    // A year listed here never falls back to the lunar table. A day absent from its official table
    // gets no religious title, even if the lunar reckoning would give one, so a new year's table
    // has to be complete.
    const auto official = OFFICIAL_YEAR_RELIGIOUS_HOLIDAYS().constFind(key.year);
    if (official != OFFICIAL_YEAR_RELIGIOUS_HOLIDAYS().constEnd())
        return official->value(day_code(key.month, key.day));
    const QCalendar::YearMonthDay lunar = ISLAMIC().partsFromDate(date);
    if (!lunar.isValid()) return {};
    return LUNAR_HOLIDAYS().value(day_code(lunar.month, lunar.day));
}

// Goes through holiday_name() so that a year's map and a single day's lookup cannot disagree. The
// map is ordered by date, and days without a title are left out.
QMap<QDate, QString> compute_year(int year)
{
    QMap<QDate, QString> result;
    for (int month = 1; month <= 12; ++month) {
        const int length = JALALI().daysInMonth(month, year);
        for (int day = 1; day <= length; ++day) {
            const QString title = holiday_name({year, month, day});
            if (!title.isEmpty()) result.insert(JALALI().dateFromParts(year, month, day), title);
        }
    }
    return result;
}

constexpr std::size_t kCachedYears = 12;
}  // namespace

const QCalendar& ISLAMIC()
{
    static const QCalendar cal(QCalendar::System::IslamicCivil);
    return cal;
}

// Titles are joined in a set order: fixed, religious, Friday. For 1405/3/14 both tables have an
// entry, so the fixed title comes first and GHADIR second.
QString holiday_name(const LocalDateKey& key)
{
    // A key that names no real day gives an empty text here, where key_to_date() would throw.
    if (key.month < 1 || key.month > 12 || key.day < 1 || !JALALI().isDateValid(key.year, key.month, key.day))
        return {};
    const QDate date = JALALI().dateFromParts(key.year, key.month, key.day);
    if (!date.isValid()) return {};
    QStringList titles;
    const QString fixed = FIXED_HOLIDAYS().value(day_code(key.month, key.day));
    if (!fixed.isEmpty()) titles << fixed;
    const QString religious = religious_title(key, date);
    if (!religious.isEmpty()) titles << religious;
    if (date.dayOfWeek() == Qt::Friday) titles << FRIDAY_HOLIDAY_TITLE;
    return titles.join(HOLIDAY_TITLE_JOINER);
}

// The lock is held while a missing year is computed, so two threads cannot compute it twice,
// though callers wanting other years wait meanwhile. The result is returned as a copy, made before
// the lock is released, so a later eviction cannot affect it.
QMap<QDate, QString> holidays_for_year(int year)
{
    static std::mutex mutex;
    static std::list<std::pair<int, QMap<QDate, QString>>> cache;  // most recent first
    const std::lock_guard lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first != year) continue;
        // Moves the node to the front without copying its map, which keeps the list in order of
        // last use.
        cache.splice(cache.begin(), cache, it);
        return cache.front().second;
    }
    cache.emplace_front(year, compute_year(year));
    // The back is the year unused for longest. The year just added sits at the front, so it is not
    // the one dropped.
    if (cache.size() > kCachedYears) cache.pop_back();
    return cache.front().second;
}
