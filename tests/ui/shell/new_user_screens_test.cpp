// What a new user meets on the smallest screen: every window fits, Enter
// presses each form's main button, user names may be typed as shown, and the
// pharmacies dialog words every refusal as the catalog does.

#include "app/application/pharmacy_opener.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/store/catalog_file.h"
#include "support/catalog_builders.h"
#include "ui/shell/change_password_dialog.h"
#include "ui/shell/first_admin_dialog.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/users/pharmacies_dialog.h"
#include "ui/users/pharmacy_form_dialog.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/ui_seams.h"
#include "ui/users/user_form_dialog.h"
#include "ui/users/users_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Catches the message boxes for as long as it lives and lists each as title|text in the order they
// came. It must outlive every step that may raise a box, since the callbacks write into this
// object.
struct NewUserBoxes {
    QStringList shown;
    NewUserBoxes()
    {
        ui_seams().warning = [this](QWidget*, const QString& t, const QString& m) { shown << t + "|" + m; };
        ui_seams().information = [this](QWidget*, const QString& t, const QString& m) { shown << t + "|" + m; };
    }
    // The callbacks hold this object's address, so they must be removed before it is gone.
    ~NewUserBoxes() { reset_ui_seams(); }
};

// The services of a fresh data folder with its owner signed in.
struct Catalog {
    std::shared_ptr<PharmacyService> pharmacies = std::make_shared<PharmacyService>(
        std::make_shared<PharmacyRepository>(fresh_catalog_path()));
    // Declared after pharmacies, because opening the accounts needs that service.
    std::shared_ptr<AuthService> auth = open_user_accounts(*pharmacies);
    std::shared_ptr<const UserSession> owner;

    Catalog()
    {
        // Asked once before anyone signs in, so the catalog has its current pharmacy before the
        // owner is made.
        pharmacies->current();
        auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("manager1"), QStringLiteral("secret"));
        owner = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("manager1"), QStringLiteral("secret")));
        pharmacies->sign_in(owner);
    }
};

// Runs `step` on the modal dialog that the next exec() opens.
void on_next_modal(const std::function<void(QWidget*)>& step)
{
    // Has to be called before the code that opens the dialog: exec() blocks, and the timer then
    // fires inside the dialog's own event loop. The step is copied since it runs after this
    // function has returned, and it must close the dialog, or exec() would never come back.
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        step(modal);
    });
}

// Shows the window, measures it and its buttons, and hides it again so that the next one starts
// alone.
void expect_fits(QWidget& window, const char* name)
{
    window.show();
    QApplication::processEvents();
    const QRect available = window.screen()->availableGeometry();
    // The limits below mean something only on a screen of this size. A failed ASSERT leaves this
    // helper, not the test that called it.
    ASSERT_EQ(available.size(), QSize(1366, 768));
    // Inside the area as placed, and small enough for a window manager's title bar and border too.
    const QRect framed = window.frameGeometry();
    EXPECT_TRUE(available.contains(framed)) << name << ": " << framed.width() << "x" << framed.height() << "+"
                                            << framed.x() << "+" << framed.y();
    // Adds the room for title bar and border even where the platform draws none. With margins of
    // 30 above and 8 below, a height of 730 comes to 768 and just fits; 731 would not.
    const QSize with_title_bar = window.size().grownBy(window_frame(&window));
    EXPECT_LE(with_title_bar.width(), available.width()) << name;
    EXPECT_LE(with_title_bar.height(), available.height()) << name;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // Buttons that stay hidden inside the window have no settled place, so they are not
        // measured.
        if (!button->isVisibleTo(&window)) continue;
        const QRect inside(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window.rect().contains(inside)) << name << ": " << button->text().toStdString();
        // Row buttons keep the width their text needs.
        if (button->objectName() == QStringLiteral("tableIconButton"))
            EXPECT_GE(button->width(), button->sizeHint().width()) << name << ": " << button->text().toStdString();
    }
    window.hide();
}
}  // namespace

TEST(NewUserScreens, EveryWindowFitsA1366By768ScreenWithItsTitleBar)
{
    Catalog catalog;
    // Windows are built from the catalog's real services, so tables and lists have at least the
    // owner and the current pharmacy to lay out.
    FirstAdminDialog first(catalog.auth);
    expect_fits(first, "first owner");
    LoginDialog login(catalog.auth);
    expect_fits(login, "sign-in");
    ChangePasswordDialog change(catalog.auth, *catalog.owner, false);
    expect_fits(change, "change password");
    UserFormDialog form(catalog.pharmacies->list(true), std::nullopt);
    expect_fits(form, "user form");
    UsersDialog users(catalog.auth, catalog.pharmacies->list(true), *catalog.owner);
    expect_fits(users, "users");
    PharmacyFormDialog pharmacy_form(std::nullopt);
    expect_fits(pharmacy_form, "pharmacy form");
    PharmaciesDialog pharmacies(catalog.pharmacies);
    expect_fits(pharmacies, "pharmacies");
    MainWindow window(catalog.pharmacies, CloudContext{}, catalog.owner, catalog.auth);
    expect_fits(window, "main window");
    // The minimum counts as well: if it were larger than the screen less the frame, the user could
    // not shrink the window to fit.
    EXPECT_LE(window.minimumHeight(), 768 - window_frame(&window).top() - window_frame(&window).bottom());
}

TEST(NewUserScreens, EnterPressesTheMainButtonOfEachForm)
{
    Catalog catalog;
    NewUserBoxes boxes;
    // Shows the dialog without exec(), so the call does not block and the outcome can be read
    // afterwards. The key goes to an input field, not to the button, so only the form's default
    // action can explain a result.
    const auto enter_in = [](QDialog& dialog, QLineEdit* field) {
        dialog.show();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    };

    // The first-owner form needs a catalog without users, and the shared one already has its
    // owner.
    auto fresh = open_user_accounts(PharmacyService(std::make_shared<PharmacyRepository>(fresh_catalog_path())));
    FirstAdminDialog first(fresh);
    first.full_name_field()->setText(QStringLiteral("مدیر"));
    first.password_field()->setText(QStringLiteral("pw"));
    first.repeat_field()->setText(QStringLiteral("pw"));
    enter_in(first, first.repeat_field());
    // This form succeeds, so it adds no box; the forms after it are recognised by the message each
    // one leaves.
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_TRUE(fresh->has_users());

    // Two different passwords make the form refuse. The refusal is enough to prove that Enter
    // pressed its button, and the owner's password is left alone.
    ChangePasswordDialog change(catalog.auth, *catalog.owner, false);
    change.new_field()->setText(QStringLiteral("a"));
    change.repeat_field()->setText(QStringLiteral("b"));
    enter_in(change, change.repeat_field());

    // No pharmacy is ticked in the untouched form, so pressing its button brings the message about
    // choosing one.
    UserFormDialog form(catalog.pharmacies->list(true), std::nullopt);
    enter_in(form, form.username_field());

    PharmacyFormDialog pharmacy_form(std::nullopt);
    enter_in(pharmacy_form, pharmacy_form.name_field());

    UsersDialog users(catalog.auth, catalog.pharmacies->list(true), *catalog.owner);
    // Set up first because reset() opens a modal question and waits for the answer.
    on_next_modal([](QWidget* ask) {
        auto* field = ask->findChild<QLineEdit*>();
        field->setText(QStringLiteral("temporary"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    users.reset(catalog.owner->user_id);

    // The messages stand in the order of the steps above, so a form on which Enter did nothing
    // shows up as a gap.
    EXPECT_EQ(boxes.shown, (QStringList{QStringLiteral("رمز عبور|تکرار رمز جدید یکسان نیست."),
                                        QStringLiteral("دسترسی داروخانه|حداقل یک داروخانه را انتخاب کنید."),
                                        QStringLiteral("اطلاعات ناقص|نام داروخانه و کد شعبه الزامی است."),
                                        QStringLiteral("رمز عبور|رمز موقت ثبت شد.")}));
}

TEST(NewUserScreens, AUserNameTypedAsShownSignsIn)
{
    Catalog catalog;
    // The same digit 1 in three scripts: Persian U+06F1, Arabic-Indic U+0661 and Latin. All have
    // to find the stored name, which has the Latin one.
    for (const QString& typed : {QStringLiteral("manager۱"), QStringLiteral("manager١"), QStringLiteral("manager1")}) {
        // A new dialog for each spelling, so a session left from the previous round cannot pass
        // for this one.
        LoginDialog login(catalog.auth);
        login.show();
        login.username_field()->setText(typed);
        login.password_field()->setText(QStringLiteral("secret"));
        QTest::keyClick(login.password_field(), Qt::Key_Return);
        ASSERT_TRUE(login.session()) << typed.toStdString();
        // The session carries the stored name, not the spelling that was typed.
        EXPECT_EQ(login.session()->username, QStringLiteral("manager1"));
    }
}

TEST(NewUserScreens, UsersTableShowsTheLastSignInAsASolarHijriDateAndTime)
{
    Catalog catalog;
    UsersDialog users(catalog.auth, catalog.pharmacies->list(true), *catalog.owner);
    // Row 0 is the owner, the one user in this catalog; column 5 holds the last sign-in.
    const QString shown = users.table()->item(0, 5)->text();
    // The value was stored when Catalog signed the owner in, so the expected text is worked out
    // from it and not from the clock.
    const std::optional<QString> stored = catalog.auth->get_user(catalog.owner->user_id)->last_login_at;
    ASSERT_TRUE(stored);
    const QDateTime at = QDateTime::fromString(*stored, Qt::ISODate);
    const QCalendar::YearMonthDay jalali = QCalendar(QCalendar::System::Jalali).partsFromDate(at.date());
    // Month and day are padded to two digits and the hour is on the 24-hour clock: year 1403,
    // month 1, day 5 at 14:07 gives 1403/01/05 14:07.
    const QString expected = QStringLiteral("%1/%2/%3 %4")
                                 .arg(jalali.year)
                                 .arg(jalali.month, 2, 10, QLatin1Char('0'))
                                 .arg(jalali.day, 2, 10, QLatin1Char('0'))
                                 .arg(at.time().toString(QStringLiteral("HH:mm")));
    QString persian = expected;
    // The ten Persian digits follow one another from U+06F0, so adding the digit's value finds its
    // counterpart: 5 becomes U+06F5. Slashes, the colon and the space are no digits and stay.
    for (QChar& c : persian)
        if (c.isDigit()) c = QChar(char16_t(0x06F0 + c.digitValue()));
    EXPECT_EQ(shown, persian);
}

TEST(NewUserScreens, PharmaciesDialogWordsEveryRefusalAsTheCatalogDoes)
{
    Catalog catalog;
    PharmacyValues second;
    second.name = QStringLiteral("داروخانه مرکزی");
    second.code = QStringLiteral("PH-002");
    const qint64 second_id = catalog.pharmacies->create(second);
    const qint64 current_id = catalog.pharmacies->current().id;
    NewUserBoxes boxes;
    PharmaciesDialog dialog(catalog.pharmacies);
    // Each step from here on brings one refusal; first the current pharmacy, which may not be
    // switched off.
    dialog.toggle(current_id, false);
    // No pharmacy has this id.
    dialog.toggle(999, true);
    // Both fields are filled and the code is new, so the one conflict is the name, which the
    // second pharmacy already bears.
    on_next_modal([](QWidget* modal) {
        auto* form = qobject_cast<PharmacyFormDialog*>(modal);
        ASSERT_TRUE(form);
        form->name_field()->setText(QStringLiteral("داروخانه مرکزی"));
        form->code_field()->setText(QStringLiteral("PH-009"));
        QTest::keyClick(form->code_field(), Qt::Key_Return);
    });
    dialog.add_pharmacy();

    // Another service on the same catalog file, signed in as a viewer, so the refusal comes from
    // the missing permission while the owner's dialog keeps its own session.
    auto viewer_service = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>(
        catalog.pharmacies->repository().catalog_path()));
    viewer_service->sign_in(std::make_shared<const UserSession>(session_of(QStringLiteral("viewer"))));
    PharmaciesDialog viewer_dialog(viewer_service);
    // The second pharmacy is not the current one, so for the owner this step would not meet the
    // first refusal.
    viewer_dialog.toggle(second_id, false);

    // Written straight into the table, because the service refuses to switch off the current
    // pharmacy and this state could not be reached through it.
    catalog::connect(catalog.pharmacies->repository().catalog_path())
        .execute(QStringLiteral("UPDATE pharmacies SET is_active = 0"));
    // The reload finds no active pharmacy left and reports that through the same warning box.
    dialog.refresh();

    EXPECT_EQ(boxes.shown,
              (QStringList{
                  QStringLiteral("تغییر وضعیت انجام نشد|داروخانه فعال فعلی را نمیتوان غیرفعال کرد؛ ابتدا شعبه دیگری را انتخاب کنید."),
                  QStringLiteral("تغییر وضعیت انجام نشد|داروخانه پیدا نشد."),
                  QStringLiteral("ثبت انجام نشد|نام یا کد این داروخانه قبلاً ثبت شده است."),
                  QStringLiteral("تغییر وضعیت انجام نشد|شما اجازه انجام این کار را ندارید."),
                  QStringLiteral("مدیریت داروخانهها|حداقل یک داروخانه فعال باید وجود داشته باشد."),
              }));
}
