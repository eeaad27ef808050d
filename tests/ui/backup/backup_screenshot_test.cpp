// Renders the cloud backup page over the loopback service in the application's
// real look. The pictures go to KALVENTORA_BACKUP_SHOTS when set (for a person
// to look at), else to a temp folder.

#include "ui/backup/backup_page.h"

#include "app/application/backup_opener.h"
#include "support/backup_installation.h"
#include "support/catalog_builders.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"
#include "ui/app_startup.h"
#include "ui/support/screen_shots.h"
#include "ui/ui_seams.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

// The page talks to a server on this same thread, so its list arrives only while wait_until runs
// the event loop. Nothing may read the table before that wait has succeeded.
TEST(BackupScreens, RenderRightToLeftWithNothingClipped)
{
    // The look comes before any page is built, since the size hints compared below depend on the
    // font in force.
    const QString family = apply_application_look(*qApp);
    EXPECT_TRUE(family.startsWith(QStringLiteral("Vazirmatn"))) << family.toStdString();
    const TestCertificates certificates = make_test_certificates();
    TestHttpsServer server(certificates);
    TrustedTestCa trust(certificates);
    // Three backups, matching the row count awaited below. The sizes run from 1536 bytes to 48
    // million, and 734003200 of 2147483648 bytes is 700 MiB used of 2 GiB.
    server.route("GET", QStringLiteral("/api/v1/backups/"),
                 FakeResponse::json(
                     "{\"ok\":true,\"settings\":{\"enabled\":true,\"interval\":\"daily\",\"retention_count\":7,"
                     "\"used_bytes\":734003200,\"quota_bytes\":2147483648,\"last_upload_at\":\"2025-01-15T10:30:00Z\"},"
                     "\"backups\":[{\"id\":21,\"created_at\":\"2025-01-15T10:30:00Z\",\"pharmacy_count\":3,"
                     "\"encrypted_size\":48234567,\"app_version\":\"1.4.2\",\"sha256\":\"ab\"},"
                     "{\"id\":20,\"created_at\":\"2025-01-14T09:05:00Z\",\"pharmacy_count\":3,"
                     "\"encrypted_size\":47100000,\"app_version\":\"1.4.2\",\"sha256\":\"cd\"},"
                     "{\"id\":19,\"created_at\":\"2025-01-07T22:40:00Z\",\"pharmacy_count\":2,"
                     "\"encrypted_size\":1536,\"app_version\":\"1.3.0\",\"sha256\":\"ef\"}]}"));
    BackupInstallation install = make_backup_installation(make_temp_folder(QStringLiteral("shots-install")));
    std::shared_ptr<PharmacyService> pharmacies(std::move(install.pharmacies));
    auto stores = std::make_shared<OpenStoreSlot>();
    auto service = open_backup_service(pharmacies, std::make_shared<const UserSession>(session_of(QStringLiteral("owner"))), stores);
    // The page area of the window at 1366 × 768 and at 1920 × 1080.
    for (const QSize& size : {QSize(1141, 702), QSize(1695, 1014)}) {
        // A new page for each size, so the second picture owes nothing to the first layout.
        BackupPage page(service, CloudContext{server.base_url(), QStringLiteral("tok")}, stores);
        page.resize(size);
        page.show();
        page.refresh();
        ASSERT_TRUE(wait_until([&] { return page.table()->rowCount() == 3; }));
        // The condition never holds, so this runs the event loop for the full 50 ms and lets
        // pending layout and painting settle before the picture and the measurements.
        wait_until([] { return false; }, 50);
        save_screen(page, "KALVENTORA_BACKUP_SHOTS", QStringLiteral("backup-page-%1").arg(size.width()));
        // Right to left: the heading at the right edge, the create button on its left.
        const QLabel* heading = page.findChild<QLabel*>(QStringLiteral("pageHeading"));
        // mapTo gives each widget's left edge in page coordinates; a larger x lies further right.
        EXPECT_GT(heading->mapTo(&page, QPoint()).x(), page.create_button()->mapTo(&page, QPoint()).x());
        // Every row button shows its whole caption inside its column.
        const int column = page.table()->columnWidth(5);
        // Column 5 holds the row buttons. Only the first row is measured.
        for (QPushButton* b : page.table()->cellWidget(0, 5)->findChildren<QPushButton*>()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            // The button's right edge, in the cell's own coordinates, must not pass the column
            // width.
            EXPECT_LE(b->mapTo(page.table()->cellWidget(0, 5), QPoint(b->width(), 0)).x(), column);
        }
        for (QPushButton* b : {page.create_button(), page.save_button(), page.unlock_button()})
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    // An empty CloudContext gives the page neither address nor token. Nothing is awaited or
    // measured here; the picture alone is kept.
    BackupPage bare(service, CloudContext{}, stores);
    bare.resize(1141, 702);
    save_screen(bare, "KALVENTORA_BACKUP_SHOTS", QStringLiteral("backup-page-not-configured"));
}
