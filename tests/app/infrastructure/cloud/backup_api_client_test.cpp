/*
 * Runs the backup client against a local HTTPS server with canned replies, and checks both what
 * goes over the wire and what is left on disk. Each fixture test registers its routes first, then
 * calls the client, then runs the event loop through wait_until until a signal has landed in one
 * of the fixture's vectors. The server's request log shows the outgoing side, while the vectors
 * and the target files show the incoming side. Because the vectors gather outcomes across several
 * calls in one test, they are cleared between steps whose counts matter. The last test needs no
 * server and checks the percentage arithmetic alone.
 */
#include "app/infrastructure/cloud/backup_api_client.h"

#include "support/test_environment.h"
#include "support/tls_test_server.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// One reply serves the status, settings, delete and upload routes. It holds exactly one entry
// under "backups", which is why the tests expect an array of size 1, and its "ok" is a JSON true,
// so the client reports completion.
const QByteArray STATUS =
    R"({"ok":true,"settings":{"enabled":true,"interval":"daily","retention_count":5,"used_bytes":10,"quota_bytes":100,)"
    R"("last_upload_at":null},"backups":[{"id":17,"created_at":"2026-12-01T10:00:00Z","pharmacy_count":3,)"
    R"("encrypted_size":4,"app_version":"1.0.0","sha256":"ab"}]})";

class BackupApiClientTest : public ::testing::Test {
protected:
    // The certificates come first because both the server and the trusted CA are built from them.
    // The base address gets two extra slashes on purpose: the routes are registered with single
    // slashes, so requests reach them when the client trims its base address.
    void SetUp() override
    {
        certificates = make_test_certificates();
        server = std::make_unique<TestHttpsServer>(certificates);
        trust = std::make_unique<TrustedTestCa>(certificates);
        client = std::make_unique<BackupApiClient>(server->base_url() + QStringLiteral("//"), QStringLiteral("tok"));
        QObject::connect(client.get(), &CloudApiClient::completed,
                         [this](const QString& op, const QJsonObject& r) { done.push_back({op, r}); });
        QObject::connect(client.get(), &CloudApiClient::failed,
                         [this](const QString& op, const QString& m) { failures.push_back({op, m}); });
        QObject::connect(client.get(), &BackupApiClient::progress, [this](int p) { progress.push_back(p); });
        folder = make_temp_folder(QStringLiteral("backup-client"));
    }
    // Success and failure both end the wait, so a test sees a failure at once instead of running
    // into the time-out. An outcome left over from an earlier step also satisfies it, so clear
    // both vectors before waiting for another one.
    bool wait_for_end() { return wait_until([this] { return done.size() + failures.size() >= 1; }, 8000); }

    TestCertificates certificates;
    std::unique_ptr<TestHttpsServer> server;
    std::unique_ptr<TrustedTestCa> trust;
    // Declared after the server and the CA, so it is destroyed before them and does not outlive
    // the server it talks to.
    std::unique_ptr<BackupApiClient> client;
    std::vector<std::pair<QString, QJsonObject>> done;
    std::vector<std::pair<QString, QString>> failures;
    std::vector<int> progress;
    QString folder;
};

TEST_F(BackupApiClientTest, StatusSettingsAndDeleteSpeakTheirPaths)
{
    server->route("GET", QStringLiteral("/api/v1/backups/"), FakeResponse::json(STATUS));
    server->route("POST", QStringLiteral("/api/v1/backups/settings/"), FakeResponse::json(STATUS));
    server->route("POST", QStringLiteral("/api/v1/backups/17/delete/"), FakeResponse::json(STATUS));
    // The four calls go out back to back without waiting in between, so nothing below may rely on
    // the order in which they arrive or finish.
    client->fetch();
    client->save_settings(false, QStringLiteral("weekly"), 7);
    client->save_settings(true, QStringLiteral("روزانه"), 3);
    client->delete_backup(17);
    ASSERT_TRUE(wait_until([this] { return done.size() == 4; }, 8000)) << failures.size();
    for (const auto& [op, reply] : done) EXPECT_EQ(reply.value(QStringLiteral("backups")).toArray().size(), 1) << op.toStdString();

    const LoggedRequest status = server->log_of(QStringLiteral("/api/v1/backups/")).front();
    EXPECT_EQ(status.header("Authorization"), QByteArray("Bearer tok"));
    // The GET has no body, so it must not announce a content type.
    EXPECT_FALSE(status.has_header("Content-Type"));
    // Non-ASCII text travels escaped, as every body of the backup service does.
    QList<QByteArray> settings;
    for (const LoggedRequest& r : server->log_of(QStringLiteral("/api/v1/backups/settings/"))) settings << r.body;
    // The two settings requests may be logged in either order. Sorting fixes it: the bodies share
    // the text up to the value of "enabled", and there "false" sorts before "true".
    std::sort(settings.begin(), settings.end());
    EXPECT_EQ(settings, (QList<QByteArray>{
                            R"({"enabled":false,"interval":"weekly","retention_count":7})",
                            R"({"enabled":true,"interval":"\u0631\u0648\u0632\u0627\u0646\u0647","retention_count":3})"}));
    const LoggedRequest removal = server->log_of(QStringLiteral("/api/v1/backups/17/delete/")).front();
    EXPECT_EQ(removal.method, QByteArray("POST"));
    // Deleting is a POST without parameters, yet it still sends an empty JSON object and the
    // matching content type.
    EXPECT_EQ(removal.body, QByteArray("{}"));
    EXPECT_TRUE(removal.header("Content-Type").startsWith("application/json"));
}

TEST_F(BackupApiClientTest, TheUploadSendsItsFieldsInOrderThenTheFile)
{
    server->route("POST", QStringLiteral("/api/v1/backups/upload/"), FakeResponse::json(STATUS));
    const QString path = folder + QStringLiteral("/backup-1.kbk");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300'000, 'x'));
    // Closing flushes the buffered bytes; without it the upload could read a shorter file than the
    // 300000 bytes expected below.
    file.close();
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("sha256"), QStringLiteral("ab")},       {QStringLiteral("encrypted_size"), QStringLiteral("300000")},
        {QStringLiteral("pharmacy_count"), QStringLiteral("3")}, {QStringLiteral("format_version"), QStringLiteral("1")},
        {QStringLiteral("app_version"), QStringLiteral("1.0.0")}, {QStringLiteral("upload_id"), QStringLiteral("u-1")},
    };
    client->upload(path, fields);
    ASSERT_TRUE(wait_for_end());
    ASSERT_EQ(done.size(), 1u) << (failures.empty() ? "" : failures[0].second.toStdString());
    const LoggedRequest sent = server->log_of(QStringLiteral("/api/v1/backups/upload/")).front();
    // Six form fields plus the file itself make seven parts.
    ASSERT_EQ(sent.parts.size(), 7);
    QStringList names;
    for (const MultipartField& part : sent.parts) {
        names << QString::fromUtf8(part.name);
        // One header per part, so a content type or length added to a part would fail here.
        EXPECT_EQ(part.headers.size(), 1) << part.name.toStdString();
    }
    EXPECT_EQ(names, QStringList({"sha256", "encrypted_size", "pharmacy_count", "format_version", "app_version",
                                  "upload_id", "file"}));
    // Parts keep the order of the field list, so index 2 is pharmacy_count and index 6, after the
    // six fields, is the file.
    EXPECT_EQ(sent.parts[2].content, QByteArray("3"));
    EXPECT_EQ(sent.parts[6].filename, QByteArray("backup-1.kbk"));
    EXPECT_EQ(sent.parts[6].content.size(), 300'000);
    ASSERT_FALSE(progress.empty());
    // Takes the highest value rather than the last, so the test does not depend on how many
    // progress reports arrive or on which one ends the transfer.
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 100);

    done.clear();
    // Remembers the request count, so the check after the unreadable file can show that the server
    // was not contacted again.
    const int before = server->requests();
    client->upload(folder + QStringLiteral("/missing.kbk"), fields);
    ASSERT_EQ(failures.size(), 1u);  // at once, nothing sent
    EXPECT_EQ(failures[0], std::make_pair(QStringLiteral("upload"), BACKUP_FILE_UNREADABLE));
    EXPECT_EQ(server->requests(), before);
}

TEST_F(BackupApiClientTest, DownloadsLandWholeOrLeaveNoFile)
{
    FakeResponse file;
    file.body = QByteArray(200'000, 'b');
    file.content_type = "application/octet-stream";
    server->route("GET", QStringLiteral("/api/v1/backups/5/download/"), file);
    // The test does not create the "in" folder itself, so the download also has to cope with a
    // target whose parent folder may not exist yet.
    const QString target = folder + QStringLiteral("/in/5.kbk");
    client->download(5, target);
    ASSERT_TRUE(wait_for_end());
    ASSERT_EQ(done.size(), 1u);
    // For a download, the completion's object carries the path of the finished file.
    EXPECT_EQ(done[0].second.value(QStringLiteral("path")).toString(), target);
    EXPECT_EQ(QFileInfo(target).size(), 200'000);
    EXPECT_EQ(client->pending_downloads(), 0u);

    struct Case {
        const char* name;
        FakeResponse response;
    };
    FakeResponse cut = file, missing = FakeResponse::json(R"({"ok":false,"error":{"message":"x"}})", 404),
                 no_length = file;
    cut.mode = FakeResponse::Mode::Cut;
    no_length.mode = FakeResponse::Mode::NoLength;
    no_length.body = QByteArray(4'000'000, 'n');  // arrives in many pieces
    // A connection cut in mid-body and a 404 with a JSON error must end alike: one failure with a
    // text, and no file.
    for (const Case& c : {Case{"cut", cut}, Case{"404", missing}}) {
        done.clear();
        failures.clear();
        server->route("GET", QStringLiteral("/api/v1/backups/6/download/"), c.response);
        // Each case writes to a name of its own, so a file left by the first cannot be mistaken
        // for one left by the second.
        const QString broken = folder + QStringLiteral("/6-") + QString::fromLatin1(c.name);
        client->download(6, broken);
        ASSERT_TRUE(wait_for_end()) << c.name;
        ASSERT_EQ(failures.size(), 1u) << c.name;
        EXPECT_FALSE(failures[0].second.isEmpty());
        // Neither the part that arrived before the cut nor the 404's error body may remain at the
        // target.
        EXPECT_FALSE(QFileInfo::exists(broken)) << c.name;
    }

    // A body without a length ends with the connection and is whole.
    done.clear();
    failures.clear();
    server->route("GET", QStringLiteral("/api/v1/backups/7/download/"), no_length);
    client->download(7, folder + QStringLiteral("/7.kbk"));
    ASSERT_TRUE(wait_for_end());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/7.kbk")).size(), 4'000'000);

    failures.clear();
    client->download(8, folder);  // a folder cannot be written as a file
    // Checked without a wait, so the refusal has to be signalled before download() returns.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].second, BACKUP_TARGET_UNWRITABLE);
}

// A large backup goes to disk through a small buffer, and a refused status is
// told in Persian, not in the network layer's English with the address.
TEST_F(BackupApiClientTest, ADownloadStreamsThroughASmallBufferAndStatusesAreToldInPersian)
{
    constexpr qint64 kMiB = 1024 * 1024;
    FakeResponse big{.content_type = "application/octet-stream"};
    big.mode = FakeResponse::Mode::Stream;
    big.stream_bytes = 200 * kMiB;
    server->route("GET", QStringLiteral("/api/v1/backups/9/download/"), big);
    const QString target = folder + QStringLiteral("/9.kbk");
    // The baseline is taken just before the download. The wait's condition then samples the
    // resident size each time it is evaluated, so peak - before approximates what the transfer
    // itself added.
    const qint64 before = resident_bytes();
    qint64 peak = before;
    client->download(9, target);
    ASSERT_TRUE(wait_until([&] {
        peak = std::max(peak, resident_bytes());
        return done.size() + failures.size() >= 1;
    }, 60000));
    // The message is evaluated only when the assertion fails. The wait has then seen at least one
    // outcome, so with done empty there is a failures[0] to read.
    ASSERT_EQ(done.size(), 1u) << failures[0].second.toStdString();
    EXPECT_EQ(QFileInfo(target).size(), 200 * kMiB);
    ASSERT_GT(before, 0);
    // The limit is a quarter of the 200 MiB body, so a client that kept the whole body in memory
    // would exceed it.
    if (RESIDENT_SIZE_TELLS) {
        EXPECT_LT(peak - before, 50 * kMiB);
    }
    QFile::remove(target);

    done.clear();
    // The HTML body holds no message from the service, so the text shown has to come from the
    // status code.
    server->route("GET", QStringLiteral("/api/v1/backups/10/download/"),
                  FakeResponse{.status = 503, .body = "<html></html>", .content_type = "text/html"});
    client->download(10, folder + QStringLiteral("/10.kbk"));
    ASSERT_TRUE(wait_for_end());
    // failures was not cleared after the large download, so a count of one also shows that the
    // first transfer reported none.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].second, QStringLiteral("سرویس ابری موقتاً در دسترس نیست؛ کمی بعد دوباره تلاش کنید."));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/10.kbk")));
}

TEST(TransferPercent, WholePercentsAndZeroWithoutATotal)
{
    // Percentages are cut, not rounded: 2 of 3 is 66.67 and gives 66. A total of 0 or -1 gives 0
    // instead of a division; Qt's progress signals report -1 when the size is unknown.
    const std::tuple<qint64, qint64, int> cases[] = {{0, 100, 0}, {50, 100, 50}, {1, 3, 33}, {2, 3, 66},
                                                     {7, 7, 100}, {5, 0, 0},    {5, -1, 0}};
    for (const auto& [done, total, percent] : cases) EXPECT_EQ(transfer_percent(done, total), percent) << done << "/" << total;
}

}  // namespace
