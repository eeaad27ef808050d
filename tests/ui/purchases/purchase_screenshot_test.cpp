// Renders the purchase screens in the application's real look. The pictures go
// to KALVENTORA_PURCHASE_SHOTS when set (for a person to look at), else to a
// temp folder; the test pins what must hold on every screen size.

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "support/purchase_builders.h"
#include "support/test_environment.h"
#include "ui/shell/app_startup.h"
#include "ui/purchases/company_group_manager_dialog.h"
#include "ui/widgets/form_alignment.h"
#include "ui/purchases/invoice_dialog.h"
#include "ui/purchases/invoice_due_filter_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/purchases/payment_dialog.h"
#include "ui/purchases/purchase_page.h"
#include "ui/purchases/purchase_books.h"
#include "ui/purchases/settlement_dialog.h"

#include "support/catalog_builders.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {
// An unset variable and an empty one are treated alike: both lead to a temp folder. The function
// runs for each picture, which works because mkpath also succeeds when the folder already exists.
QString purchase_shot_folder()
{
    const QString chosen = qEnvironmentVariable("KALVENTORA_PURCHASE_SHOTS");
    const QString folder = chosen.isEmpty() ? make_temp_folder(QStringLiteral("purchase-shots")) : chosen;
    QDir().mkpath(folder);
    return folder;
}

// Shows the widget, saves its picture and checks its size. It returns void because ASSERT needs
// that; a failed ASSERT leaves this helper, while the calling test goes on to its next picture.
void save_purchase_shot(QWidget& widget, const QString& name)
{
    widget.show();
    // Lets the pending layout and paint events run first, so that the picture has the final sizes.
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(purchase_shot_folder() + QLatin1Char('/') + name + QStringLiteral(".png")));
    // Nothing may stand outside the screen's available area.
    const QRect screen = widget.screen()->availableGeometry();
    // frameGeometry includes the window's title bar and borders, which take up screen space as
    // well.
    EXPECT_LE(widget.frameGeometry().width(), screen.width()) << name.toStdString();
    EXPECT_LE(widget.frameGeometry().height(), screen.height()) << name.toStdString();
}

QString shot_days_ago(qint64 days) { return add_days_local(today_local_key_text(), -days); }

// A month of a pharmacy's buying: several suppliers, every status, near and far due dates.
qint64 fill_books(const Database& db)
{
    // Returns the id of the invoice that the settlement and payment pictures are built on.
    const qint64 alborz = add_company(db, QStringLiteral("پخش البرز"));
    const qint64 hejrat = add_company(db, QStringLiteral("داروپخش هجرت"));
    const qint64 razi = add_company(db, QStringLiteral("پخش رازی"));
    const qint64 bank = add_account(db, QStringLiteral("بانک ملت"), QStringLiteral("bank"), 250'000'000);
    add_account(db, QStringLiteral("صندوق داروخانه"), QStringLiteral("cash"), 40'000'000);
    const qint64 companies[3] = {alborz, hejrat, razi};
    qint64 featured = 0;
    for (int i = 1; i <= 26; ++i) {
        // With i = 25 this gives 12,500,000 × (25 % 7 + 1) = 62,500,000, issued 25 days ago with
        // 30 + 1 × 10 = 40 days to pay, so it is due in 15 days. With i = 1 the issue is 49 days
        // back and the invoice is 9 days late. Every fourth invoice has 0 days and so no due date.
        const qint64 id = add_invoice(db, companies[i % 3], QStringLiteral("INV-%1").arg(1400 + i),
                                      qint64(1'250'000) * (i % 7 + 1) * 10, shot_days_ago(50 - i), i % 4 == 0 ? 0 : 30 + i % 3 * 10);
        if (i == 25) featured = id;
        // The cheque covers 20,000,000 of this invoice's 50,000,000.
        if (i == 24) add_legacy_check(db, id, bank, QStringLiteral("۸۸۲۱۰۴"), 20'000'000);
    }
    return featured;
}
}  // namespace

// Takes all the pictures in one test, since the screens build on the same signed-in window and the
// same books.
TEST(PurchaseScreens, RenderRightToLeftInThePackagedFont)
{
    // The look and the alignment filter are applied to the whole application, so they come before
    // the first widget and are undone at the end.
    const QString family = apply_application_look(*qApp);
    FormAlignmentFilter* alignment = install_form_alignment(qApp);
    EXPECT_TRUE(family.startsWith(QStringLiteral("Vazirmatn"))) << family.toStdString();

    auto pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>());
    const auto [auth, session] = sign_in_owner(*pharmacies);
    {
        // The inner scope ends the window and its dialogs before the alignment filter is deleted
        // below.
        MainWindow window(pharmacies, CloudContext{}, session, auth);
        // The books are filled through the window's own container, so the window and the test work
        // on the same database.
        AppContainer& container = *window.shared_container();
        const qint64 featured = fill_books(*container.database);
        const qint64 account = container.account_service->list().front().id;
        // The amount includes the discount: 2.5% of 30,000,000 is 750,000, which leaves 29,250,000
        // as the money paid. The payment must exist before the edit picture, which takes it from
        // the invoice's list.
        container.invoice_service->register_payment({.invoice_id = featured, .account_id = account,
                                                     .payment_method = QStringLiteral("cash"), .amount = 30'000'000,
                                                     .discount_percent = 2.5, .payment_date = shot_days_ago(3),
                                                     .notes = QStringLiteral("کارتبهکارت"),
                                                     .amount_is_settlement_total = true});
        window.resize(window.screen()->availableGeometry().size());
        window.show_page(1);
        save_purchase_shot(window, QStringLiteral("purchase-page"));
        auto* page = window.findChild<PurchasePage*>();
        ASSERT_NE(page, nullptr);
        // 26 invoices were added, and one page holds 20 of them.
        EXPECT_EQ(page->table()->rowCount(), 20);
        EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
        page->set_due_filter(InvoiceDueFilterValues{.mode = QStringLiteral("count"), .count = 5});
        save_purchase_shot(window, QStringLiteral("purchase-page-due-filter"));

        // The dialogs stand on the stack with the window as their parent. Declared after it, they
        // are destroyed before it, so the window does not try to delete them.
        SettlementDialog settlement(container, featured, &window);
        save_purchase_shot(settlement, QStringLiteral("settlement"));
        const PurchaseInvoice invoice = *container.invoice_service->get_invoice(featured);
        // No payment is passed here, so the form opens for a new one; the next dialog gets the
        // stored payment and opens for editing.
        PaymentDialog payment(container.account_service, invoice, std::nullopt, QStringLiteral("cash"), &window);
        save_purchase_shot(payment, QStringLiteral("payment"));
        PaymentDialog edit(container.account_service, invoice, container.invoice_service->list_payments(featured).front(),
                           QStringLiteral("cash"), &window);
        save_purchase_shot(edit, QStringLiteral("payment-edit"));
        InvoiceDialog form(container.company_service, invoice.company_id, QString(), std::nullopt, &window);
        form.number_field()->setText(QStringLiteral("INV-1500"));
        form.total_field()->setText(QStringLiteral("48500000"));
        form.notes_field()->setText(QStringLiteral("داروهای یخچالی"));
        save_purchase_shot(form, QStringLiteral("invoice-form"));
        InvoiceDueFilterDialog due(std::nullopt, &window);
        save_purchase_shot(due, QStringLiteral("due-filter"));
        // The group is created before the dialog, so it is already there when the dialog is built.
        container.company_service->create_group(QStringLiteral("پخش سراسری"));
        CompanyGroupManagerDialog groups(container.company_service, &window);
        save_purchase_shot(groups, QStringLiteral("group-manager"));
    }
    // The application object outlives this test. Removing the filter and the style sheet keeps
    // them from reaching tests that run later in the same process.
    delete alignment;
    qApp->setStyleSheet(QString());
}
