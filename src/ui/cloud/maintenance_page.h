/*
 * Lets the user look for a software update and install it, with the page holding the last answer
 * between checks. An UpdateCheckThread asks the shared UpdateManager and hands its answer to the
 * page, which reports an offer through alertCountChanged and a started installer through
 * installerLaunched. prepare_for_shutdown() puts a bound on the wait for a running check, which
 * the destructor does not.
 */
#pragma once
// The update centre: the installed and the offered version, a background
// check on a worker thread (one at a time) and the installer dialog.

#include "ui/widgets/shell_page.h"
#include "app/application/cloud_context.h"
#include "app/updates/update_manager.h"

#include <QThread>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

// Runs one check and reports it by queued signals; touches no widget.
class UpdateCheckThread : public QThread {
    Q_OBJECT
public:
    UpdateCheckThread(std::shared_ptr<UpdateManager> manager, QObject* parent = nullptr);

Q_SIGNALS:
    // `found` false: no release is offered.
    void checked(bool found, const ReleaseInfo& release);
    void failed(const QString& message);

protected:
    void run() override;

private:
    std::shared_ptr<UpdateManager> m_manager;
};

class MaintenancePage : public ShellPage {
    Q_OBJECT
public:
    MaintenancePage(CloudContext cloud_context, std::optional<ReleaseInfo> available_release, QWidget* parent = nullptr);
    ~MaintenancePage() override;

    int alert_count() const { return m_alert_count; }
    bool update_alert() const { return m_update_alert; }
    const std::optional<ReleaseInfo>& available_release() const { return m_available_release; }
    // Null before the first check. A pointer taken here is good only until the next check replaces
    // the thread.
    UpdateCheckThread* update_thread() const { return m_update_thread; }
    QPushButton* check_button() const { return m_check_button; }
    QPushButton* install_button() const { return m_install_button; }

    // Waits 7 seconds by default; false means that the check is still running.
    bool prepare_for_shutdown(int timeout_ms = 7000);

public Q_SLOTS:
    void refresh();
    void check_updates();
    void install_update();

Q_SIGNALS:
    void alertCountChanged(int count);
    void installerLaunched();

private:
    void render_update();
    void check_succeeded(bool found, const ReleaseInfo& release);
    void check_failed(const QString& message);
    void check_finished();
    QLabel* metric(const QString& caption, QWidget* parent, class QHBoxLayout* row);

    CloudContext m_cloud_context;
    // Empty when no release is offered. render_update() sets the two alert fields below from it.
    std::optional<ReleaseInfo> m_available_release;
    bool m_update_alert = false;
    int m_alert_count = 0;
    // Null when the cloud context is not enabled; shared with the check thread.
    std::shared_ptr<UpdateManager> m_update_manager;
    UpdateCheckThread* m_update_thread = nullptr;

    QLabel* m_summary = nullptr;
    QLabel* m_installed_value = nullptr;
    QLabel* m_status_value = nullptr;
    QLabel* m_notes = nullptr;
    QPushButton* m_check_button = nullptr;
    QPushButton* m_install_button = nullptr;
};
