#pragma once
// Cloud backup: the service's settings, quota and stored backups; making an
// encrypted backup and uploading it; downloading, restoring and deleting a
// stored one; the automatic schedule. Backups and restores run on a
// BackupWorker; the recovery password unlocked here lives in memory only.

#include "app/application/cloud_context.h"
#include "app/domain/records/backup_records.h"
#include "ui/widgets/shell_page.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class BackupService;
class BackupWorker;
class CloudBackupService;
class Database;
class OpenStoreSlot;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class RecoveryPasswordService;
// A byte count with one decimal in Persian digits and its unit.
QString human_size(double value);
// The service's creation time as shown in the table.
QString backup_created_text(const QString& created_at);

class BackupPage : public ShellPage {
    Q_OBJECT
public:
    static constexpr int kScheduleMs = 900000;

    // Hidden input; none when cancelled.
    using PasswordPrompt = std::function<std::optional<QString>(QWidget*, const QString& title, const QString& label)>;

    // No service: nothing can be made or restored (a window without a catalog).
    BackupPage(std::shared_ptr<BackupService> service, CloudContext cloud_context,
               std::shared_ptr<OpenStoreSlot> stores, QWidget* parent = nullptr);
    ~BackupPage() override;

    void refresh() override;
    bool prepare_for_shutdown(int timeout_ms = 1500);
    void set_current_store(const std::shared_ptr<Database>& database);
    void set_password_prompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }

    CloudBackupService* cloud_service() const { return m_cloud; }
    BackupWorker* worker() const;
    bool worker_running() const;
    QTimer* schedule_timer() const { return m_timer; }
    bool unlocked() const { return !m_session_password.isEmpty(); }
    QPushButton* create_button() const { return m_create; }
    QPushButton* save_button() const { return m_save; }
    QPushButton* unlock_button() const { return m_unlock; }
    QPushButton* cancel_button() const { return m_cancel; }
    QCheckBox* enabled_box() const { return m_enabled; }
    QComboBox* interval_box() const { return m_interval; }
    QSpinBox* retention_box() const { return m_retention; }
    QLabel* status_line() const { return m_status; }
    QLabel* quota_label() const { return m_quota_label; }
    QProgressBar* quota_bar() const { return m_quota_bar; }
    QTableWidget* table() const { return m_table; }

public Q_SLOTS:
    void save_settings();
    void unlock_session();
    void create_backup(bool automatic = false);
    void restore_backup(const QJsonObject& entry);
    void download_backup(const QJsonObject& entry);
    void delete_backup(const QJsonObject& entry);
    void cancel_transfer();
    void check_schedule();

Q_SIGNALS:
    // The installation was replaced: the session over the old files ends.
    void restoreCompleted();

private:
    struct PendingDownload {
        QJsonObject entry;
        QString target;
        bool download_only = false;
    };

    void build_header();
    void build_settings_card();
    void build_quota_card();
    void build_table();
    QString ask_password(bool creating = false);
    void start_worker(const QString& operation, const QString& path, const QString& password);
    void backup_created(const BackupResult& result);
    void restore_finished(const RestoreResult& result);
    void worker_failed(const QString& message);
    void api_completed(const QString& operation, const QJsonObject& reply);
    void api_failed(const QString& operation, const QString& message);
    void progress_changed(int percent);
    void apply_status(const QJsonObject& status);
    void render_table();
    void download_completed(const QString& part_path);
    void start_download(const QJsonObject& entry, const QString& target, bool download_only);
    void forget_failed_downloads();
    void set_transferring(bool on);
    void stop_transfers();
    void enable_create_by_settings();
    bool settings_enabled() const;

    std::shared_ptr<BackupService> m_service;
    CloudContext m_cloud_context;
    std::shared_ptr<OpenStoreSlot> m_stores;
    CloudBackupService* m_cloud = nullptr;
    QPointer<BackupWorker> m_worker;
    std::unique_ptr<RecoveryPasswordService> m_vault;
    QString m_session_password;
    QJsonObject m_settings_data;
    QJsonArray m_backups;
    std::optional<QJsonObject> m_pending_restore;
    bool m_download_only = false;
    std::map<QString, PendingDownload> m_downloads;  // by the ".part" path being written
    bool m_upload_running = false;
    bool m_automatic_job = false;
    QDateTime m_last_automatic_attempt;  // UTC
    PasswordPrompt m_prompt;
    QTimer* m_timer = nullptr;

    QPushButton* m_refresh = nullptr;
    QPushButton* m_create = nullptr;
    QCheckBox* m_enabled = nullptr;
    QComboBox* m_interval = nullptr;
    QSpinBox* m_retention = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_unlock = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_quota_bar = nullptr;
    QLabel* m_quota_label = nullptr;
    QPushButton* m_cancel = nullptr;
    QTableWidget* m_table = nullptr;
};
