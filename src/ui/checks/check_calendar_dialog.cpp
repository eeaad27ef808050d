/*
 * Shows one Solar Hijri month as a grid of day buttons and lets the user move between months, open
 * a day's cheques or open the year view. The moves all end in show_month, which stores the year
 * and month, loads that month's cheques, indexes them by day and calls draw. draw rebuilds the
 * whole grid from that state, and a button with cheques leads to open_day, which reads the same
 * index. The rows, index and grid therefore have to change together.
 */
#include "ui/checks/check_calendar_dialog.h"

#include "app/application/services/check_service.h"

#include "app/core/formatting.h"
#include "app/core/iran_holidays.h"
#include "app/core/local_dates.h"
#include "ui/checks/check_calendar_day_dialog.h"
#include "ui/checks/check_widgets.h"
#include "ui/checks/check_year_calendar_dialog.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

// Indexed from zero while months count from one: month 1 is entry 0 and month 12 is entry 11.
const QStringList PERSIAN_MONTHS{QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
                                 QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
                                 QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
                                 QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند")};
// The index is also the grid column, so Friday, at index 6, stands in the last one.
const QStringList PERSIAN_WEEKDAYS{QStringLiteral("شنبه"),    QStringLiteral("یکشنبه"),   QStringLiteral("دوشنبه"),
                                   QStringLiteral("سهشنبه"),   QStringLiteral("چهارشنبه"), QStringLiteral("پنجشنبه"),
                                   QStringLiteral("جمعه")};

// m_rows is declared before m_index, so the empty vector already exists when the index is first
// built on it.
CheckCalendarDialog::CheckCalendarDialog(std::shared_ptr<CheckService> service, QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_index(m_rows)
{
    setWindowTitle(QStringLiteral("تقویم شمسی چکها"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumSize(1040, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(make_label(QStringLiteral("تقویم شمسی چکها"), "dialogTitle", this));
    header->addStretch(1);
    QPushButton* next = make_button(QStringLiteral("ماه بعد"), "secondaryButton", this);
    m_title = make_label(QString(), "checkCalendarMonth", this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumWidth(160);
    QPushButton* previous = make_button(QStringLiteral("ماه قبل"), "secondaryButton", this);
    QPushButton* current = make_button(QStringLiteral("ماه جاری"), "secondaryButton", this);
    QPushButton* year = make_button(QStringLiteral("نمای سالانه"), "secondaryButton", this);
    // The casts give the list a single element type, which the loop needs to deduce it. In this
    // right-to-left layout the next button lands right of the month's name and the previous one
    // left of it.
    for (QWidget* w : {static_cast<QWidget*>(next), static_cast<QWidget*>(m_title), static_cast<QWidget*>(previous),
                       static_cast<QWidget*>(current), static_cast<QWidget*>(year)})
        header->addWidget(w);
    layout->addLayout(header);
    layout->addWidget(make_label(
        QStringLiteral("قرمز: عقبافتاده   •   نارنجی: امروز   •   آبی: آینده   •   خاکستری: بستهشده"), "dialogHint", this));
    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("checkCalendarGrid"));
    m_grid_layout = new QGridLayout(m_grid);
    m_grid_layout->setSpacing(6);
    layout->addWidget(m_grid, 1);
    auto* footer = new QHBoxLayout;
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    footer->addStretch(1);
    footer->addWidget(close);
    layout->addLayout(footer);

    connect(next, &QPushButton::clicked, this, &CheckCalendarDialog::next_month);
    connect(previous, &QPushButton::clicked, this, &CheckCalendarDialog::previous_month);
    connect(current, &QPushButton::clicked, this, &CheckCalendarDialog::current_month);
    connect(year, &QPushButton::clicked, this, &CheckCalendarDialog::open_year_view);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // This comes last because it draws the month, which needs the title label and the grid layout
    // made above.
    current_month();
}

// The month must be 1 to 12, as draw looks up its name at month - 1.
void CheckCalendarDialog::show_month(int year, int month)
{
    m_year = year;
    m_month = month;
    // No month reaches day 99, so the upper bound takes no working out of the month's length.
    m_rows = m_service->due_between({year, month, 1}, {year, month, 99});
    // Rebuilt as soon as the rows are replaced; the old index would still describe the month shown
    // before.
    m_index = CheckCalendarIndex(m_rows);
    draw();
}

// Month 12 rolls over into the next year: from 1403/12 to 1404/1.
void CheckCalendarDialog::next_month()
{
    if (m_month == 12) show_month(m_year + 1, 1);
    else show_month(m_year, m_month + 1);
}

// Month 1 steps back into the year before: from 1404/1 to 1403/12.
void CheckCalendarDialog::previous_month()
{
    if (m_month == 1) show_month(m_year - 1, 12);
    else show_month(m_year, m_month - 1);
}

// Today is read on each call, so a dialog left open past midnight goes to the new day's month.
void CheckCalendarDialog::current_month()
{
    const LocalDateKey today = today_local_key();
    show_month(today.year, today.month);
}

// m_days covers just the month drawn last. A button obtained here is deleted by the next draw and
// must not be kept across a change of month.
QPushButton* CheckCalendarDialog::day_button(int day) const
{
    const auto it = m_days.find(day);
    return it == m_days.end() ? nullptr : it->second;
}

void CheckCalendarDialog::draw()
{
    // takeAt gives up the layout item but leaves its widget alive under m_grid, so both are
    // deleted; otherwise the old month's buttons would remain beneath the new ones.
    while (QLayoutItem* item = m_grid_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The map still points at the buttons just deleted, so it is emptied before new ones go in.
    m_days.clear();
    m_title->setText(QStringLiteral("%1 %2").arg(PERSIAN_MONTHS[m_month - 1], fa(m_year)));
    for (int c = 0; c < 7; ++c) {
        QLabel* name = make_label(PERSIAN_WEEKDAYS[c], "checkCalendarWeekday", m_grid);
        name->setAlignment(Qt::AlignCenter);
        name->setFixedHeight(34);
        if (c == 6) name->setProperty("holiday", true);
        m_grid_layout->addWidget(name, 0, c);
    }
    const LocalDateKey today = today_local_key();
    for (const CalendarCell& cell : jalali_month_cells(m_year, m_month)) {
        const LocalDateKey key{m_year, m_month, cell.day};
        const std::vector<const ManagedCheck*> due = m_index.day(key);
        QString text = fa(cell.day);
        // A day with cheques gets three lines: its number, the count and the total. A day without
        // shows its number alone.
        if (!due.empty()) {
            std::vector<qint64> amounts;
            for (const ManagedCheck* c : due) amounts.push_back(c->amount);
            text += QStringLiteral("\n%1 چک\n%2").arg(fa(qint64(due.size())), money(sum_of_amounts(amounts)));
        }
        auto* day = new QPushButton(text, m_grid);
        day->setObjectName(QStringLiteral("checkCalendarDay"));
        // Push buttons in a dialog are auto-default, so without this the Enter key could open a
        // day.
        day->setAutoDefault(false);
        day->setMinimumHeight(78);
        day->setProperty("urgency", calendar_day_urgency(due, key, today));
        const QString holiday = holiday_name(key);
        day->setProperty("holiday", !holiday.isEmpty());
        if (!holiday.isEmpty()) day->setToolTip(holiday);
        // Days without cheques cannot be clicked, so open_day is reached from the grid with at
        // least one cheque.
        day->setEnabled(!due.empty());
        // The handler keeps its own copy of the day number, since cell is gone once the loop has
        // moved on.
        const int d = cell.day;
        connect(day, &QPushButton::clicked, this, [this, d] { open_day(d); });
        // Row 0 holds the weekday names, so the day cells need rows from 1 on.
        m_grid_layout->addWidget(day, cell.row, cell.column);
        m_days[cell.day] = day;
    }
}

// The cheques are copied out of the index, so the day dialog owns its rows and does not rely on
// m_rows.
void CheckCalendarDialog::open_day(int day)
{
    const LocalDateKey key{m_year, m_month, day};
    std::vector<ManagedCheck> due;
    for (const ManagedCheck* c : m_index.day(key)) due.push_back(*c);
    CheckCalendarDayDialog dialog(m_service, local_key_text(key), std::move(due), this);
    ui_seams().run_dialog(&dialog);
}

// Opens on the year being shown, which need not be today's.
void CheckCalendarDialog::open_year_view()
{
    CheckYearCalendarDialog dialog(m_year, this);
    ui_seams().run_dialog(&dialog);
}
