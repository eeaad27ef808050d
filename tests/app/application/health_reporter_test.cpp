/*
 * Checks the reporter that posts heartbeats and uploads queued error reports, against a local
 * HTTPS server with a test certificate. The fixture puts the catalog and the diagnostic store in
 * one fresh folder and gives the server a default heartbeat answer. A test fills the queue and
 * sets its routes, then builds the reporter and either waits for its timer or calls send().
 * Results are read from the server's log and from what is left in the queue; status rules are
 * checked on the payload alone, with no request.
 */
#include "app/application/health_reporter.h"

#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/cloud/diagnostics.h"
#include "app/infrastructure/cloud/health_api_client.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "support/catalog_builders.h"
#include "support/tls_test_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {
const QString kHeartbeat = QStringLiteral("/api/v1/health/heartbeat/");
const QString kErrors = QStringLiteral("/api/v1/health/errors/");

QJsonObject json_of(const LoggedRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

// A failed ASSERT in here returns from this helper only; the calling test goes on with its failure
// recorded.
void touch(const QString& path, time_t mtime)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const struct utimbuf times{mtime, mtime};
    // The time is set after the close, because writing the content would move it to now.
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

class HealthReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_catalog = fresh_catalog_path();
        m_root = QFileInfo(m_catalog).absolutePath();
        m_pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>(m_catalog),
                                                         QStringLiteral("system"), owner_guard());
        m_store = std::make_shared<DiagnosticStore>(m_root);
        m_certificates = make_test_certificates();
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        m_trust = std::make_unique<TrustedTestCa>(m_certificates);
        // Only the heartbeat has an answer by default; a test that queues reports sets the error
        // route itself.
        m_server->route("POST", kHeartbeat, FakeResponse::json(R"({"ok":true})"));
    }

    CloudContext cloud() const { return {m_server->base_url(), QStringLiteral("tok-health")}; }
    // The reporter's timer is already active when the constructor returns, so routes are set
    // before this call.
    std::unique_ptr<HealthReporter> reporter(const CloudContext& context)
    {
        return std::make_unique<HealthReporter>(m_pharmacies, context, m_store);
    }
    void queue_reports(int count)
    {
        // The message is the capture number, so the order can be read from it: of 30 reports, "29"
        // is the newest and "0" the oldest.
        for (int i = 0; i < count; ++i) m_store->capture(QStringLiteral("E"), QString::number(i), QString());
    }

    // Members are destroyed from the bottom up: the trusted CA first, then the server, and the
    // certificates after both.
    QString m_catalog;
    QString m_root;
    std::shared_ptr<PharmacyService> m_pharmacies;
    std::shared_ptr<DiagnosticStore> m_store;
    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<TrustedTestCa> m_trust;
};
}  // namespace

TEST_F(HealthReporterTest, TheFirstHeartbeatComesAfterAboutTwoAndAHalfSecondsWithTheKeysInOrder)
{
    m_pharmacies->create(PharmacyValues{.name = QStringLiteral("شعبه دوم"), .code = QStringLiteral("B2")});
    for (const Pharmacy& p : m_pharmacies->list(true)) {
        // Append creates a file that is missing and leaves an existing one as it is. A pharmacy
        // without its file would make the status critical instead of the warning expected below.
        QFile file(m_pharmacies->database_path(p.id));  // an empty file is an empty database
        ASSERT_TRUE(file.open(QIODevice::Append));
    }
    QElapsedTimer clock;
    clock.start();
    const auto health = reporter(cloud());
    // The repeating interval is ten minutes, so a heartbeat within the six seconds waited below
    // comes from the separate early start.
    EXPECT_EQ(health->timer()->interval(), 600000);
    EXPECT_TRUE(health->timer()->isActive());
    ASSERT_TRUE(m_server->wait_for_requests(1, 6000));
    // The bounds sit around 2500 ms: 200 ms below for a timer that fires early, 2 s above for the
    // connection and a slow machine.
    EXPECT_GE(clock.elapsed(), 2300);
    EXPECT_LE(clock.elapsed(), 4500);
    const LoggedRequest heartbeat = m_server->log().front();
    EXPECT_EQ(heartbeat.method, QByteArray("POST"));
    EXPECT_EQ(heartbeat.path, kHeartbeat);
    EXPECT_EQ(heartbeat.header("Authorization"), QByteArray("Bearer tok-health"));
    EXPECT_EQ(heartbeat.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    // The order is taken from the raw body, since QJsonObject sorts its keys and would hide a
    // wrong order.
    EXPECT_EQ(heartbeat.json_field_order(), QByteArray("status,app_version,operating_system,database_status,"
                                                       "database_count,disk_free_bytes,pending_error_count,"
                                                       "last_backup_at,details"));
    const QJsonObject body = json_of(heartbeat);
    // The catalog is a database too, which accounts for the one beyond the pharmacies.
    EXPECT_EQ(body.value("database_count").toInt(), 1 + int(m_pharmacies->list(true).size()));
    EXPECT_GT(body.value("disk_free_bytes").toDouble(), 0);
    EXPECT_TRUE(body.value("last_backup_at").isNull());
    EXPECT_EQ(body.value("status").toString(), QStringLiteral("warning")) << heartbeat.body.toStdString();  // no backup yet
    EXPECT_EQ(m_server->log_of(kErrors).size(), 0);                         // nothing queued
}

TEST_F(HealthReporterTest, AMissingPharmacyFileIsCriticalAndIsNotCreated)
{
    const qint64 id = m_pharmacies->create(PharmacyValues{.name = QStringLiteral("گمشده"), .code = QStringLiteral("L1")});
    const QString missing = m_pharmacies->database_path(id);
    QFile::remove(missing);
    // An empty context is enough here, as the payload is built without sending anything.
    const auto health = reporter(CloudContext{});
    const nlohmann::ordered_json payload = health->health_payload();
    EXPECT_EQ(payload["status"], "critical");
    EXPECT_EQ(payload["database_status"], "failed");
    EXPECT_GE(payload["details"]["failed_database_count"].get<int>(), 1);
    // SQLite creates a missing file on an ordinary open, so the check has to open it in a way that
    // does not; otherwise a lost pharmacy would come back as an empty, passing database.
    EXPECT_FALSE(QFileInfo::exists(missing));

    // The space, quotes and question mark are characters that SQL text or a SQLite file URI could
    // misread, for instance a question mark starting the URI's query part.
    EXPECT_FALSE(database_passes_quick_check(m_root + QStringLiteral("/no such 'file' ?.db")));
    EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("/no such 'file' ?.db")));
    EXPECT_TRUE(database_passes_quick_check(m_catalog));
}

TEST_F(HealthReporterTest, StatusFollowsChecksQueueAndBackups)
{
    const QString backups = m_root + QStringLiteral("/backups");
    QDir().mkpath(backups);
    // One sound database and no queued errors: the missing backup alone makes this a warning.
    nlohmann::ordered_json payload = health_payload_for({m_catalog}, m_root, 0);
    EXPECT_TRUE(payload["last_backup_at"].is_null());
    EXPECT_EQ(payload["status"], "warning");

    // The newest .svb file directly in the folder counts, which is newer.svb: 1700000100 is
    // 22:15:00 UTC on 14 November 2023. The unfinished .part, the text file and the nested copy
    // all carry a later time, so picking up one of them would change the result.
    touch(backups + QStringLiteral("/older.svb"), 1700000000);
    touch(backups + QStringLiteral("/newer.svb"), 1700000100);
    touch(backups + QStringLiteral("/newest.svb.part"), 1800000000);
    touch(backups + QStringLiteral("/notes.txt"), 1800000000);
    QDir().mkpath(backups + QStringLiteral("/nested"));
    touch(backups + QStringLiteral("/nested/deep.svb"), 1800000000);
    payload = health_payload_for({m_catalog}, m_root, 0);
    EXPECT_EQ(payload["last_backup_at"], "2023-11-14T22:15:00+00:00");
    // The age of the backup does not matter to the status; its presence is enough.
    EXPECT_EQ(payload["status"], "healthy");
    EXPECT_EQ(payload["database_status"], "ok");
    EXPECT_EQ(payload["pending_error_count"], 0);

    // With the checks and the backup still good, three waiting errors alone turn healthy into
    // warning.
    EXPECT_EQ(health_payload_for({m_catalog}, m_root, 3)["status"], "warning");
}

TEST_F(HealthReporterTest, ThirtyQueuedSendTheNewest25AndTheUnacceptedStay)
{
    queue_reports(30);
    const std::vector<ErrorReport> queued = m_store->list(30);
    QStringList accepted;
    // The list comes newest first, so the server accepts messages 29 down to 10. The upload
    // carries 29 down to 5, so 9 to 5 are sent but not accepted, and 4 to 0 are not sent. Both
    // groups stay, 10 reports in all.
    for (int i = 0; i < 20; ++i) accepted << QString::fromStdString(queued[size_t(i)]["id"].get<std::string>());
    m_server->route("POST", kErrors, [accepted](const LoggedRequest&) {
        // An id the store does not know is added to the reply and must not disturb the removal of
        // the others.
        QJsonObject reply{{"ok", true}, {"accepted", QJsonArray::fromStringList(accepted + QStringList{"unknown-id"})}};
        return FakeResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
    const auto health = reporter(cloud());
    health->send();
    ASSERT_TRUE(wait_until([&] { return m_store->count() == 10; }));
    const QList<LoggedRequest> uploads = m_server->log_of(kErrors);
    // The ten left over are not sent in a second request of the same cycle.
    ASSERT_EQ(uploads.size(), 1);
    const QJsonArray sent = json_of(uploads[0]).value("reports").toArray();
    ASSERT_EQ(sent.size(), 25);
    EXPECT_EQ(sent.first().toObject().value("message").toString(), QStringLiteral("29"));
    EXPECT_EQ(sent.last().toObject().value("message").toString(), QStringLiteral("5"));
    const std::vector<ErrorReport> left = m_store->list(30);
    ASSERT_EQ(left.size(), 10u);
    EXPECT_EQ(left.front()["message"], "9");
    EXPECT_EQ(left.back()["message"], "0");
    EXPECT_FALSE(health->sending_errors());
    ASSERT_TRUE(wait_until([&] { return !m_server->log_of(kHeartbeat).isEmpty(); }));
    // The heartbeat reports the queue as it stood before the accepted reports were removed.
    EXPECT_EQ(json_of(m_server->log_of(kHeartbeat).front()).value("pending_error_count").toInt(), 30);
}

TEST_F(HealthReporterTest, WhileAnUploadIsPendingACycleSendsOnlyTheHeartbeat)
{
    queue_reports(3);
    FakeResponse slow = FakeResponse::json(R"({"ok":false,"error":{"message":"busy"}})", 503);
    // The delay keeps the first upload open while the second cycle starts; without it the reply
    // could arrive first and a new upload would be allowed.
    slow.delay_ms = 800;
    m_server->route("POST", kErrors, slow);
    const auto health = reporter(cloud());
    health->send();
    ASSERT_TRUE(wait_until([&] { return health->sending_errors(); }));
    health->send();
    // Each send() gives one heartbeat, so two show that the second cycle ran although it skipped
    // the errors.
    ASSERT_TRUE(wait_until([&] { return m_server->log_of(kHeartbeat).size() == 2; }));
    EXPECT_EQ(m_server->log_of(kErrors).size(), 1);
    ASSERT_TRUE(wait_until([&] { return !health->sending_errors(); }));
    EXPECT_EQ(m_store->count(), 3);  // a failed upload leaves the queue as it was
}

TEST_F(HealthReporterTest, WithoutTheCloudNothingIsSentAndAfterStopNothingArrives)
{
    const auto offline = reporter(CloudContext{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("tok")});
    // No client is made for this plain HTTP address, even with a token. The timer runs all the
    // same, so send() has to cope with having no client.
    EXPECT_EQ(offline->client(), nullptr);
    EXPECT_TRUE(offline->timer()->isActive());
    offline->send();

    FakeResponse hang;
    // The answer never completes, so stop() meets a request that is still open.
    hang.mode = FakeResponse::Mode::Hang;
    m_server->route("POST", kHeartbeat, hang);
    const auto online = reporter(cloud());
    int signals_seen = 0;
    QObject::connect(online->client(), &HealthApiClient::completed, [&] { ++signals_seen; });
    QObject::connect(online->client(), &HealthApiClient::failed, [&] { ++signals_seen; });
    online->send();
    ASSERT_TRUE(m_server->wait_for_requests(1));
    online->stop();
    EXPECT_FALSE(online->timer()->isActive());
    // The condition is never true; the call just runs the event loop for 300 ms so that a late
    // signal would be delivered and counted.
    wait_until([] { return false; }, 300);
    EXPECT_EQ(signals_seen, 0);
    EXPECT_EQ(m_server->log().size(), 1);  // the offline reporter sent nothing
}
