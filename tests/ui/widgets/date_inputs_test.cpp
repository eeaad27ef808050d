/*
 * Covers the Jalali date field and its popup calendar: their look, the marked holidays, and what
 * happens to typed dates. The calendar tests configure a widget and read back its formats and the
 * dynamic properties that record which years are marked. The typing tests use a small form with a
 * field on either side of the date, because a typed date is checked after the focus has moved on.
 */
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"

#include "app/core/formatting.h"
#include "app/core/local_dates.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVariant>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Exists because QObject::receivers() is protected and can be called only from a subclass.
class CountingCalendar : public QCalendarWidget {
public:
    int page_change_receivers() const { return receivers(SIGNAL(currentPageChanged(int, int))); }
};

// QDate itself knows no calendar, so dates made here compare directly with those of a widget,
// whatever calendar it displays.
QDate jalali(int year, int month, int day)
{
    return JALALI().dateFromParts(year, month, day);
}

// The list is empty when the property was not set, so an unconfigured calendar reads as having no
// marked years.
QList<int> marked_years(const QCalendarWidget& calendar)
{
    return calendar.property("_kalventora_holiday_years").value<QList<int>>();
}

const QColor HOLIDAY_RED(QStringLiteral("#D13C47"));

}  // namespace

TEST(DateInput, IsAJalaliYearMonthDayFieldReadLeftToRight)
{
    QDateEdit editor;
    // The same pointer comes back, which lets DateForm below create and configure its field in one
    // expression.
    EXPECT_EQ(configure_date_input(&editor), &editor);
    editor.setDate(jalali(1403, 1, 5));

    EXPECT_EQ(editor.displayFormat(), QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(editor.calendar().name(), QStringLiteral("Jalali"));
    EXPECT_TRUE(editor.calendarPopup());
    EXPECT_EQ(editor.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(editor.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(editor.text(), QStringLiteral("۱۴۰۳/۰۱/۰۵"));
    EXPECT_EQ(local_date_text(editor.date()), QStringLiteral("۱۴۰۳/۰۱/۰۵"));
    EXPECT_EQ(editor.calendarWidget()->objectName(), QStringLiteral("iranianDateCalendar"));
}

TEST(DateInput, ItsCalendarStartsOnSaturdayWithOnlyFridayInRed)
{
    QDateEdit editor;
    configure_date_input(&editor);
    QCalendarWidget* calendar = editor.calendarWidget();

    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Saturday);
    EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    EXPECT_FALSE(calendar->isGridVisible());
    EXPECT_EQ(calendar->calendar().name(), QStringLiteral("Jalali"));
    EXPECT_EQ(calendar->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(calendar->locale().language(), QLocale::Persian);

    for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday, Qt::Monday, Qt::Thursday}) {
        const QTextCharFormat format = calendar->weekdayTextFormat(day);
        EXPECT_EQ(format.foreground().color(), QColor(QStringLiteral("#34455D"))) << day;
        // The property is tested rather than the colour, since an unset background still returns a
        // brush with a colour of its own.
        EXPECT_FALSE(format.hasProperty(QTextFormat::BackgroundBrush)) << day;
    }
    const QTextCharFormat friday = calendar->weekdayTextFormat(Qt::Friday);
    EXPECT_EQ(friday.foreground().color(), HOLIDAY_RED);
    EXPECT_EQ(friday.background().color(), QColor(QStringLiteral("#FFF1F2")));
    EXPECT_EQ(friday.fontWeight(), QFont::DemiBold);
    EXPECT_EQ(friday.toolTip(), QStringLiteral("تعطیل هفتگی جمعه"));
}

TEST(DateInput, MarksPublicHolidaysWithTheirTitles)
{
    QCalendarWidget calendar;
    // Set before configuring, because the years to mark are taken from the selected date.
    calendar.setSelectedDate(jalali(1403, 1, 10));
    configure_iranian_calendar_widget(&calendar);

    const QTextCharFormat nowruz = calendar.dateTextFormat(jalali(1403, 1, 1));
    EXPECT_EQ(nowruz.toolTip(), QStringLiteral("آغاز نوروز"));
    EXPECT_EQ(nowruz.foreground().color(), HOLIDAY_RED);
    // 1403/01/03 is a Friday as well as a Nowruz day: both titles, the Friday last.
    EXPECT_EQ(calendar.dateTextFormat(jalali(1403, 1, 3)).toolTip(),
              QStringLiteral("عید نوروز • تعطیل هفتگی جمعه"));
    // Three days after that Friday comes a Monday with no holiday, so it must carry no tooltip at
    // all.
    EXPECT_FALSE(calendar.dateTextFormat(jalali(1403, 1, 6)).hasProperty(QTextFormat::TextToolTip));
}

TEST(DateInput, MarksTheYearsAroundTheSelectionAndOthersWhenPaged)
{
    QCalendarWidget calendar;
    calendar.setSelectedDate(jalali(1403, 6, 15));
    configure_iranian_calendar_widget(&calendar);
    // The selected year comes first, then the one before and the one after it.
    EXPECT_EQ(marked_years(calendar), (QList<int>{1403, 1402, 1404}));
    EXPECT_FALSE(calendar.dateTextFormat(jalali(1406, 1, 1)).hasProperty(QTextFormat::TextToolTip));

    // Paging adds just the year shown: 1406 joins the list, but 1405 and 1407 do not.
    calendar.setCurrentPage(1406, 1);
    EXPECT_EQ(marked_years(calendar), (QList<int>{1403, 1402, 1404, 1406}));
    // Only the start is compared, because a day can carry several titles joined together.
    EXPECT_TRUE(calendar.dateTextFormat(jalali(1406, 1, 1)).toolTip().startsWith(QStringLiteral("آغاز نوروز")));

    // 1403 is already marked, so going back to it must not add it a second time.
    calendar.setCurrentPage(1403, 2);
    EXPECT_EQ(marked_years(calendar).size(), 4);
}

TEST(DateInput, ConfiguringTwiceConnectsOnce)
{
    CountingCalendar calendar;
    configure_iranian_calendar_widget(&calendar);
    // The count after the first call is the baseline, so the test does not rely on how many
    // receivers a calendar has by itself.
    const int once = calendar.page_change_receivers();
    configure_iranian_calendar_widget(&calendar);
    configure_iranian_calendar_widget(&calendar);
    EXPECT_EQ(calendar.page_change_receivers(), once);
    EXPECT_TRUE(calendar.property("_kalventora_holiday_connected").toBool());
    EXPECT_EQ(marked_years(calendar).size(), 3);

    // The field configures its popup calendar as well, so repeating that call must not mark years
    // twice either.
    QDateEdit editor;
    configure_date_input(&editor);
    configure_date_input(&editor);
    EXPECT_EQ(marked_years(*editor.calendarWidget()).size(), 3);
}

TEST(DateInput, TheGridHighlightsTheSelectedJalaliDay)
{
    QCalendarWidget calendar;
    calendar.setSelectedDate(jalali(1403, 1, 5));
    configure_iranian_calendar_widget(&calendar);
    calendar.show();
    auto* grid = calendar.findChild<QTableView*>();
    ASSERT_NE(grid, nullptr);
    // The cell text is turned into English digits before comparing, so the check holds whichever
    // digits the grid draws.
    EXPECT_EQ(to_english_digits(grid->selectionModel()->currentIndex().data().toString()), QStringLiteral("5"));
    EXPECT_EQ(calendar.selectedDate(), jalali(1403, 1, 5));
}

namespace {
// A date field between two others, as in a form.
struct DateForm {
    // The window comes first as it is the parent of the three fields and deletes them. Their order
    // of creation is also the order in which Tab visits them.
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QDateEdit* date = configure_date_input(new QDateEdit(&window));
    QLineEdit* after = new QLineEdit(&window);

    DateForm()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(date);
        layout->addWidget(after);
        // No typed case expects this date, so a field that merely kept its old value cannot pass
        // as correctly typed.
        date->setDate(jalali(1405, 9, 25));
        window.show();
        window.activateWindow();
        // Focus works only in an active window, and both the typing and the Tab checks depend on
        // it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Types from the year onwards, then moves the focus to the next field, which ends the entry so
    // that callers can check the result.
    void type(const QString& text)
    {
        date->setFocus();
        date->setSelectedSection(QDateTimeEdit::YearSection);
        for (const QChar c : text) {
            // The test library's key table knows Latin characters only; a
            // Persian digit arrives the way a Persian keyboard sends it.
            if (c.unicode() < 128) {
                QTest::keyClick(date, c.toLatin1());
                continue;
            }
            // The character travels as the text of the event; no key code stands for it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(date, &press);
        }
        after->setFocus();
    }
};
}  // namespace

TEST(DateInput, TabLeavesTheFieldFromEveryPart)
{
    DateForm form;
    // By default QDateTimeEdit uses Tab to step from one part to the next, so starting from the
    // year and the month shows that this field does not.
    for (const auto section : {QDateTimeEdit::YearSection, QDateTimeEdit::MonthSection, QDateTimeEdit::DaySection}) {
        SCOPED_TRACE(int(section));
        form.date->setFocus();
        form.date->setSelectedSection(section);
        QTest::keyClick(form.date, Qt::Key_Tab);
        EXPECT_TRUE(form.after->hasFocus());
        form.date->setFocus();
        form.date->setSelectedSection(section);
        QTest::keyClick(form.date, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(form.before->hasFocus());
    }
    // Passing through the parts must not alter the date.
    EXPECT_EQ(local_date_text(form.date->date()), QStringLiteral("۱۴۰۵/۰۹/۲۵"));
}

TEST(DateInput, ATypedDateIsTakenPartByPartOrMarkedInvalidNeverReplaced)
{
    // The cases cover parts ended by a slash or by their full length, Persian digits and short
    // parts. 1403/12/30 is valid because 1403 is a leap year, while 1403/07/31 is not because the
    // seventh month has 30 days. "140" stops before the year is complete.
    const struct {
        const char* typed;
        const char* date;  // empty: no valid date was typed
    } cases[] = {
        {"1403/02/31", "۱۴۰۳/۰۲/۳۱"},
        {"14030215", "۱۴۰۳/۰۲/۱۵"},
        {"۱۴۰۳/۱۲/۳۰", "۱۴۰۳/۱۲/۳۰"},
        {"1403/1/5", "۱۴۰۳/۰۱/۰۵"},
        {"1403/13/40", ""},
        {"14031340", ""},
        {"1403/07/31", ""},
        {"1403/12/40", ""},
        {"140", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new form for each case, so that no mark or half-typed part carries over.
        DateForm form;
        form.type(QString::fromUtf8(c.typed));
        const QString expected = QString::fromUtf8(c.date);
        EXPECT_EQ(date_input_is_valid(form.date), !expected.isEmpty());
        EXPECT_EQ(form.date->property(INVALID_DATE_PROPERTY).toBool(), expected.isEmpty());
        if (!expected.isEmpty()) EXPECT_EQ(local_date_text(form.date->date()), expected);
    }
}

TEST(DateInput, AMarkedFieldIsClearedByTypingThePartAgainOrPickingADay)
{
    DateForm form;
    form.type(QStringLiteral("1403/13/40"));
    ASSERT_FALSE(date_input_is_valid(form.date));
    // The entry starts again at the year and replaces all parts, so the wrong month and day are
    // both gone.
    form.type(QStringLiteral("1403/12/01"));
    EXPECT_TRUE(date_input_is_valid(form.date));
    EXPECT_EQ(local_date_text(form.date->date()), QStringLiteral("۱۴۰۳/۱۲/۰۱"));

    form.type(QStringLiteral("1403/13"));
    ASSERT_FALSE(date_input_is_valid(form.date));
    // Emitting the signal stands in for a click on a day in the popup, which must clear the mark
    // just as typing does.
    Q_EMIT form.date->calendarWidget()->clicked(jalali(1403, 5, 4));
    EXPECT_TRUE(date_input_is_valid(form.date));
}
