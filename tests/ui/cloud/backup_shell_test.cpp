// The shell and the backup page: a restore ends the session, and the window
// does not close under a running backup job.
#include "ui/cloud/backup_page.h"

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/paths.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "support/tls_test_server.h"
#include "ui/cloud/backup_worker.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/ui_seams.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Each test gets a signed-in owner and a fresh main window built with an empty CloudContext, so
// nothing here depends on a cloud service.
class BackupShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("cloud_backup"));
        // The owner is created only when the catalog holds no users; either way the sign-in below
        // needs these same credentials to be valid.
        if (!auth->repository().has_users())
            auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("maryam"), QStringLiteral("secret"));
        session = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("maryam"), QStringLiteral("secret")));
        pharmacies->sign_in(session);
        // Replaces the warning dialog, which would otherwise wait for a person, and keeps just the
        // title for the tests to look up.
        ui_seams().warning = [this](QWidget*, const QString& title, const QString&) { warnings << title; };
        window = std::make_unique<MainWindow>(pharmacies, CloudContext{}, session, auth);
        page = qobject_cast<BackupPage*>(window->page(shell_pages::kBackup));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the seam's lambda, which captures this fixture, is still in
        // place. From here on page dangles.
        window.reset();
        reset_ui_seams();
        QSettings().remove(QStringLiteral("cloud_backup"));
    }

    // Must stay declared above auth, whose initializer reads the catalog path out of it.
    std::shared_ptr<PharmacyService> pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>());
    std::shared_ptr<AuthService> auth =
        std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies->repository().catalog_path()));
    std::shared_ptr<const UserSession> session;
    std::unique_ptr<MainWindow> window;
    // Borrowed from the window's pages; valid only while window lives.
    BackupPage* page = nullptr;
    QStringList warnings;
};

TEST_F(BackupShellTest, ARestoreReturnsToSignIn)
{
    QSignalSpy logout(window.get(), &MainWindow::logoutRequested);
    window->show();
    // Emitted by hand: no restore runs, so this covers only the shell's reaction to the signal.
    Q_EMIT page->restoreCompleted();
    ASSERT_TRUE(wait_until([&] { return logout.size() == 1; }));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(BackupShellTest, TheWindowStaysOpenWhileABackupIsBeingMade)
{
    // Enough incompressible attachment bytes that the job outlasts the window's wait.
    const QString attachments = DATA_ROOT() + QStringLiteral("/attachments");
    QDir().mkpath(attachments);
    QFile big(attachments + QStringLiteral("/scan.pdf"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    // 48 chunks of 1 MiB give 48 MiB of random data.
    for (int i = 0; i < 48; ++i) {
        // fillRange counts 32-bit words, not bytes: 1048576 / 4 = 262144 per chunk.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        big.write(chunk);
    }
    big.close();
    // Answers the password question at once, so create_backup gets to its worker without a dialog.
    page->set_password_prompt([](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("a recovery password"));
    });
    window->show();
    page->create_backup(false);
    ASSERT_TRUE(page->worker_running());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(warnings.contains(QStringLiteral("بستن نرمافزار")));
    // The second close may only be tried once the worker has finished, hence the long limit of 30
    // seconds.
    ASSERT_TRUE(wait_until([&] { return page->worker()->isFinished(); }, 30000));
    EXPECT_TRUE(window->close());
    QDir(attachments).removeRecursively();
}
}  // namespace
