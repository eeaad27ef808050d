#pragma once
// Iran's public holidays by Solar Hijri day: fixed days, lunar religious days
// (or a year's official table where one is carried) and Fridays.

#include "app/core/local_dates.h"

#include <QDate>
#include <QMap>
#include <QString>

extern const QString FRIDAY_HOLIDAY_TITLE;  // "تعطیل هفتگی جمعه"
extern const QString HOLIDAY_TITLE_JOINER;  // " • "

const QCalendar& ISLAMIC();

// The day's titles joined by " • "; empty on an ordinary or non-existent day.
QString holiday_name(const LocalDateKey& key);
// Every day of the Jalali year with a title, Fridays included.
QMap<QDate, QString> holidays_for_year(int year);
