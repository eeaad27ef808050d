#include "app/application/pharmacy_opener.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "ui/shell/main_window.h"

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "ui/cloud/maintenance_page.h"

#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

// The release found at start-up reaches the update centre and its badge.
TEST(MainWindowUpdates, AReleaseFromStartUpShowsOnTheUpdateBadge)
{
    auto pharmacies = open_catalog();
    auto auth = std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies->repository().catalog_path()));
    if (!auth->repository().has_users())
        auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("maryam"), QStringLiteral("secret"));
    auto session = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("maryam"), QStringLiteral("secret")));
    pharmacies->sign_in(session);
    const ReleaseInfo release = ReleaseInfo::from_json(
        QJsonObject{{QStringLiteral("version"), QStringLiteral("1.3")}, {QStringLiteral("mandatory"), false}});

    MainWindow window(pharmacies, CloudContext{}, session, auth, nullptr, release);
    auto* page = qobject_cast<MaintenancePage*>(window.page(shell_pages::kMaintenance));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->alert_count(), 1);
    QLabel* badge = nullptr;
    for (QLabel* b : window.findChildren<QLabel*>(QStringLiteral("sidebarBadge")))
        if (!b->isHidden()) badge = b;
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("۱"));
    EXPECT_EQ(badge->toolTip(), QStringLiteral("۱ مورد نیازمند توجه در بهروزرسانی"));

    MainWindow without(pharmacies, CloudContext{}, session, auth);
    for (QLabel* b : without.findChildren<QLabel*>(QStringLiteral("sidebarBadge"))) EXPECT_TRUE(b->isHidden());
}
