#include "ui/widgets/date_inputs.h"

#include "app/core/iran_holidays.h"
#include "app/core/local_dates.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDateEdit>
#include <QList>
#include <QVariant>

const QString FRIDAY_CELL_TITLE = QStringLiteral("تعطیل هفتگی جمعه");
const char* const HOLIDAY_YEARS_PROPERTY = "_kalventora_holiday_years";
const char* const HOLIDAY_CONNECTED_PROPERTY = "_kalventora_holiday_connected";

const QLocale& PERSIAN_LOCALE()
{
    static const QLocale locale(QLocale::Persian, QLocale::Iran);
    return locale;
}

QTextCharFormat normal_weekday_format()
{
    QTextCharFormat format;
    format.setForeground(QColor(QStringLiteral("#34455D")));
    return format;
}

QTextCharFormat holiday_format(const QString& title)
{
    QTextCharFormat format;
    format.setForeground(QColor(QStringLiteral("#D13C47")));
    format.setBackground(QColor(QStringLiteral("#FFF1F2")));
    format.setFontWeight(QFont::DemiBold);
    if (!title.isEmpty()) format.setToolTip(title);
    return format;
}

void apply_holiday_year(QCalendarWidget* calendar, int year, int /*month*/)
{
    QList<int> years = calendar->property(HOLIDAY_YEARS_PROPERTY).value<QList<int>>();
    if (years.contains(year)) return;
    const QMap<QDate, QString> holidays = holidays_for_year(year);
    for (auto it = holidays.cbegin(); it != holidays.cend(); ++it)
        calendar->setDateTextFormat(it.key(), holiday_format(it.value()));
    years.append(year);
    calendar->setProperty(HOLIDAY_YEARS_PROPERTY, QVariant::fromValue(years));
}

QCalendarWidget* configure_iranian_calendar_widget(QCalendarWidget* calendar)
{
    const QDate selected = calendar->selectedDate();
    calendar->setCalendar(JALALI());
    calendar->setLocale(PERSIAN_LOCALE());
    calendar->setLayoutDirection(Qt::RightToLeft);
    calendar->setFirstDayOfWeek(Qt::Saturday);
    // Changing the calendar leaves the grid's highlight on the old calendar's day number.
    if (selected.isValid()) calendar->setSelectedDate(selected);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);

    // Qt colours Saturday and Sunday as a weekend by default; here only Friday stands out.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), normal_weekday_format());
    calendar->setWeekdayTextFormat(Qt::Friday, holiday_format(FRIDAY_CELL_TITLE));

    if (!calendar->property(HOLIDAY_CONNECTED_PROPERTY).toBool()) {
        QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar,
                         [calendar](int year, int month) { apply_holiday_year(calendar, year, month); });
        calendar->setProperty(HOLIDAY_CONNECTED_PROPERTY, true);
    }

    const int year = selected.isValid() ? selected.year(JALALI()) : today_local_key().year;
    for (int y : {year, year - 1, year + 1}) apply_holiday_year(calendar, y);
    return calendar;
}

QDateEdit* configure_date_input(QDateEdit* editor)
{
    editor->setCalendar(JALALI());
    editor->setLocale(PERSIAN_LOCALE());
    editor->setCalendarPopup(true);
    // Right to left, Qt reverses the sections of the format into day/month/year,
    // so the direction is fixed before the format is set.
    editor->setLayoutDirection(Qt::LeftToRight);
    editor->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    editor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QCalendarWidget* calendar = editor->calendarWidget();
    calendar->setObjectName(QStringLiteral("iranianDateCalendar"));
    configure_iranian_calendar_widget(calendar);
    return editor;
}
