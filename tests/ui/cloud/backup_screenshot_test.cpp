// Renders the cloud backup page over the loopback service in the application's
// real look. The pictures go to KALVENTORA_BACKUP_SHOTS when set (for a person
// to look at), else to a temp folder.

#include "ui/cloud/backup_page.h"

#include "app/application/backup_opener.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "ui/shell/main_window.h"
#include "support/backup_installation.h"
#include "support/catalog_builders.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"
#include "ui/shell/app_startup.h"
#include "ui/support/screen_shots.h"
#include "ui/widgets/ui_seams.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {
// Feeds the backup page a fixed status with three backups and saves pictures of it at two sizes,
// plus one without a connection. The same reply serves the second test, which opens the whole main
// window and has an outside program capture the display. Both wait for three table rows as the
// sign that the reply has been applied, so the number of backups here and those waits must change
// together. The figures give readable cards: 734003200 bytes are 700 MiB of a 2 GiB quota.
const QByteArray SHOT_STATUS =
    "{\"ok\":true,\"settings\":{\"enabled\":true,\"interval\":\"daily\",\"retention_count\":7,"
    "\"used_bytes\":734003200,\"quota_bytes\":2147483648,\"last_upload_at\":\"2025-01-15T10:30:00Z\"},"
    "\"backups\":[{\"id\":21,\"created_at\":\"2025-01-15T10:30:00Z\",\"pharmacy_count\":3,"
    "\"encrypted_size\":48234567,\"app_version\":\"1.4.2\",\"sha256\":\"ab\"},"
    "{\"id\":20,\"created_at\":\"2025-01-14T09:05:00Z\",\"pharmacy_count\":3,"
    "\"encrypted_size\":47100000,\"app_version\":\"1.4.2\",\"sha256\":\"cd\"},"
    "{\"id\":19,\"created_at\":\"2025-01-07T22:40:00Z\",\"pharmacy_count\":2,"
    "\"encrypted_size\":1536,\"app_version\":\"1.3.0\",\"sha256\":\"ef\"}]}";
}  // namespace

// Besides the pictures, this measures the widgets, because a caption cut off by the packaged font
// would otherwise be noticed only by eye.
TEST(BackupScreens, RenderRightToLeftWithNothingClipped)
{
    const QString family = apply_application_look(*qApp);
    EXPECT_TRUE(family.startsWith(QStringLiteral("Vazirmatn"))) << family.toStdString();
    const TestCertificates certificates = make_test_certificates();
    TestHttpsServer server(certificates);
    TrustedTestCa trust(certificates);
    server.route("GET", QStringLiteral("/api/v1/backups/"), FakeResponse::json(SHOT_STATUS));
    BackupInstallation install = make_backup_installation(make_temp_folder(QStringLiteral("shots-install")));
    // Takes over the service from install, because the backup service and the pages share it.
    std::shared_ptr<PharmacyService> pharmacies(std::move(install.pharmacies));
    auto stores = std::make_shared<OpenStoreSlot>();
    auto service = open_backup_service(pharmacies, std::make_shared<const UserSession>(session_of(QStringLiteral("owner"))), stores);
    // The page area of the window at 1366 × 768 and at 1920 × 1080.
    for (const QSize& size : {QSize(1141, 702), QSize(1695, 1014)}) {
        // A new page for each size, so the second layout does not start from the first. The
        // service and stores are reused.
        BackupPage page(service, CloudContext{server.base_url(), QStringLiteral("tok")}, stores);
        page.resize(size);
        // The page has to be shown before it is measured, since Qt lays out a widget's children
        // when it becomes visible.
        page.show();
        page.refresh();
        ASSERT_TRUE(wait_until([&] { return page.table()->rowCount() == 3; }));
        // Runs events for 50 ms more, so the layout can settle after the rows were added.
        wait_until([] { return false; }, 50);
        save_screen(page, "KALVENTORA_BACKUP_SHOTS", QStringLiteral("backup-page-%1").arg(size.width()));
        // Right to left: the heading at the right edge, the create button on its left.
        const QLabel* heading = page.findChild<QLabel*>(QStringLiteral("pageHeading"));
        EXPECT_GT(heading->mapTo(&page, QPoint()).x(), page.create_button()->mapTo(&page, QPoint()).x());
        // Every row button shows its whole caption inside its column.
        const int column = page.table()->columnWidth(5);
        // A width of at least the size hint leaves room for the full caption. The right edge,
        // mapped into the cell, must not pass the column's width; with several buttons side by
        // side, wide captions would push the outermost one over it. The first row is the one
        // measured.
        for (QPushButton* b : page.table()->cellWidget(0, 5)->findChildren<QPushButton*>()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            EXPECT_LE(b->mapTo(page.table()->cellWidget(0, 5), QPoint(b->width(), 0)).x(), column);
        }
        for (QPushButton* b : {page.create_button(), page.save_button(), page.unlock_button()})
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    // A blank context gives the page no address or token, so this shows the unconfigured state. No
    // refresh is needed.
    BackupPage bare(service, CloudContext{}, stores);
    bare.resize(1141, 702);
    save_screen(bare, "KALVENTORA_BACKUP_SHOTS", QStringLiteral("backup-page-not-configured"));
}

// On a real display (KALVENTORA_SCREEN_TOUR names the folder): the whole
// window on the backup page, captured from the screen.
TEST(BackupScreens, TheWholeWindowOnTheScreen)
{
    const QString folder = qEnvironmentVariable("KALVENTORA_SCREEN_TOUR");
    // The capture reads a real display, which the offscreen platform does not have. The skip also
    // ends the test before it creates a folder or starts a server.
    if (folder.isEmpty() || QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "set KALVENTORA_SCREEN_TOUR and run on a display";
    QDir().mkpath(folder);
    apply_application_look(*qApp);
    const TestCertificates certificates = make_test_certificates();
    TestHttpsServer server(certificates);
    TrustedTestCa trust(certificates);
    server.route("GET", QStringLiteral("/api/v1/backups/"), FakeResponse::json(SHOT_STATUS));
    // The other cloud pages meet a service that knows only backups.
    ui_seams().warning = [](QWidget*, const QString&, const QString&) {};
    ui_seams().critical = [](QWidget*, const QString&, const QString&) {};
    ui_seams().information = [](QWidget*, const QString&, const QString&) {};
    // Unlike the test above, this builds the service on a plain repository and signs in an owner,
    // because the main window needs a session and the login service.
    auto pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>());
    const auto [auth, session] = sign_in_owner(*pharmacies);
    MainWindow window(pharmacies, CloudContext{server.base_url(), QStringLiteral("tok")}, session, auth);
    window.show();
    window.show_page(shell_pages::kBackup);
    // The cast gives null if the window holds another kind of page under this key, and the check
    // below then stops the test before the pointer is used.
    auto* page = qobject_cast<BackupPage*>(window.page(shell_pages::kBackup));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(wait_until([&] { return page->table()->rowCount() == 3; }));
    // The picture is taken from the screen and not from the widget, so the window needs time to be
    // drawn there.
    QTest::qWait(800);
    const QSize screen = window.screen()->size();
    const QString name = QStringLiteral("window-backup-%1x%2.png").arg(screen.width()).arg(screen.height());
    // Runs ImageMagick's import on the X11 root window, which captures the whole display. execute
    // returns the program's exit code, or a negative value if it cannot be started, so the test
    // also fails where the tool is not installed.
    EXPECT_EQ(QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), folder + u'/' + name}), 0);
    // frameGeometry includes the title bar and borders, and availableGeometry leaves out panels
    // and docks, so no part of the window may be hidden.
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
    // The window is hidden before the silent message handlers are removed, so a late error from
    // another page cannot open a real box over it.
    window.hide();
    reset_ui_seams();
}
