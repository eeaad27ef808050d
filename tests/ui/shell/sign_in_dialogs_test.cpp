/*
 * Plays the first-owner, sign-in and password-change dialogs through their fields and submit or
 * save calls, against a real account service on a fresh catalog. Each test records the warnings
 * instead of showing them, provokes a refusal, compares title and message, and then completes the
 * same dialog. The outcome is read from the dialog's result and from the service, so a dialog that
 * closes without doing its work would fail.
 */
#include "app/application/services/auth_service.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "support/catalog_builders.h"
#include "support/test_environment.h"
#include "ui/shell/change_password_dialog.h"
#include "ui/shell/first_admin_dialog.h"
#include "ui/shell/login_dialog.h"
#include "ui/widgets/ui_seams.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
// Records each warning as "title|message" for as long as it lives, so no box waits for a click.
// The seam's lambda holds `this`, so the object must stay where it was built. The destructor also
// runs when an ASSERT ends a test early, which keeps the lambda from outliving it.
struct Warnings {
    QStringList shown;
    Warnings()
    {
        ui_seams().warning = [this](QWidget*, const QString& t, const QString& m) { shown << t + "|" + m; };
    }
    ~Warnings() { reset_ui_seams(); }
};

// The pharmacy repository is gone on return; the catalog at `path` stays, and the user repository
// works on it.
std::shared_ptr<AuthService> auth_over_fresh_catalog()
{
    const QString path = fresh_catalog_path();
    PharmacyRepository catalog(path);  // creates the catalog tables the users refer to
    return std::make_shared<AuthService>(std::make_shared<UserRepository>(path));
}
}  // namespace

TEST(FirstAdminDialog, DifferentPasswordsNeverReachTheServiceAndEmptyOnesShowItsMessage)
{
    Warnings warnings;
    auto auth = auth_over_fresh_catalog();
    FirstAdminDialog dialog(auth);
    EXPECT_EQ(dialog.username_field()->text(), QStringLiteral("admin"));
    dialog.full_name_field()->setText(QStringLiteral("مریم احمدی"));
    dialog.password_field()->setText(QStringLiteral("a"));
    dialog.repeat_field()->setText(QStringLiteral("b"));
    // "a" and "b" differ, so the dialog refuses by itself with the message about the repeat.
    dialog.submit();
    dialog.password_field()->clear();
    dialog.repeat_field()->clear();
    // Two empty fields are equal and pass the dialog's comparison. The refusal now comes from the
    // service, which is why the second warning has another title.
    dialog.submit();
    EXPECT_EQ(warnings.shown, (QStringList{QStringLiteral("رمز عبور|تکرار رمز عبور یکسان نیست."),
                                           QStringLiteral("راهاندازی انجام نشد|رمز عبور را وارد کنید.")}));
    EXPECT_FALSE(auth->repository().has_users());

    dialog.password_field()->setText(QStringLiteral("secret"));
    dialog.repeat_field()->setText(QStringLiteral("secret"));
    dialog.submit();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(auth->repository().has_users());
}

TEST(LoginDialog, RefusalShowsOneMessageClearsThePasswordAndKeepsTheButtonOffUntilTheBoxCloses)
{
    Warnings warnings;
    auto auth = auth_over_fresh_catalog();
    auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("admin"), QStringLiteral("secret"));
    LoginDialog dialog(auth);
    dialog.username_field()->setText(QStringLiteral("admin"));
    dialog.password_field()->setText(QStringLiteral("wrong"));
    dialog.submit();
    EXPECT_EQ(warnings.shown,
              QStringList{QStringLiteral("ورود ناموفق|نام کاربری یا رمز عبور صحیح نیست، یا حساب غیرفعال است.")});
    EXPECT_TRUE(dialog.password_field()->text().isEmpty());
    // The button is still off after submit() has returned; it comes back on through the event
    // loop, which processEvents runs below. A second press made in between therefore shows no
    // second message.
    EXPECT_FALSE(dialog.login_button()->isEnabled());
    dialog.submit();  // ignored while the previous press is still being handled
    EXPECT_EQ(warnings.shown.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.login_button()->isEnabled());

    dialog.password_field()->setText(QStringLiteral("secret"));
    dialog.submit();
    // Asserted rather than expected, since the next line reads through the optional.
    ASSERT_TRUE(dialog.session().has_value());
    EXPECT_EQ(dialog.session()->username, QStringLiteral("admin"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ChangePasswordDialog, RequiredModeCannotBeDismissed)
{
    Warnings warnings;
    auto auth = auth_over_fresh_catalog();
    auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("admin"), QStringLiteral("secret"));
    const UserSession session = auth->authenticate(QStringLiteral("admin"), QStringLiteral("secret"));
    ChangePasswordDialog dialog(auth, session, true);
    dialog.show();
    // Escape ends in reject(), and the title bar's button sends a close event. Both ways out are
    // tried.
    dialog.reject();
    QCloseEvent close;
    QCoreApplication::sendEvent(&dialog, &close);
    EXPECT_TRUE(dialog.isVisible());
    // A new QCloseEvent starts out accepted, so this is false only if the dialog refused it.
    EXPECT_FALSE(close.isAccepted());

    dialog.current_field()->setText(QStringLiteral("secret"));
    dialog.new_field()->setText(QStringLiteral("secret"));
    dialog.repeat_field()->setText(QStringLiteral("secret"));
    // The new password equals the current one and is refused. The second attempt refills the new
    // and repeat fields alone, so the current password must survive the refusal.
    dialog.save();
    EXPECT_EQ(warnings.shown,
              QStringList{QStringLiteral("تغییر رمز انجام نشد|رمز عبور جدید باید با رمز فعلی متفاوت باشد.")});
    dialog.new_field()->setText(QStringLiteral("fresh"));
    dialog.repeat_field()->setText(QStringLiteral("fresh"));
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Signing in again shows that the new password reached the stored account.
    EXPECT_NO_THROW(auth->authenticate(QStringLiteral("admin"), QStringLiteral("fresh")));
}
