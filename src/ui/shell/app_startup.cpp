/*
 * Takes the process from its arguments to a signed-in window. run_application() sets up error
 * reports, the Qt application and its look, then passes the update gate, restore recovery, the
 * catalog and the first administrator before SignInLoop takes over. The loop runs the login, an
 * enforced password change and the opening of a MainWindow, and starts again after a logout.
 * Before the event loop runs, a stop is told by return values; afterwards end() stops it through
 * QCoreApplication::exit().
 */
#include "ui/shell/app_startup.h"

#include "app/application/services/auth_service.h"
#include "app/application/services/error_reporting.h"
#include "app/application/services/pharmacy_service.h"
#include "app/application/pharmacy_opener.h"
#include "app/core/memory_tuning.h"
#include "app/core/network.h"
#include "app/core/paths.h"
#include "ui/shell/change_password_dialog.h"
#include "ui/shell/first_admin_dialog.h"
#include "ui/widgets/form_alignment.h"
#include "ui/shell/guarded_application.h"
#include "app/application/health_reporter.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/wheel_focus.h"
#include "ui/cloud/update_gate.h"
#include "ui/styles/styles.h"
#include "ui/widgets/ui_seams.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace {
QString packaged_icon_path()
{
    return resource_path({QStringLiteral("assets"), QStringLiteral("branding"), QStringLiteral("kalventora.ico")});
}

QString bell_image_path()
{
    return resource_path({QStringLiteral("ui"), QStringLiteral("assets"), QStringLiteral("notification-bell.svg")});
}

void install_persian_translations(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}
}  // namespace

const QStringList& APP_FONT_FILES()
{
    static const QStringList files = {
        QStringLiteral("Vazirmatn-FD-Regular.ttf"), QStringLiteral("Vazirmatn-FD-Light.ttf"),
        QStringLiteral("Vazirmatn-FD-Medium.ttf"),  QStringLiteral("Vazirmatn-FD-SemiBold.ttf"),
        QStringLiteral("Vazirmatn-FD-Bold.ttf"),
    };
    return files;
}

const QString SYMBOL_FONT_FILE = QStringLiteral("KalventoraSymbols-Regular.ttf");
const QString SYMBOL_FONT_FAMILY = QStringLiteral("Kalventora Symbols");

// Returns the first family that a text font registers, so Regular leads. The symbol font is
// registered apart and its result ignored, which keeps it from becoming the main family. The
// Library/Fonts folder under the home directory is read after the packaged one. If neither yields
// a font, the first installed name in the fallback list wins, and after that the application's
// current font family.
QString load_font()
{
    QFontDatabase::addApplicationFont(resource_path({QStringLiteral("assets"), QStringLiteral("fonts"), SYMBOL_FONT_FILE}));
    const QStringList folders = {resource_path({QStringLiteral("assets"), QStringLiteral("fonts")}),
                                 QDir::homePath() + QStringLiteral("/Library/Fonts")};
    QStringList families;
    for (const QString& folder : folders) {
        for (const QString& file : APP_FONT_FILES()) {
            const QString path = folder + QLatin1Char('/') + file;
            if (!QFileInfo(path).isFile()) continue;
            const int id = QFontDatabase::addApplicationFont(path);
            // addApplicationFont() returns -1 for a file it cannot use, so such a font is passed
            // over and the search goes on.
            if (id >= 0) families << QFontDatabase::applicationFontFamilies(id);
        }
    }
    if (!families.isEmpty()) return families.first();
    const QStringList installed = QFontDatabase::families();
    for (const QString& fallback : {QStringLiteral("IRANSansXFaNum"), QStringLiteral("IRANSansX"),
                                    QStringLiteral("SF Arabic"), QStringLiteral("Geeza Pro"), QStringLiteral("Tahoma"),
                                    QStringLiteral("Vazirmatn"), QStringLiteral("Noto Sans Arabic")})
        if (installed.contains(fallback)) return fallback;
    return QApplication::font().family();
}

// Both checks are needed: load_font() can return a Vazirmatn family from the home folder or the
// installed fonts although the packaged files are missing. The loop does not stop at the first
// gap, so one run prints all missing paths.
int package_self_test(const QString& family)
{
    QStringList required = {packaged_icon_path(), bell_image_path()};
    for (const QString& file : APP_FONT_FILES() + QStringList{SYMBOL_FONT_FILE})
        required << resource_path({QStringLiteral("assets"), QStringLiteral("fonts"), file});
    bool ok = family.startsWith(QStringLiteral("Vazirmatn"));
    for (const QString& path : required) {
        if (!QFileInfo(path).isFile()) {
            std::fprintf(stderr, "missing packaged file: %s\n", qUtf8Printable(path));
            ok = false;
        }
    }
    if (!family.startsWith(QStringLiteral("Vazirmatn")))
        std::fprintf(stderr, "application font family is %s\n", qUtf8Printable(family));
    return ok ? 0 : 2;
}

QString apply_application_look(QApplication& app)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(QStringLiteral("#FFFFFF")));
    palette.setColor(QPalette::Base, QColor(QStringLiteral("#FFFFFF")));
    palette.setColor(QPalette::AlternateBase, QColor(QStringLiteral("#F6F8FA")));
    palette.setColor(QPalette::Text, QColor(QStringLiteral("#2D3A50")));
    palette.setColor(QPalette::WindowText, QColor(QStringLiteral("#2D3A50")));
    palette.setColor(QPalette::Button, QColor(QStringLiteral("#FFFFFF")));
    palette.setColor(QPalette::ButtonText, QColor(QStringLiteral("#2D3A50")));
    palette.setColor(QPalette::Highlight, QColor(QStringLiteral("#3474E5")));
    palette.setColor(QPalette::HighlightedText, QColor(QStringLiteral("#FFFFFF")));
    QApplication::setPalette(palette);
    QApplication::setApplicationName(QStringLiteral("KALVENTORA"));
#if defined(Q_OS_MACOS)
    // Elsewhere the window system appends the display name to every title,
    // and each window's title is to read exactly as given.
    QApplication::setApplicationDisplayName(QStringLiteral("کالونتورا"));
#endif
    QApplication::setWindowIcon(QIcon(packaged_icon_path()));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    install_persian_translations(app);
    const QString family = load_font();
    QFont font(family, 11);
    // Qt tries the families in order for a character, so symbols missing from the first are taken
    // from the symbol font.
    font.setFamilies({family, SYMBOL_FONT_FAMILY});
    font.setStyleStrategy(QFont::PreferAntialias);
    QApplication::setFont(font);
    app.setStyleSheet(app_style_sheet(family));
    return family;
}

SignInLoop::SignInLoop(std::shared_ptr<PharmacyService> pharmacies, std::shared_ptr<AuthService> auth, CloudContext cloud,
                       std::shared_ptr<DiagnosticStore> diagnostics, std::optional<ReleaseInfo> release)
    : m_pharmacies(std::move(pharmacies)), m_auth(std::move(auth)), m_cloud(std::move(cloud)),
      m_diagnostics(std::move(diagnostics)), m_release(std::move(release))
{
}

// The windows have no parent, so those still listed are deleted here. In run_application() the
// loop is declared after the QApplication and is therefore destroyed before it, as widgets must
// be.
SignInLoop::~SignInLoop()
{
    for (MainWindow* w : m_windows) delete w;
}

// QCoreApplication::exit() has no effect before exec() has started, so on the first pass the code
// is only stored, and the false from open_login() ends the process.
void SignInLoop::end(int code)
{
    m_exit_code = code;
    if (m_loop_running) QCoreApplication::exit(code);
}

// A true result means that a window is open or another login is queued, so the event loop has
// something to run; false means end() has already stored the code. A dismissed login or password
// change ends with 0. A window that cannot be opened ends with 1 on the first pass, but queues a
// new login once the loop is running.
bool SignInLoop::open_login()
{
    LoginDialog login(m_auth);
    if (ui_seams().run_dialog(&login) != QDialog::Accepted || !login.session()) {
        end(0);
        return false;
    }
    UserSession session = *login.session();
    if (session.must_change_password) {
        ChangePasswordDialog change(m_auth, session, true);
        if (ui_seams().run_dialog(&change) != QDialog::Accepted) {
            end(0);
            return false;
        }
        // Cleared in this local copy before it is frozen as the shared const session, or the
        // window would be handed the old flag.
        session.must_change_password = false;
    }
    auto shared_session = std::make_shared<const UserSession>(session);
    m_pharmacies->sign_in(shared_session);
    std::vector<Pharmacy> accessible;
    for (const Pharmacy& p : m_pharmacies->list(false))
        if (session.all_pharmacies || session.can_access_pharmacy(p.id)) accessible.push_back(p);
    if (accessible.empty()) {
        ui_seams().warning(nullptr, QStringLiteral("دسترسی"), QStringLiteral("برای این کاربر هیچ داروخانه فعالی تعریف نشده است."));
        // Queued instead of called directly, so this pass returns before the next login starts and
        // repeated attempts do not nest.
        QTimer::singleShot(0, this, [this] { open_login(); });
        m_loop_running = true;
        return true;
    }
    bool built = false;
    try {
        const Pharmacy current = m_pharmacies->current();
        // The current pharmacy may be one this user cannot open. With pharmacy 3 current and only
        // 5 and 7 accessible, 5 is selected before the window is built. front() is valid because
        // an empty list has already returned above.
        if (!session.can_access_pharmacy(current.id)) m_pharmacies->select(accessible.front().id);
        auto* window = new MainWindow(m_pharmacies, m_cloud, shared_session, m_auth, nullptr, m_release);
        window->set_health_reporter(new HealthReporter(m_pharmacies, m_cloud, m_diagnostics, window));
        m_windows.push_back(window);
        connect(window, &MainWindow::logoutRequested, this, &SignInLoop::logged_out);
        window->show();
        built = true;
    } catch (const std::exception& e) {
        report_unexpected_failure(std::current_exception(), "main window");
        ui_seams().critical(nullptr, QStringLiteral("باز کردن داروخانه"), failure_message(e));
    }
    if (!built) {
        if (!m_loop_running) {
            end(1);
            return false;
        }
        QTimer::singleShot(0, this, [this] { open_login(); });
    }
    m_loop_running = true;
    return true;
}

void SignInLoop::logged_out()
{
    auto* window = qobject_cast<MainWindow*>(sender());
    const auto it = std::find(m_windows.begin(), m_windows.end(), window);
    // Taken off the list first, so the destructor cannot delete the window a second time. Deletion
    // and the next login are both deferred because the window is still in the middle of emitting
    // its signal.
    if (it != m_windows.end()) m_windows.erase(it);
    if (window) window->deleteLater();
    QTimer::singleShot(0, this, [this] { open_login(); });
}

int run_application(int argc, char** argv)
{
    keep_large_blocks_in_heap();
    leave_tls_state_to_its_threads();
    std::shared_ptr<DiagnosticStore> diagnostics;
    try {
        diagnostics = start_error_reporting(QFileInfo(DEFAULT_DB_PATH()).absolutePath());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error reporting not installed: %s\n", e.what());
    }
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    bool self_test = false;
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--package-self-test")) self_test = true;
    // Lets the self-test run without a display. This has to come before the application object,
    // since Qt picks its platform plugin while constructing it. A platform already named in the
    // environment is kept.
    if (self_test && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    GuardedApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("SorenVald"));
    // There are moments with no window open, such as between a logout and the next login; with
    // Qt's default the process could quit then.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString family = apply_application_look(app);
    // Leaves before the update gate and the catalog, so the self-test opens no store and shows no
    // dialog.
    if (self_test) return package_self_test(family);

    install_form_alignment(&app);
    install_screen_fit(&app);
    install_wheel_focus(&app);
    const CloudContext cloud = load_cloud_context();
    hide_from_error_reports(cloud.token);
    const UpdateGate gate = run_update_gate(cloud);
    if (gate.exit_code) return *gate.exit_code;

    // A restore that a crash interrupted is finished or undone before any store opens.
    try {
        finish_interrupted_restore();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "restore recovery failed: %s\n", e.what());
        return 1;
    }
    auto pharmacies = open_catalog();
    auto auth = open_user_accounts(*pharmacies);
    // Without a user nobody could pass the login, so the first one is created here; dismissing the
    // dialog ends the process with 1.
    if (!auth->has_users()) {
        FirstAdminDialog first(auth);
        if (ui_seams().run_dialog(&first) != QDialog::Accepted) return 1;
    }
    SignInLoop loop(pharmacies, auth, cloud, diagnostics, gate.release);
    if (!loop.open_login()) return loop.exit_code();
    const int code = QApplication::exec();
    // A non-zero code stored by the loop wins. Otherwise the result of exec() is used, so an
    // exit(3) called from elsewhere still comes out as 3.
    return loop.exit_code() != 0 ? loop.exit_code() : code;
}
