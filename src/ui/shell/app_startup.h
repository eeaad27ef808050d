#pragma once
// Start-up: the look, the self-test switch, the catalog and users, the first
// owner and the sign-in loop that turns a process into a signed-in window.

#include "app/application/cloud_context.h"
#include "app/updates/update_manager.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class AuthService;
class DiagnosticStore;
class MainWindow;
class PharmacyService;
class QApplication;

// The five packaged font files, regular first.
const QStringList& APP_FONT_FILES();
// The packaged font of the symbols the Persian typeface lacks, and its family.
extern const QString SYMBOL_FONT_FILE;    // "KalventoraSymbols-Regular.ttf"
extern const QString SYMBOL_FONT_FAMILY;  // "Kalventora Symbols"

// Adds the packaged fonts; returns the family the application uses.
QString load_font();
// The self-test of the packaged files; exit code 0 or 2.
int package_self_test(const QString& family);
// Style, palette, names, icon, direction, locale, font and style sheet; returns the family.
QString apply_application_look(QApplication& app);

class SignInLoop : public QObject {
    Q_OBJECT
public:
    SignInLoop(std::shared_ptr<PharmacyService> pharmacies, std::shared_ptr<AuthService> auth, CloudContext cloud,
               std::shared_ptr<DiagnosticStore> diagnostics = nullptr,
               std::optional<ReleaseInfo> release = std::nullopt);
    ~SignInLoop() override;

    // One pass; returns false when the process should end (with exit_code()).
    bool open_login();
    int exit_code() const { return m_exit_code; }
    const std::vector<MainWindow*>& windows() const { return m_windows; }

public Q_SLOTS:
    void logged_out();

private:
    void end(int code);

    std::shared_ptr<PharmacyService> m_pharmacies;
    std::shared_ptr<AuthService> m_auth;
    CloudContext m_cloud;
    std::shared_ptr<DiagnosticStore> m_diagnostics;
    std::optional<ReleaseInfo> m_release;
    std::vector<MainWindow*> m_windows;
    bool m_loop_running = false;
    int m_exit_code = 0;
};

// The whole start-up; returns the process exit code.
int run_application(int argc, char** argv);
