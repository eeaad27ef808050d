/*
 * Tests the cheque printing dialog from its stored template to the finished page. A fixture gives
 * each test a store, a print service and folders, and replaces the message boxes with a recorder,
 * so a test can read what the user was told. Printing tests write a PDF, then measure it with the
 * poppler tools as text, page size or pixels, and skip when those tools are absent. The others
 * drive the dialog and its preview directly and compare the template, the stored setting or the
 * image folder.
 */
#include "ui/check_printing/check_print_dialog.h"

#include "app/application/services/check_print_service.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/shell/app_startup.h"
#include "ui/checks/check_screens.h"
#include "ui/widgets/ui_seams.h"

#include "support/catalog_builders.h"
#include "support/qstring_printing.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The account id selects the stored template: account 5 uses the setting
// "check_print_template_account_5". The other values are fixed because tests compare the printed
// texts with them, such as 12'500'000 with "۱۲٬۵۰۰٬۰۰۰ ریال".
ManagedCheck cheque(qint64 account_id)
{
    return {.id = 4, .source = "planned", .check_number = "۷۷۱۲۰۰", .amount = 12'500'000, .due_date = "1403/05/20",
            .status = "waiting", .bank_name = "ملت", .account_id = account_id, .company_name = "پخش البرز",
            .account_name = "جاری مرکزی", .invoice_numbers = "F-12"};
}

// Gives the tool's standard output, or an empty string when it cannot start or runs longer than 30
// seconds. The exit code is not looked at, so callers must check what they got.
QString run_tool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool poppler_present()
{
    for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

// pdftotext gives shaped letters and direction marks; compare the letters
// alone. The typeface's "لی" ligature maps back to "ل" only, so "ی" is left out too.
QString without_blanks(const QString& text)
{
    // Compatibility normalization turns shaped letter forms back into plain letters. It runs
    // before the removal so that a "ی" hidden in a shaped form or ligature is dropped as well.
    // Both sides of a comparison must pass through here.
    QString letters = text.normalized(QString::NormalizationForm_KC);
    letters.remove(QRegularExpression(QStringLiteral("[\\s\\x{202A}-\\x{202E}\\x{06CC}]")));
    return letters;
}

// Leaves some room for colour shifts from scaling and rasterizing; white fails on green and blue.
bool reddish(const QColor& c) { return c.red() > 240 && c.green() < 20 && c.blue() < 20; }

// Members are built in the order written, so the store and the folder must stand before the
// service that takes them. Source scans and PDFs go to a folder of their own, which lets a test
// count the files in the service's folder exactly.
struct Printing : ::testing::Test {
    std::shared_ptr<Database> db = shared_store(QStringLiteral("check-print"));
    QString folder = make_temp_folder(QStringLiteral("leaves"));
    QString scans = make_temp_folder(QStringLiteral("scans"));
    std::shared_ptr<CheckPrintService> service = std::make_shared<CheckPrintService>(db, owner_guard(), folder);
    // The last message shown, as "title|text"; warnings and information are recorded alike.
    QString told;

    void SetUp() override
    {
        const auto record = [this](QWidget*, const QString& title, const QString& text) { told = title + "|" + text; };
        ui_seams().warning = record;
        ui_seams().information = record;
        // Questions are answered with yes, so no test stops at a confirmation.
        ui_seams().question = [](QWidget*, const QString&, const QString&) { return true; };
    }
    // The recorders capture this fixture, so they must be gone from the shared seams before it is
    // destroyed.
    void TearDown() override { reset_ui_seams(); }

    QString red_scan(const QString& name)
    {
        // Twice as wide as high, like the default leaf of 170 × 85 mm.
        QImage image(340, 170, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = QDir(scans).filePath(name);
        image.save(path);
        return path;
    }

    // Prints to a PDF file and gives its path.
    QString print_pdf(CheckPrintDialog& dialog, const QString& name)
    {
        // Starts from the dialog's own printer and changes only the output, so the page size
        // measured later is the one the dialog chose.
        std::unique_ptr<QPrinter> printer = dialog.make_printer();
        EXPECT_TRUE(printer);
        const QString path = QDir(scans).filePath(name);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        EXPECT_TRUE(dialog.render_to_printer(printer.get()));
        return path;
    }

    QImage raster_at(const QString& pdf, int dpi)
    {
        // Drops ".pdf" and adds the resolution, so "default.pdf" at 60 dpi becomes "default60.png"
        // and two resolutions of one PDF do not overwrite each other. If pdftoppm fails, the image
        // returned is null.
        const QString stem = pdf.chopped(4) + QString::number(dpi);
        run_tool(QStringLiteral("pdftoppm"), {"-png", "-r", QString::number(dpi), "-singlefile", pdf, stem});
        return QImage(stem + ".png");
    }
    // At 60 dpi the default leaf is about 402 × 201 pixels, and the pixel (4, 4) read by the tests
    // lies nearly 2 mm in from the top left corner.
    QImage raster(const QString& pdf) { return raster_at(pdf, 60); }
};

TEST_F(Printing, WithoutTemplateOnePageOfTheDefaultLeafHoldsTheTexts)
{
    if (!poppler_present()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdftoppm) are not installed";
    apply_application_look(*qApp);  // the packaged typeface, as the program prints
    CheckPrintDialog dialog(service, cheque(3));
    EXPECT_EQ(dialog.current_template(), DEFAULT_TEMPLATE());
    EXPECT_EQ(dialog.image_name_label()->text(), "بدون تصویر");
    const QString pdf = print_pdf(dialog, QStringLiteral("default.pdf"));

    const QString info = run_tool(QStringLiteral("pdfinfo"), {pdf});
    // The line end after the 1 keeps counts such as 10 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // 170 mm / 25.4 × 72 is 481.9 points, and 85 mm is 240.9.
    EXPECT_NEAR(size.captured(1).toDouble(), 482, 1);
    EXPECT_NEAR(size.captured(2).toDouble(), 241, 1);

    const QString text = without_blanks(run_tool(QStringLiteral("pdftotext"), {"-enc", "UTF-8", pdf, "-"}));
    const CheckPrintTexts values = dialog.print_values();
    for (int field : {check_print_field_index("payee"), check_print_field_index("amount_words"),
                      check_print_field_index("date_words")}) {
        // An empty value would be found in any text, so the check below would prove nothing
        // without this one.
        ASSERT_FALSE(values[std::size_t(field)].isEmpty());
        EXPECT_TRUE(text.contains(without_blanks(values[std::size_t(field)]))) << values[std::size_t(field)].toStdString() << "\n" << text.toStdString();
    }
    const QImage page = raster(pdf);
    ASSERT_FALSE(page.isNull());
    // For a person to look at, when asked for.
    const QString shots = qEnvironmentVariable("KALVENTORA_SUPPLIER_SHOTS");
    if (!shots.isEmpty() && QDir().mkpath(shots)) raster_at(pdf, 150).save(shots + "/cheque-default-pdf.png");
    // No image was chosen, so the corner stays paper white.
    EXPECT_EQ(page.pixelColor(4, 4), QColor(Qt::white));
}

// The printer dialog puts its own paper and margins on the printer; the cheque
// still comes out on the leaf, at one millimetre per millimetre.
TEST_F(Printing, WhateverPaperThePrinterDialogChoseTheChequeIsPrintedOnTheLeaf)
{
    if (!poppler_present()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdftoppm) are not installed";
    apply_application_look(*qApp);
    CheckPrintDialog dialog(service, cheque(3));
    const QString pdf = QDir(scans).filePath(QStringLiteral("through-dialog.pdf"));
    int dialogs = 0;
    // Takes the place of the user in the printer dialog: it sends the output to a file, sets
    // Letter landscape with 12 mm margins and accepts. The changes reach the very printer the
    // dialog was given.
    ui_seams().run_dialog = [&](QDialog* shown) {
        ++dialogs;
        QPrinter* printer = qobject_cast<QPrintDialog*>(shown)->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setFullPage(false);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageOrientation(QPageLayout::Landscape);
        printer->setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        return int(QDialog::Accepted);
    };
    dialog.print_check();
    // Stops here if no printer dialog was run, since nothing would then have directed the output
    // to this file.
    ASSERT_EQ(dialogs, 1);

    const QString info = run_tool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // The leaf's own size in points, about 482 × 241, where Letter landscape would give 792 × 612.
    EXPECT_NEAR(size.captured(1).toDouble(), 170 / 25.4 * 72, 1);
    EXPECT_NEAR(size.captured(2).toDouble(), 85 / 25.4 * 72, 1);

    // The date sits in its 45 mm box from 112 mm, 13 mm down, against the box's right edge.
    const QString boxes = run_tool(QStringLiteral("pdftotext"), {"-bbox", "-enc", "UTF-8", pdf, "-"});
    // Captures the left, top, right and bottom of the first word holding the year. Excluding "<"
    // keeps the match inside that one word's element.
    const QRegularExpressionMatch date = QRegularExpression(QStringLiteral(
        "xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">[^<]*۱۴۰۳")).match(boxes);
    ASSERT_TRUE(date.hasMatch()) << boxes.toStdString();
    // Poppler reports points; one point is 25.4 / 72 mm.
    const auto mm = [&](int i) { return date.captured(i).toDouble() * 25.4 / 72; };
    EXPECT_GT(mm(1), 112);
    // The box ends at 112 + 45 = 157 mm.
    EXPECT_NEAR(mm(3), 157, 3);
    // The height of 13 mm runs through the word: its top lies above that line and its bottom
    // below.
    EXPECT_LT(mm(2), 13);
    EXPECT_GT(mm(4), 13);
}

TEST_F(Printing, TheLeafImagePrintsOnlyWhenTheBoxIsTicked)
{
    if (!poppler_present()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdftoppm) are not installed";
    CheckPrintDialog dialog(service, cheque(3));
    ui_seams().open_file = [&](QWidget*, const QString&, const QString&, const QString&) { return red_scan("leaf.png"); };
    dialog.choose_image();
    // The image is already chosen at this point, but with the box unticked the corner must stay
    // white.
    EXPECT_EQ(raster(print_pdf(dialog, QStringLiteral("plain.pdf"))).pixelColor(4, 4), QColor(Qt::white));
    dialog.background_box()->setChecked(true);
    EXPECT_TRUE(reddish(raster(print_pdf(dialog, QStringLiteral("backed.pdf"))).pixelColor(4, 4)));
}

TEST_F(Printing, SavingStoresTheAccountsTemplateAndLoadingFallsBack)
{
    {
        // The block ends this dialog before the template is read back, so the new one below can
        // get the width only from the store.
        CheckPrintDialog dialog(service, cheque(5));
        dialog.width_box()->setValue(180);
        dialog.save_template();
        EXPECT_EQ(told, "قالب چاپ چک|قالب و موقعیت فیلدها برای این حساب بانکی ذخیره شد.");
    }
    EXPECT_TRUE(db->get_setting("check_print_template_account_5").contains("\"width_mm\":180"));
    EXPECT_EQ(CheckPrintDialog(service, cheque(5)).current_template().width_mm, 180.0);

    // A template holding a single coordinate: y comes from the store as 40, while the missing x
    // falls back to the default 25.
    db->set_setting(QStringLiteral("check_print_template_account_5"), QStringLiteral("{\"fields\": {\"payee\": {\"y\": 40}}}"));
    CheckPrintDialog partial(service, cheque(5));
    const int payee = check_print_field_index("payee");
    EXPECT_EQ(partial.current_template().fields[payee].y, 40.0);
    EXPECT_EQ(partial.current_template().fields[payee].x, 25.0);
    // The second argument picks the coordinate: 0 is x and 1 is y.
    EXPECT_EQ(partial.field_box(payee, 1)->value(), 40.0);
    // Text that cannot be parsed gives the whole default template instead of an error.
    db->set_setting(QStringLiteral("check_print_template_account_5"), QStringLiteral("not json"));
    EXPECT_EQ(CheckPrintDialog(service, cheque(5)).current_template(), DEFAULT_TEMPLATE());
}

TEST_F(Printing, ImagesAddedTwiceRemovedAndLostKeepTheGalleryTrue)
{
    CheckPrintDialog dialog(service, cheque(3));
    // The suffix is in capitals, so choosing an image must accept that spelling too.
    const QString scan = red_scan("mellat.PNG");
    ui_seams().open_file = [&](QWidget*, const QString&, const QString&, const QString&) { return scan; };
    dialog.choose_image();
    // The same file again: the template, the folder and the gallery must each still hold one
    // image, and that image stays the active one.
    dialog.choose_image();
    const CheckPrintTemplate stored = service->load_template(3);
    ASSERT_EQ(stored.images.size(), 1);
    EXPECT_EQ(stored.image_path, stored.images.first());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    const auto thumbs = dialog.gallery()->findChildren<QToolButton*>();
    ASSERT_EQ(thumbs.size(), 1);
    EXPECT_TRUE(thumbs.first()->property("selected").toBool());

    // Removing takes away both the stored file and its entry in the template.
    dialog.remove_active_image();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(service->load_template(3).images.isEmpty());
    EXPECT_EQ(dialog.image_name_label()->text(), "بدون تصویر");
    // With no active image left, a second removal only tells the user so.
    dialog.remove_active_image();
    EXPECT_EQ(told, "تصویر چک|تصویر فعالی انتخاب نشده است.");

    dialog.choose_image();
    // Deletes the stored file behind the dialog's back while the template still names it.
    // Selecting it must then report the loss and drop its thumbnail.
    QFile::remove(service->image_file(service->load_template(3).image_path));
    dialog.select_image(service->load_template(3).image_path);
    EXPECT_EQ(told, "تصویر چک|فایل تصویر انتخابشده پیدا نشد.");
    EXPECT_TRUE(dialog.gallery()->findChildren<QToolButton*>().isEmpty());
}

TEST_F(Printing, TextsFollowTheDateAndRefuseAnIncompletePrint)
{
    if (!poppler_present()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdftoppm) are not installed";
    CheckPrintDialog dialog(service, cheque(3));
    const CheckPrintTexts values = dialog.print_values();
    // The fields used here by number are 0 date, 2 payee, 3 amount in words, 4 amount and 5
    // invoices.
    EXPECT_EQ(values[0], "۱۴۰۳/۰۵/۲۰");
    EXPECT_EQ(values[2], "پخش البرز");
    EXPECT_EQ(values[4], "۱۲٬۵۰۰٬۰۰۰ ریال");
    EXPECT_EQ(values[5], "بابت فاکتورهای F-12");
    EXPECT_TRUE(values[3].endsWith("ریال"));

    // A word that is not a date empties the date in words instead of leaving the old one standing.
    dialog.date_field()->setText(QStringLiteral("فردا"));
    EXPECT_TRUE(dialog.date_words_field()->text().isEmpty());
    // render_to_printer prints what there is, even without a date; the refusal of incomplete data
    // comes from print_check below.
    const QString pdf = print_pdf(dialog, QStringLiteral("undated.pdf"));
    EXPECT_TRUE(run_tool(QStringLiteral("pdftotext"), {"-enc", "UTF-8", pdf, "-"}).contains("F-12"));

    // Blanks count as no payee. The date is still unusable as well, so the message alone does not
    // show which of the two caused the refusal.
    dialog.payee_field()->setText(QStringLiteral("  "));
    dialog.print_check();
    EXPECT_EQ(told, "اطلاعات چاپ|تاریخ، گیرنده و مبلغ به حروف را کامل کنید.");

    // A printer that cannot start says so rather than printing nothing in silence.
    std::unique_ptr<QPrinter> broken = dialog.make_printer();
    broken->setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF cannot be opened and painting cannot begin.
    broken->setOutputFileName(scans + "/missing-folder/cheque.pdf");
    EXPECT_FALSE(dialog.render_to_printer(broken.get()));
    EXPECT_EQ(told, "چاپ روی چک|چاپ آغاز نشد؛ چاپگر انتخابشده را بررسی کنید.");
}

TEST_F(Printing, FieldsMoveByMouseAndKeysWithinTheLeaf)
{
    CheckPrintDialog dialog(service, cheque(3));
    CheckPreview* preview = dialog.preview();
    preview->resize(900, 480);
    preview->grab();  // lays the fields out
    const int date = check_print_field_index("date");
    const int payee = check_print_field_index("payee");

    // No field is selected yet, so the key must move nothing and the date stays at 112 mm.
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(preview->layout(), dialog.current_template());
    EXPECT_EQ(preview->layout().fields[date].x, 112.0);

    // A click in the middle of a field's hit area selects it, and the arrow keys then act on it.
    QTest::mouseClick(preview, Qt::LeftButton, {}, preview->hit_area(date).center().toPoint());
    EXPECT_EQ(preview->selected_field(), date);
    // With Shift an arrow key moves the field 2 mm, from 112 to 114; without it the step is 0.5
    // mm, so Up takes y from 13 to 12.5.
    QTest::keyClick(preview, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(preview, Qt::Key_Up);
    EXPECT_EQ(dialog.current_template().fields[date].x, 114.0);
    EXPECT_EQ(dialog.current_template().fields[date].y, 12.5);
    EXPECT_EQ(dialog.field_box(date, 0)->value(), 114.0);

    // Positions are held to the leaf: x stops at 0 instead of -30, and y at the leaf height of 85
    // instead of 200.
    preview->move_field(date, -30, 200);
    EXPECT_EQ(dialog.current_template().fields[date].x, 0.0);
    EXPECT_EQ(dialog.current_template().fields[date].y, 85.0);
    preview->move_field(date, 500, 0);
    // The right limit counts the box width: 170 - 45 = 125 mm.
    EXPECT_EQ(dialog.current_template().fields[date].x, 170.0 - 45.0);

    // A short payee leaves most of its 130 mm box empty, and that part may hang off the left edge.
    preview->move_field(payee, -500, 29);
    // Some of the box must stay on the leaf, so x stops short of -130. The exact limit depends on
    // the width of the text, hence a range and not a value.
    EXPECT_LT(dialog.current_template().fields[payee].x, -60.0);
    EXPECT_GT(dialog.current_template().fields[payee].x, -130.0);
}

}  // namespace

TEST_F(Printing, AViewOnlyUserCanNeitherPrintNorPreview)
{
    // Same store and folder as the fixture's service; only the guard differs, so a refusal comes
    // from the user's rights.
    const auto viewer = std::make_shared<CheckPrintService>(db, guard_of(QStringLiteral("viewer")), folder);
    CheckPrintDialog dialog(viewer, cheque(3));
    int dialogs = 0;
    ui_seams().run_dialog = [&](QDialog*) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    for (const auto action : {&CheckPrintDialog::print_check, &CheckPrintDialog::open_print_preview}) {
        // Cleared each time, so the second action cannot pass on the message left by the first.
        told.clear();
        (dialog.*action)();
        EXPECT_EQ(told, "چاپ روی چک|شما اجازه انجام این کار را ندارید.");
    }
    // Both actions are refused before any dialog opens.
    EXPECT_EQ(dialogs, 0);
}
