#pragma once
// The cloud service's backup endpoints: the status with the stored backups,
// the settings, a streamed upload of an encrypted backup, a streamed download
// into a local file, and deletion. Upload and downloads share `progress`.

#include "app/infrastructure/cloud/cloud_api_client.h"

#include <QList>
#include <QPair>
#include <QString>

#include <map>
#include <memory>

class QFile;

extern const QString BACKUP_SERVICE_UNREACHABLE;  // "ارتباط با فضای پشتیبان برقرار نشد."
extern const QString BACKUP_FILE_UNREADABLE;      // "فایل نسخه پشتیبان قابل خواندن نیست."
extern const QString BACKUP_TARGET_UNWRITABLE;    // "محل ذخیره فایل قابل نوشتن نیست."

// done × 100 / total in whole percents; 0 while the total is unknown.
int transfer_percent(qint64 done, qint64 total);

class BackupApiClient : public CloudApiClient {
    Q_OBJECT
public:
    // Uploads and downloads end after this long without a byte moving.
    static constexpr int kTransferInactivityMs = 60000;

    BackupApiClient(const QString& base_url, const QString& token, QObject* parent = nullptr);
    ~BackupApiClient() override;

    void fetch();
    void save_settings(bool enabled, const QString& interval, int retention_count);
    // The metadata fields go first, in their order, then the file part, read
    // from disk while it is sent.
    void upload(const QString& path, const QList<QPair<QString, QString>>& metadata);
    void download(qint64 backup_id, const QString& target);
    void delete_backup(qint64 backup_id);

    // Downloads still running.
    std::size_t pending_downloads() const { return m_downloads.size(); }
    // Shut-down: every pending download's file closed, the list emptied.
    void close_downloads();

Q_SIGNALS:
    void progress(int percent);

private:
    struct Download {
        std::unique_ptr<QFile> file;
        QString target;
    };
    void finish_download(QNetworkReply* reply);
    void report_progress(qint64 done, qint64 total);

    std::map<QNetworkReply*, Download> m_downloads;
};
