// A tour of the shell's windows on a real display, for a person to look at:
// with KALVENTORA_SCREEN_TOUR naming a folder and a window manager running
// (Xvfb and openbox, say), each window is shown in the application's look, the
// whole screen is captured into the folder, and each window's frame is checked
// to lie inside the screen's available area. Without the variable it is skipped.

#include "app/application/pharmacy_opener.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "ui/shell/app_startup.h"
#include "ui/shell/first_admin_dialog.h"
#include "ui/widgets/form_alignment.h"
#include "ui/widgets/screen_fit.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/users/pharmacies_dialog.h"
#include "ui/users/pharmacy_form_dialog.h"
#include "ui/shell/settings_page.h"
#include "ui/users/user_form_dialog.h"
#include "ui/users/users_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "support/catalog_builders.h"

#include <gtest/gtest.h>

namespace {
// Runs the event loop for at least 700 ms. The window manager places and frames a window
// asynchronously, so its position and frame are known only after those events have been handled.
// Nothing ends the wait early.
void wait_for_window_manager()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 700) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
}

// A window stays shown when `keep_shown`: the main window stays up while a
// person switches its pages.
void capture(QWidget& window, const QString& name, bool keep_shown = false)
{
    window.show();
    // The picture is of the whole screen, so a window left behind another would be hidden in it.
    window.raise();
    window.activateWindow();
    wait_for_window_manager();
    const QString folder = qEnvironmentVariable("KALVENTORA_SCREEN_TOUR");
    // Runs ImageMagick's import on the root window and blocks until it ends, so the window is
    // still up when the picture is taken. execute returns -2 when the program cannot be started
    // and -1 when it crashes, and the check for 0 catches both.
    const int rc = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                                 folder + QLatin1Char('/') + name + QStringLiteral(".png")});
    EXPECT_EQ(rc, 0) << name.toStdString();
    // frameGeometry includes the title bar and borders added by the window manager, and
    // availableGeometry leaves out the space panels reserve. Both are read after the wait above,
    // when the frame is known.
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << name.toStdString() << ": frame " << window.frameGeometry().width() << "x" << window.frameGeometry().height()
        << "+" << window.frameGeometry().x() << "+" << window.frameGeometry().y();
    // Hidden so that it does not show up in the next window's picture.
    if (!keep_shown) window.hide();
}
}  // namespace

TEST(ScreenTour, EveryShellWindowOnTheScreen)
{
    const QString folder = qEnvironmentVariable("KALVENTORA_SCREEN_TOUR");
    // The offscreen platform has no real screen for import to capture. GTEST_SKIP returns from the
    // test, so nothing below runs and no folder is made.
    if (folder.isEmpty() || QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "set KALVENTORA_SCREEN_TOUR and run on a display";
    QDir().mkpath(folder);
    // Set up as the program starts: its look, form alignment and screen fitting.
    apply_application_look(*qApp);
    install_form_alignment(qApp);
    install_screen_fit(qApp);

    auto pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>(), QStringLiteral("system"), owner_guard());
    auto auth = open_user_accounts(*pharmacies);
    // Captured before bootstrap_owner, while the tour has not yet created its owner.
    FirstAdminDialog first(auth);
    capture(first, QStringLiteral("first-owner"));
    auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("manager1"), QStringLiteral("secret"));
    LoginDialog login(auth);
    capture(login, QStringLiteral("sign-in"));

    // The owner was created as "manager1" with a Latin digit and signs in here with the Persian
    // digit ۱, so the rest of the tour depends on the two spellings naming the same account.
    auto session = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("manager۱"), QStringLiteral("secret")));
    pharmacies->sign_in(session);
    PharmacyValues second;
    second.name = QStringLiteral("داروخانه مرکزی");
    second.code = QStringLiteral("PH-002");
    // The second pharmacy and the cashier below give the pharmacies and users windows rows to
    // show.
    pharmacies->create(second);
    UserValues cashier{.full_name = QStringLiteral("سارا کریمی"), .username = QStringLiteral("sara2"),
                       .password = QStringLiteral("p"), .role = QStringLiteral("cashier"), .all_pharmacies = true};
    auth->create_user(cashier, *session);
    // The cashier signs in once and the returned session is dropped; `session` remains the owner's
    // for the windows below.
    auth->authenticate(QStringLiteral("sara2"), QStringLiteral("p"));

    MainWindow window(pharmacies, CloudContext{}, session, auth);
    // One count has a single digit and the other has two, so the picture shows a badge with each.
    window.update_support_badge(3);
    window.update_maintenance_badge(12);
    capture(window, QStringLiteral("main-window"), true);
    window.show_page(shell_pages::kSettings);
    // The box is unticked on the page without calling save(); the picture is of the unsaved state.
    if (auto* settings = qobject_cast<SettingsPage*>(window.page(shell_pages::kSettings)))
        settings->enabled_box()->setChecked(false);
    capture(window, QStringLiteral("main-settings-disabled"), true);
    // Pairs a page number with the name of its picture. The names must differ from each other and
    // from those used elsewhere in the tour, since a later picture would overwrite an earlier one.
    const struct {
        int page;
        const char* name;
    } pages[] = {{shell_pages::kChecks, "main-cheques"},   {8, "main-reports"},
                 {9, "main-ledger"},                       {shell_pages::kSuppliers, "main-suppliers"},
                 {shell_pages::kBackup, "main-backup"},    {shell_pages::kExpenses, "main-expenses"},
                 {shell_pages::kSales, "main-sales"},      {shell_pages::kSalesInvoices, "main-sales-invoices"},
                 {shell_pages::kDashboard, "main-dashboard"}};
    for (const auto& shown : pages) {
        window.show_page(shown.page);
        capture(window, QString::fromLatin1(shown.name), true);
    }
    // The main window was kept shown through its pages and has to go now, or it would stand behind
    // each dialog in the pictures that follow.
    window.hide();

    UserFormDialog form(pharmacies->list(true), std::nullopt);
    capture(form, QStringLiteral("user-form"));
    UsersDialog users(auth, pharmacies->list(true), *session);
    capture(users, QStringLiteral("users"));
    PharmaciesDialog pharmacies_dialog(pharmacies);
    capture(pharmacies_dialog, QStringLiteral("pharmacies"));
    PharmacyFormDialog pharmacy_form(std::nullopt);
    capture(pharmacy_form, QStringLiteral("pharmacy-form"));
    QMenu menu;
    menu.addAction(QStringLiteral("نقش: مدیر اصلی"))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(QStringLiteral("تغییر رمز عبور"));
    menu.addAction(QStringLiteral("خروج از حساب"));
    // popup places the menu and returns at once, whereas exec would block until the menu was
    // closed and the capture would never be reached.
    menu.popup(QPoint(600, 200));
    capture(menu, QStringLiteral("user-menu"));
    // The box is built as an object and shown by capture through show(). The static QMessageBox
    // helpers would wait here for somebody to press the button.
    QMessageBox box(QMessageBox::Information, QStringLiteral("رمز عبور"), QStringLiteral("رمز موقت ثبت شد."), QMessageBox::Ok);
    capture(box, QStringLiteral("message-box"));
    QMessageBox narrow(QMessageBox::Warning, QStringLiteral("اطلاعات ناقص"), QStringLiteral("نام شرکت را وارد کنید."),
                       QMessageBox::Ok);
    capture(narrow, QStringLiteral("message-box-narrow"));
}
