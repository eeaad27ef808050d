/*
 * Drives the dashboard page over a store database: rows go in through the builders or a
 * repository, the page is built or refreshed, and the result is read from its widgets and from the
 * repositories. Widgets are found by object name or type, so those names are part of what is
 * tested. The page replaces cards through posted events, which is why settle() stands between an
 * action and the look at its result. Prompts, questions and warnings are answered by hooks; those
 * in ui_seams are global and have to be reset after use.
 */
#include "ui/dashboard/dashboard_page.h"

#include "app/application/services/dashboard_service.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/repositories/dashboard_agenda_repository.h"
#include "app/infrastructure/repositories/dashboard_tools_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"
#include "ui/shell/app_startup.h"
#include "ui/dashboard/dashboard_widgets.h"
#include "ui/widgets/ui_seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QDropEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The user reaches the tools repository alone. Two services on one database therefore share the
// cheques and movements but keep notes, tasks and stored hours per user.
std::shared_ptr<DashboardService> service_for(const std::shared_ptr<Database>& db, const QString& user)
{
    return std::make_shared<DashboardService>(std::make_shared<DashboardAgendaRepository>(db),
                                              std::make_shared<DashboardToolsRepository>(db, user), owner_guard());
}

// Widgets given to deleteLater stay children of the page until their DeferredDelete event is
// delivered, and processEvents outside a running event loop does not deliver it. Without the first
// call findChildren could still return cards of the previous load.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Gives null when no slot has the hour. Several callers use the result directly, so ask for hours
// the page holds, 0 to 23.
CalendarHourSlot* slot_at(QWidget& page, int hour)
{
    for (CalendarHourSlot* s : page.findChildren<CalendarHourSlot*>())
        if (s->hour() == hour) return s;
    return nullptr;
}

// The hour of the card with this key in the shown day, -1 when it is not there.
int card_hour(QWidget& page, const QString& key)
{
    for (CalendarHourSlot* s : page.findChildren<CalendarHourSlot*>())
        for (CalendarEventCard* card : s->findChildren<CalendarEventCard*>())
            if (card->event_key() == key) return s->hour();
    return -1;
}

// Sends the enter and the drop straight to the slot, with no real drag running. The answer to the
// enter is not looked at: the return value is the drop's own, so the drop handler has to check the
// payload itself. The mime data may live on the stack because sendEvent returns only after the
// event was handled.
bool drop_on(CalendarHourSlot* slot, const QString& format, const QByteArray& payload)
{
    QMimeData data;
    data.setData(format, payload);
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &drop);
    return drop.isAccepted();
}

// Collects warnings as "title|text" while it is in scope, instead of letting a message box wait
// for a click. The hook holds this object's address, so the object must stay where it was made;
// the destructor takes the hook away before the list is destroyed.
struct Warnings {
    Warnings()
    {
        ui_seams().warning = [this](QWidget*, const QString& title, const QString& text) { shown << title + "|" + text; };
    }
    ~Warnings() { reset_ui_seams(); }
    QStringList shown;
};

// GoogleTest makes a new fixture object for each test, so shared_store is called again each time
// and no test gets its pointer from an earlier one.
class DashboardPageTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> db = shared_store(QStringLiteral("dashboard-page"));
};

}  // namespace

TEST_F(DashboardPageTest, AnEmptyStoreShowsZeroesTwoPixelBarsAndOnlyTheBaselineLabelled)
{
    DashboardPage page(service_for(db, QStringLiteral("ali")));
    const QLabel* value = page.findChild<QLabel*>(QStringLiteral("dashboardMetricValue"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), QStringLiteral("۰"));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("dashboardChartHint"))->text(), QStringLiteral("جمع دوره: ۰ ریال"));
    auto* chart = page.findChild<SalesBarChart*>();
    // The chart is given a size and painted before its labels and bars are read, because both
    // depend on the drawn area. grab() paints without a visible window.
    chart->resize(700, 300);
    chart->grab();
    // Labels run from the top of the scale down. With no sales there is no scale to name, so the
    // five upper ones stay empty and the baseline alone says zero.
    EXPECT_EQ(chart->axis_labels(), (QStringList{"", "", "", "", "", "۰"}));
    ASSERT_EQ(chart->bar_rects().size(), 14u);
    // A day without sales keeps a thin bar, so its place in the row can still be seen and hovered.
    for (const QRectF& bar : chart->bar_rects()) EXPECT_DOUBLE_EQ(bar.height(), 2.0);
    EXPECT_EQ(chart->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(chart->tooltip_at(chart->bar_rects().back().center()).endsWith(QStringLiteral("\n۰ ریال")));

    // The mode buttons share one object name and differ in their chartMode property. The click
    // takes the same way as a user's and changes the series from 14 values to 5.
    for (QAbstractButton* mode : page.findChildren<QAbstractButton*>(QStringLiteral("dashboardChartMode")))
        if (mode->property("chartMode") == QStringLiteral("yearly")) mode->click();
    EXPECT_EQ(chart->values().size(), 5u);

    // One sale is enough for the whole scale.
    chart->set_series({"۱۴۰۴", "۱۴۰۵"}, {0, 3'000'000});
    chart->grab();
    // The top is the largest value, and five equal steps lead down to zero: 3,000,000 / 5 =
    // 600,000, giving 3.0, 2.4, 1.8 and 1.2 million. The last step is below a million and is
    // written out in full.
    EXPECT_EQ(chart->axis_labels(), (QStringList{"۳.۰ میلیون", "۲.۴ میلیون", "۱.۸ میلیون", "۱.۲ میلیون", "۶۰۰٬۰۰۰", "۰"}));
}

// Follows one cheque card from its default hour to a dropped one, then checks who sees the change
// and which payloads are turned away.
TEST_F(DashboardPageTest, DroppingAChequeCardStoresItsHourForThisUserOnlyAndForeignPayloadsChangeNothing)
{
    Connection c = db->connect();
    const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
    const qint64 company = insert_company(c, QStringLiteral("پخش البرز"));
    const qint64 invoice = insert_invoice(c, company, QStringLiteral("F-1"), today_local_key_text(), 9'000'000);
    const qint64 cheque = insert_legacy_check(c, invoice, bank,
                                              {.number = QStringLiteral("77"), .amount = 1'000'000,
                                               .due_date = today_local_key_text()});
    const QString key = QStringLiteral("check:%1").arg(cheque);
    DashboardPage page(service_for(db, QStringLiteral("Ali")));
    // A cheque without a stored hour is shown at 9. The same default is what another user still
    // sees after the drop.
    EXPECT_EQ(card_hour(page, key), 9);
    EXPECT_EQ(page.findChild<QTableWidget*>(QStringLiteral("dashboardTable"))->rowCount(), 0);  // no movements

    EXPECT_TRUE(drop_on(slot_at(page, 15), CALENDAR_EVENT_MIME, key.toUtf8()));
    settle();
    EXPECT_EQ(card_hour(page, key), 15);
    // The page was opened for "Ali" and the repository for "ali", yet the stored hour is found:
    // user names have to match whatever their case.
    DashboardToolsRepository ali(db, QStringLiteral("ali"));
    DashboardToolsRepository sara(db, QStringLiteral("sara"));
    // Hours are kept per day, as a map from event key to hour, so the lookup needs the date the
    // card was dropped on.
    EXPECT_EQ(ali.list_event_slots(today_local_key_text()).value(key), 15);
    EXPECT_TRUE(sara.list_event_slots(today_local_key_text()).isEmpty());
    DashboardPage other(service_for(db, QStringLiteral("sara")));
    EXPECT_EQ(card_hour(other, key), 9);

    // Each payload is close to a valid key: a number with a tail, an unknown prefix, and a
    // trailing newline. The last one matters for a pattern ending in "$", which also matches just
    // before a final newline.
    for (const QByteArray& foreign : {QByteArray("check:5' OR 1=1"), QByteArray("file:5"), QByteArray("check:5\n")})
        EXPECT_FALSE(drop_on(slot_at(page, 3), CALENDAR_EVENT_MIME, foreign)) << foreign.constData();
    // The key is valid here and only the format is wrong, so the format has to be checked as well
    // as the text.
    EXPECT_FALSE(drop_on(slot_at(page, 3), QStringLiteral("text/plain"), key.toUtf8()));
    settle();
    // Still one stored hour, and it is the one from the accepted drop: the refused ones neither
    // added a row nor moved the card.
    EXPECT_EQ(ali.list_event_slots(today_local_key_text()).size(), 1);
    EXPECT_EQ(card_hour(page, key), 15);
}

TEST_F(DashboardPageTest, TheWeekStripStartsOnSaturdayAtTheLeftAndMarksFridays)
{
    DashboardPage page(service_for(db, QStringLiteral("ali")));
    // The page needs a size and has to be shown, since a scroll bar has no range to stand in until
    // the layout has run.
    page.resize(1366, 768);
    page.show();
    settle();
    const auto days = page.findChildren<CalendarWeekDayButton*>();
    ASSERT_EQ(days.size(), 7);
    // Every load shows the day from 08:00.
    const auto* day_scroll = page.findChild<QScrollArea*>(QStringLiteral("dashboardDayScroll"));
    // An hour row is normally 54 high, so 08:00 begins at 8 × 54 = 432. That holds as long as no
    // earlier hour has grown to fit its cards.
    EXPECT_EQ(day_scroll->verticalScrollBar()->value(), 432);
    const CalendarWeekDayButton* saturday = days.front();
    const CalendarWeekDayButton* friday = days.back();
    EXPECT_EQ(saturday->day_name(), QStringLiteral("شنبه"));
    EXPECT_EQ(friday->day_name(), QStringLiteral("جمعه"));
    // The strip runs left to right although the page around it is right to left, so positions are
    // compared and not just the order of the children.
    EXPECT_LT(saturday->mapTo(&page, QPoint(0, 0)).x(), friday->mapTo(&page, QPoint(0, 0)).x());
    EXPECT_TRUE(friday->toolTip().startsWith(QStringLiteral("تعطیل هفتگی جمعه")));
    // Qt counts weekdays from Monday = 1, which makes Saturday 6.
    EXPECT_EQ(QDate::fromString(saturday->property("calendarDate").toString(), Qt::ISODate).dayOfWeek(), 6);

    const QDate today = page.selected_date();
    // The step is counted in days, not weeks; the test of the far week moves by 40 in the same
    // way.
    page.calendar_move(1);
    EXPECT_EQ(page.selected_date(), today.addDays(1));
    // The popup calendar is made when first opened, on the day shown.
    EXPECT_FALSE(page.findChild<QCalendarWidget*>(QStringLiteral("dashboardMiniCalendar")));
    page.show_calendar_popup();
    const auto* mini = page.findChild<QCalendarWidget*>(QStringLiteral("dashboardMiniCalendar"));
    ASSERT_TRUE(mini);
    EXPECT_EQ(mini->selectedDate(), today.addDays(1));
    page.calendar_go_today();
    EXPECT_EQ(page.selected_date(), today);
}

TEST_F(DashboardPageTest, TasksMadeInAnHourShowThereAndDeletingThemClearsTheirHours)
{
    DashboardPage page(service_for(db, QStringLiteral("ali")));
    // The prompt is replaced before the double click, because a real one would wait for input. Its
    // label must name the hour that was clicked, and its answer carries spaces that the stored
    // title must not have.
    page.set_text_prompt([](QWidget*, const QString& title, const QString& label) -> std::optional<QString> {
        EXPECT_EQ(title, QStringLiteral("کار جدید"));
        EXPECT_EQ(label, QStringLiteral("عنوان کار ساعت ۱۷:۰۰:"));
        return QStringLiteral("  سفارش دارو ");
    });
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The event goes straight to the slot for 17, so the hour of the new task comes from the slot
    // and not from a pointer position.
    QApplication::sendEvent(slot_at(page, 17), &twice);
    settle();
    DashboardToolsRepository ali(db, QStringLiteral("ali"));
    const auto tasks = ali.list_tasks(today_local_key_text());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].title, QStringLiteral("سفارش دارو"));
    // Card keys are a kind and a row id, as in "check:5" or "task:5", so a cheque and a task with
    // equal ids do not collide.
    const QString key = QStringLiteral("task:%1").arg(tasks[0].id);
    EXPECT_EQ(card_hour(page, key), 17);

    // One added from the tasks panel has no hour of its own.
    page.switch_tool(2);
    QLineEdit* input = nullptr;
    // The field is recognised by its placeholder text; a changed wording leaves the pointer null
    // and stops the test at the assertion.
    for (QLineEdit* e : page.findChildren<QLineEdit*>())
        if (e->placeholderText() == QStringLiteral("کار جدید...")) input = e;
    ASSERT_TRUE(input);
    input->setText(QStringLiteral("بانک"));
    QTest::keyClick(input, Qt::Key_Return);
    page.reload_selected_calendar();
    settle();
    // front() has to be the newer of the two tasks: the older one has a stored hour and would be
    // found at 17. A task with no stored hour goes to 14, while a cheque in the same position goes
    // to 9.
    const qint64 panel_task = ali.list_tasks(today_local_key_text()).front().id;
    EXPECT_EQ(card_hour(page, QStringLiteral("task:%1").arg(panel_task)), 14);

    // Says yes only to the exact title and text. With any other wording the deletion is declined,
    // and the card is still there when the checks below look for it.
    ui_seams().question = [](QWidget*, const QString& title, const QString& text) {
        return title == QStringLiteral("حذف کار شخصی") && text == QStringLiteral("این کار شخصی از تقویم حذف شود؟");
    };
    page.delete_calendar_task(key);
    reset_ui_seams();
    settle();
    EXPECT_EQ(card_hour(page, key), -1);
    // The stored hour is a record apart from the task, so it has to be removed with it or it would
    // stay behind under a key that names nothing.
    EXPECT_FALSE(ali.list_event_slots(today_local_key_text()).contains(key));
}

TEST_F(DashboardPageTest, RefusedNotesAndTasksShowTheirWarningsAndTheEditorStaysOpen)
{
    DashboardPage page(service_for(db, QStringLiteral("ali")));
    Warnings warnings;
    page.switch_tool(1);
    page.open_note_editor();
    // Spaces alone count as no title, and with the text empty too there is nothing to save.
    page.findChild<QLineEdit*>(QStringLiteral("dashboardNoteTitleInput"))->setText(QStringLiteral("   "));
    page.save_note();
    // Comparing the whole list also proves that the warning came once.
    EXPECT_EQ(warnings.shown, QStringList{QStringLiteral("یادداشت|عنوان یا متن یادداشت را بنویسید.")});
    // The page is not shown in this test, so isVisible() would be false for every child.
    // isHidden() tells whether the widget itself was hidden.
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("dashboardNoteEditor"))->isHidden());

    page.findChild<QLineEdit*>(QStringLiteral("dashboardNoteTitleInput"))->setText(QStringLiteral("<b>قفسه</b>"));
    page.save_note();
    settle();
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("dashboardNoteEditor"))->isHidden());
    const QLabel* title = page.findChild<QLabel*>(QStringLiteral("dashboardToolItemTitle"));
    ASSERT_TRUE(title);
    // Plain text keeps a typed <b> as characters; a label left to detect the format would turn it
    // into bold. The note has a title only, so its text area is hidden instead of leaving a gap.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(page.findChild<QPlainTextEdit*>(QStringLiteral("dashboardToolItemText"))->isHidden());

    page.switch_tool(2);
    page.add_task();
    EXPECT_EQ(warnings.shown.last(), QStringLiteral("کار جدید|عنوان کار را بنویسید."));
}

TEST_F(DashboardPageTest, ClosingTheDrawerLeavesEveryRailButtonOffAndARailClickReopensIt)
{
    DashboardPage page(service_for(db, QStringLiteral("ali")));
    // Written after the page was built, without telling it. Finding the note's text at the end
    // shows that the notes are read later than the page's construction.
    DashboardToolsRepository(db, QStringLiteral("ali")).add_note(QStringLiteral("یادداشت تازه"));
    page.switch_tool(2);
    page.close_tool_drawer();
    const auto rail = page.findChildren<QAbstractButton*>(QStringLiteral("dashboardToolButton"));
    ASSERT_EQ(rail.size(), 3);
    // No button may stay checked. In Qt an exclusive button group does not let its checked button
    // be switched off by itself, so grouped buttons need care when the drawer closes.
    for (QAbstractButton* b : rail) EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("dashboardToolDrawer"))->isHidden());
    // The position in the rail equals the position in the stack: the button at 1 opens page 1, the
    // notes.
    rail[1]->click();
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("dashboardToolDrawer"))->isHidden());
    EXPECT_EQ(page.findChild<QStackedWidget*>(QStringLiteral("dashboardToolStack"))->currentIndex(), 1);
    EXPECT_TRUE(rail[1]->isChecked());
    settle();
    EXPECT_TRUE(page.findChild<QPlainTextEdit*>(QStringLiteral("dashboardToolItemText")));
}

// Three cheques fall due today and one in 40 days. Moving there and back tests both the reading of
// a week not loaded at first and the resizing of hour rows that are reused from day to day.
TEST_F(DashboardPageTest, AWeekBeyondTheRefreshIsReadWhenShownAndTheKeptHourRowsFollowTheirCards)
{
    Connection c = db->connect();
    const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
    const qint64 invoice = insert_invoice(c, insert_company(c, QStringLiteral("پخش البرز")), QStringLiteral("F-1"),
                                          today_local_key_text(), 9'000'000);
    QStringList today_keys;
    for (const char* number : {"1", "2", "3"})
        today_keys << QStringLiteral("check:%1").arg(insert_legacy_check(
                          c, invoice, bank,
                          {.number = QString::fromLatin1(number), .amount = 100'000, .due_date = today_local_key_text()}));
    const QString far = QStringLiteral("check:%1").arg(insert_legacy_check(
        c, invoice, bank, {.number = QStringLiteral("4"), .amount = 100'000, .due_date = add_days_local(today_local_key_text(), 40)}));
    DashboardPage page(service_for(db, QStringLiteral("ali")));
    page.resize(1366, 768);
    page.show();
    settle();
    // Looks the slot up again on each call, so the answer stays right even if a load were to
    // replace the slot.
    auto hour_row = [&](int hour) { return slot_at(page, hour)->parentWidget(); };
    EXPECT_EQ(card_hour(page, today_keys[2]), 9);
    EXPECT_GT(hour_row(9)->minimumHeight(), 54);  // three cards do not fit the usual hour
    EXPECT_EQ(hour_row(10)->minimumHeight(), 54);
    // Only the shown day has cards, so a cheque of another day is absent whether or not it was
    // read.
    EXPECT_EQ(card_hour(page, far), -1);

    page.calendar_move(40);
    settle();
    EXPECT_EQ(card_hour(page, far), 9);
    EXPECT_EQ(card_hour(page, today_keys[0]), -1);
    // The row was taller for three cards and now holds one, so its height has to be set back and
    // not only raised. The count of 24 shows that no second set of hours was added beside the kept
    // one.
    EXPECT_EQ(hour_row(9)->minimumHeight(), 54);
    EXPECT_EQ(page.findChildren<CalendarHourSlot*>().size(), 24);
    // Starts as false, so a strip with no checked day fails as well. The checked day must carry
    // the event mark, which means the strip was also brought up to date for the new week.
    bool marked = false;
    for (const CalendarWeekDayButton* b : page.findChildren<CalendarWeekDayButton*>())
        if (b->isChecked()) marked = b->has_event();
    EXPECT_TRUE(marked);

    page.calendar_go_today();
    settle();
    EXPECT_EQ(card_hour(page, today_keys[1]), 9);
    EXPECT_GT(hour_row(9)->minimumHeight(), 54);
}

TEST_F(DashboardPageTest, TheAddButtonOfAnHourIsMadeWhenThePointerFirstEntersAnEmptyHour)
{
    DashboardPage page(service_for(db, QStringLiteral("ali")));
    page.resize(1366, 768);
    page.show();
    settle();
    CalendarHourSlot* slot = slot_at(page, 17);
    ASSERT_TRUE(slot);
    // The button is not made with the slot; until the pointer enters, the accessor returns null
    // and callers have to allow for that.
    EXPECT_EQ(slot->add_button(), nullptr);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(slot, &enter);
    ASSERT_TRUE(slot->add_button());
    EXPECT_TRUE(slot->add_button()->isVisible());
    EXPECT_EQ(slot->add_button()->toolTip(), QStringLiteral("ثبت کار جدید در ساعت ۱۷:۰۰"));
    // The button keeps to the right edge but stops at 2 when the slot is too narrow: a width of
    // 200 gives 200 - 25 - 4 = 171, a width of 20 gives 2.
    EXPECT_EQ(slot->add_button()->x(), std::max(2, slot->width() - 25 - 4));

    QString asked;
    // An empty optional stands for a cancelled prompt. The label alone matters here: the button
    // has to ask for the same hour as a double click does.
    page.set_text_prompt([&](QWidget*, const QString&, const QString& label) -> std::optional<QString> {
        asked = label;
        return std::nullopt;
    });
    slot->add_button()->click();
    EXPECT_EQ(asked, QStringLiteral("عنوان کار ساعت ۱۷:۰۰:"));
    // An hour that gets its first event hides the button even though the pointer has not left.
    slot->set_has_events(true);
    EXPECT_FALSE(slot->add_button()->isVisible());
}

// Refreshes three times: with nothing changed, with new rows, and with one changed amount. The
// first must leave the table items alone and the other two must show the new data.
TEST_F(DashboardPageTest, ARefreshShowsWhatChangedAndLeavesRowsThatDidNotAsTheyWere)
{
    Connection c = db->connect();
    const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
    const QString today = today_local_key_text();
    insert_movement(c, bank, 250'000, add_days_local(today, -1));
    DashboardPage page(service_for(db, QStringLiteral("ali")));
    settle();
    auto* moves = page.findChild<QTableWidget*>(QStringLiteral("dashboardTable"));
    ASSERT_EQ(moves->rowCount(), 1);
    // Kept for its address. If the item is the same object after a refresh, the table was not
    // refilled. Once rows have changed the item may have been deleted, so the pointer is compared
    // before that and not used again.
    const QTableWidgetItem* kept = moves->item(0, 1);
    QTableWidget* due = nullptr;
    // Both tables have the same object name. findChild gave the first, the movements, so the other
    // one is the table of due cheques.
    for (QTableWidget* t : page.findChildren<QTableWidget*>(QStringLiteral("dashboardTable")))
        if (t != moves) due = t;
    ASSERT_TRUE(due);
    EXPECT_EQ(due->rowCount(), 0);
    auto* chart = page.findChild<SalesBarChart*>();
    EXPECT_EQ(chart->values().back(), 0);

    page.refresh();
    settle();
    EXPECT_EQ(moves->item(0, 1), kept);

    insert_movement(c, bank, -90'000, today);
    insert_sale(c, {.date = today, .cash = 1'000'000});
    const qint64 invoice = insert_invoice(c, insert_company(c, QStringLiteral("پخش البرز")), QStringLiteral("F-1"), today,
                                          5'000'000);
    insert_legacy_check(c, invoice, bank, {.number = QStringLiteral("8"), .amount = 700'000, .due_date = add_days_local(today, 2)});
    page.refresh();
    settle();
    // Newest movement first: today's row goes above yesterday's, which moves down to row 1.
    ASSERT_EQ(moves->rowCount(), 2);
    EXPECT_EQ(moves->item(0, 1)->text(), today);
    EXPECT_EQ(moves->item(1, 1)->text(), add_days_local(today, -1));
    // The last bar is today, so a sale made today appears at the end of the series.
    EXPECT_EQ(chart->values().back(), 1'000'000);
    ASSERT_EQ(due->rowCount(), 1);
    EXPECT_EQ(due->item(0, 1)->text(), add_days_local(today, 2));

    // The same number of rows with another amount is filled again.
    const QString amount = moves->item(0, 2)->text();
    // Date and row count stay as they were and only the amount differs, so comparing the number of
    // rows would miss this change.
    c.execute(QStringLiteral("UPDATE account_transactions SET amount = -95000 WHERE amount = -90000"));
    page.refresh();
    settle();
    ASSERT_EQ(moves->rowCount(), 2);
    EXPECT_NE(moves->item(0, 2)->text(), amount);
}

// Paints the button at several widths and looks for dark pixels at its sides, since text that is
// too wide would run into or past the edge.
TEST(CalendarWeekDayButton, ALongDayNameStaysInsideItsButton)
{
    const QStringList names = {QStringLiteral("شنبه"),   QStringLiteral("یکشنبه"),  QStringLiteral("دوشنبه"),
                               QStringLiteral("سهشنبه"), QStringLiteral("چهارشنبه"), QStringLiteral("پنجشنبه"),
                               QStringLiteral("جمعه")};
    for (const int width : {38, 44, 60}) {
        for (const QString& name : names) {
            // Adds the name and width to a failure, which would otherwise not tell which of the 21
            // rounds it came from.
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(width));
            CalendarWeekDayButton button;
            button.set_day(name, QStringLiteral("۲۵"), false, QString());
            button.resize(width, 56);
            const QImage image = button.grab().toImage();
            // The name's row: nothing of it may reach the button's two outer columns.
            int inked_edge = 0;
            for (int y = 5; y < 23; ++y)
                for (int x : {0, 1, image.width() - 2, image.width() - 1})
                    if (QColor(image.pixel(x, y)).lightness() < 200) ++inked_edge;
            EXPECT_EQ(inked_edge, 0);
        }
    }
}
