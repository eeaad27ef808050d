#pragma once
// Business dates: Solar Hijri date keys and their one text form.
// A year below 1900 is Jalali; 1900 or more marks a Gregorian date of older data.

#include <QCalendar>
#include <QDate>
#include <QString>

#include <compare>

struct LocalDateKey {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const LocalDateKey&) const = default;
};

struct ParsedLocalDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool year_first = true;
};

extern const QString INVALID_DATE_MESSAGE;  // "تاریخ معتبر نیست."

const QCalendar& JALALI();

ParsedLocalDate parse_local_date(const QString& value);
LocalDateKey local_date_key(const QString& value);
QString local_key_text(const LocalDateKey& key);
QString local_date_text(const QDate& date);
QString canonical_local_date(const QString& value);
QString add_months_local(const QString& value, int months);
LocalDateKey add_days_key(const LocalDateKey& key, qint64 days);
QString add_days_local(const QString& value, qint64 days);
LocalDateKey today_local_key();
QString today_local_key_text();
qint64 days_between_keys(const LocalDateKey& start, const LocalDateKey& end);
// A stored local time stamp "yyyy-MM-ddTHH:mm:ss" as the person reads it:
// the Solar Hijri date and the time in Persian digits ("۱۴۰۵/۰۹/۲۵ ۰۳:۳۳").
// Text that is no such stamp comes back unchanged.
QString local_time_stamp_text(const QString& stored);

// The calendar a key is read in (Jalali below 1900, else Gregorian).
const QCalendar& calendar_for_year(int year);
// The QDate of a key in its own calendar; throws UserError when it does not exist.
QDate key_to_date(const LocalDateKey& key);
