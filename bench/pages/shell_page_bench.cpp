// The main window as a user meets it after signing in: the catalog's current
// pharmacy holds a copy of the measured file, and the time runs from the
// session (the password already checked) to the window shown at 1366 × 768
// with its first page, the dashboard, painted.

#include "../page_bench.h"

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/shell/main_window.h"
#include "ui/shell/page_registry.h"

#include <QFile>
#include <QStackedWidget>

#include <cstdio>
#include <memory>

PAGE_BENCH(shell)
{
    auto pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>());
    auto auth = std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies->repository().catalog_path()));
    const QString name = QStringLiteral("owner");
    const QString password = QStringLiteral("bench-password");
    if (!auth->repository().has_users()) auth->bootstrap_owner(QStringLiteral("مدیر داروخانه"), name, password);
    auto session = std::make_shared<const UserSession>(auth->authenticate(name, password));
    pharmacies->sign_in(session);

    // The copy is taken with the log written into the file, so it is whole.
    const QString target = pharmacies->database_path(pharmacies->current().id);
    env.database().checkpoint_log();
    QFile::remove(target);
    if (!QFile::copy(env.database().path(), target)) {
        std::printf("shell: the pharmacy file could not be copied; left out\n");
        return;
    }

    std::unique_ptr<MainWindow> window;
    rec.time("shell", "main window after sign-in", 1000, [&] {
        window = std::make_unique<MainWindow>(pharmacies, CloudContext{}, session, auth);
        window->resize(1366, 768);
        window->show();
        env.settle(window.get());
    });
    if (window->pages()->currentIndex() != shell_pages::kDashboard) std::printf("shell: the first page shown is not the dashboard\n");
    window.reset();
    QFile::remove(target);
}
