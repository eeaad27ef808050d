#pragma once
// The cloud service's backup space as the cloud backup page reaches it: the
// status with the stored backups, the settings, the upload of an encrypted
// backup, downloads and deletion, over the installation's address and access
// token. Each answer comes back as the service wrote it (the whole status),
// with its operation; a finished download with the path it was written to.

#include "app/application/cloud_context.h"
#include "app/domain/records/backup_records.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstddef>
#include <optional>

class BackupApiClient;

class CloudBackupService : public QObject {
    Q_OBJECT
public:
    explicit CloudBackupService(const CloudContext& cloud_context, QObject* parent = nullptr);
    ~CloudBackupService() override;

    void fetch();
    void save_settings(bool enabled, const QString& interval, int retention_count);
    // The backup's figures without its path, then a new upload id, then the file.
    void upload(const BackupResult& backup);
    void download(qint64 backup_id, const QString& target);
    void delete_backup(qint64 backup_id);

    // A finished download at `part` takes the place of `target` once its
    // digest matches `sha256` (empty: not checked). Otherwise it is deleted
    // and the refusal's message comes back.
    std::optional<QString> place_download(const QString& part, const QString& target, const QString& sha256) const;

    // Downloads still running.
    std::size_t pending_downloads() const;
    // Every pending download's file closed and every request aborted; none of them signals.
    void abort_transfers();

Q_SIGNALS:
    void completed(const QString& operation, const QJsonObject& reply);
    void failed(const QString& operation, const QString& message);
    void progress(int percent);

private:
    BackupApiClient* m_client;
};
