/*
 * Talks to the backup endpoints through the request code of CloudApiClient. Status, settings,
 * delete and upload replies are judged by the base class, which emits completed or failed under
 * the operation name given here. A download goes out unjudged: its bytes stream into a file held
 * in m_downloads until finish_download takes the entry out and emits those signals itself. Both
 * transfers raise the inactivity limit just for the call that starts their request, then put the
 * default back.
 */
#include "app/infrastructure/cloud/backup_api_client.h"

#include "app/core/cloud_failure_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonObject>
#include <QNetworkReply>

const QString BACKUP_SERVICE_UNREACHABLE = QStringLiteral("ارتباط با فضای پشتیبان برقرار نشد.");
const QString BACKUP_FILE_UNREADABLE = QStringLiteral("فایل نسخه پشتیبان قابل خواندن نیست.");
const QString BACKUP_TARGET_UNWRITABLE = QStringLiteral("محل ذخیره فایل قابل نوشتن نیست.");

namespace {
const QString BACKUPS_PATH = QStringLiteral("/api/v1/backups/");
}

BackupApiClient::BackupApiClient(const QString& base_url, const QString& token, QObject* parent)
    : CloudApiClient(base_url, token, BACKUP_SERVICE_UNREACHABLE, parent)
{
}

BackupApiClient::~BackupApiClient() { close_downloads(); }

void BackupApiClient::fetch() { send(QStringLiteral("status"), "GET", BACKUPS_PATH); }

void BackupApiClient::save_settings(bool enabled, const QString& interval, int retention_count)
{
    nlohmann::ordered_json body;
    body["enabled"] = enabled;
    body["interval"] = interval.toStdString();
    body["retention_count"] = retention_count;
    send(QStringLiteral("settings"), "POST", BACKUPS_PATH + QStringLiteral("settings/"), body, JsonText::AsciiEscaped);
}

void BackupApiClient::delete_backup(qint64 backup_id)
{
    // The empty object is deliberate input to send: it makes the request carry {} with a JSON
    // content type, where no body at all would send neither.
    send(QStringLiteral("delete"), "POST", BACKUPS_PATH + QString::number(backup_id) + QStringLiteral("/delete/"),
         nlohmann::ordered_json::object(), JsonText::AsciiEscaped);
}

// Integer division rounds down, so 2 of 3 bytes give 200 / 3 = 66, and 100 appears only once done
// reaches total. Qt reports an unknown total as -1, which gives 0.
int transfer_percent(qint64 done, qint64 total) { return total > 0 ? int(done * 100 / total) : 0; }

void BackupApiClient::report_progress(qint64 done, qint64 total) { Q_EMIT progress(transfer_percent(done, total)); }

void BackupApiClient::upload(const QString& path, const QList<QPair<QString, QString>>& metadata)
{
    const QString operation = QStringLiteral("upload");
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [key, value] : metadata) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + key.toUtf8() + '"');
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    // QHttpPart does not own its body device, and the file is read while the request runs. As a
    // child of the multipart, which start hands to the reply, it lives as long as the reply;
    // deleting the multipart on failure frees it too.
    auto* file = new QFile(path, multipart);
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
        delete multipart;
        Q_EMIT failed(operation, BACKUP_FILE_UNREADABLE);
        return;
    }
    QHttpPart file_part;
    file_part.setRawHeader("Content-Disposition",
                           "form-data; name=\"file\"; filename=" + quoted_file_name(QFileInfo(path).fileName()));
    file_part.setBodyDevice(file);
    multipart->append(file_part);

    // start copies the limit into the request, so restoring the default right after the call
    // leaves this upload on the longer limit.
    set_inactivity_timeout(kTransferInactivityMs);
    QNetworkReply* reply = send_multipart(operation, BACKUPS_PATH + QStringLiteral("upload/"), multipart);
    set_inactivity_timeout(kDefaultInactivityMs);
    // A null reply means start has already emitted failed and deleted the multipart.
    if (reply) connect(reply, &QNetworkReply::uploadProgress, this, &BackupApiClient::report_progress);
}

void BackupApiClient::download(qint64 backup_id, const QString& target)
{
    const QString operation = QStringLiteral("download");
    QDir().mkpath(QFileInfo(target).absolutePath());
    auto file = std::make_unique<QFile>(target);
    // Truncate empties an existing target before the request is sent; a download that then fails
    // removes the file.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Q_EMIT failed(operation, BACKUP_TARGET_UNWRITABLE);
        return;
    }
    set_inactivity_timeout(kTransferInactivityMs);
    QNetworkReply* reply =
        send_unjudged(operation, "GET", BACKUPS_PATH + QString::number(backup_id) + QStringLiteral("/download/"));
    set_inactivity_timeout(kDefaultInactivityMs);
    // The refusal was already reported by start, so the only work left is to remove the empty file
    // opened above.
    if (!reply) {
        file->close();
        QFile::remove(target);
        return;
    }
    // Moving the unique_ptr into the map transfers ownership without moving the QFile, so this
    // pointer stays valid while the entry exists.
    QFile* out = file.get();
    m_downloads.emplace(reply, Download{std::move(file), target});
    // Writes chunks as they arrive instead of gathering the whole backup in memory;
    // finish_download writes whatever is left.
    connect(reply, &QNetworkReply::readyRead, this, [reply, out] { out->write(reply->readAll()); });
    connect(reply, &QNetworkReply::downloadProgress, this, &BackupApiClient::report_progress);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish_download(reply); });
}

void BackupApiClient::finish_download(QNetworkReply* reply)
{
    // No entry means close_downloads has emptied the list, and no signal is emitted.
    const auto it = m_downloads.find(reply);
    if (it == m_downloads.end()) return;
    // The entry leaves the map before any signal, so a slot that asks pending_downloads no longer
    // counts this one.
    Download download = std::move(it->second);
    m_downloads.erase(it);
    const bool failed_transfer = reply->error() != QNetworkReply::NoError;
    // An empty remainder writes 0 bytes and still passes. The flush brings out errors of buffered
    // data, such as a full disk, before success is reported.
    const bool written = download.file->write(reply->readAll()) >= 0 && download.file->flush() &&
                         download.file->error() == QFileDevice::NoError;
    download.file->close();
    const QString message = failed_transfer ? reply_failure_text(reply) : QString();
    reply->deleteLater();
    // Either failure removes the partial file. If both occurred, the transfer's message wins over
    // the unwritable-target one.
    if (failed_transfer || !written) {
        QFile::remove(download.target);
        Q_EMIT failed(QStringLiteral("download"), failed_transfer ? message : BACKUP_TARGET_UNWRITABLE);
        return;
    }
    QJsonObject done;
    done.insert(QStringLiteral("path"), download.target);
    Q_EMIT completed(QStringLiteral("download"), done);
}

void BackupApiClient::close_downloads()
{
    for (auto& [reply, download] : m_downloads) download.file->close();
    m_downloads.clear();
}
