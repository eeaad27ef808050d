// Renders the shell's screens in the application's real look. The pictures go
// to KALVENTORA_SHELL_SHOTS when set (for a person to look at), else to a temp
// folder; the test itself pins the right-to-left arrangement.

#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "ui/support/screen_shots.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "support/test_environment.h"
#include "ui/shell/app_startup.h"
#include "ui/shell/first_admin_dialog.h"
#include "ui/widgets/form_alignment.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/users/pharmacies_dialog.h"
#include "ui/users/user_form_dialog.h"
#include "ui/users/users_dialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Binds the shots below to one environment variable, so that they land in the same folder.
void save_shell_shot(QWidget& widget, const QString& name) { save_screen(widget, "KALVENTORA_SHELL_SHOTS", name); }
}  // namespace

TEST(ShellScreens, RenderRightToLeftInThePackagedFont)
{
    // Comes before any window is built, so that they all start out in this look. It returns the
    // font family, which is checked below.
    const QString family = apply_application_look(*qApp);
    install_form_alignment(qApp);
    EXPECT_TRUE(family.startsWith(QStringLiteral("Vazirmatn"))) << family.toStdString();

    auto pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>());
    // The accounts are opened on the catalog path of the pharmacy repository, so users and
    // pharmacies live in the same catalog. That repository is therefore made first.
    auto auth = std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies->repository().catalog_path()));
    FirstAdminDialog first(auth);
    save_shell_shot(first, QStringLiteral("first-owner"));
    auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("maryam"), QStringLiteral("secret"));
    LoginDialog login(auth);
    save_shell_shot(login, QStringLiteral("sign-in"));
    // The round logo stands centred above the heading.
    const QLabel* login_logo = login.findChild<QLabel*>(QStringLiteral("loginLogo"));
    ASSERT_TRUE(login_logo);
    // One pixel is allowed for rounding. In a dialog 400 wide, a logo 80 wide at x = 160 covers
    // 160 to 239, so its integer centre is 199 against 200. geometry() counts from the logo's
    // parent.
    EXPECT_LE(std::abs(login_logo->geometry().center().x() - login.width() / 2), 1);

    auto session = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("maryam"), QStringLiteral("secret")));
    pharmacies->sign_in(session);
    MainWindow window(pharmacies, CloudContext{}, session, auth);
    // A fixed size, because the sidebar check below depends on how much height the entries have to
    // share.
    window.resize(1280, 760);
    save_shell_shot(window, QStringLiteral("main-dashboard"));
    QWidget* sidebar = window.findChild<QWidget*>(QStringLiteral("sidebar"));
    QWidget* main_area = window.findChild<QWidget*>(QStringLiteral("mainArea"));
    ASSERT_TRUE(sidebar && main_area);
    // mapTo brings both corners into the window's coordinates, whatever their parents are. The
    // larger x is further right, so the sidebar stands to the right of the page.
    EXPECT_GT(sidebar->mapTo(&window, QPoint(0, 0)).x(), main_area->mapTo(&window, QPoint(0, 0)).x());
    // The seventeen entries squeeze the column; the brand logo still shows whole, right of the name.
    const QLabel* brand_logo = window.findChild<QLabel*>(QStringLiteral("brandLogo"));
    const QLabel* brand_title = window.findChild<QLabel*>(QStringLiteral("brandTitle"));
    ASSERT_TRUE(brand_logo && brand_title);
    // visibleRegion leaves out what a parent clips or another widget covers, and is empty for a
    // hidden widget. It equals the full rectangle only when the logo shows whole.
    EXPECT_EQ(brand_logo->visibleRegion().boundingRect(), brand_logo->rect());
    // x() counts from the parent, so this comparison relies on the logo and the title sharing one.
    EXPECT_GT(brand_logo->x(), brand_title->x());
    // This page and the next are chosen by plain numbers, which must keep matching the picture
    // names if the pages are reordered.
    window.show_page(15);
    save_shell_shot(window, QStringLiteral("main-help"));
    window.show_page(12);
    save_shell_shot(window, QStringLiteral("main-settings"));

    PharmaciesDialog pharmacies_dialog(pharmacies);
    save_shell_shot(pharmacies_dialog, QStringLiteral("pharmacies"));
    UsersDialog users(auth, pharmacies->list(true), *session);
    save_shell_shot(users, QStringLiteral("users"));
    UserFormDialog form(pharmacies->list(true), std::nullopt);
    save_shell_shot(form, QStringLiteral("user-form"));
    // The same form filled from the owner's stored account, with the signed-in user's id beside
    // it: the case of a person opening their own account.
    UserFormDialog own_form(pharmacies->list(true), auth->repository().get(session->user_id), session->user_id);
    save_shell_shot(own_form, QStringLiteral("user-form-own-account"));
}
