// The sales invoice screens in the application's look at the page sizes of a
// 1366 x 768 and a 1920 x 1080 screen; KALVENTORA_SALES_SHOTS keeps the pictures.

#include "app/application/services/sales_invoice_service.h"
#include "app/core/clock.h"
#include "app/infrastructure/repositories/sales_invoice_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/sales_builders.h"
#include "support/store_rows.h"
#include "ui/shell/app_startup.h"
#include "ui/sales_invoices/sales_invoice_detail_dialog.h"
#include "ui/sales_invoices/sales_invoice_dialogs.h"
#include "ui/sales_invoices/sales_invoices_page.h"
#include "ui/support/screen_shots.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

// Fills a store with 23 varied invoices under a fixed clock, then saves pictures of the page, the
// editor, the receipt dialog and the detail dialog. The page is built anew for two sizes and also
// checked for its right-to-left arrangement. The id of the newest invoice is carried out of the
// filling loop and picks the records that the editor and the detail dialog open.
TEST(SalesInvoiceShots, ScreensStandRightToLeft)
{
    apply_application_look(*qApp);
    set_clock_override([] { return QDateTime(QDate(2024, 7, 28), QTime(10, 0)); });
    const auto db = shared_store(QStringLiteral("sales-invoice-shots"));
    const auto service = std::make_shared<SalesInvoiceService>(std::make_shared<SalesInvoiceRepository>(db), owner_guard());
    qint64 last = 0;
    for (int i = 1; i <= 23; ++i) {
        // Pads the counter to three digits, so 7 becomes SF-14030507-007.
        SalesInvoiceValues v = invoice_values(QStringLiteral("SF-14030507-%1").arg(i, 3, 10, QLatin1Char('0')));
        v.customer_name = i % 3 ? QStringLiteral("داروخانه دکتر رضایی") : QStringLiteral("کلینیک سلامت");
        v.customer_phone = QStringLiteral("09121234567");
        // Every fourth invoice was due six days before the fixed day, which puts past due dates
        // among the rows.
        if (i % 4 == 0) v.due_date = QStringLiteral("1403/05/01");
        last = service->create(v, {invoice_line(2.5, 45'001), invoice_line(3, 120'000, 5'000)});
        // Invoices 5, 10, 15 and 20 get a card receipt that covers part of their amount, for a mix
        // of payment states.
        if (i % 5 == 0) service->add_receipt(last, {.amount = 100'000, .receipt_date = QStringLiteral("1403/05/07"),
                                                    .method = QStringLiteral("card"), .reference = QStringLiteral("778812")});
    }
    for (const QSize& size : {QSize(1141, 702), QSize(1695, 1014)}) {
        SalesInvoicesPage page(service);
        page.resize(size);
        save_screen(page, "KALVENTORA_SALES_SHOTS", QStringLiteral("sales-invoices-page-%1").arg(size.width()));
        // The first column stands at the right, the new-invoice button at the left.
        const QHeaderView* header = page.table()->horizontalHeader();
        // Positions count from the left edge, so a larger one for column 0 means that it lies to
        // the right of column 1.
        EXPECT_GT(header->sectionViewportPosition(0), header->sectionViewportPosition(1));
        const auto* create = page.findChild<QPushButton*>(QStringLiteral("primaryButton"));
        ASSERT_TRUE(create);
        // mapTo gives the button's left edge in page coordinates; at a width of 1141 it must lie
        // left of 570.
        EXPECT_LT(create->mapTo(&page, QPoint()).x(), size.width() / 2);
    }
    SalesInvoiceEditorDialog editor(service, service->get(last));
    save_screen(editor, "KALVENTORA_SALES_SHOTS", QStringLiteral("sales-invoice-editor"));
    SalesInvoiceEditorDialog fresh(service, std::nullopt);
    save_screen(fresh, "KALVENTORA_SALES_SHOTS", QStringLiteral("sales-invoice-editor-new"));
    ReceiptDialog receipt(1'250'000);
    save_screen(receipt, "KALVENTORA_SALES_SHOTS", QStringLiteral("sales-invoice-receipt"));
    // Three below the last id is the twentieth invoice, as ids rise by one here. It is divisible
    // by both 4 and 5, so it has a past due date as well as a receipt to show.
    SalesInvoiceDetailDialog detail(service, last - 3);
    save_screen(detail, "KALVENTORA_SALES_SHOTS", QStringLiteral("sales-invoice-detail"));
    set_clock_override({});
}
