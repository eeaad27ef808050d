// The start-up's self-test switch and the sign-in loop, driven through their
// real modal dialogs.

#include "ui/shell/app_startup.h"

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/paths.h"
#include "app/domain/records/catalog_records.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "support/catalog_builders.h"
#include "support/test_environment.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/ui_seams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

// Copies the program with its packaged files into a fresh folder.
QString copy_of_the_program()
{
    // Each call makes its own folder, so a test can delete a file from one copy without touching
    // the build output or another copy.
    const QString folder = make_temp_folder(QStringLiteral("package"));
    const QString from = executable_dir();
    const QStringList files = {
        QStringLiteral("kalventora"),
        QStringLiteral("assets/branding/kalventora.ico"),
        QStringLiteral("ui/assets/notification-bell.svg"),
        QStringLiteral("assets/fonts/Vazirmatn-FD-Regular.ttf"),
        QStringLiteral("assets/fonts/Vazirmatn-FD-Light.ttf"),
        QStringLiteral("assets/fonts/Vazirmatn-FD-Medium.ttf"),
        QStringLiteral("assets/fonts/Vazirmatn-FD-SemiBold.ttf"),
        QStringLiteral("assets/fonts/Vazirmatn-FD-Bold.ttf"),
        QStringLiteral("assets/fonts/KalventoraSymbols-Regular.ttf"),
    };
    for (const QString& file : files) {
        // QFile::copy does not create folders, so the target's parent has to exist first.
        QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + file).absolutePath());
        EXPECT_TRUE(QFile::copy(from + QLatin1Char('/') + file, folder + QLatin1Char('/') + file)) << file.toStdString();
    }
    // The owner needs the execute right on the copy for the program to be started from the new
    // folder.
    QFile::setPermissions(folder + QStringLiteral("/kalventora"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return folder;
}

int self_test_exit_code(const QString& folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child process is a separate application and gets the offscreen platform explicitly, so
    // it needs no display. The rest of the environment is passed on unchanged.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(folder + QStringLiteral("/kalventora"), {QStringLiteral("--package-self-test")});
    EXPECT_TRUE(process.waitForFinished(30000));
    // After a crash the exit code has no meaning, so -1 is returned, which cannot be mistaken for
    // the 0 or 2 the test expects.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Answers the modal dialogs that open from now on, one action each, in order.
class StartupModalDriver {
public:
    // The timer keeps firing inside a dialog's own event loop, so the driver can be created first
    // and the blocking call made afterwards. As a member, the timer stops when the driver is
    // destroyed.
    explicit StartupModalDriver(std::deque<std::function<void(QWidget*)>> actions) : m_actions(std::move(actions))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    int answered() const { return m_answered; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog can stay the active one for several polls, so the mark on it keeps the next
        // action from being spent on the same dialog.
        if (!modal || modal->property("answered").toBool() || m_actions.empty()) return;
        modal->setProperty("answered", true);
        // The action leaves the queue and is counted before it runs. It may process events itself,
        // and a poll during that time must find the queue already advanced.
        auto action = std::move(m_actions.front());
        m_actions.pop_front();
        ++m_answered;
        action(modal);
    }

    std::deque<std::function<void(QWidget*)>> m_actions;
    QTimer m_timer;
    int m_answered = 0;
};

std::function<void(QWidget*)> sign_in_as(const QString& username, const QString& password)
{
    return [username, password](QWidget* modal) {
        auto* login = qobject_cast<LoginDialog*>(modal);
        // On a failed check the assertion returns from this function, so the wrong kind of dialog
        // is left unanswered.
        ASSERT_TRUE(login);
        login->username_field()->setText(username);
        login->password_field()->setText(password);
        // Clicking the real button takes the dialog's own path through the sign-in check.
        login->login_button()->click();
    };
}

std::function<void(QWidget*)> cancel_sign_in()
{
    return [](QWidget* modal) {
        ASSERT_TRUE(qobject_cast<LoginDialog*>(modal));
        static_cast<QDialog*>(modal)->reject();
    };
}

// A fresh catalog with its services, an owner account and a record of warnings. The members build
// on each other in the order they stand: the users open the path of the pharmacies' repository,
// and the sign-in service uses those users. Reordering them would read a member before it is set.
struct Catalog {
    std::shared_ptr<PharmacyService> pharmacies =
        std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>(fresh_catalog_path()), QStringLiteral("system"),
                                          owner_guard());
    std::shared_ptr<UserRepository> users = std::make_shared<UserRepository>(pharmacies->repository().catalog_path());
    std::shared_ptr<AuthService> auth = std::make_shared<AuthService>(users);
    QStringList warnings;

    Catalog()
    {
        ui_seams().warning = [this](QWidget*, const QString& title, const QString& text) { warnings << title + "|" + text; };
        auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("maryam"), QStringLiteral("secret"));
    }
    // The warning function points to this object, so it must be removed before the object goes.
    ~Catalog() { reset_ui_seams(); }

    qint64 add_pharmacy(const QString& name, const QString& code)
    {
        return pharmacies->create(PharmacyValues{.name = name, .code = code});
    }
    void add_cashier(const QString& username, const QSet<qint64>& pharmacy_ids)
    {
        users->create(username, QStringLiteral("سارا"), QStringLiteral("pw"), QStringLiteral("cashier"), false, pharmacy_ids);
    }
    // Reads the newest entry as "action|pharmacy id|actor" over a connection of its own, so it
    // sees what was really written. Without an entry the result is empty.
    QString last_audit() const
    {
        Connection c = catalog::connect(pharmacies->repository().catalog_path());
        return c.scalar_text(QStringLiteral("SELECT action || '|' || pharmacy_id || '|' || actor FROM pharmacy_audit_log "
                                            "ORDER BY id DESC LIMIT 1"))
            .value_or(QString());
    }
};

// Runs the event loop as start-up does, until the loop ends the process (or 20 s pass).
int run_event_loop()
{
    QTimer guard;
    guard.setSingleShot(true);
    // The unusual code -99 tells a loop that nobody ended from a normal exit, so a hang fails the
    // test instead of blocking the run. The guard is local and cannot fire after the function
    // returns.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    guard.start(20000);
    return QApplication::exec();
}

}  // namespace

TEST(PackageSelfTest, ExitsZeroWithEveryPackagedFileAndTwoWhenAnyOneIsMissing)
{
    EXPECT_EQ(self_test_exit_code(copy_of_the_program()), 0);
    // One file of each kind is tried: the icon, the bell picture, a text font and the symbol font.
    // A new copy per round means that exactly one file is missing.
    for (const QString& missing : {QStringLiteral("assets/branding/kalventora.ico"),
                                   QStringLiteral("ui/assets/notification-bell.svg"),
                                   QStringLiteral("assets/fonts/Vazirmatn-FD-SemiBold.ttf"),
                                   QStringLiteral("assets/fonts/KalventoraSymbols-Regular.ttf")}) {
        const QString folder = copy_of_the_program();
        ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + missing));
        EXPECT_EQ(self_test_exit_code(folder), 2) << missing.toStdString();
    }
}

TEST(SignInLoop, CancellingTheFirstSignInEndsWithZeroAndNoWindow)
{
    Catalog catalog;
    SignInLoop loop(catalog.pharmacies, catalog.auth, CloudContext{});
    // The driver must exist before open_login, which blocks in the sign-in dialog until something
    // answers it.
    StartupModalDriver driver({cancel_sign_in()});
    EXPECT_FALSE(loop.open_login());
    EXPECT_EQ(loop.exit_code(), 0);
    EXPECT_TRUE(loop.windows().empty());
}

TEST(SignInLoop, AUserWhoseOnlyPharmacyIsInactiveIsWarnedAndSignsInAgain)
{
    Catalog catalog;
    const qint64 branch = catalog.add_pharmacy(QStringLiteral("شعبه دو"), QStringLiteral("PH-002"));
    // The cashier has access to this one branch, so switching it off leaves no pharmacy to open.
    catalog.pharmacies->set_active(branch, false);
    catalog.add_cashier(QStringLiteral("sara"), {branch});
    SignInLoop loop(catalog.pharmacies, catalog.auth, CloudContext{});
    StartupModalDriver driver({sign_in_as(QStringLiteral("sara"), QStringLiteral("pw")), cancel_sign_in()});

    // The result is true although no window opened: the user did sign in, and the next sign-in is
    // still to come. It is shown once the event loop runs, where the second action cancels it.
    EXPECT_TRUE(loop.open_login());
    EXPECT_EQ(catalog.warnings, QStringList{QStringLiteral("دسترسی|برای این کاربر هیچ داروخانه فعالی تعریف نشده است.")});
    EXPECT_TRUE(loop.windows().empty());
    EXPECT_EQ(run_event_loop(), 0);   // cancelling the second sign-in ends the loop
    EXPECT_EQ(driver.answered(), 2);  // sign-in was shown again
    EXPECT_TRUE(loop.windows().empty());
    EXPECT_EQ(loop.exit_code(), 0);
}

TEST(SignInLoop, AUserWhoMayNotOpenTheCurrentPharmacyOpensTheFirstAccessibleOne)
{
    Catalog catalog;
    const qint64 second = catalog.add_pharmacy(QStringLiteral("شعبه دو"), QStringLiteral("PH-002"));
    const qint64 third = catalog.add_pharmacy(QStringLiteral("شعبه سه"), QStringLiteral("PH-003"));
    // The set has no order, so naming the third pharmacy first has no effect. The one opened must
    // be the second, which was created earlier. The catalog's own initial pharmacy is not granted
    // to this user.
    catalog.add_cashier(QStringLiteral("sara"), {third, second});
    SignInLoop loop(catalog.pharmacies, catalog.auth, CloudContext{});
    StartupModalDriver driver({sign_in_as(QStringLiteral("sara"), QStringLiteral("pw"))});

    ASSERT_TRUE(loop.open_login()) << catalog.warnings.join(" / ").toStdString();
    ASSERT_EQ(loop.windows().size(), 1u);
    EXPECT_EQ(loop.windows().front()->current_pharmacy().id, second);
    // The service's current pharmacy has to move together with the window's, and the audit entry
    // below names the user who signed in as the one who selected it.
    EXPECT_EQ(catalog.pharmacies->current().id, second);
    EXPECT_EQ(catalog.last_audit(), QStringLiteral("selected|%1|sara").arg(second));
    EXPECT_TRUE(catalog.warnings.isEmpty());
}

TEST(SignInLoop, ALogoutShowsSignInAgainAndTheNextUserGetsAWindowOfTheirOwn)
{
    Catalog catalog;
    // Otherwise closing the first window at logout could end the event loop before the second
    // sign-in appears.
    QApplication::setQuitOnLastWindowClosed(false);  // as start-up sets it
    catalog.add_cashier(QStringLiteral("sara"), {catalog.pharmacies->current().id});
    SignInLoop loop(catalog.pharmacies, catalog.auth, CloudContext{});
    StartupModalDriver driver({sign_in_as(QStringLiteral("maryam"), QStringLiteral("secret")), [](QWidget* modal) {
                            sign_in_as(QStringLiteral("sara"), QStringLiteral("pw"))(modal);
                            // The exit is delayed by 50 ms so that the sign-in can finish and the
                            // new window be built before the loop ends.
                            QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
                        }});
    ASSERT_TRUE(loop.open_login());
    ASSERT_EQ(loop.windows().size(), 1u);
    // QPointer turns null when the window is deleted, so it can be asked about later without
    // touching a dead object.
    const QPointer<MainWindow> first = loop.windows().front();
    // Queued to run as soon as the event loop starts, because the sign-in that follows the logout
    // needs that loop.
    QTimer::singleShot(0, first.data(), &MainWindow::logout);
    EXPECT_EQ(run_event_loop(), 0);

    EXPECT_EQ(driver.answered(), 2);
    // The setting belongs to the whole application, so it is put back for the tests that follow.
    QApplication::setQuitOnLastWindowClosed(true);
    ASSERT_EQ(loop.windows().size(), 1u);
    MainWindow* second = loop.windows().front();
    // The first window is gone (its address may then be reused) or is another window.
    EXPECT_TRUE(first.isNull() || first.data() != second);
    EXPECT_EQ(second->findChild<QLabel*>(QStringLiteral("headerTitle"))->text(), QStringLiteral("سلام، سارا"));
    // The name recorded for changes must follow the new user; a leftover from the first session
    // would credit them to the wrong person.
    EXPECT_EQ(catalog.pharmacies->actor(), QStringLiteral("sara"));
    Connection c = catalog::connect(catalog.pharmacies->repository().catalog_path());
    // The text must match as a whole: one login, its logout and the next login, with no second
    // logout or extra login between them.
    EXPECT_EQ(c.scalar_text(QStringLiteral("SELECT group_concat(action || ':' || username, ' ') FROM auth_audit_log "
                                           "WHERE action IN ('login', 'logout') ORDER BY id"))
                  .value_or(QString()),
              QStringLiteral("login:maryam logout:maryam login:sara"));
}
