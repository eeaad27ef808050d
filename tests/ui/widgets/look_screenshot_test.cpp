// Renders one form with every shared widget, right to left in the packaged
// typeface and under the application sheet, and saves it as a PNG for review.
// Set KALVENTORA_LOOK_SHOT to choose the file.

#include "ui/widgets/date_inputs.h"
#include "ui/widgets/form_alignment.h"
#include "ui/widgets/icon_factory.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/form_widgets.h"
#include "ui/styles/styles.h"

#include "app/core/local_dates.h"
#include "support/test_environment.h"
#include "ui/support/ui_look.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds a label with an object name and at most one text property for the style sheet to select
// on. Both are set before the label is shown, because Qt does not restyle a widget by itself when
// a dynamic property changes later. The value is read only if a property name is given.
QLabel* named_label(const QString& text, const char* name, const char* property = nullptr,
                    const char* value = nullptr)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    if (property) label->setProperty(property, QString::fromLatin1(value));
    return label;
}

QWidget* fields_column()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* name = new QLineEdit(QStringLiteral("پخش البرز"));
    enable_name_autocomplete(name, QStringList{QStringLiteral("پخش البرز"), QStringLiteral("داروگستر")});
    // labeled() returns a layout without a parent; addLayout() takes it over and places its
    // widgets under the column.
    layout->addLayout(labeled(QStringLiteral("نام شرکت"), name));
    auto* amount = new QLineEdit;
    enable_money_input(amount);
    // Set after formatting is enabled, so the plain digits are rewritten at once as grouped digits
    // with the unit: 12500000 appears as ۱۲٬۵۰۰٬۰۰۰ ریال.
    amount->setText(QStringLiteral("12500000"));
    layout->addLayout(labeled(QStringLiteral("مبلغ"), amount));
    auto* date = configure_date_input(new QDateEdit);
    // The parts are Jalali: 5 Farvardin 1403 is 24 March 2024.
    date->setDate(JALALI().dateFromParts(1403, 1, 5));
    layout->addLayout(labeled(QStringLiteral("تاریخ سررسید"), date));
    auto* combo = new ModernComboBox;
    combo->addItems({QStringLiteral("صندوق اصلی"), QStringLiteral("بانک ملت")});
    layout->addLayout(labeled(QStringLiteral("حساب پرداخت"), combo));
    auto* notes = new QPlainTextEdit(QStringLiteral("پرداخت قسط اول"));
    // A plain text editor takes spare height by default; the cap leaves the room to the other
    // fields.
    notes->setMaximumHeight(60);
    layout->addLayout(labeled(QStringLiteral("توضیحات"), notes));
    layout->addWidget(new QCheckBox(QStringLiteral("ثبت به عنوان امانی")));
    auto* disabled = new QLineEdit(QStringLiteral("غیرفعال"));
    // Adds the disabled look of a line edit to the picture, next to the enabled ones.
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    return column;
}

QWidget* badges_row()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(named_label(QStringLiteral("در انتظار"), "checkStatusBadge", "status", "waiting"));
    layout->addWidget(named_label(QStringLiteral("پاس شده"), "checkStatusBadge", "status", "cleared"));
    layout->addWidget(named_label(QStringLiteral("برگشتی"), "checkStatusBadge", "status", "returned"));
    layout->addWidget(named_label(QStringLiteral("امروز"), "checkDueBadge", "urgency", "today"));
    layout->addWidget(named_label(QStringLiteral("تسویه نشده"), "invoiceStatusBadge", "status", "unpaid"));
    for (const char* name : {"dashboard", "accounts", "checks", "bank", "support", "settings", "help", "exit"}) {
        auto* icon = new QLabel;
        // 24 is among the sizes an icon from app_icon() holds, so the pixmap is taken without
        // scaling.
        icon->setPixmap(app_icon(QString::fromLatin1(name)).pixmap(24, 24));
        layout->addWidget(icon);
    }
    // The stretch absorbs the remaining width, which keeps the badges and icons together at the
    // leading edge, the right one in this form.
    layout->addStretch();
    return row;
}

// Hands the bar back through the pointer argument, because it is filled only after the dialog is
// shown. The box owns the bar, so the caller must not delete it.
QWidget* table_with_pager(PaginationBar** pager)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    auto* table = new QTableWidget(3, 3);
    table->setObjectName(QStringLiteral("managedPurchaseTable"));
    table->setAlternatingRowColors(true);
    table->setHorizontalHeaderLabels({QStringLiteral("شماره فاکتور"), QStringLiteral("شرکت"), QStringLiteral("مبلغ")});
    const QStringList cells = {QStringLiteral("۱۰۲۴"), QStringLiteral("پخش البرز"), QStringLiteral("۱۲٬۵۰۰٬۰۰۰"),
                               QStringLiteral("۱۰۲۵"), QStringLiteral("داروگستر"), QStringLiteral("۳٬۰۰۰٬۰۰۰"),
                               QStringLiteral("۱۰۲۶"), QStringLiteral("پخش هجرت"), QStringLiteral("۸۵۰٬۰۰۰")};
    // The flat list is laid out row by row: index 5 goes to row 1, column 2. The table takes
    // ownership of the items.
    for (int i = 0; i < cells.size(); ++i) table->setItem(i / 3, i % 3, new QTableWidgetItem(cells[i]));
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMinimumHeight(170);
    layout->addWidget(table);
    *pager = new PaginationBar;
    layout->addWidget(*pager);
    return box;
}

// Assembles the whole form and returns it without a parent, so the caller owns it. The widgets end
// up as its descendants through the layouts, and deleting the dialog frees them, the pager
// included.
QDialog* build_form(PaginationBar** pager)
{
    auto* dialog = new QDialog;
    // Children without a direction of their own inherit this one, so it need not be repeated on
    // each widget.
    dialog->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(named_label(QStringLiteral("ثبت تسویه"), "dialogTitle"));
    layout->addWidget(named_label(QStringLiteral("مبلغ قابل پرداخت این فاکتور ۱۲٬۵۰۰٬۰۰۰ ریال است."), "dialogHint"));
    auto* middle = new QHBoxLayout;
    // The stretch factor of 1 gives extra width to the fields; the calendar, added with 0, stays
    // near its preferred width.
    middle->addWidget(fields_column(), 1);
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("iranianDateCalendar"));
    calendar->setSelectedDate(JALALI().dateFromParts(1403, 1, 5));
    configure_iranian_calendar_widget(calendar);
    middle->addWidget(calendar);
    layout->addLayout(middle);
    layout->addWidget(badges_row());
    layout->addWidget(table_with_pager(pager));
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("ثبت پرداخت"));
    save->setObjectName(QStringLiteral("primaryButton"));
    auto* cancel = new QPushButton(QStringLiteral("انصراف"));
    cancel->setObjectName(QStringLiteral("secondaryButton"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    return dialog;
}

}  // namespace

// Order matters here: the font is loaded first because its family name goes into the style sheet,
// and sheet and filter are in place before the form is built and shown. The form is then grabbed,
// followed by its two popups one at a time, and the application-wide settings are undone at the
// end.
TEST(LookScreenshot, RendersEverySharedWidgetRightToLeftInThePackagedTypeface)
{
    const QString family = load_packaged_font();
    // A failed assertion leaves the test at once. At this point neither the sheet nor the filter
    // is set, so there is nothing to undo.
    ASSERT_TRUE(family.startsWith(QStringLiteral("Vazirmatn")));
    qApp->setStyleSheet(app_style_sheet(family));
    FormAlignmentFilter* filter = install_form_alignment(qApp);

    PaginationBar* pager = nullptr;
    std::unique_ptr<QDialog> dialog(build_form(&pager));
    dialog->resize(860, 860);
    dialog->show();
    // Only the number of rows counts, not their values: 45 make three pages, so the bar becomes
    // visible.
    QList<int> rows(45);
    pager->paginate(rows);
    // Showing the bar changes the layout, and Qt handles that through posted events. Without this
    // call the grab could catch the form half arranged.
    QApplication::processEvents();

    const QString path = qEnvironmentVariableIsSet("KALVENTORA_LOOK_SHOT")
                             ? qEnvironmentVariable("KALVENTORA_LOOK_SHOT")
                             : make_temp_folder(QStringLiteral("look")) + QStringLiteral("/form.png");
    // grab() renders the widget itself, so other windows on the screen cannot get into the
    // picture.
    const QImage shot = dialog->grab().toImage();
    EXPECT_TRUE(shot.save(path));
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    // font().family() is the family the widget asks for, so this shows that the sheet's font
    // reached the title label.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->font().family(), family);
    // Two pixels from the corner lies in the layout's margin, where the dialog's own background
    // shows.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(QStringLiteral("#F6F8FA")));

    // The drop-down of the account field, open, beside the form.
    auto* combo = dialog->findChild<ModernComboBox*>();
    // With the two accounts already present this makes 22 entries, more than the 12 visible rows,
    // which is why a scroll bar is expected below.
    for (int i = 1; i <= 20; ++i) combo->addItem(QStringLiteral("حساب %1").arg(i));
    combo->showPopup();
    QApplication::processEvents();
    // The open list is a window of its own and is missing from a grab of the dialog, so it is
    // grabbed separately.
    QWidget* popup = combo->view()->window();
    const QImage list = popup->grab().toImage();
    // completeBaseName() drops only the last suffix, so form.png gets form-popup.png beside it in
    // the same folder.
    EXPECT_TRUE(list.save(QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral("-popup.png"))));
    // This pixel is three rows above the bottom edge, where a scroller strip would lie; it must
    // show the plain white of the list.
    EXPECT_EQ(list.pixelColor(list.width() / 2, list.height() - 3), QColor(QStringLiteral("#FFFFFF")));
    EXPECT_TRUE(combo->view()->verticalScrollBar()->isVisible());
    // Closed before the next step, since an open popup takes the mouse input meant for other
    // widgets.
    combo->hidePopup();

    // The calendar of the due-date field, open.
    auto* date = dialog->findChild<QDateEdit*>();
    // The field opens its calendar from a button near the left edge, so the click goes 14 pixels
    // in at half height. Moving that button to the other side would make the visibility check
    // below fail.
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(14, date->height() / 2));
    QApplication::processEvents();
    QWidget* calendar_popup = date->calendarWidget()->window();
    EXPECT_TRUE(calendar_popup->isVisible());
    EXPECT_TRUE(calendar_popup->grab().toImage().save(
        QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral("-calendar.png"))));
    // Put away while the date edit that uses it still exists; the dialog is destroyed next.
    calendar_popup->hide();

    // The form goes first, while the filter and sheet are still in force, and pager dangles from
    // here on. Removing both afterwards gives later tests in this process the default look,
    // without restyling a form about to vanish.
    dialog.reset();
    delete filter;
    qApp->setStyleSheet(QString());
}
