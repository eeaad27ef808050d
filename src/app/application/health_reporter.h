#pragma once
// Tells the cloud service every ten minutes how the installation is doing and
// delivers up to 25 queued error reports per cycle. The database checks run
// in a worker of their own over read-only connections, so the window never
// waits for them and a missing file is never created.

#include "app/application/cloud_context.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>

class DiagnosticStore;
class HealthApiClient;
class PharmacyService;
class QThread;
class QTimer;

// Whether one database file passes "PRAGMA quick_check", opened read-only.
bool database_passes_quick_check(const QString& path);
// The heartbeat body for these database files, data folder and queue length.
nlohmann::ordered_json health_payload_for(const QStringList& database_files, const QString& data_root,
                                          int pending_error_count);
// The newest ".svb" directly in "backups" of the data folder, as UTC ISO 8601; empty when none.
QString last_backup_time(const QString& data_root);

class HealthReporter : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 600000;
    static constexpr int kFirstCycleMs = 2500;
    static constexpr int kUploadLimit = 25;

    HealthReporter(std::shared_ptr<PharmacyService> pharmacy_service, const CloudContext& cloud_context,
                   std::shared_ptr<DiagnosticStore> store, QObject* parent = nullptr);
    ~HealthReporter() override;

    nlohmann::ordered_json health_payload() const;
    void send();
    void stop();

    HealthApiClient* client() const { return m_client; }
    QTimer* timer() const { return m_timer; }
    bool sending_errors() const { return m_sending_errors; }

public Q_SLOTS:
    void completed(const QString& operation, const QJsonObject& reply);
    void failed(const QString& operation, const QString& message);

private:
    QStringList database_files() const;
    QString data_root() const;
    void send_errors();

    std::shared_ptr<PharmacyService> m_pharmacy_service;
    std::shared_ptr<DiagnosticStore> m_store;
    HealthApiClient* m_client = nullptr;
    QTimer* m_timer;
    QThread* m_worker = nullptr;
    bool m_sending_errors = false;
    bool m_stopped = false;
};
