/*
 * Sends made-up wheel and key events to real widgets, to check the application-wide wheel filter
 * and the number entry of DecimalSpinBox. The wheel tests share a form taller than its scroll
 * area, where a turn of the wheel must either scroll the form or change the focused box. They rely
 * on the filter already being installed on the application. The spin box tests need no form: they
 * type into the inner line edit or call the validator directly.
 */
#include "ui/widgets/decimal_spin_box.h"
#include "ui/widgets/wheel_focus.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Notches of the wheel turned down over the box's centre.
void turn_wheel_over(QWidget* box, int notches)
{
    const QPointF at = box->rect().center();
    // Qt counts 120 units to a notch, and a negative y turns the wheel towards the user: one notch
    // down takes a spin box from 50 to 49.
    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
}

// Types the text as key presses, one character at a time.
void type_into(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        // The line edit inserts the event's text, so characters of any script can be typed without
        // a matching key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// The content widget is declared ahead of the fields because members are initialised in that order
// and each field takes it as parent. The scroll area owns the content once it is set, and so
// deletes the fields too.
struct Form {
    QScrollArea area;
    QWidget* content = new QWidget;
    QLineEdit* search = new QLineEdit(content);
    QSpinBox* days = new QSpinBox(content);
    DecimalSpinBox* offset = new DecimalSpinBox(content);
    QComboBox* unit = new QComboBox(content);
    QFontComboBox* font = new QFontComboBox(content);

    Form()
    {
        auto* column = new QVBoxLayout(content);
        days->setRange(0, 100);
        days->setValue(50);
        offset->setRange(-50, 50);
        unit->addItems({QStringLiteral("میلیمتر"), QStringLiteral("سانتیمتر"), QStringLiteral("اینچ")});
        unit->setCurrentIndex(1);
        column->addWidget(search);
        for (QWidget* box : std::initializer_list<QWidget*>{days, offset, unit, font}) {
            column->addWidget(box);
            // A gap higher than the 300-pixel area leaves room to scroll below each box, the last
            // one included.
            column->addSpacing(400);
        }
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(400, 300);
        area.show();
        QApplication::setActiveWindow(&area);
        // Focus is only reported in an active window, so the checks of hasFocus() depend on this
        // wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&area));
        // Focus rests on a field outside the tested boxes, so none of them starts out focused.
        search->setFocus();
    }
};

}  // namespace

TEST(WheelFocus, TheProgramsApplicationGuardsTheWheel)
{
    // ui_test_main installs it as the start-up does; a second install adds nothing.
    WheelFocusFilter* installed = qApp->findChild<WheelFocusFilter*>();
    ASSERT_TRUE(installed);
    EXPECT_EQ(install_wheel_focus(qApp), installed);
    EXPECT_EQ(qApp->findChildren<WheelFocusFilter*>().size(), 1);
}

TEST(WheelFocus, AWheelOverAnUnfocusedBoxScrollsTheFormAndLeavesTheBoxAlone)
{
    Form form;
    const QFont chosen = form.font->currentFont();
    for (QWidget* box : std::initializer_list<QWidget*>{form.days, form.offset, form.unit, form.font}) {
        SCOPED_TRACE(box->metaObject()->className());
        // With Qt::WheelFocus, a spin box's usual policy, the wheel itself would give the box
        // focus.
        EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
        form.area.ensureWidgetVisible(box, 0, 0);
        // Read after the box is brought into view, since that moves the bar as well.
        const int scrolled = form.area.verticalScrollBar()->value();
        turn_wheel_over(box, 1);
        EXPECT_GT(form.area.verticalScrollBar()->value(), scrolled);
        EXPECT_FALSE(box->hasFocus());
    }
    EXPECT_EQ(form.days->value(), 50);
    EXPECT_EQ(form.offset->value(), 0.0);
    EXPECT_EQ(form.unit->currentIndex(), 1);
    EXPECT_EQ(form.font->currentFont(), chosen);
}

TEST(WheelFocus, AWheelOverTheFocusedBoxChangesIt)
{
    Form form;
    form.area.ensureWidgetVisible(form.days, 0, 0);
    form.days->setFocus();
    ASSERT_TRUE(form.days->hasFocus());
    turn_wheel_over(form.days, 1);
    EXPECT_EQ(form.days->value(), 49);

    form.area.ensureWidgetVisible(form.unit, 0, 0);
    form.unit->setFocus();
    // A notch down picks the next entry, from index 1 to 2, the last of the three.
    turn_wheel_over(form.unit, 1);
    EXPECT_EQ(form.unit->currentIndex(), 2);
}

TEST(DecimalSpinBox, TakesEitherDecimalPointAndDigitsOfEitherScript)
{
    DecimalSpinBox box;
    box.setLocale(QLocale(QLocale::Persian, QLocale::Iran));
    box.setRange(-20, 200);
    box.setDecimals(1);
    box.setSuffix(QStringLiteral(" mm"));
    const struct {
        const char* typed;
        double value;
    } cases[] = {
        {"2.5", 2.5}, {"2,5", 2.5}, {"2٫5", 2.5}, {"۲٫۵", 2.5}, {"۲.۵", 2.5}, {"٢٫٥", 2.5},
        {"12", 12.0}, {"-3.5", -3.5}, {"0.5 mm", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // No case expects 7, so a value left over from the case before cannot pass.
        box.setValue(7);
        box.findChild<QLineEdit*>()->selectAll();
        type_into(box.findChild<QLineEdit*>(), QString::fromUtf8(c.typed));
        // Turns the typed text into the value at once, without waiting for Enter or a loss of
        // focus.
        box.interpretText();
        EXPECT_DOUBLE_EQ(box.value(), c.value);
    }
    box.setValue(2.5);
    EXPECT_EQ(box.text(), "۲٫۵ mm");
}

TEST(DecimalSpinBox, RefusesWhatIsNoNumber)
{
    DecimalSpinBox box;
    box.setRange(0, 200);
    box.setDecimals(1);
    // A second point, letters, and two decimals where one is allowed.
    for (const char* typed : {"2.5.1", "ab", "2.55"}) {
        SCOPED_TRACE(typed);
        QString text = QString::fromUtf8(typed);
        int pos = 0;
        EXPECT_EQ(box.validate(text, pos), QValidator::Invalid);
    }
    // Unfinished entries must stay Intermediate: a spin box drops a key press that makes its text
    // Invalid, and "2.5" could then not be typed past the "2".
    for (const char* typed : {"", "2.", "۲٫"}) {
        QString text = QString::fromUtf8(typed);
        int pos = 0;
        EXPECT_EQ(box.validate(text, pos), QValidator::Intermediate) << typed;
    }
}
