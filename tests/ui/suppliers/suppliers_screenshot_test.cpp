// Renders the suppliers page, its form and profile and the cheque printing
// dialog in the application's real look, at the two screen sizes the program
// is made for. The pictures go to KALVENTORA_SUPPLIER_SHOTS when set (for a
// person to look at), else to a temp folder; the test pins the right-to-left order.

#include "ui/check_printing/check_print_dialog.h"
#include "ui/suppliers/companies_page.h"
#include "ui/suppliers/company_details_dialog.h"
#include "ui/suppliers/company_dialog.h"

#include "app/application/services/check_print_service.h"
#include "app/application/services/company_service.h"
#include "app/infrastructure/repositories/company_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/shell/app_startup.h"
#include "ui/widgets/form_alignment.h"
#include "ui/widgets/ui_seams.h"

#include "support/catalog_builders.h"
#include "support/purchase_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// The folder is settled on the first call and kept in a static, so all pictures of a run land
// together; changing the variable later has no effect.
QString supplier_shot_folder()
{
    static const QString folder = [] {
        const QString chosen = qEnvironmentVariable("KALVENTORA_SUPPLIER_SHOTS");
        const QString f = chosen.isEmpty() ? make_temp_folder(QStringLiteral("shots")) : chosen;
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// Named after the screen's width, so runs on two screens keep both.
void save_supplier_shot(QWidget& widget, const QString& name, QSize size)
{
    const QSize screen = QApplication::primaryScreen()->availableSize();
    // Width and height are limited separately: 1320 x 790 on a screen with 1280 x 1000 available
    // becomes 1280 x 790.
    widget.resize(size.boundedTo(screen));
    widget.show();
    // Lets layout and painting finish before the grab. The position checks in the test also rely
    // on this, as a widget that was never shown has no final geometry.
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    // ASSERT leaves only this helper; the calling test goes on with its next step.
    ASSERT_FALSE(picture.isNull());
    // The name takes the full screen width and not the available one, so a taskbar at the side
    // doesn't change it: on a screen 1920 wide, "cheque-print" becomes "cheque-print-1920.png".
    EXPECT_TRUE(picture.save(supplier_shot_folder() + QLatin1Char('/') + name + QLatin1Char('-') +
                             QString::number(QApplication::primaryScreen()->size().width()) + QStringLiteral(".png")));
}

// A drawn stand-in for a scanned leaf: a tinted band and a few printed rules.
QString leaf_scan()
{
    QImage image(850, 425, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#F3F7EC")));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(QStringLiteral("#9DB48A")), 2));
    // Five rules from x 60 to 800. The first lies at y 100, well below the band, which fills only
    // the top 40 rows and so covers none of them.
    for (int y : {100, 145, 215, 285, 340}) painter.drawLine(60, y, 800, y);
    painter.fillRect(QRect(0, 0, 850, 40), QColor(QStringLiteral("#C9DDB4")));
    // Painting has to end before the image is saved, so that the file holds every stroke.
    painter.end();
    const QString path = make_temp_folder(QStringLiteral("scan")) + QStringLiteral("/mellat-leaf.png");
    image.save(path);
    return path;
}
}  // namespace

// Builds one store with three suppliers, then renders the page, the forms, the profile and the
// cheque dialog in turn. The order matters: each position check follows the shot that laid its
// widget out.
TEST(SupplierScreens, RenderRightToLeftInThePackagedFont)
{
    // The look and the form alignment go on the application before any widget is built, so every
    // screen below gets them from the start.
    const QString family = apply_application_look(*qApp);
    install_form_alignment(qApp);
    EXPECT_TRUE(family.startsWith(QStringLiteral("Vazirmatn"))) << family.toStdString();

    auto db = shared_store(QStringLiteral("supplier-shots"));
    auto service = std::make_shared<CompanyService>(std::make_shared<CompanyRepository>(db), owner_guard());
    const qint64 bank = add_account(*db, QStringLiteral("بانک ملت"), QStringLiteral("bank"), 0);
    const qint64 group = service->groups().front().id;
    // This supplier has every field filled, two invoices and a delivered cheque, so its form and
    // profile have something to show in each part. The other two leave most fields empty.
    const qint64 alborz = service->create({.name = "پخش البرز", .group_id = group, .contact_name = "رضا کریمی",
                                           .phone = "021-44556677", .mobile = "09121234567",
                                           .national_id = "10320000001", .default_due_days = 60,
                                           .address = "تهران، خیابان ولیعصر", .description = "تسویه ماهانه"});
    const qint64 dana = service->create({.name = "داروگستر دانا", .phone = "021-88001122"});
    service->create({.name = "مهر پخش", .default_due_days = 30});
    add_invoice(*db, alborz, "F-1203", 48'500'000, QStringLiteral("۱۴۰۳/۰۲/۱۵"), 60);
    add_legacy_check(*db, add_invoice(*db, alborz, "F-1219", 12'000'000, QStringLiteral("۱۴۰۳/۰۳/۰۲")), bank, "۷۷۱۲۰۰",
                     12'000'000, QStringLiteral("delivered"));
    add_invoice(*db, dana, "D-77", 3'250'000, QStringLiteral("۱۴۰۳/۰۱/۲۰"));

    CompaniesPage page(service);
    page.refresh();
    // The page as the shell shows it: beside the sidebar, under the header.
    const QSize screen = QApplication::primaryScreen()->availableSize();
    // Leaves 250 in width for the sidebar and 90 in height for the header: an available 1920 x
    // 1040 gives a page of 1670 x 950.
    save_supplier_shot(page, QStringLiteral("suppliers-page"), screen - QSize(250, 90));
    const QLabel* heading = page.findChild<QLabel*>(QStringLiteral("pageHeading"));
    ASSERT_TRUE(heading);
    EXPECT_LT(heading->mapTo(&page, QPoint(0, 0)).x(), page.width() / 2);  // the title at the left end
    // mapTo() turns each corner into page coordinates, so widgets in different containers can be
    // compared. Reading from the right, the first card has the larger x.
    EXPECT_GT(page.active_summary()->mapTo(&page, QPoint(0, 0)).x(), page.check_summary()->mapTo(&page, QPoint(0, 0)).x());
    // Reading from the right: the new-supplier button, then the group manager's.
    const QPushButton* add = page.findChild<QPushButton*>(QStringLiteral("primaryButton"));
    ASSERT_TRUE(add);
    EXPECT_GT(add->mapTo(&page, QPoint(0, 0)).x(), page.groups_button()->mapTo(&page, QPoint(0, 0)).x());
    EXPECT_GT(page.groups_button()->mapTo(&page, QPoint(0, 0)).x(), page.width() / 2);

    // Given a stored supplier, the form opens filled in; the one built below without it shows the
    // state for a new supplier.
    CompanyDialog form(service, service->get(alborz));
    save_supplier_shot(form, QStringLiteral("supplier-form"), form.sizeHint());
    CompanyDialog empty_form(service);
    save_supplier_shot(empty_form, QStringLiteral("supplier-form-new"), empty_form.sizeHint());
    CompanyDetailsDialog profile(service->profile(alborz));
    save_supplier_shot(profile, QStringLiteral("supplier-profile"), QSize(1080, 720));

    const QString leaves = make_temp_folder(QStringLiteral("leaves"));
    auto printing = std::make_shared<CheckPrintService>(db, owner_guard(), leaves);
    // Put together by hand and not read from the store, with the number, amount, bank account and
    // invoice of the cheque added above.
    const ManagedCheck cheque{.id = 1, .source = "legacy", .check_number = "۷۷۱۲۰۰", .amount = 12'000'000,
                              .due_date = "1403/05/20", .status = "delivered", .bank_name = "ملت", .account_id = bank,
                              .company_name = "پخش البرز", .account_name = "بانک ملت", .invoice_numbers = "F-1219"};
    // Rendered before an image is picked, to show the dialog without a scan.
    CheckPrintDialog bare(printing, cheque);
    save_supplier_shot(bare, QStringLiteral("cheque-print-no-image"), QSize(1320, 790));
    const QString scan = leaf_scan();
    // Answers the file chooser with the drawn leaf, so no file dialog opens. The lambda refers to
    // a local variable and this test has no fixture to clean up, so the seams are reset right
    // after use.
    ui_seams().open_file = [&](QWidget*, const QString&, const QString&, const QString&) { return scan; };
    CheckPrintDialog dialog(printing, cheque);
    dialog.choose_image();
    reset_ui_seams();
    save_supplier_shot(dialog, QStringLiteral("cheque-print"), QSize(1320, 790));
    dialog.preview()->grab();
    // Clicks the middle of the payee's area, in the preview's own coordinates. hit_area() works in
    // fractions, hence toPoint(), and the click has to select that same field.
    QTest::mouseClick(dialog.preview(), Qt::LeftButton, {},
                      dialog.preview()->hit_area(check_print_field_index("payee")).center().toPoint());
    save_supplier_shot(dialog, QStringLiteral("cheque-print-selected"), QSize(1320, 790));
    EXPECT_EQ(dialog.preview()->selected_field(), check_print_field_index("payee"));
    auto* settings = dialog.findChild<QScrollArea*>(QStringLiteral("checkPrintSettingsScroll"));
    ASSERT_TRUE(settings);
    // The scroll range is known only once the dialog has been laid out, which the earlier shots
    // have done. Going to its end brings the lowest settings into the last picture.
    settings->verticalScrollBar()->setValue(settings->verticalScrollBar()->maximum());
    save_supplier_shot(dialog, QStringLiteral("cheque-print-calibration"), QSize(1320, 790));
}
