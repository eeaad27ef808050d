/*
 * Checks the databases on a worker thread, turns the outcome into a heartbeat and then uploads
 * queued error reports. A cycle starts in send(), which gathers paths on the object's own thread,
 * hands copies to a worker running health_payload_for(), and goes on in the worker's finished
 * handler, back on the object's thread, where the heartbeat leaves ahead of the error batch.
 * m_worker marks a check under way and m_sending_errors a batch awaiting its answer, so neither
 * overlaps itself. stop() ends the cycles for good, since nothing sets m_stopped back.
 */
#include "app/application/health_reporter.h"

#include "app/application/services/pharmacy_service.h"
#include "app/core/network.h"
#include "app/core/version.h"
#include "app/infrastructure/cloud/diagnostics.h"
#include "app/infrastructure/cloud/health_api_client.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>

namespace {
// The fraction appears only when it is not zero and is padded to six digits: 42 microseconds give
// ".000042". gmtime_r fills a local struct, so a call on the worker shares no static buffer with
// other threads.
QString utc_iso(time_t seconds, long micros)
{
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    QString out = QString::fromLatin1(text);
    if (micros != 0) out += QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
    return out + QStringLiteral("+00:00");
}
}  // namespace

bool database_passes_quick_check(const QString& path)
{
    // An absolute path never reads as a "file:" address, whatever it holds.
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // A connection that holds a lock is waited for up to five seconds, so a brief write
        // elsewhere does not count as a failed database.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // quick_check answers with a single row "ok" or with rows describing problems, so the
            // first row decides.
            const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            ok = first && QByteArray(first) == "ok";
        }
        sqlite3_finalize(statement);
    }
    // SQLite can hand back a handle even when opening fails, so the close stands outside the
    // branch and runs on both outcomes.
    sqlite3_close_v2(db);
    return ok;
}

QString last_backup_time(const QString& data_root)
{
    const QDir backups(QDir(data_root).filePath(QStringLiteral("backups")));
    bool found = false;
    struct timespec newest{};
    // The name filter ignores case, which is why the suffix is tested again inside the loop:
    // "A.SVB" passes the filter but not that test.
    for (const QFileInfo& info : backups.entryInfoList({QStringLiteral("*.svb")}, QDir::Files | QDir::Hidden)) {
        // A download or upload still under way is not a backup.
        if (!info.fileName().endsWith(QStringLiteral(".svb")) || info.fileName().contains(QStringLiteral(".part")))
            continue;
        struct stat st{};
        // A file that disappears between the listing and this call is skipped.
        if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) != 0) continue;
        // Nanoseconds are compared only when the seconds are equal. `found` lets the first file in
        // whatever its time, even one at or before the epoch.
        if (!found || st.st_mtim.tv_sec > newest.tv_sec ||
            (st.st_mtim.tv_sec == newest.tv_sec && st.st_mtim.tv_nsec > newest.tv_nsec)) {
            newest = st.st_mtim;
            found = true;
        }
    }
    return found ? utc_iso(newest.tv_sec, newest.tv_nsec / 1000) : QString();
}

// Runs on the worker in send() and on the caller's thread in health_payload(), so it works from
// its arguments and touches no reporter state.
nlohmann::ordered_json health_payload_for(const QStringList& database_files, const QString& data_root,
                                          int pending_error_count)
{
    int failed = 0;
    for (const QString& path : database_files)
        if (!database_passes_quick_check(path)) ++failed;
    const QString last_backup = last_backup_time(data_root);
    // The first match wins: one failed database gives "critical" whatever the queue holds, while
    // three pending errors or no backup with sound databases give "warning".
    const QString status = failed > 0                                            ? QStringLiteral("critical")
                           : pending_error_count > 0 || last_backup.isEmpty() ? QStringLiteral("warning")
                                                                              : QStringLiteral("healthy");
    nlohmann::ordered_json payload;
    payload["status"] = status.toStdString();
    payload["app_version"] = APP_VERSION.toStdString();
    payload["operating_system"] = operating_system_name().toStdString();
    payload["database_status"] = failed > 0 ? "failed" : "ok";
    payload["database_count"] = database_files.size();
    // QStorageInfo reports -1 for a volume it cannot read, which is sent as 0.
    payload["disk_free_bytes"] = qint64(std::max<qint64>(0, QStorageInfo(data_root).bytesAvailable()));
    payload["pending_error_count"] = pending_error_count;
    // A default-constructed value is JSON null, so the key stays in the payload when there is no
    // backup.
    payload["last_backup_at"] = last_backup.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(last_backup.toStdString());
    payload["details"] = {{"failed_database_count", failed}};
    return payload;
}

HealthReporter::HealthReporter(std::shared_ptr<PharmacyService> pharmacy_service, const CloudContext& cloud_context,
                               std::shared_ptr<DiagnosticStore> store, QObject* parent)
    : QObject(parent),
      m_pharmacy_service(std::move(pharmacy_service)),
      m_store(std::move(store)),
      m_timer(new QTimer(this))
{
    // Without a cloud connection m_client stays null. The timers still run, and send() returns at
    // once.
    if (cloud_context.enabled()) {
        m_client = new HealthApiClient(cloud_context.server_url, cloud_context.token, this);
        connect(m_client, &HealthApiClient::completed, this, &HealthReporter::completed);
        connect(m_client, &HealthApiClient::failed, this, &HealthReporter::failed);
    }
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &HealthReporter::send);
    m_timer->start();
    // The first cycle comes 2.5 seconds after construction instead of a full ten-minute interval
    // later.
    QTimer::singleShot(kFirstCycleMs, this, &HealthReporter::send);
}

HealthReporter::~HealthReporter() { stop(); }

QString HealthReporter::data_root() const
{
    return m_pharmacy_service->repository().data_root();
}

QStringList HealthReporter::database_files() const
{
    QStringList files{m_pharmacy_service->repository().catalog_path()};
    // The exception is caught per pharmacy, so one that cannot be resolved does not keep the
    // others from being checked.
    for (const Pharmacy& pharmacy : m_pharmacy_service->list(true)) {
        try {
            files << m_pharmacy_service->database_path(pharmacy.id);
        } catch (const std::exception&) {
            files << QString();  // a path the catalog cannot give counts as a failed file
        }
    }
    return files;
}

nlohmann::ordered_json HealthReporter::health_payload() const
{
    // Unlike send(), this runs the checks on the calling thread and blocks until they are done.
    return health_payload_for(database_files(), data_root(), m_store ? m_store->count() : 0);
}

void HealthReporter::send()
{
    // A cycle that comes due while the previous check still runs is dropped, not queued.
    if (!m_client || m_stopped || m_worker) return;
    QStringList files;
    try {
        files = database_files();
    } catch (const std::exception&) {
        files = {m_pharmacy_service->repository().catalog_path(), QString()};
    }
    const QString root = data_root();
    // The worker gets copies and shared pointers instead of `this`, so it reads no member while
    // the object's thread may change it. It fills the payload before finished is emitted, so the
    // handler reads it without a lock.
    const std::shared_ptr<DiagnosticStore> store = m_store;
    auto payload = std::make_shared<nlohmann::ordered_json>();
    QThread* worker = QThread::create([files, root, store, payload] {
        *payload = health_payload_for(files, root, store ? store->count() : 0);
    });
    m_worker = worker;
    connect(worker, &QThread::finished, this, [this, worker, payload] {
        if (m_worker != worker) return;  // stop() has waited for it and deleted it
        worker->deleteLater();
        m_worker = nullptr;
        if (m_stopped || !m_client) return;
        m_client->send_heartbeat(*payload);
        send_errors();
    });
    worker->start();
}

void HealthReporter::send_errors()
{
    // One batch at a time: the reports stay in the store until the server accepts them, so a
    // second batch now could send the same ones again.
    if (!m_store || m_sending_errors) return;
    const std::vector<nlohmann::ordered_json> reports = m_store->list(kUploadLimit);
    if (reports.empty()) return;
    m_sending_errors = true;
    m_client->send_errors(reports);
}

void HealthReporter::completed(const QString& operation, const QJsonObject& reply)
{
    if (operation != QStringLiteral("errors")) return;
    QStringList accepted;
    // Only ids the server lists are removed. If 25 were sent and 23 accepted, the other two stay
    // in the store for a later cycle.
    for (const QJsonValue& id : reply.value(QStringLiteral("accepted")).toArray())
        if (id.isString()) accepted << id.toString();
    if (m_store && !accepted.isEmpty()) m_store->remove(accepted);
    m_sending_errors = false;
}

void HealthReporter::failed(const QString& operation, const QString&)
{
    // Nothing is removed on failure; clearing the flag lets the next cycle try again.
    if (operation == QStringLiteral("errors")) m_sending_errors = false;
}

void HealthReporter::stop()
{
    // Set first, so a finished handler or timer call that arrives later sends nothing.
    m_stopped = true;
    m_timer->stop();
    if (m_worker) {
        // Destroying a QThread that still runs aborts the program, so this blocks until the checks
        // end. Clearing m_worker afterwards also makes a second stop(), such as the destructor's,
        // harmless here.
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    if (m_client) abort_network_activity(m_client->manager());
}
