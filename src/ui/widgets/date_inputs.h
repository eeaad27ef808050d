#pragma once
// Every date field of the program: Jalali "yyyy/MM/dd", read left to right,
// with a Saturday-first calendar that marks Fridays and public holidays.
// Pages read a field back with local_date_text(editor->date()), never from its text.

#include <QLocale>
#include <QString>
#include <QTextCharFormat>

class QCalendarWidget;
class QDateEdit;

extern const QString FRIDAY_CELL_TITLE;                // "تعطیل هفتگی جمعه"
extern const char* const HOLIDAY_YEARS_PROPERTY;       // years already marked on a calendar
extern const char* const HOLIDAY_CONNECTED_PROPERTY;   // page changes already connected

const QLocale& PERSIAN_LOCALE();

QDateEdit* configure_date_input(QDateEdit* editor);
QCalendarWidget* configure_iranian_calendar_widget(QCalendarWidget* calendar);

QTextCharFormat normal_weekday_format();
QTextCharFormat holiday_format(const QString& title = QString());
// Writes the holidays of one Jalali year into the calendar once; month is ignored
// so that the page-change signal can drive it.
void apply_holiday_year(QCalendarWidget* calendar, int year, int month = 1);
