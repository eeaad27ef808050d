/*
 * Turns the backup page's requests into calls on one API client and passes that client's signals
 * on as its own. The requests return nothing themselves; their outcome arrives later through those
 * signals. A download takes two steps: download() fetches the file, then the caller runs
 * place_download() to check it and move it to its final name.
 */
#include "app/application/services/cloud_backup_service.h"

#include "app/infrastructure/backup/backup_crypto.h"
#include "app/infrastructure/cloud/backup_api_client.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QUuid>

namespace {
const QString CHANGED_DOWNLOAD = QStringLiteral("فایل دریافتشده ناقص یا تغییریافته است.");

// Replaces `target` with the finished download.
bool move_download_into_place(const QString& part, const QString& target)
{
    // QFile::rename() does not overwrite, so an existing target has to go first. If it cannot be
    // removed, the download is left under its own name and the caller decides what happens to it.
    if (QFileInfo::exists(target) && !QFile::remove(target)) return false;
    return QFile::rename(part, target);
}
}  // namespace

CloudBackupService::CloudBackupService(const CloudContext& cloud_context, QObject* parent)
    : QObject(parent), m_client(new BackupApiClient(cloud_context.server_url, cloud_context.token, this))
{
    // Signal is joined to signal, so this class adds no handling between the client and the page.
    connect(m_client, &BackupApiClient::completed, this, &CloudBackupService::completed);
    connect(m_client, &BackupApiClient::failed, this, &CloudBackupService::failed);
    connect(m_client, &BackupApiClient::progress, this, &CloudBackupService::progress);
}

CloudBackupService::~CloudBackupService() = default;

void CloudBackupService::fetch() { m_client->fetch(); }

void CloudBackupService::save_settings(bool enabled, const QString& interval, int retention_count)
{
    m_client->save_settings(enabled, interval, retention_count);
}

void CloudBackupService::upload(const BackupResult& backup)
{
    // A list keeps the fields in the order written here. The upload id is made anew on each call,
    // so sending the same backup twice gives two different ids.
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("sha256"), backup.sha256},
        {QStringLiteral("encrypted_size"), QString::number(backup.encrypted_size)},
        {QStringLiteral("pharmacy_count"), QString::number(backup.pharmacy_count)},
        {QStringLiteral("format_version"), QString::number(backup.format_version)},
        {QStringLiteral("app_version"), backup.app_version},
        {QStringLiteral("upload_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    m_client->upload(backup.path, fields);
}

void CloudBackupService::download(qint64 backup_id, const QString& target) { m_client->download(backup_id, target); }

void CloudBackupService::delete_backup(qint64 backup_id) { m_client->delete_backup(backup_id); }

std::optional<QString> CloudBackupService::place_download(const QString& part, const QString& target,
                                                          const QString& sha256) const
{
    // The digest is compared before the target is touched, so a mismatch leaves the earlier file
    // as it was. The comparison is case-sensitive: the expected text must use the same letter case
    // as file_sha256().
    if (!sha256.isEmpty() && file_sha256(part) != sha256) {
        QFile::remove(part);
        return CHANGED_DOWNLOAD;
    }
    if (!move_download_into_place(part, target)) {
        QFile::remove(part);
        return BACKUP_TARGET_UNWRITABLE;
    }
    // No value means success; a value is the message to show.
    return std::nullopt;
}

std::size_t CloudBackupService::pending_downloads() const { return m_client->pending_downloads(); }

void CloudBackupService::abort_transfers()
{
    m_client->close_downloads();
    m_client->abort_all();
}
