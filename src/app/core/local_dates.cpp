/*
 * Reads, writes and calculates business dates held as year, month and day keys. Typed text passes
 * through parse_local_date(), which accepts only dates that exist in the calendar chosen by
 * calendar_for_year(); arithmetic then runs on month counts or on QDate, and local_key_text()
 * writes the result. Bad input ends in a UserError with one shared message, except that
 * local_key_text() checks nothing and local_time_stamp_text() returns text it cannot read.
 */
#include "app/core/local_dates.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"

#include <QDateTime>
#include <QStringList>

const QString INVALID_DATE_MESSAGE = QStringLiteral("تاریخ معتبر نیست.");

namespace {
[[noreturn]] void invalid_date() { throw UserError(INVALID_DATE_MESSAGE); }

const QCalendar& GREGORIAN()
{
    static const QCalendar cal(QCalendar::System::Gregorian);
    return cal;
}

// At most nine digits are taken, so the largest value, 999999999, fits an int and toInt() cannot
// overflow. Signs and inner blanks are refused.
bool read_part(const QString& part, int& out)
{
    const QString t = part.trimmed();
    if (t.isEmpty() || t.size() > 9) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    out = t.toInt();
    return true;
}

// C++ division rounds toward zero, but month arithmetic needs rounding down: -1 / 12 is 0, while
// this returns -1, leaving a remainder of 11 instead of -1.
qint64 floor_div(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

const QCalendar& JALALI()
{
    static const QCalendar cal(QCalendar::System::Jalali);
    return cal;
}

const QCalendar& calendar_for_year(int year) { return year < 1900 ? JALALI() : GREGORIAN(); }

ParsedLocalDate parse_local_date(const QString& value)
{
    QString text = to_english_digits(value);
    text.replace(QLatin1Char('-'), QLatin1Char('/'));
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3) invalid_date();
    int a = 0, b = 0, c = 0;
    if (!read_part(parts[0], a) || !read_part(parts[1], b) || !read_part(parts[2], c)) invalid_date();
    ParsedLocalDate r;
    // A first part of four characters marks year-first order, so 1405/2/3 and 3/2/1405 give the
    // same key.
    r.year_first = parts[0].size() == 4;
    if (r.year_first) {
        r.year = a; r.month = b; r.day = c;
    } else {
        r.day = a; r.month = b; r.year = c;
    }
    const QCalendar& cal = calendar_for_year(r.year);
    if (r.month < 1 || r.month > 12 || r.day < 1 || !cal.isDateValid(r.year, r.month, r.day)) invalid_date();
    return r;
}

LocalDateKey local_date_key(const QString& value)
{
    const ParsedLocalDate p = parse_local_date(value);
    return {p.year, p.month, p.day};
}

QString local_key_text(const LocalDateKey& key)
{
    // Written digit by digit: reports make this text for every day and row.
    if (key.year >= 0 && key.year <= 9999 && key.month >= 0 && key.month <= 99 && key.day >= 0 && key.day <= 99) {
        // The buffer starts uninitialised, so all ten characters must be written: 4 + 1 + 2 + 1 +
        // 2.
        QString text(10, Qt::Uninitialized);
        QChar* out = text.data();
        auto digits = [&out](int value, int width) {
            // Fills the field from its right end, which supplies leading zeros: 7 in a width of 2
            // becomes ۰۷.
            for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = QChar(char16_t(0x06F0 + value % 10));
            out += width;
        };
        digits(key.year, 4);
        *out++ = QLatin1Char('/');
        digits(key.month, 2);
        *out++ = QLatin1Char('/');
        digits(key.day, 2);
        return text;
    }
    return to_persian_digits(QStringLiteral("%1/%2/%3")
                                 .arg(key.year, 4, 10, QLatin1Char('0'))
                                 .arg(key.month, 2, 10, QLatin1Char('0'))
                                 .arg(key.day, 2, 10, QLatin1Char('0')));
}

QString local_date_text(const QDate& date)
{
    if (!date.isValid()) invalid_date();
    const QCalendar::YearMonthDay ymd = JALALI().partsFromDate(date);
    if (!ymd.isValid()) invalid_date();
    return local_key_text({ymd.year, ymd.month, ymd.day});
}

QString local_time_stamp_text(const QString& stored)
{
    const QDateTime stamp = QDateTime::fromString(stored.trimmed(), Qt::ISODate);
    if (!stamp.isValid()) return stored;
    return local_date_text(stamp.date()) + QLatin1Char(' ') + to_persian_digits(stamp.time().toString(QStringLiteral("HH:mm")));
}

QDate key_to_date(const LocalDateKey& key)
{
    const QCalendar& cal = calendar_for_year(key.year);
    if (key.month < 1 || key.month > 12 || key.day < 1 || !cal.isDateValid(key.year, key.month, key.day))
        invalid_date();
    const QDate d = cal.dateFromParts(key.year, key.month, key.day);
    if (!d.isValid()) invalid_date();
    return d;
}

QString canonical_local_date(const QString& value)
{
    const LocalDateKey key = local_date_key(value);
    if (key.year < 1900) return local_key_text(key);
    // A Gregorian date past about 2520 falls in a Solar Hijri year of 1900 or
    // more, whose text would read back as another, Gregorian, day.
    const QString text = local_date_text(key_to_date(key));
    // Applies the same 1900 rule that a later reader of the text would. For example, 2521/06/01
    // turns into a date in Solar Hijri 1900 and is refused.
    if (local_date_key(text).year >= 1900) invalid_date();
    return text;
}

QString add_months_local(const QString& value, int months)
{
    const LocalDateKey key = local_date_key(value);
    // Counts months from year 0 with the month made zero-based. 1405/11 plus 2 is 1405 * 12 + 10 +
    // 2 = 16872, which splits into year 1406, remainder 0, so month 1.
    const qint64 total = qint64(key.year) * 12 + (key.month - 1) + months;
    const qint64 year = floor_div(total, 12);
    const int month = int(total - year * 12) + 1;
    if (year < 1 || year > 99999) invalid_date();
    const QCalendar& cal = calendar_for_year(int(year));
    const int length = cal.daysInMonth(month, int(year));
    if (length <= 0) invalid_date();
    // The day is cut to the target month's length: 1405/06/31 plus one month is 1405/07/30. Adding
    // and then subtracting months may therefore not return to the starting day.
    return local_key_text({int(year), month, std::min(key.day, length)});
}

LocalDateKey add_days_key(const LocalDateKey& key, qint64 days)
{
    const QDate d = key_to_date(key).addDays(days);
    if (!d.isValid()) invalid_date();
    // Converts back in the calendar of the starting key, so a Gregorian key yields a Gregorian
    // one.
    const QCalendar::YearMonthDay ymd = calendar_for_year(key.year).partsFromDate(d);
    if (!ymd.isValid()) invalid_date();
    return {ymd.year, ymd.month, ymd.day};
}

QString add_days_local(const QString& value, qint64 days)
{
    return local_key_text(add_days_key(local_date_key(value), days));
}

LocalDateKey today_local_key()
{
    const QCalendar::YearMonthDay ymd = JALALI().partsFromDate(local_today());
    return {ymd.year, ymd.month, ymd.day};
}

QString today_local_key_text() { return local_key_text(today_local_key()); }

// Gives end minus start: 0 for the same day, negative when end is earlier. Each key is read in its
// own calendar, so a Jalali and a Gregorian key can be compared.
qint64 days_between_keys(const LocalDateKey& start, const LocalDateKey& end)
{
    return key_to_date(start).daysTo(key_to_date(end));
}
