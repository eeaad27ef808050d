/*
 * Puts the application's style sheet on live widgets and reads back what it did: palette colours,
 * fonts, size hints, sub-control rectangles and grabbed pixels. Other checks look at the sheet as
 * text, for its placeholders, the order of its parts and the images it names. AppSheet comes
 * before the widgets in a test, so the sheet is in force when they are polished and is taken off
 * after they are gone. Layout and pixels are read after show() and a run of the event loop, while
 * colours and fonts need no more than polishing.
 */
#include "ui/styles/styles.h"

#include "ui/support/ui_look.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

// Sets the sheet on the application for one test and takes it off again.
class AppSheet {
public:
    // The sheet belongs to the whole application, so two of these must not overlap: whichever is
    // destroyed first clears it for both.
    explicit AppSheet(const QString& sheet) { qApp->setStyleSheet(sheet); }
    ~AppSheet() { qApp->setStyleSheet(QString()); }
};

// A dialog with one widget of every common kind, so the whole sheet is exercised.
std::unique_ptr<QDialog> every_kind_of_widget()
{
    auto dialog = std::make_unique<QDialog>();
    // The widgets below are created without a parent. The layout, installed on the dialog, hands
    // them over to it as they are added, so the returned pointer owns them all.
    auto* layout = new QVBoxLayout(dialog.get());
    auto* heading = new QLabel(QStringLiteral("ثبت تسویه"));
    // The object names used here let rules that select by #name match a widget, besides the rules
    // that select by type.
    heading->setObjectName(QStringLiteral("pageHeading"));
    layout->addWidget(heading);
    layout->addWidget(new QLineEdit);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("نقدی"), QStringLiteral("چک")});
    layout->addWidget(combo);
    layout->addWidget(new QDateEdit);
    layout->addWidget(new QPlainTextEdit);
    layout->addWidget(new QCheckBox(QStringLiteral("فعال")));
    auto* table = new QTableWidget(3, 2);
    table->setObjectName(QStringLiteral("reportsTable"));
    layout->addWidget(table);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("reportsTabs"));
    tabs->addTab(new QWidget, QStringLiteral("خرید"));
    layout->addWidget(tabs);
    layout->addWidget(new QProgressBar);
    layout->addWidget(new QCalendarWidget);
    auto* button = new QPushButton(QStringLiteral("ذخیره"));
    button->setObjectName(QStringLiteral("primaryButton"));
    layout->addWidget(button);
    return dialog;
}

// Returns the text colour from the widget's palette, where Qt writes the sheet's colour when it
// polishes the widget. Call it after show() or ensurePolished(); before that it gives the colour
// from outside the sheet.
QColor text_colour(QWidget* widget)
{
    return widget->palette().color(widget->foregroundRole());
}

// Makes Qt match the sheet's rules against the widget anew. Unpolishing drops what was worked out
// before, and polishing reads the current property values.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace

TEST(AppStyle, LoadsWithoutAParseWarningAndLeavesNoPlaceholder)
{
    const QString sheet = app_style_sheet(QStringLiteral("Vazirmatn FD"));
    EXPECT_FALSE(sheet.contains(QStringLiteral("__APP_FONT__")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("__DROPDOWN_ARROW__")));
    // Catches a placeholder of any other name too, as long as it is capitals and underscores
    // between double underscores.
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("__[A-Z_]+__"))));

    // Created before the sheet is set, because Qt reports a parse failure while it applies the
    // sheet.
    QtMessageCollector collector;
    {
        AppSheet applied(sheet);
        // One widget of each common kind gets polished and painted under the sheet. The inner
        // scope takes the dialog and the sheet away before the messages are read.
        auto dialog = every_kind_of_widget();
        dialog->show();
        QApplication::processEvents();
    }
    // Compared with an empty list, so that a failure prints the messages themselves.
    EXPECT_EQ(collector.messages_containing(QStringLiteral("Could not parse")), QStringList());
}

TEST(AppStyle, TheWarningCheckSeesABrokenSheet)
{
    QtMessageCollector collector;
    {
        // The rule lacks its closing brace. If this gave no warning, the test above would pass
        // whatever the sheet contained.
        AppSheet applied(QStringLiteral("QLabel { color: #B42336; "));
        QLabel label(QStringLiteral("x"));
        label.show();
        QApplication::processEvents();
    }
    EXPECT_FALSE(collector.messages_containing(QStringLiteral("Could not parse")).isEmpty());
}

TEST(AppStyle, KeepsTheThreeSheetsInOrder)
{
    const QString& sheet = APP_STYLE();
    const qsizetype common = sheet.indexOf(QStringLiteral("#pageHeading"));
    const qsizetype shell = sheet.indexOf(QStringLiteral("#navButton"));
    const qsizetype later = sheet.indexOf(QStringLiteral("#dashboardMiniCalendar"));
    // indexOf returns -1 when nothing is found. One check is enough: with `common` at 0 or more, a
    // -1 for either of the others fails a comparison below.
    ASSERT_GE(common, 0);
    EXPECT_LT(common, shell);
    EXPECT_LT(shell, later);
    // APP_STYLE() is the sheet before app_style_sheet puts a font family in, so the placeholder is
    // still there.
    EXPECT_TRUE(sheet.contains(QStringLiteral("__APP_FONT__")));
}

TEST(AppStyle, TheArrowsArePackagedImages)
{
    const QString& sheet = APP_STYLE();
    // The counts are exact, so a rule that adds or drops an arrow image has to change them here.
    EXPECT_EQ(sheet.count(QStringLiteral("image: url(:/ui/assets/chevron-down.svg)")), 3);
    EXPECT_EQ(sheet.count(QStringLiteral("image: url(:/ui/assets/chevron-up.svg)")), 1);
    // The path is a Qt resource, and reading it into a QImage needs the SVG image plugin. Either
    // one missing gives a null image.
    for (const char* name : {":/ui/assets/chevron-down.svg", ":/ui/assets/chevron-up.svg"})
        EXPECT_FALSE(QImage(QString::fromLatin1(name)).isNull()) << name;
}

TEST(AppStyle, FormSpinBoxesAreFramedAndDrawTheirStepArrows)
{
    AppSheet applied(APP_STYLE());
    // The cheque plan's two boxes, and a form's box by its object name.
    for (const bool plan : {true, false}) {
        SCOPED_TRACE(plan ? "cheque plan" : "form spin box");
        QDialog dialog;
        if (plan) dialog.setObjectName(QStringLiteral("checkPlanDialog"));
        dialog.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&dialog);
        auto* count = new QSpinBox(&dialog);
        if (!plan) count->setObjectName(QStringLiteral("formSpinBox"));
        // The range lifts the box's starting value from 0 to its minimum of 1. A spin box at its
        // minimum shows the special value text, which is the blank set below.
        count->setRange(1, 20);
        // A blank value, and the focus elsewhere: nothing but the arrows may
        // draw in the sheet's arrow colour.
        count->setSpecialValueText(QStringLiteral(" "));
        auto* other = new QLineEdit(&dialog);
        layout->addWidget(count);
        layout->addWidget(other);
        dialog.resize(200, 100);
        dialog.show();
        other->setFocus();
        QApplication::processEvents();
        const QImage image = count->grab().toImage();
        // The middle of the top row lies on the frame, clear of the corners.
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, 0)).name(), QStringLiteral("#d8d8d8"));
        // Built by hand because the spin box's own initStyleOption is protected. initFrom copies
        // the general state, such as rectangle and layout direction; the parts and the frame have
        // to be filled in here.
        QStyleOptionSpinBox option;
        option.initFrom(count);
        option.subControls = QStyle::SC_All;
        option.frame = true;
        for (const QStyle::SubControl part : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            const QRect button = count->style()->subControlRect(QStyle::CC_SpinBox, &option, part, count);
            // An empty rectangle would leave the loops below nothing to count and blame the arrows
            // for it.
            ASSERT_FALSE(button.isEmpty());
            // The chevrons are slate blue (#536177); a bevelled button without
            // them draws in neutral greys only.
            int inked = 0;
            // bottom() and right() are the last row and column inside a QRect, hence the inclusive
            // bounds.
            for (int y = button.top(); y <= button.bottom(); ++y)
                for (int x = button.left(); x <= button.right(); ++x) {
                    // Reading a pixel outside the image is invalid, and a button's rectangle may
                    // reach past the edge.
                    if (!image.rect().contains(x, y)) continue;
                    const QColor c(image.pixel(x, y));
                    // For #536177 the blue is 119 and the red 83, a difference of 36, and the
                    // lightness is 101, so it counts. A neutral grey such as #d8d8d8 has a
                    // difference of 0 and does not.
                    if (c.lightness() < 200 && c.blue() - c.red() >= 20) ++inked;
                }
            EXPECT_GT(inked, 3) << (part == QStyle::SC_SpinBoxUp ? "up" : "down");
        }
    }
}

TEST(AppStyle, ADateFieldInADialogIsFramedLikeTheOtherFields)
{
    AppSheet applied(APP_STYLE());
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* date = new QDateEdit(&dialog);
    auto* spin = new QSpinBox(&dialog);
    auto* line = new QLineEdit(&dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{date, spin, line}) layout->addWidget(w);
    spin->setEnabled(false);
    dialog.resize(300, 160);
    dialog.show();
    // The date field comes first and could take the focus when the dialog opens; moved away, the
    // focus cannot affect its border.
    line->setFocus();
    QApplication::processEvents();
    // The dialogs' field border, top and bottom, around a white field.
    const QImage image = date->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 0)).name(), QStringLiteral("#d8d8d8"));
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() - 1)).name(), QStringLiteral("#d8d8d8"));
    // Sampled near the right end, away from the date, which the sheet aligns left.
    EXPECT_EQ(QColor(image.pixel(image.width() - 4, image.height() / 2)).name(), QStringLiteral("#ffffff"));
}

TEST(AppStyle, NamesTheLoadedFamilyFirstThenTheFallbacks)
{
    const QString sheet = app_style_sheet(QStringLiteral("Vazirmatn FD"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-family: \"Vazirmatn FD\", \"SF Arabic\", \"Geeza Pro\"")));
    // The quotation mark is dropped from the name. Left in, it would end the quoted family early
    // and spoil the rule.
    EXPECT_TRUE(app_style_sheet(QStringLiteral("Bad\"Family")).contains(QStringLiteral("\"BadFamily\"")));

    // The part above checks text with a made-up argument; from here on the really loaded family is
    // used, to see that a widget ends up with it.
    const QString family = load_packaged_font();
    ASSERT_TRUE(family.startsWith(QStringLiteral("Vazirmatn")));
    AppSheet applied(app_style_sheet(family));
    QLabel label(QStringLiteral("حساب"));
    // Applies the sheet to the label without showing it.
    label.ensurePolished();
    EXPECT_EQ(label.font().family(), family);
    // pixelSize() is -1 for a font sized in points, so this also shows that the size is set in
    // pixels.
    EXPECT_EQ(label.font().pixelSize(), 12);
}

TEST(AppStyle, DueBadgeTodayIsOrangeOnTheChequesPageAndRedInThePurchaseTable)
{
    AppSheet applied(APP_STYLE());
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* badge = new QLabel(QStringLiteral("امروز"));
    badge->setObjectName(QStringLiteral("checkDueBadge"));
    badge->setProperty("urgency", QStringLiteral("today"));
    layout->addWidget(badge);
    auto* table = new QTableWidget(1, 1);
    table->setObjectName(QStringLiteral("managedPurchaseTable"));
    auto* table_badge = new QLabel(QStringLiteral("امروز"));
    table_badge->setObjectName(QStringLiteral("checkDueBadge"));
    table_badge->setProperty("urgency", QStringLiteral("today"));
    // The cell widget becomes a descendant of the table. Both badges have the same object name and
    // urgency, so the table above the second one is what gives it another colour.
    table->setCellWidget(0, 0, table_badge);
    layout->addWidget(table);
    page.show();
    QApplication::processEvents();

    EXPECT_EQ(text_colour(badge), QColor(QStringLiteral("#A44700")));
    EXPECT_EQ(pixel_of(badge, 4, badge->height() / 2), QColor(QStringLiteral("#FFF0E6")));
    EXPECT_EQ(text_colour(table_badge), QColor(QStringLiteral("#B42336")));
}

TEST(AppStyle, ASignedReportValueOutranksItsTone)
{
    AppSheet applied(APP_STYLE());
    struct Case {
        const char* tone;
        const char* state;
        const char* colour;
    };
    // A state must win over the tone: blue with "negative" gives the red #C94351, and red with
    // "positive" gives the green #238B5B.
    const Case cases[] = {
        {"blue", "", "#2E6BD2"},
        {"blue", "negative", "#C94351"},
        {"red", "positive", "#238B5B"},
        {"orange", "", "#CD731B"},
    };
    for (const Case& c : cases) {
        QLabel value(QStringLiteral("۱۲٬۰۰۰"));
        value.setObjectName(QStringLiteral("financialStatusValue"));
        value.setProperty("tone", QString::fromLatin1(c.tone));
        // Without a state the property is left unset, so rules that select on it do not take part.
        if (*c.state) value.setProperty("state", QString::fromLatin1(c.state));
        // Comes after the properties, because the rules are matched against their values at
        // polishing.
        value.ensurePolished();
        EXPECT_EQ(text_colour(&value), QColor(QString::fromLatin1(c.colour))) << c.tone << " " << c.state;
    }
}

TEST(AppStyle, AChangedPropertyShowsOnlyAfterARepolish)
{
    AppSheet applied(APP_STYLE());
    QLabel badge(QStringLiteral("در انتظار"));
    badge.setObjectName(QStringLiteral("checkStatusBadge"));
    badge.setProperty("status", QStringLiteral("waiting"));
    badge.show();
    QApplication::processEvents();
    EXPECT_EQ(text_colour(&badge), QColor(QStringLiteral("#8A5A00")));

    badge.setProperty("status", QStringLiteral("cleared"));
    // The badge keeps the colour of "waiting": Qt does not match the sheet again when a dynamic
    // property changes. Code that changes such a property on a polished widget has to repolish it,
    // as below.
    EXPECT_EQ(text_colour(&badge), QColor(QStringLiteral("#8A5A00")));
    repolish(&badge);
    EXPECT_EQ(text_colour(&badge), QColor(QStringLiteral("#087A55")));
}

TEST(AppStyle, SidebarEntriesAndDialogFields)
{
    AppSheet applied(APP_STYLE());
    QWidget root;
    auto* sidebar = new QFrame(&root);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    auto* entry = new QPushButton(QStringLiteral("داشبورد"), sidebar);
    entry->setObjectName(QStringLiteral("navButton"));
    // Must come before setChecked, which a button that is not checkable ignores.
    entry->setCheckable(true);
    entry->setChecked(true);
    entry->resize(180, 40);
    root.resize(200, 60);
    root.show();
    QApplication::processEvents();
    // The 3-pixel bar sits on the entry's right edge.
    EXPECT_EQ(pixel_of(entry, entry->width() - 2, entry->height() / 2), QColor(QStringLiteral("#3474E5")));
    // Well away from the bar, this is the background of the checked entry.
    EXPECT_EQ(pixel_of(entry, 20, entry->height() / 2), QColor(QStringLiteral("#E8F1FF")));

    QDialog plain;
    auto* plain_field = new QLineEdit(&plain);
    QDialog loan;
    loan.setObjectName(QStringLiteral("loanDialog"));
    auto* loan_field = new QLineEdit(&loan);
    // The size hints take in the sheet's sizes once the field is polished; the dialogs need not be
    // shown.
    plain_field->ensurePolished();
    loan_field->ensurePolished();
    // The loan dialog's fields are one pixel taller than other dialogs' fields.
    EXPECT_GE(plain_field->minimumSizeHint().height(), 35);
    // Compared with the other field rather than a fixed number, because the height also depends on
    // the font.
    EXPECT_EQ(loan_field->minimumSizeHint().height(), plain_field->minimumSizeHint().height() + 1);
}

TEST(AppStyle, AlignsDialogTextFieldsRightAndDateEditsLeft)
{
    AppSheet applied(APP_STYLE());
    for (const char* name : {"", "invoiceDialog"}) {
        QDialog dialog;
        dialog.setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(&dialog);
        auto* field = new QLineEdit;
        auto* date = new QDateEdit;
        layout->addWidget(field);
        layout->addWidget(date);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(field->alignment(), Qt::AlignRight | Qt::AlignVCenter) << name;
        EXPECT_EQ(date->alignment(), Qt::AlignLeft | Qt::AlignVCenter) << name;
        // The date edit draws its text in an inner line edit. That is itself a QLineEdit inside a
        // dialog, so the rule that aligns such fields right must not win there.
        EXPECT_EQ(date->findChild<QLineEdit*>()->alignment(), Qt::AlignLeft | Qt::AlignVCenter) << name;
    }
}

TEST(AppStyle, ARightToLeftComboBoxHasItsArrowOnTheLeft)
{
    AppSheet applied(APP_STYLE());
    // The arrow is expected on the left in both directions. Left to itself, Qt would put it on the
    // right in a left-to-right dialog, so the second pass shows that the sheet decides the side.
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        QDialog dialog;
        dialog.setLayoutDirection(direction);
        auto* combo = new QComboBox(&dialog);
        combo->addItems({QStringLiteral("آبی"), QStringLiteral("سبز")});
        // No layout manages the combo box, so it keeps this size, and the arrow's centre has to
        // lie below x = 120.
        combo->resize(240, 36);
        dialog.resize(260, 60);
        dialog.show();
        QApplication::processEvents();
        // Filled by hand, since the combo box's initStyleOption is protected. The rectangle that
        // comes back is in the combo box's own coordinates.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.subControls = QStyle::SC_All;
        const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        EXPECT_LT(arrow.center().x(), combo->width() / 2) << (direction == Qt::RightToLeft ? "right to left" : "left to right");
    }
}

TEST(AppStyle, DisabledControlsLookDisabled)
{
    AppSheet applied(APP_STYLE());
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(&page);
    auto* on_spin = new QSpinBox;
    auto* off_spin = new QSpinBox;
    auto* on_list = new QListWidget;
    auto* off_list = new QListWidget;
    auto* on_button = new QPushButton(QStringLiteral("فعال"));
    auto* off_button = new QPushButton(QStringLiteral("غیرفعال"));
    auto* on_row = new QPushButton(QStringLiteral("ویرایش"));
    auto* off_row = new QPushButton(QStringLiteral("غیرفعال"));
    on_row->setObjectName(QStringLiteral("tableIconButton"));
    off_row->setObjectName(QStringLiteral("tableIconButton"));
    // Each pair holds two widgets of the same kind, the enabled one first. The loop below adds
    // both and disables the second before the page is shown.
    const std::vector<std::pair<QWidget*, QWidget*>> pairs = {
        {on_spin, off_spin}, {on_list, off_list}, {on_button, off_button}, {on_row, off_row}};
    for (const auto& [on, off] : pairs) {
        layout->addWidget(on);
        layout->addWidget(off);
        off->setEnabled(false);
    }
    page.resize(300, 500);
    page.show();
    QApplication::processEvents();
    // A disabled control's text is grey where the enabled one's is dark, on a background no lighter.
    for (const auto& [on, off] : pairs) {
        // The role differs by kind of widget, a button's text having a role of its own, so it is
        // asked for rather than assumed.
        const QPalette::ColorRole text = on->foregroundRole();
        // The disabled text must be lighter by more than 40 of 255: against enabled text at 40, it
        // has to be above 80. The Disabled group is named outright, so the sheet must have set
        // that group's colour.
        EXPECT_GT(off->palette().color(QPalette::Disabled, text).lightness() - on->palette().color(text).lightness(), 40)
            << off->metaObject()->className();
        EXPECT_LE(off->palette().color(QPalette::Disabled, off->backgroundRole()).lightness(),
                  on->palette().color(on->backgroundRole()).lightness())
            << off->metaObject()->className();
    }
    // A menu item is not a widget and has no palette to read, so the check is that the sheet has a
    // rule for it.
    EXPECT_TRUE(APP_STYLE().contains(QStringLiteral("QMenu::item:disabled")));
}
