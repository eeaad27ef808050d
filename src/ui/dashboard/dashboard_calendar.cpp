// The day calendar of the dashboard's drawer: the week strip, the 24-hour
// timeline with its cards, and the hours the user gives them by dragging.

#include "ui/dashboard/dashboard_page.h"

#include "app/application/services/dashboard_service.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/core/iran_holidays.h"
#include "app/core/local_dates.h"
#include "app/domain/dashboard_rules.h"
#include "ui/dashboard/dashboard_widgets.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWidgetAction>
#include <QtDebug>

#include <algorithm>
#include <exception>

namespace {

// The position is the meaning: update_week_strip takes entry i for the i-th day after the week's
// start, so Saturday has to stay first and Friday last.
const QStringList& WEEK_DAYS()
{
    static const QStringList days = {QStringLiteral("شنبه"),     QStringLiteral("یکشنبه"),  QStringLiteral("دوشنبه"),
                                     QStringLiteral("سهشنبه"),   QStringLiteral("چهارشنبه"), QStringLiteral("پنجشنبه"),
                                     QStringLiteral("جمعه")};
    return days;
}

// The common form of due rows and personal tasks while a day is laid out. The key is what a saved
// hour is stored under, and an entry gets a card only if its hour is 0 to 23.
struct TimelineEntry {
    QString event_key;
    QString event_kind;
    QString title;
    QString subtitle;
    int hour = 0;
};

// Mouse events pass through the label, so a press on a card's title or subtitle reaches the card
// itself.
QLabel* plain_label(const QString& text, const char* name)
{
    QLabel* label = make_label(text, name);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// Appends the caption row to the given layout. The returned button is already wired to close the
// drawer, so a caller may ignore it.
QWidget* DashboardPage::panel_header(QVBoxLayout* layout, const QString& caption)
{
    auto* header = new QHBoxLayout;
    layout->addLayout(header);
    auto* title = new QLabel(caption);
    title->setObjectName(QStringLiteral("dashboardCalendarCaption"));
    header->addWidget(title);
    header->addStretch();
    auto* close = new QPushButton(QStringLiteral("×"));
    close->setObjectName(QStringLiteral("dashboardToolClose"));
    connect(close, &QPushButton::clicked, this, &DashboardPage::close_tool_drawer);
    header->addWidget(close);
    return close;
}

// Runs once, before any day is loaded: it appends to the week buttons and, through build_timeline,
// to the hour rows and slots, which later code indexes without a bounds check.
void DashboardPage::build_calendar_panel()
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("dashboardCalendarPanel"));
    panel->setLayoutDirection(Qt::RightToLeft);
    panel->setMinimumWidth(315);
    panel->setMaximumWidth(372);
    m_tool_stack->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 18, 16, 16);
    layout->setSpacing(9);
    panel_header(layout, QStringLiteral("تقویم"));

    m_date_button = new QPushButton;
    m_date_button->setObjectName(QStringLiteral("dashboardCalendarDateButton"));
    connect(m_date_button, &QPushButton::clicked, this, &DashboardPage::show_calendar_popup);
    layout->addWidget(m_date_button);

    auto* nav = new QHBoxLayout;
    layout->addLayout(nav);
    auto* today = new QPushButton(QStringLiteral("امروز"));
    today->setObjectName(QStringLiteral("dashboardCalendarToday"));
    connect(today, &QPushButton::clicked, this, &DashboardPage::calendar_go_today);
    auto* back = new QPushButton(QStringLiteral("‹"));
    back->setObjectName(QStringLiteral("dashboardCalendarNav"));
    connect(back, &QPushButton::clicked, this, [this] { calendar_move(-1); });
    auto* forward = new QPushButton(QStringLiteral("›"));
    forward->setObjectName(QStringLiteral("dashboardCalendarNav"));
    connect(forward, &QPushButton::clicked, this, [this] { calendar_move(1); });
    nav->addWidget(today);
    nav->addWidget(back);
    nav->addWidget(forward);
    nav->addStretch();

    auto* strip = new QFrame;
    strip->setObjectName(QStringLiteral("dashboardWeekStrip"));
    layout->addWidget(strip);
    // Declared right to left inside the right-to-left panel, which Qt mirrors:
    // Saturday stands at the left end.
    auto* days = new QBoxLayout(QBoxLayout::RightToLeft, strip);
    days->setContentsMargins(0, 5, 0, 5);
    days->setSpacing(3);
    m_week_group = new QButtonGroup(this);
    m_week_group->setExclusive(true);
    for (int i = 0; i < 7; ++i) {
        auto* button = new CalendarWeekDayButton;
        button->setObjectName(QStringLiteral("dashboardWeekDay"));
        m_week_group->addButton(button);
        days->addWidget(button, 1);
        m_week_buttons.push_back(button);
        // clicked comes from the user and not from setChecked, so update_week_strip can check a
        // button without starting another selection.
        connect(button, &QPushButton::clicked, this, [this, button] { week_day_selected(button); });
    }

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("dashboardDashedDivider"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    m_day_scroll = new QScrollArea;
    m_day_scroll->setObjectName(QStringLiteral("dashboardDayScroll"));
    m_day_scroll->setWidgetResizable(true);
    m_day_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_day_scroll, 1);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("dashboardDayBody"));
    m_day_scroll->setWidget(body);
    m_timeline = new QVBoxLayout(body);
    m_timeline->setContentsMargins(0, 0, 0, 0);
    m_timeline->setSpacing(0);
    build_timeline();
    // The range changes when the rows are laid out, which gives the scroll another try once there
    // is room. setValue does not emit actionTriggered, so the automatic scroll leaves its own flag
    // set.
    connect(m_day_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &DashboardPage::scroll_to_morning);
    // Until the person scrolls, each new layout of the day keeps 08:00 on top.
    connect(m_day_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { m_scroll_to_morning = false; });
}

// Runs on the first opening of the popup. Until then both pointers are null and set_selected_day
// has no widget to update, so the current day is copied in here.
void DashboardPage::build_mini_calendar()
{
    m_calendar_menu = new QMenu(this);
    m_calendar_menu->setObjectName(QStringLiteral("dashboardCalendarPopup"));
    m_mini_calendar = new QCalendarWidget;
    m_mini_calendar->setObjectName(QStringLiteral("dashboardMiniCalendar"));
    configure_iranian_calendar_widget(m_mini_calendar);
    m_mini_calendar->setSelectedDate(m_selected_day);
    auto* action = new QWidgetAction(m_calendar_menu);
    action->setDefaultWidget(m_mini_calendar);
    m_calendar_menu->addAction(action);
    // clicked is used because setSelectedDate can emit selectionChanged; listening to that would
    // let set_selected_day trigger a reload by itself.
    connect(m_mini_calendar, &QCalendarWidget::clicked, this, &DashboardPage::calendar_selection_changed);
}

QDate DashboardPage::selected_date() const { return m_selected_day; }

// Keeps the stored day and the popup's mark in step. Nothing is reloaded here; callers do that
// afterwards.
void DashboardPage::set_selected_day(const QDate& day)
{
    m_selected_day = day;
    if (m_mini_calendar) m_mini_calendar->setSelectedDate(day);
}

// Rows and slots are pushed in hour order, so the index into either list is the hour itself. With
// no cards the 24 rows need at least 24 × 54 = 1296 pixels.
void DashboardPage::build_timeline()
{
    for (int hour = 0; hour < 24; ++hour) {
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("dashboardHourRow"));
        m_timeline->addWidget(row);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 2, 0);
        line->setSpacing(7);
        auto* label = new QLabel(hour_text(hour));
        label->setObjectName(QStringLiteral("dashboardHourLabel"));
        label->setFixedWidth(40);
        label->setAlignment(Qt::AlignTop | Qt::AlignRight);
        line->addWidget(label);
        auto* slot = new CalendarHourSlot(hour);
        line->addWidget(slot, 1);
        connect(slot, &CalendarHourSlot::eventDropped, this, &DashboardPage::move_calendar_event);
        connect(slot, &CalendarHourSlot::createRequested, this, &DashboardPage::create_calendar_task);
        auto* cards = new QVBoxLayout(slot);
        cards->setContentsMargins(5, 3, 5, 3);
        cards->setSpacing(3);
        // An empty slot holds just this stretch. load_calendar removes it with the old contents
        // and puts it back when the hour ends up without cards.
        cards->addStretch();
        row->setMinimumHeight(54);
        m_hour_rows.push_back(row);
        m_hour_slots.push_back(slot);
    }
    m_timeline->addStretch();
}

// Stores the rows together with the day they were counted from and the dates they span. These
// belong together: lookups use day offsets from m_rows_today, so rows kept past midnight would
// land on the wrong date.
void DashboardPage::use_window(const DashboardWindow& window, const std::vector<DashboardDueRow>& due_rows)
{
    m_calendar_rows = build_calendar_rows(due_rows, window.events, today_local_key());
    m_rows_today = local_today();
    m_rows_from = key_to_date(local_date_key(window.from));
    m_rows_until = key_to_date(local_date_key(window.until));
}

// Makes sure m_calendar_rows can answer for the seven days from start. With a window of the 1st to
// the 30th, the week of the 5th to the 11th needs no read, while one ending after the 30th is read
// alone and replaces the window. A change of today's date also forces a read.
void DashboardPage::cover_week(const QDate& start)
{
    const QDate end = start.addDays(6);
    if (m_rows_from.isValid() && m_rows_from <= start && end <= m_rows_until && m_rows_today == local_today()) return;
    try {
        const DashboardWindow window = m_service->calendar_window(start, end);
        use_window(window, build_due_rows(window.invoices, window.checks, today_local_key()));
    } catch (const std::exception& e) {
        // The week then shows no due items rather than stopping the calendar.
        qCritical().noquote() << "dashboard calendar read failed:" << e.what();
        // The failed week is recorded as covered, so further calls for it on the same day return
        // early instead of repeating the read and the log entry. Another week outside this range
        // is read as usual.
        m_calendar_rows.clear();
        m_rows_today = local_today();
        m_rows_from = start;
        m_rows_until = end;
    }
}

// Shows one day: the date button, the week strip, then the hour slots. The rows must already be
// those of that day; tasks and saved hours are read here. A date the Jalali calendar cannot
// express leaves the panel as it was.
void DashboardPage::load_calendar(const std::vector<DashboardDueRow>& rows, const QDate& day)
{
    const QCalendar::YearMonthDay parts = JALALI().partsFromDate(day);
    if (!parts.isValid()) return;
    m_date_button->setText(fa(parts.day) + QLatin1Char(' ') + MONTHS()[parts.month - 1] + QLatin1Char(' ') +
                           fa(parts.year) + QStringLiteral("  ⌄"));
    update_week_strip(day);

    const QString date_text = local_date_text(day);
    const std::vector<DashboardTask> tasks = m_service->list_tasks(date_text);
    const QHash<QString, int> hours = m_service->list_event_slots(date_text);
    std::vector<TimelineEntry> entries;
    // An hour saved for this date wins; a row without one goes to the default of its kind.
    for (const DashboardDueRow& row : rows)
        entries.push_back({row.event_key, row.event_kind, row.title, row.subtitle,
                           hours.value(row.event_key, default_event_hour(row.event_kind))});
    for (const DashboardTask& task : tasks) {
        // The same key form that create_calendar_task saves under and delete_calendar_task parses,
        // so task 12 is "task:12". A task with no saved hour stands at 14:00.
        const QString key = QStringLiteral("task:%1").arg(task.id);
        entries.push_back({key, QStringLiteral("task"), task.title,
                           QStringLiteral("کار شخصی") + (task.is_completed ? QStringLiteral(" • انجامشده") : QString()),
                           hours.value(key, 14)});
    }

    for (int hour = 0; hour < 24; ++hour) {
        CalendarHourSlot* slot = m_hour_slots[std::size_t(hour)];
        const bool wanted = std::any_of(entries.begin(), entries.end(),
                                        [hour](const TimelineEntry& entry) { return entry.hour == hour; });
        // An hour empty before and after keeps its stretch and its height.
        if (!wanted && !slot->has_events()) continue;
        // The cast relies on build_timeline, which gives each slot a QVBoxLayout.
        auto* cards = static_cast<QVBoxLayout*>(slot->layout());
        // A drop or a click on a card rebuilds the day from inside the card's
        // own handler, so old cards go only once control is back in the loop.
        while (QLayoutItem* item = cards->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // Taking an item out of a layout leaves its widget a visible child of the slot, so
                // without this the old card could show beside the new ones until it is deleted.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        bool any = false;
        for (const TimelineEntry& entry : entries) {
            if (entry.hour != hour) continue;
            any = true;
            auto* card = new CalendarEventCard(entry.event_key, entry.event_kind);
            cards->addWidget(card);
            auto* inside = new QVBoxLayout(card);
            inside->setContentsMargins(9, 5, 9, 5);
            inside->setSpacing(1);
            auto* title_row = new QHBoxLayout;
            inside->addLayout(title_row);
            title_row->addWidget(plain_label(entry.title, "dashboardDayEventTitle"), 1);
            if (entry.event_kind == QLatin1String("task")) {
                auto* remove = new QPushButton(QStringLiteral("×"));
                remove->setObjectName(QStringLiteral("dashboardEventDelete"));
                remove->setFixedSize(22, 22);
                remove->setToolTip(QStringLiteral("حذف کار شخصی"));
                // The key is captured by value because entries lives only until this call returns,
                // while the button can be clicked much later.
                connect(remove, &QPushButton::clicked, this,
                        [this, key = entry.event_key] { delete_calendar_task(key); });
                title_row->addWidget(remove);
            }
            inside->addWidget(plain_label(entry.subtitle, "dashboardDayEventSubtitle"));
            // Measured after the title row and subtitle are in place, since the hint has to
            // include both.
            card->setMinimumHeight(card->sizeHint().height());
            // Added to a shown slot a card stays hidden until the event loop shows
            // it, and the row's height would leave it out.
            card->show();
        }
        // Remembered for the next load: an hour that has cards now must be cleared then, even if
        // nothing falls on it.
        slot->set_has_events(any);
        if (!any) cards->addStretch();
        // A set minimum stands in for the contents' own; an hour of several cards grows to hold them whole.
        QFrame* row = m_hour_rows[std::size_t(hour)];
        // The slot's and row's cached sizes are dropped before the hint is read, otherwise it
        // could still describe the old cards. A hint of 130 makes the row 130 high; once emptied,
        // the row returns to 54.
        slot->updateGeometry();
        row->layout()->invalidate();
        row->setMinimumHeight(std::max(54, row->sizeHint().height()));
    }
    // The rows are laid out later, and the range passes through 0 meanwhile; the
    // view goes to 08:00 whenever the range has room for it.
    m_scroll_to_morning = true;
    // A day whose rows keep the same total height may change no range and so send no signal; this
    // queued call covers that case.
    QTimer::singleShot(0, this, &DashboardPage::scroll_to_morning);
}

// 432 is 8 × 54, the top of the 08:00 row while the hours before it have their minimum height.
// With 1296 pixels of rows, a 600-pixel view has a maximum of 696 and scrolls; a 900-pixel view
// has 396 and stays put. The flag remains set so later layouts repeat the move.
void DashboardPage::scroll_to_morning()
{
    QScrollBar* bar = m_day_scroll->verticalScrollBar();
    if (m_scroll_to_morning && bar->maximum() >= 432) bar->setValue(432);
}

// Redraws all seven days of the week containing the date. The week is covered first because the
// event marks are taken from m_calendar_rows.
void DashboardPage::update_week_strip(const QDate& date)
{
    const QDate start = calendar_week_start(date);
    cover_week(start);
    QStringList texts;
    for (int i = 0; i < 7; ++i) texts << local_date_text(start.addDays(i));
    // One query answers for the whole week, so the loop below only looks dates up.
    const QSet<QString> with_tasks = m_service->task_dates(texts);
    for (int i = 0; i < 7; ++i) {
        const QDate day = start.addDays(i);
        const QString& text = texts[i];
        const LocalDateKey key = local_date_key(text);
        // Rows are found by their distance from the day they were built on: if that was the 10th,
        // the 13th is asked for as 3 and the 9th as -1. A personal task alone is enough for a
        // mark.
        const bool has_event = has_calendar_rows_on(m_calendar_rows, m_rows_today.daysTo(day)) || with_tasks.contains(text);
        CalendarWeekDayButton* button = m_week_buttons[std::size_t(i)];
        button->set_day(WEEK_DAYS()[i], fa(JALALI().partsFromDate(day).day), has_event, holiday_name(key));
        // week_day_selected reads the date back from this property in the same ISO format, so the
        // buttons can be reused for any week.
        button->setProperty("calendarDate", day.toString(Qt::ISODate));
        // In an exclusive group the checked button ignores setChecked(false); it gives way when
        // the button of the new date is checked. As the date lies in this week, one of the seven
        // gets true.
        button->setChecked(day == date);
    }
}

// The date comes from the property set by update_week_strip; a button not yet given one yields an
// invalid date and is ignored.
void DashboardPage::week_day_selected(QPushButton* button)
{
    const QDate date = QDate::fromString(button->property("calendarDate").toString(), Qt::ISODate);
    if (!date.isValid()) return;
    set_selected_day(date);
    calendar_selection_changed(date);
}

// The common path for the strip, the popup, the day arrows and the today button. The popup closes
// even for an invalid date, but the selection and the timeline then stay unchanged.
void DashboardPage::calendar_selection_changed(const QDate& date)
{
    if (m_calendar_menu) m_calendar_menu->hide();
    if (!date.isValid()) return;
    set_selected_day(date);
    reload_selected_calendar();
}

void DashboardPage::show_calendar_popup()
{
    if (!m_mini_calendar) build_mini_calendar();
    m_calendar_menu->popup(m_date_button->mapToGlobal(m_date_button->rect().bottomLeft()));
}

// Steps by days, not weeks. Passing the end of a week needs nothing extra, as the reload covers
// the new week and redraws the strip.
void DashboardPage::calendar_move(int days) { calendar_selection_changed(selected_date().addDays(days)); }

void DashboardPage::calendar_go_today() { calendar_selection_changed(local_today()); }

void DashboardPage::reload_selected_calendar()
{
    const QDate date = selected_date();
    if (!JALALI().partsFromDate(date).isValid()) return;
    // Must come before the rows are picked below, or they would be taken from a window without
    // this day. The same check inside update_week_strip then returns early while the date stays
    // the same.
    cover_week(calendar_week_start(date));
    load_calendar(calendar_rows_of_day(m_calendar_rows, m_rows_today.daysTo(date)), date);
}

// Updates the marks and labels only; the timeline and its scroll position are left alone.
void DashboardPage::refresh_week_indicators() { update_week_strip(selected_date()); }

// The hour is saved for the selected date. The day is reloaded even when saving failed, so the
// cards again stand at their stored hours.
void DashboardPage::move_calendar_event(const QString& event_key, int hour)
{
    run_guarded(this, QStringLiteral("تقویم"),
                [&] { m_service->set_event_hour(event_key, local_date_text(selected_date()), hour); });
    reload_selected_calendar();
}

void DashboardPage::create_calendar_task(int hour)
{
    const QString title_text = QStringLiteral("کار جدید");
    const std::optional<QString> typed =
        m_prompt(this, title_text, QStringLiteral("عنوان کار ساعت ") + fa(hour_text(hour)) + QStringLiteral(":"));
    // A missing answer or one of spaces only ends here, before anything is written.
    if (!typed || typed->trimmed().isEmpty()) return;
    const QString date = local_date_text(selected_date());
    const bool done = run_guarded(this, title_text, [&] {
        // The task has to be added first, because its new id forms the key the hour is saved
        // under. Without a saved hour the card would appear at 14:00 instead of the hour the user
        // picked.
        const qint64 id = m_service->add_task(*typed, date);
        m_service->set_event_hour(QStringLiteral("task:%1").arg(id), date, hour);
    });
    if (!done) return;
    reload_selected_calendar();
    // The new task also belongs in the task list and the week marks, not only in the timeline.
    refresh_tasks();
    refresh_week_indicators();
}

// Accepts only keys of personal tasks, so a due row cannot be deleted through here. Nothing is
// removed until the user confirms.
void DashboardPage::delete_calendar_task(const QString& event_key)
{
    if (!event_key.startsWith(QLatin1String("task:"))) return;
    bool whole = false;
    // Skips the five characters of "task:", so "task:42" gives 42. A remainder that is not
    // entirely a number, as in "task:4x", clears the flag and the call ends.
    const qint64 id = event_key.mid(5).toLongLong(&whole);
    if (!whole) return;
    if (!ui_seams().question(this, QStringLiteral("حذف کار شخصی"), QStringLiteral("این کار شخصی از تقویم حذف شود؟")))
        return;
    run_guarded(this, QStringLiteral("حذف کار شخصی"), [&] { m_service->delete_task(id); });
    // These run whether or not the deletion succeeded, so the views show what the service now
    // holds.
    reload_selected_calendar();
    refresh_tasks();
    refresh_week_indicators();
}
