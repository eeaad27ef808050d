// Renders the daily-sales screens in the packaged typeface under the
// application sheet and saves them for review; KALVENTORA_SALES_SHOTS names
// the folder (a temporary one by default).

#include "ui/widgets/form_alignment.h"
#include "ui/widgets/screen_fit.h"
#include "ui/sales/insurance_dialogs.h"
#include "ui/sales/sales_dialog.h"
#include "ui/sales/sales_page.h"
#include "ui/styles/styles.h"

#include "support/test_environment.h"
#include "ui/sales/sales_screens_fixture.h"
#include "ui/support/ui_look.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Adds the packaged font, the application style sheet and an output folder to the sales fixture,
// and gives the test shoot() to size, show, grab and save one window.
class SalesScreenshots : public SalesScreens {
protected:
    void SetUp() override
    {
        // The base runs first, as it builds the books and services the screens are made from.
        SalesScreens::SetUp();
        const QString family = load_packaged_font();
        // Stops before any picture is taken if the packaged font did not load, since text drawn in
        // another font has other widths.
        ASSERT_TRUE(family.startsWith(QStringLiteral("Vazirmatn")));
        qApp->setStyleSheet(app_style_sheet(family));
        folder = qEnvironmentVariableIsSet("KALVENTORA_SALES_SHOTS") ? qEnvironmentVariable("KALVENTORA_SALES_SHOTS")
                                                                     : make_temp_folder(QStringLiteral("sales-shots"));
        // Creates missing parent folders too, so the variable may name a folder that does not
        // exist yet.
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // The sheet belongs to the application object, not to the fixture, so it would otherwise
        // carry over to later tests in the same process.
        qApp->setStyleSheet(QString());
        SalesScreens::TearDown();
    }
    void shoot(QWidget& w, const QString& name, QSize size)
    {
        // A window never grows past its screen; the shots are named after the screen.
        const QSize screen = w.screen()->availableGeometry().size();
        // Cuts the wanted size down to what fits on the screen along with the window's frame; on a
        // small screen the picture is therefore smaller than asked for.
        size = size.boundedTo(usable_size(w.screen()->availableGeometry(), window_frame(&w)));
        w.resize(size);
        w.show();
        // Lets the events queued by show() and resize() run, including those that they queue in
        // turn, before the picture is taken.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        const QImage image = w.grab().toImage();
        // Fails when a window's minimum size keeps it larger than the size asked for. grab() works
        // in device pixels, so the sizes agree at a scale factor of 1.
        EXPECT_EQ(image.size(), size) << name.toStdString();
        // On an available area of 1366 by 768, the name sales-page becomes
        // sales-page-1366x768.png.
        const QString suffix = QStringLiteral("-%1x%2.png").arg(screen.width()).arg(screen.height());
        EXPECT_TRUE(image.save(QDir(folder).filePath(name + suffix)));
        w.hide();
    }
    QString folder;
};

TEST_F(SalesScreenshots, DialogPageAndReceivableScreens)
{
    SalesDialog whole(sales, accounts);
    whole.cash()->setText(QStringLiteral("12500000"));
    whole.pos_entries()[0].amount->setText(QStringLiteral("8400000"));
    whole.add_pos_button()->click();
    whole.insurance_entries()[0].insurer->setText(QStringLiteral("تامین اجتماعی"));
    whole.insurance_entries()[0].amount->setText(QStringLiteral("3200000"));
    whole.setMinimumSize(0, 0);  // as the screen fit does on a small screen
    shoot(whole, QStringLiteral("sales-dialog-whole-day"), {1320, 800});

    SalesDialog shifts(sales, accounts);
    shifts.select_entry_mode(true);
    for (const char* name : {"صبح", "عصر"}) {
        shifts.shift_name()->setEditText(QString::fromUtf8(name));
        shifts.operator_name()->setEditText(QStringLiteral("مریم"));
        shifts.cash()->setText(QStringLiteral("4200000"));
        // Moves the typed shift to the day's list and empties the form of its data, so the next
        // round types every field again.
        shifts.add_current_shift();
    }
    shifts.setMinimumSize(0, 0);
    shoot(shifts, QStringLiteral("sales-dialog-shifts"), {1320, 800});
    // shoot() hid the window, so it is shown again and laid out before the scroll bar's maximum is
    // read. Set to that maximum, the form shows its lower end.
    shifts.show();
    QApplication::processEvents();
    QScrollArea* scroll = shifts.findChild<QScrollArea*>(QStringLiteral("salesDialogScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shoot(shifts, QStringLiteral("sales-dialog-shifts-list"), {1320, 800});

    // Amounts rise by day, from 1,250,000 on the first to 10,000,000 on the eighth, so the rows
    // differ in the picture.
    for (int d = 1; d <= 8; ++d) sales->create(whole_day(QStringLiteral("1403/04/%1").arg(d, 2, 10, QLatin1Char('0')), 1'250'000 * d, books.cash));
    std::vector<DailySaleValues> day;
    for (const char* name : {"صبح", "عصر", "شب"}) {
        DailySaleValues s = shift_of(QStringLiteral("1403/05/02"), QString::fromUtf8(name));
        s.cash_sales = 2'000'000;
        s.cash_account_id = books.cash;
        // Each shift carries one insurance line, which gives the receivables screens below
        // something to list.
        s.insurance_lines = {insurance_line(QStringLiteral("تامین اجتماعی"), 900'000, QStringLiteral("1403/08/01"))};
        day.push_back(s);
    }
    sales->create_many(day);
    // Built after the sales are stored. The shift day is the newest, so its header is row 0 and
    // can be opened there.
    SalesPage page(sales, accounts);
    page.toggle_shift_group(0, page.toggle_button(0));
    const QSize screen = page.screen()->availableGeometry().size();
    shoot(page, QStringLiteral("sales-page"), screen - QSize(270, 70));  // beside the sidebar, under the header

    const InsuranceReceivable first = sales->list_receivables().at(0);
    // Pays 400,000 of the 900,000, so one receivable is left partly paid with 500,000 open and has
    // a receipt for its history.
    sales->receive_insurance(first.id, {.amount = 400'000, .receipt_date = QStringLiteral("1403/06/01"),
                                        .account_id = books.bank_a, .notes = QStringLiteral("واریز ۱۲۳")});
    InsuranceReceivablesDialog list(sales, accounts);
    shoot(list, QStringLiteral("insurance-receivables"), {1080, 680});
    // The receivable is read again, because the copy in first was taken before the receipt.
    InsuranceReceiptDialog form(sales->list_receivables().at(0), accounts);
    // Takes the height the form asks for and at least 560 pixels of width.
    shoot(form, QStringLiteral("insurance-receipt"), form.sizeHint().expandedTo({560, 0}));
    InsuranceReceiptHistoryDialog history(sales->list_receivables().at(0), sales);
    shoot(history, QStringLiteral("insurance-receipt-history"), {760, 460});
}

}  // namespace
