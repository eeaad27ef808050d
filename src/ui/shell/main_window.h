/*
 * Declares the main window and the state that its construction and its later life share. The
 * service, the session and the container are held by shared pointer, while widgets are plain
 * pointers into Qt's parent tree. Navigation goes by page index, which is at once the position in
 * the stack, the key of the button map and the id in the button group. Two flags tell a logout
 * from a program exit and keep the shut-down steps from running twice.
 */
#pragma once
// The shell the signed-in user works in: header, sidebar and the page stack of
// the open pharmacy, all built from the page registry. A pharmacy switch
// rebuilds the pharmacy-bound pages only; the container they were built over
// lives until the last of them is gone.

#include "app/application/cloud_context.h"
#include "app/domain/auth.h"
#include "app/domain/records/catalog_records.h"
#include "ui/shell/page_registry.h"
#include "app/updates/update_manager.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>

class AppContainer;
class AuthService;
class BackupPage;
class HealthReporter;
class MaintenancePage;
class SupportPage;
class NotificationBell;
class PharmacyService;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class ShellPage;

// The window's starting size for a screen's available area (none: 1680 × 900).
QSize initial_window_size(const std::optional<QSize>& available);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(std::shared_ptr<PharmacyService> pharmacy_service, CloudContext cloud_context,
               std::shared_ptr<const UserSession> session, std::shared_ptr<AuthService> auth_service,
               QWidget* parent = nullptr, std::optional<ReleaseInfo> available_release = std::nullopt);
    ~MainWindow() override;

    const Pharmacy& current_pharmacy() const { return m_current_pharmacy; }
    // The reference follows the open pharmacy: after a switch it may dangle, so fetch it anew or
    // hold shared_container().
    AppContainer& container() const { return *m_container; }
    std::shared_ptr<AppContainer> shared_container() const { return m_container; }
    QStackedWidget* pages() const { return m_pages; }
    // Null when no sidebar entry was made for the index.
    QAbstractButton* nav_button_for(int index) const;
    QComboBox* pharmacy_switcher() const { return m_switcher; }
    // The page at a stack index, built now if it was not yet visited.
    QWidget* page(int index);
    // Builds the page like page() does; null for an index outside the stack or a widget that is
    // not a ShellPage.
    ShellPage* shell_page(int index);
    HealthReporter* health_reporter() const { return m_health_reporter; }
    NotificationBell* notifications() const { return m_notifications; }
    // Stored without taking ownership. It may stay null; otherwise the reporter must still exist
    // when the window shuts down, as it is stopped then.
    void set_health_reporter(HealthReporter* reporter) { m_health_reporter = reporter; }

public Q_SLOTS:
    void show_page(int index);
    void open_dashboard_target(int index, const QString& title);
    void open_company_purchases(qint64 company_id, const QString& company_name);
    void show_invoice_checks(qint64 invoice_id);
    void switch_pharmacy(int combo_index);
    void manage_pharmacies();
    void manage_users();
    void logout();
    void update_support_badge(int count);
    void update_maintenance_badge(int count);
    void update_notification_badge(int count);

Q_SIGNALS:
    // Emitted once the window has closed and the session was signed out; a refused close does not
    // emit it.
    void logoutRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_header(QWidget* parent);
    void build_sidebar(QWidget* parent);
    QPushButton* nav_button(const PageInfo& page, QWidget* parent);
    void populate_pages();
    ShellPage* build_page(const PageEntry& entry);
    void refresh_page(int index);
    void reload_pharmacy_combo();
    void update_pharmacy_indicator();
    void update_pharmacy_texts();
    void show_user_menu();
    void change_password();
    // Returns false while a page still has work to finish, and the window then stays open.
    bool prepare_for_shutdown();
    void request_application_shutdown();
    void end_session_after_restore();
    QString actor_name() const;
    QString display_name() const;
    void show_first_page();
    void tick(int index);

    std::shared_ptr<PharmacyService> m_pharmacy_service;
    CloudContext m_cloud_context;
    // Null means no signed-in user; permission checks then pass, while the user menu and its
    // dialogs stay shut.
    std::shared_ptr<const UserSession> m_session;
    std::shared_ptr<AuthService> m_auth_service;
    Pharmacy m_current_pharmacy;
    // The window's share of the open pharmacy, replaced on a switch. Old pages keep the previous
    // container alive through their own shares.
    std::shared_ptr<AppContainer> m_container;

    QStackedWidget* m_pages = nullptr;
    // Keyed by page index and not by position in the sidebar, as the two can differ.
    std::map<int, QPushButton*> m_nav_buttons;
    QButtonGroup* m_nav_group = nullptr;

    QPushButton* m_menu_button = nullptr;
    QLabel* m_greeting = nullptr;
    QComboBox* m_switcher = nullptr;
    QLabel* m_color_dot = nullptr;
    QPushButton* m_manage_button = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_bell = nullptr;
    QLabel* m_bell_badge = nullptr;
    QLabel* m_avatar = nullptr;
    QPushButton* m_user_button = nullptr;
    QLabel* m_brand_title = nullptr;
    QLabel* m_support_badge = nullptr;
    QLabel* m_update_badge = nullptr;
    QTimer* m_maintenance_timer = nullptr;

    // Its address goes into every page context, so it has to live as long as the window.
    std::optional<ReleaseInfo> m_available_release;
    // Window-long pages the shell talks to: badges and shut-down.
    SupportPage* m_support_page = nullptr;
    MaintenancePage* m_maintenance_page = nullptr;
    BackupPage* m_backup_page = nullptr;
    HealthReporter* m_health_reporter = nullptr;
    NotificationBell* m_notifications = nullptr;

    // Set around close(): it keeps closeEvent() from quitting the program when the window closes
    // for a new sign-in.
    bool m_logout_in_progress = false;
    // True once the shut-down steps have begun; cleared again if a page is not ready, so that a
    // later close asks anew.
    bool m_shutdown_in_progress = false;
};
