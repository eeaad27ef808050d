// The sales invoice screens offscreen over a real store: the editor's live
// figures against what the store keeps, the receipt checks, the detail dialog's
// commands and PDF, and the page's filters, cards and paging.

#include "app/application/services/sales_invoice_service.h"
#include "app/core/clock.h"
#include "app/infrastructure/repositories/sales_invoice_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/sales_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"
#include "ui/sales_invoices/sales_invoice_detail_dialog.h"
#include "ui/sales_invoices/sales_invoice_dialogs.h"
#include "ui/sales_invoices/sales_invoice_widgets.h"
#include "ui/sales_invoices/sales_invoices_page.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/ui_seams.h"
#include "ui/shell/app_startup.h"
#include "ui/support/ui_look.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives the sales invoice editor, receipt, detail and page classes through their own fields and
// buttons, then compares what they show with what the service returns. The fixture gives the tests
// a service over a SQLite store, a clock fixed to one day, and message boxes replaced by functions
// that record their text. A test can therefore call a command that would normally stop at a
// message box and look at the recorded lists afterwards. Receipt dialogs opened by the detail
// dialog still run modally, so their answer must be queued before the command that opens them.
class SalesInvoiceScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1403/05/07
        set_clock_override([] { return QDateTime(QDate(2024, 7, 28), QTime(10, 0)); });
        db = shared_store(QStringLiteral("sales-invoice-screens"));
        service = std::make_shared<SalesInvoiceService>(std::make_shared<SalesInvoiceRepository>(db), owner_guard());
        // Messages are kept as "title|text", so one string comparison pins both parts. Comparing
        // the whole list also shows that no second message appeared.
        ui_seams().warning = [this](QWidget*, const QString& t, const QString& m) { warnings << t + QLatin1Char('|') + m; };
        ui_seams().information = [this](QWidget*, const QString& t, const QString& m) { infos << t + QLatin1Char('|') + m; };
        // Records the question and answers yes, so commands that ask for confirmation run straight
        // on to the service.
        ui_seams().question = [this](QWidget*, const QString& t, const QString& m) {
            questions << t + QLatin1Char('|') + m;
            return true;
        };
    }
    void TearDown() override
    {
        // The seam functions hold a pointer to this fixture, which is destroyed after the test.
        // They have to be taken out before that, or a later message would write into a dead
        // object.
        reset_ui_seams();
        set_clock_override({});
    }

    // Stores an invoice with a single line of quantity 1, so the price passed in is also the
    // line's total, and returns its id. The tests below use that to predict sums from prices
    // alone.
    qint64 invoice(const QString& number, qint64 price = 1'000, const QString& customer = QStringLiteral("خریدار"))
    {
        SalesInvoiceValues v = invoice_values(number);
        v.customer_name = customer;
        return service->create(v, {invoice_line(1, price)});
    }

    // Runs `body` on the next modal dialog once it is shown.
    static void on_next_modal(std::function<void(QDialog*)> body)
    {
        // The caller is about to block inside the dialog's own event loop, so the answer has to
        // come from a timer that this loop will run. Call this before the command that opens the
        // dialog.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, body] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // Stopped before the body runs, so one call answers one dialog. The timer is
                // released with deleteLater because this code is still running inside its own
                // signal.
                poll->stop();
                poll->deleteLater();
                body(dialog);
            }
        });
        poll->start(10);
    }

    std::shared_ptr<Database> db;
    std::shared_ptr<SalesInvoiceService> service;
    QStringList warnings, infos, questions;
};

TEST_F(SalesInvoiceScreens, TheEditorsLiveTotalsAreTheStoredFigures)
{
    SalesInvoiceEditorDialog editor(service, std::nullopt);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("صدور فاکتور فروش"));
    // The proposed number is built from the fixed day, 1403/05/07, and a three-digit counter that
    // starts at 001 in a store without invoices.
    EXPECT_EQ(editor.number_field()->text(), QStringLiteral("SF-14030507-001"));
    editor.date_field()->setDate(editor.date_field()->date().addDays(3));
    EXPECT_EQ(editor.number_field()->text(), QStringLiteral("SF-14030507-001"));  // proposed once

    editor.buyer_field()->setText(QStringLiteral("داروخانه مرکزی"));
    ASSERT_EQ(editor.rows().size(), 1u);
    InvoiceItemRow* first = editor.rows()[0];
    first->description->setText(QStringLiteral("قرص"));
    // Persian digits and the Persian decimal separator must be read as 2.5. interpretText makes
    // the spin box take in the text now, as it would on Enter or on losing focus.
    first->quantity->editor()->setText(QStringLiteral("۲٫۵"));
    first->quantity->interpretText();
    first->unit_price->setText(QStringLiteral("45001"));
    EXPECT_DOUBLE_EQ(first->quantity->value(), 2.5);
    EXPECT_EQ(first->total->text(), QStringLiteral("۱۱۲٬۵۰۲ ریال"));  // half to even

    editor.add_row();
    InvoiceItemRow* second = editor.rows()[1];
    // The second line is typed with Latin digits: 0.5 x 1,001 is 500.5, which goes to the even 500
    // where rounding half up would give 501.
    second->quantity->editor()->setText(QStringLiteral("0.5"));
    second->quantity->interpretText();
    second->unit_price->setText(QStringLiteral("1001"));
    // The unit is emptied on purpose. The stored line further down must carry the default unit
    // instead of an empty one.
    second->unit->setCurrentText(QString());
    EXPECT_EQ(second->total->text(), QStringLiteral("۵۰۰ ریال"));
    editor.discount_field()->setText(QStringLiteral("2"));
    // The subtotal adds the rounded line totals, 112,502 + 500 = 113,002, and the discount of 2
    // then leaves 113,000.
    EXPECT_EQ(editor.subtotal_label()->text(), QStringLiteral("جمع اقلام: ۱۱۳٬۰۰۲ ریال"));
    EXPECT_EQ(editor.total_label()->text(), QStringLiteral("مبلغ نهایی: ۱۱۳٬۰۰۰ ریال"));

    // The second line has no description yet: the service's refusal, the dialog kept open.
    editor.accept();
    // The row number in the message counts from 1, so the second line is row 2.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ذخیره فاکتور|شرح ردیف 2 را وارد کنید.")});
    EXPECT_FALSE(editor.saved_id);
    second->description->setText(QStringLiteral("سرم"));
    // The same dialog is accepted again after the correction, which shows that the refusal kept
    // the typed values and left it usable.
    editor.accept();
    ASSERT_TRUE(editor.saved_id);
    const auto stored = service->get(*editor.saved_id);
    ASSERT_TRUE(stored);
    // Read back through the service, not from the dialog, so these are the figures in the store
    // and must equal the labels checked above.
    EXPECT_EQ(stored->subtotal, 113'002);
    EXPECT_EQ(stored->total_amount, 113'000);
    EXPECT_EQ(stored->items.at(0).total, 112'502);
    EXPECT_EQ(stored->items.at(1).unit, QStringLiteral("عدد"));
    // The date moved by three days is what gets stored, written with Persian digits, although the
    // number still carries the original day.
    EXPECT_EQ(stored->invoice_date, QStringLiteral("۱۴۰۳/۰۵/۱۰"));
}

TEST_F(SalesInvoiceScreens, TheEditorsOwnRulesAndTheDuplicateNumber)
{
    // Stored in lower case so that the later attempt with SF-7 shows that numbers differing only
    // in case count as the same.
    invoice(QStringLiteral("sf-7"));
    SalesInvoiceEditorDialog editor(service, std::nullopt);
    // Removing the last remaining row is refused with an information message and the row stays.
    // With two rows, the removal below goes through.
    editor.remove_row(editor.rows()[0]);
    EXPECT_EQ(infos, QStringList{QStringLiteral("اقلام فاکتور|فاکتور باید حداقل یک ردیف داشته باشد.")});
    EXPECT_EQ(editor.rows().size(), 1u);
    editor.add_row();
    editor.remove_row(editor.rows()[0]);
    EXPECT_EQ(editor.rows().size(), 1u);

    editor.number_field()->setText(QStringLiteral("SF-7"));
    editor.buyer_field()->setText(QStringLiteral("x"));
    editor.rows()[0]->description->setText(QStringLiteral("y"));
    editor.rows()[0]->unit_price->setText(QStringLiteral("10"));
    editor.accept();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ذخیره فاکتور|شماره فاکتور تکراری است.")});
    EXPECT_FALSE(editor.saved_id);
    // The refused number stays in the field for the user to correct; it is not replaced by a fresh
    // proposal.
    EXPECT_EQ(editor.number_field()->text(), QStringLiteral("SF-7"));

    // A cancelled invoice opens as final.
    const qint64 id = invoice(QStringLiteral("SF-8"));
    service->cancel(id);
    // The invoice is read again after the cancellation, so the editor is given the cancelled
    // record and not the state from before it.
    SalesInvoiceEditorDialog edit(service, service->get(id));
    EXPECT_EQ(edit.status_box()->currentData().toString(), QStringLiteral("final"));
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("ویرایش فاکتور فروش"));
}

TEST_F(SalesInvoiceScreens, TheReceiptDialogKeepsItsAmountWithinTheRemainder)
{
    ReceiptDialog dialog(5'000);
    EXPECT_EQ(dialog.amount_field()->text(), QStringLiteral("۵٬۰۰۰ ریال"));
    EXPECT_EQ(dialog.method_box()->currentText(), QStringLiteral("نقدی"));
    // The two values sit just outside the accepted range of 1 to 5,000: an empty field counts as
    // no amount, and 5,001 is one more than the remainder.
    for (const char* typed : {"", "5001"}) {
        dialog.amount_field()->setText(QString::fromLatin1(typed));
        dialog.accept();
        // A dialog that has not been closed also reports Rejected, as that is its initial result.
        // The check therefore means that accept() did not go through.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << typed;
    }
    EXPECT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], QStringLiteral("مبلغ دریافت|مبلغ باید بیشتر از صفر و حداکثر برابر مانده فاکتور باشد."));
    // The full remainder itself is allowed, so the upper bound is inclusive.
    dialog.amount_field()->setText(QStringLiteral("5000"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.values().amount, 5'000);
    // The box shows a Persian label, while the values carry the code that is stored.
    EXPECT_EQ(dialog.values().method, QStringLiteral("cash"));
}

TEST_F(SalesInvoiceScreens, TheDetailDialogFollowsTheStore)
{
    const qint64 id = invoice(QStringLiteral("SF-1"), 1'000);
    // The dialog loads the invoice when it is built and works from that copy until it is built
    // again.
    SalesInvoiceDetailDialog detail(service, id);
    EXPECT_EQ(detail.tabs()->tabText(1), QStringLiteral("سوابق دریافت (۰)"));
    EXPECT_TRUE(detail.receive_button()->isEnabled());

    // Someone else took 600 meanwhile; the dialog still offers 1,000 and the store refuses it.
    service->add_receipt(id, {.amount = 600, .receipt_date = QStringLiteral("1403/05/07")});
    on_next_modal([](QDialog* receipt) { receipt->accept(); });
    detail.add_receipt();
    // The receipt dialog accepts 1,000 because that is the remainder it was given. The service
    // compares it with the 400 really left, so the final check lies there and not in the dialog.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ثبت دریافت|مبلغ دریافت از مانده فاکتور بیشتر است.")});

    // Building again reloads the invoice, so the next receipt dialog proposes 400. Accepting it
    // brings the receipts to 600 + 400 = 1,000, which makes the invoice paid and closes the
    // receive button.
    detail.build();
    on_next_modal([](QDialog* receipt) { receipt->accept(); });
    detail.add_receipt();
    ASSERT_TRUE(detail.invoice());
    EXPECT_EQ(detail.invoice()->payment_status, QStringLiteral("paid"));
    EXPECT_FALSE(detail.receive_button()->isEnabled());
    EXPECT_EQ(detail.tabs()->tabText(1), QStringLiteral("سوابق دریافت (۲)"));

    detail.remove_receipt(detail.invoice()->receipts.front().id);
    EXPECT_EQ(questions.back(), QStringLiteral("حذف دریافت|این سابقه دریافت حذف شود؟"));
    // Whichever of the two receipts goes, 600 or 400 remains, so the invoice falls back to partly
    // paid and can take money again.
    EXPECT_EQ(detail.invoice()->payment_status, QStringLiteral("partial"));
    EXPECT_TRUE(detail.receive_button()->isEnabled());

    service->cancel(id);
    // The cancellation went through the service behind the dialog's back, so it shows here after a
    // rebuild. A cancelled invoice takes no receipts but can still be edited.
    detail.build();
    EXPECT_FALSE(detail.receive_button()->isEnabled());
    EXPECT_TRUE(detail.edit_button()->isEnabled());
}

QString pdf_text(const QString& path)
{
    QProcess p;
    // The dash makes pdftotext write to standard output instead of a file beside the PDF.
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    // Text in a PDF may come back as the joined presentation forms of Arabic letters. NFKC folds
    // these into the plain letters that the expected strings are written with.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Direction marks can stand between characters and would make a plain search miss text that is
    // there.
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    return text;
}

TEST_F(SalesInvoiceScreens, ThePdfHoldsTheInvoiceAsTyped)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    SalesInvoiceValues v = invoice_values(QStringLiteral("SF-14030507-001"));
    // The name holds an ampersand and a tag. Both must be printed as typed, neither taken as
    // markup nor shown as escape codes.
    v.customer_name = QStringLiteral("پخش & <b>نوین</b>");
    const qint64 id = service->create(v, {invoice_line(2.5, 45'001)});
    SalesInvoiceDetailDialog detail(service, id);
    const QString folder = make_temp_folder(QStringLiteral("invoice-pdf"));
    QString proposed;
    // Stands in for the save dialog, keeps the proposed file name and returns a path without an
    // extension. The file is then looked for at x.pdf, so the export has to add the ending itself.
    ui_seams().save_file = [&](QWidget*, const QString&, const QString& name, const QString&) -> QString {
        proposed = name;
        return folder + QStringLiteral("/x");
    };
    detail.export_pdf();
    EXPECT_EQ(proposed, QStringLiteral("فاکتور-SF-14030507-001.pdf"));
    EXPECT_EQ(infos, QStringList{QStringLiteral("خروجی فاکتور|فایل PDF با موفقیت ذخیره شد.")});
    const QString pdf = folder + QStringLiteral("/x.pdf");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");
    const QString text = pdf_text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("۱۱۲٬۵۰۲")));
    EXPECT_TRUE(text.contains(QStringLiteral("نوین")));
    EXPECT_TRUE(text.contains(QStringLiteral("<b")));
    EXPECT_FALSE(text.contains(QStringLiteral("&amp;")) || text.contains(QStringLiteral("&lt;")));
    // With the variable set, the first page is also kept as a PNG at 80 dpi for looking at; the
    // checks do not depend on it.
    const QString shots = qEnvironmentVariable("KALVENTORA_SALES_SHOTS");
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), pdf, shots + QStringLiteral("/invoice-pdf")});

    // A target that cannot be written warns instead of claiming success.
    infos.clear();
    // The folder "missing" is not created, so the file cannot be opened for writing.
    const QString unwritable = folder + QStringLiteral("/missing/y.PDF");
    ui_seams().save_file = [unwritable](QWidget*, const QString&, const QString&, const QString&) { return unwritable; };
    detail.export_pdf();
    EXPECT_TRUE(infos.isEmpty());
    ASSERT_EQ(warnings.size(), 1);
    // Pins the title and leaves the rest of the message open.
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("خروجی فاکتور|")));
}

TEST_F(SalesInvoiceScreens, ThePageFiltersCardsAndPages)
{
    // The active set becomes 21 invoices of 1,000 and one of 500, the latter with 200 received.
    // The cancelled 7,000 must stay out of the default view.
    for (int i = 1; i <= 21; ++i) invoice(QStringLiteral("SF-%1").arg(i), 1'000);
    const qint64 cancelled = invoice(QStringLiteral("SF-99"), 7'000);
    service->cancel(cancelled);
    const qint64 received = invoice(QStringLiteral("SF-50"), 500);
    service->add_receipt(received, {.amount = 200, .receipt_date = QStringLiteral("1403/05/07")});

    SalesInvoicesPage page(service);
    EXPECT_EQ(page.document_filter()->currentText(), QStringLiteral("اسناد فعال"));
    EXPECT_EQ(page.table()->rowCount(), 20);
    EXPECT_EQ(page.pager()->page_count(), 2);
    // The cards cover the whole filtered set, not the visible page: 22 invoices, 21 x 1,000 + 500
    // = 21,500 in total, 200 received and 21,300 outstanding. The table shows 20 of the 22 rows,
    // which leaves 2 for the second page.
    EXPECT_EQ(page.card(0)->text(), QStringLiteral("۲۲"));
    EXPECT_EQ(page.card(1)->text(), QStringLiteral("۲۱٬۵۰۰ ریال"));
    EXPECT_EQ(page.card(2)->text(), QStringLiteral("۲۰۰ ریال"));
    EXPECT_EQ(page.card(3)->text(), QStringLiteral("۲۱٬۳۰۰ ریال"));
    for (const SalesInvoice& r : page.rows()) EXPECT_NE(r.id, cancelled);
    page.pager()->next()->click();
    EXPECT_EQ(page.table()->rowCount(), 2);

    page.document_filter()->setCurrentIndex(page.document_filter()->findData(QStringLiteral("cancelled")));
    EXPECT_EQ(page.card(0)->text(), QStringLiteral("۱"));
    // The cancelled invoice is counted, but its 7,000 does not enter the amount.
    EXPECT_EQ(page.card(1)->text(), QStringLiteral("۰ ریال"));
    ASSERT_EQ(page.table()->rowCount(), 1);
    auto* menu_button = page.table()->cellWidget(0, 9)->findChild<QToolButton*>();
    ASSERT_TRUE(menu_button && menu_button->menu());
    QStringList entries;
    for (QAction* a : menu_button->menu()->actions()) entries << a->text();
    // The whole list is compared, so a cancelled invoice offers editing and deleting and no
    // further command.
    EXPECT_EQ(entries, QStringList({QStringLiteral("ویرایش فاکتور"), QStringLiteral("حذف فاکتور")}));

    // This invoice is not in the current view, since the page still filters for cancelled ones.
    // The command works by id, and the service refuses because a receipt exists.
    page.delete_invoice(received);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("حذف فاکتور|فاکتور دارای سابقه دریافت است؛ ابتدا دریافت اشتباه را حذف کنید.")});
    EXPECT_TRUE(service->get(received));
}

// On the smallest screen the editor's line table shows several whole rows, not one and a half.
TEST_F(SalesInvoiceScreens, AtTheSmallestScreenTheLineTableHasRoomForSeveralRows)
{
    apply_application_look(*qApp);
    SalesInvoiceEditorDialog editor(service, std::nullopt);
    // The dialog must be shown and its events processed before its geometry means anything. The
    // look is applied first because it decides the fonts and row heights being measured.
    editor.show();
    QApplication::processEvents();
    ASSERT_LE(editor.frameGeometry().height(), 768);
    const auto* table = editor.findChild<QTableWidget*>(QStringLiteral("salesInvoiceItems"));
    ASSERT_TRUE(table);
    EXPECT_TRUE(in_sight(table));
    EXPECT_GE(table->viewport()->height(), 3 * table->rowHeight(0));
    editor.hide();
}

}  // namespace
