/*
 * Checks the cloud client from its pure rules up to its behaviour on a real TLS connection to a
 * local test server. The first two tests call the address and reply functions directly. The
 * fixture's tests register a route, send a request and read the outcomes that the client's two
 * signals append to one shared vector, often comparing them with the server's own log. Both views
 * matter, since some tests must show that nothing was sent or nothing was reported. The last test
 * starts this same binary again as a child process to watch how it exits.
 */
#include "app/infrastructure/cloud/cloud_api_client.h"

#include "app/core/device_identity.h"
#include "support/exec_process.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QRegularExpression>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <openssl/rand.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {
// Handed to each client as its last-resort message. Tests compare with it to tell whether a
// failure got a more specific text.
constexpr auto kFallback = "دریافت ناموفق بود.";
constexpr qint64 kMiB = 1024 * 1024;

// When this environment variable is set, the process is a child started by the last test and takes
// that test's probe branch.
const char* const kExitProbe = "KALVENTORA_TLS_EXIT_PROBE";

// One signal from the client, flattened so both kinds fit a single list in arrival order. A
// completion leaves message empty, and a failure leaves reply empty.
struct CloudOutcome {
    QString kind;  // "completed" or "failed"
    QString operation;
    QString message;
    QJsonObject reply;
};

class CloudApiClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_certificates = make_test_certificates();
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        m_trust = std::make_unique<TrustedTestCa>(m_certificates);
        m_client = make_client(m_server->base_url());
    }

    // Used by SetUp and by tests that need another base address. Each client made here reports
    // into the same m_outcomes, and assigning the result to m_client destroys the previous client.
    std::unique_ptr<CloudApiClient> make_client(const QString& base)
    {
        auto client = std::make_unique<CloudApiClient>(base, QStringLiteral("tok-123"), QString::fromUtf8(kFallback));
        QObject::connect(client.get(), &CloudApiClient::completed, [this](const QString& op, const QJsonObject& r) {
            m_outcomes.push_back({QStringLiteral("completed"), op, {}, r});
        });
        QObject::connect(client.get(), &CloudApiClient::failed, [this](const QString& op, const QString& m) {
            m_outcomes.push_back({QStringLiteral("failed"), op, m, {}});
        });
        return client;
    }

    // Returns as soon as at least count outcomes exist, so it does not notice extra ones; callers
    // that need an exact number check the size themselves.
    bool wait_for_outcomes(size_t count, int timeout_ms = 5000)
    {
        return wait_until([&] { return m_outcomes.size() >= count; }, timeout_ms);
    }

    // Waits for the first outcome and expects it to be alone, so m_outcomes must be cleared before
    // a second use in the same test. It uses EXPECT because gtest's ASSERT macros cannot be used
    // in a function that returns a value, and the empty default avoids calling front() on an empty
    // vector after a time-out.
    CloudOutcome only_outcome()
    {
        EXPECT_TRUE(wait_for_outcomes(1));
        EXPECT_EQ(m_outcomes.size(), 1u);
        return m_outcomes.empty() ? CloudOutcome{} : m_outcomes.front();
    }

    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<TrustedTestCa> m_trust;
    std::unique_ptr<CloudApiClient> m_client;
    std::vector<CloudOutcome> m_outcomes;
};
}  // namespace

TEST(CloudAddress, TrailingSlashesAreRemovedAndOnlyHttpsCounts)
{
    EXPECT_EQ(strip_trailing_slashes(QStringLiteral("https://c.example/base//")), QStringLiteral("https://c.example/base"));
    EXPECT_EQ(strip_trailing_slashes(QStringLiteral("https://c.example")), QStringLiteral("https://c.example"));
    EXPECT_TRUE(is_cloud_address(QStringLiteral("https://c.example")));
    // The scheme is compared without regard to case.
    EXPECT_TRUE(is_cloud_address(QStringLiteral("HTTPS://c.example")));
    for (const char* address : {"http://c.example", "ftp://c.example", "c.example", "https://", ""})
        EXPECT_FALSE(is_cloud_address(QString::fromUtf8(address))) << address;
}

// Success needs a JSON object whose "ok" is the literal true and a transport that did not fail.
// Otherwise the message is picked in this order: a non-empty string at error.message, then the
// transport's text if the transport failed, then the fallback.
TEST(CloudReplyRule, OkMustBeJsonTrueAndTheMessageComesFromAnErrorObject)
{
    const QString fallback = QStringLiteral("fallback");
    const QString transport = QStringLiteral("transport text");
    struct Case {
        const char* body;
        bool transport_failed;
        bool ok;
        const char* message;
    };
    // The near misses matter most: "true" as a string, the number 1, and a valid object wrapped in
    // an array all count as failures. The last rows show that {"ok":true} cannot outweigh a failed
    // transport, while the server's own message still wins over the transport text.
    const Case cases[] = {
        {R"({"ok":true,"x":1})", false, true, ""},
        {R"({"ok":"true"})", false, false, "fallback"},
        {R"({"ok":1})", false, false, "fallback"},
        {R"({"x":1})", false, false, "fallback"},
        {"", false, false, "fallback"},
        {"not json", false, false, "fallback"},
        {"\xff\xfe{\"ok\":true}", false, false, "fallback"},
        {R"([{"ok":true}])", false, false, "fallback"},
        {R"({"ok":false,"error":{"message":"quota full"}})", false, false, "quota full"},
        {R"({"ok":false,"error":{"message":""}})", false, false, "fallback"},
        {R"({"ok":false,"error":{"message":5}})", false, false, "fallback"},
        {R"({"ok":false,"error":"quota full"})", false, false, "fallback"},
        {R"({"ok":false,"message":"quota full"})", false, false, "fallback"},
        {R"({"ok":false,"error":"x"})", true, false, "transport text"},
        {R"([1,2])", true, false, "transport text"},
        {R"({"ok":true})", true, false, "transport text"},
        {R"({"ok":false,"error":{"message":"server said"}})", true, false, "server said"},
    };
    for (const Case& c : cases) {
        const CloudReply r = judge_cloud_reply(QByteArray(c.body), c.transport_failed, transport, fallback);
        EXPECT_EQ(r.ok, c.ok) << c.body;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.body;
    }
    // The parsed object is handed on with the verdict, and a reply that is not an object yields an
    // empty one.
    EXPECT_EQ(judge_cloud_reply(R"({"ok":true,"n":7})", false, {}, fallback).object.value("n").toInt(), 7);
    EXPECT_TRUE(judge_cloud_reply(R"([1])", false, {}, fallback).object.isEmpty());
}

TEST_F(CloudApiClientTest, HeaderMatrixAsTheServiceSeesIt)
{
    m_server->route("GET", QStringLiteral("/api/v1/things/"), FakeResponse::json(R"({"ok":true})"));
    m_server->route("POST", QStringLiteral("/api/v1/things/"), FakeResponse::json(R"({"ok":true})"));
    m_client->send(QStringLiteral("read"), "GET", QStringLiteral("/api/v1/things/"));
    // An ordered_json keeps insertion order, and "name" is put before "a" on purpose: a sorting
    // JSON type would send "a,name" and fail the field order check below.
    m_client->send(QStringLiteral("write"), "POST", QStringLiteral("/api/v1/things/"),
                   nlohmann::ordered_json{{"name", "داروخانه"}, {"a", 1}});
    m_client->send(QStringLiteral("escaped"), "POST", QStringLiteral("/api/v1/things/"),
                   nlohmann::ordered_json{{"name", "دارو"}}, JsonText::AsciiEscaped);
    // Qt reads the parts while the request is in flight, so the multipart lives on the heap and
    // not in this scope.
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"note\""));
    field.setBody("hello");
    multipart->append(field);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"a.svb\""));
    // The length is given explicitly because the data starts with a zero byte, where a plain C
    // string would end and leave the part empty.
    file.setBody(QByteArray("\x00\x01\x02", 3));
    multipart->append(file);
    m_client->send_multipart(QStringLiteral("upload"), QStringLiteral("/api/v1/things/"), multipart);
    ASSERT_TRUE(wait_for_outcomes(4));
    ASSERT_EQ(m_server->log().size(), 4);

    const QByteArray device = device_fingerprint().toLatin1();
    for (const LoggedRequest& r : m_server->log()) {
        EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok-123"));
        EXPECT_EQ(r.header("X-Device-ID"), device);
        EXPECT_EQ(r.header("Accept"), QByteArray("application/json"));
        EXPECT_EQ(r.path, QStringLiteral("/api/v1/things/"));
    }
    // The four requests share one path and may be logged in any order, so each is found by its
    // method and a piece of its body.
    auto by_method_and_body = [&](const QByteArray& method, const QByteArray& needle) -> const LoggedRequest* {
        for (const LoggedRequest& r : m_server->log())
            if (r.method == method && r.body.contains(needle)) return &r;
        return nullptr;
    };
    // An empty needle is contained in any body, so this picks the sole GET.
    const LoggedRequest* get = by_method_and_body("GET", "");
    ASSERT_NE(get, nullptr);
    EXPECT_FALSE(get->has_header("Content-Type"));
    EXPECT_TRUE(get->body.isEmpty());

    const LoggedRequest* utf8 = by_method_and_body("POST", QStringLiteral("داروخانه").toUtf8());
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(utf8->header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(utf8->json_field_order(), QByteArray("name,a"));

    const LoggedRequest* escaped = by_method_and_body("POST", "\\u062f\\u0627");
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(escaped->header("Content-Type"), QByteArray("application/json; charset=utf-8"));

    const LoggedRequest* upload = by_method_and_body("POST", "hello");
    ASSERT_NE(upload, nullptr);
    // The boundary is generated per message, so only the text before it is compared.
    EXPECT_TRUE(upload->header("Content-Type").startsWith("multipart/form-data; boundary="));
    ASSERT_EQ(upload->parts.size(), 2);
    EXPECT_EQ(upload->parts[0].name, QByteArray("note"));
    EXPECT_EQ(upload->parts[0].content, QByteArray("hello"));
    EXPECT_EQ(upload->parts[1].name, QByteArray("file"));
    EXPECT_EQ(upload->parts[1].filename, QByteArray("a.svb"));
    EXPECT_EQ(upload->parts[1].content, QByteArray("\x00\x01\x02", 3));
}

TEST_F(CloudApiClientTest, BaseWithDoubledSlashJoinsWithoutOne)
{
    m_server->route("GET", QStringLiteral("/api/v1/backups/"), FakeResponse::json(R"({"ok":true})"));
    m_client = make_client(m_server->base_url() + QStringLiteral("//"));
    // The client keeps the trimmed address, so joining it with a path that starts with a slash
    // gives one slash and not three.
    EXPECT_EQ(m_client->base_url(), m_server->base_url());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("page"), QStringLiteral("2"));
    m_client->send(QStringLiteral("status"), "GET", QStringLiteral("/api/v1/backups/"), std::nullopt, JsonText::Utf8, &query);
    const CloudOutcome outcome = only_outcome();
    EXPECT_EQ(outcome.kind, QStringLiteral("completed"));
    ASSERT_EQ(m_server->log().size(), 1);
    EXPECT_EQ(m_server->log()[0].path, QStringLiteral("/api/v1/backups/"));
    // The query is passed apart from the path, and the server must see it as a query, not as part
    // of the path.
    EXPECT_EQ(m_server->log()[0].query, QStringLiteral("page=2"));
}

TEST_F(CloudApiClientTest, RepliesJudgedByTheRuleOverTheWire)
{
    struct Case {
        const char* path;
        FakeResponse response;
        const char* kind;
        QString message;  // empty: any non-empty text other than the fallback
    };
    // Without a length the body ends when the connection closes, which counts as complete; the cut
    // reply below ends before its time and must fail.
    FakeResponse no_length = FakeResponse::json(R"({"ok":true,"n":1})");
    no_length.mode = FakeResponse::Mode::NoLength;
    FakeResponse cut = FakeResponse::json(R"({"ok":true,"padding":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})");
    cut.mode = FakeResponse::Mode::Cut;
    const std::vector<Case> cases = {
        {"/api/v1/a/", FakeResponse::json(R"({"ok":true,"n":1})"), "completed", {}},
        {"/api/v1/b/", FakeResponse::json(R"({"ok":false,"error":{"message":"سهمیه پر است"}})"), "failed",
         QStringLiteral("سهمیه پر است")},
        {"/api/v1/c/", FakeResponse::json(""), "failed", QString::fromUtf8(kFallback)},
        {"/api/v1/d/", FakeResponse::json(R"([{"ok":true}])"), "failed", QString::fromUtf8(kFallback)},
        {"/api/v1/e/", FakeResponse::json(R"({"ok":false,"error":"x"})", 500), "failed", {}},
        {"/api/v1/f/", FakeResponse::json(R"({"ok":false,"error":{"message":"no access"}})", 403), "failed",
         QStringLiteral("no access")},
        {"/api/v1/g/", no_length, "completed", {}},
        {"/api/v1/h/", cut, "failed", {}},
    };
    for (const Case& c : cases) {
        // only_outcome() expects exactly one entry, so the previous case's outcome has to go
        // first.
        m_outcomes.clear();
        m_server->route("GET", QString::fromUtf8(c.path), c.response);
        // The path doubles as the operation name, which ties each outcome to its own case.
        m_client->send(QString::fromUtf8(c.path), "GET", QString::fromUtf8(c.path));
        const CloudOutcome o = only_outcome();
        EXPECT_EQ(o.kind, QString::fromUtf8(c.kind)) << c.path;
        EXPECT_EQ(o.operation, QString::fromUtf8(c.path));
        if (o.kind == QStringLiteral("completed")) EXPECT_EQ(o.reply.value("n").toInt(), 1) << c.path;
        else if (!c.message.isEmpty()) EXPECT_EQ(o.message, c.message) << c.path;
        else EXPECT_TRUE(!o.message.isEmpty() && o.message != QString::fromUtf8(kFallback)) << c.path;
    }
}

TEST_F(CloudApiClientTest, PendingRepliesMatchTheirOperationsInArrivalOrder)
{
    FakeResponse slow = FakeResponse::json(R"({"ok":true,"who":"slow"})");
    // The slow request is sent first but answered last. A client that matched replies to
    // operations by sending order would swap the two names, and the "who" field would show it.
    slow.delay_ms = 300;
    m_server->route("GET", QStringLiteral("/api/v1/slow/"), slow);
    m_server->route("GET", QStringLiteral("/api/v1/fast/"), FakeResponse::json(R"({"ok":true,"who":"fast"})"));
    m_client->send(QStringLiteral("slow"), "GET", QStringLiteral("/api/v1/slow/"));
    m_client->send(QStringLiteral("fast"), "GET", QStringLiteral("/api/v1/fast/"));
    ASSERT_TRUE(wait_for_outcomes(2));
    EXPECT_EQ(m_outcomes[0].operation, QStringLiteral("fast"));
    EXPECT_EQ(m_outcomes[0].reply.value("who").toString(), QStringLiteral("fast"));
    EXPECT_EQ(m_outcomes[1].operation, QStringLiteral("slow"));
    EXPECT_EQ(m_outcomes[1].reply.value("who").toString(), QStringLiteral("slow"));
}

TEST_F(CloudApiClientTest, AnAddressThatIsNotHttpsIsRefusedBeforeSending)
{
    // The plain http address uses the port of the running server, so a request that did go out
    // would have a listener to reach.
    m_client = make_client(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
    EXPECT_EQ(m_client->send(QStringLiteral("status"), "GET", QStringLiteral("/api/v1/a/")), nullptr);
    ASSERT_EQ(m_outcomes.size(), 1u);  // at once, without the event loop
    EXPECT_EQ(m_outcomes[0].kind, QStringLiteral("failed"));
    EXPECT_EQ(m_outcomes[0].message, QString::fromUtf8(kFallback));
    // The condition is never true, so this just runs the event loop for 100 ms and gives a stray
    // request time to show up before the count is checked.
    wait_until([] { return false; }, 100);
    EXPECT_EQ(m_server->requests(), 0);
}

TEST_F(CloudApiClientTest, AServerThatGoesQuietIsGivenUpOn)
{
    FakeResponse hang;
    hang.mode = FakeResponse::Mode::Hang;
    m_server->route("GET", QStringLiteral("/api/v1/hang/"), hang);
    // Well below the 5000 ms that only_outcome() waits, so the client's own time-out is what ends
    // the exchange.
    m_client->set_inactivity_timeout(300);
    m_client->send(QStringLiteral("hang"), "GET", QStringLiteral("/api/v1/hang/"));
    const CloudOutcome o = only_outcome();
    EXPECT_EQ(o.kind, QStringLiteral("failed"));
    EXPECT_FALSE(o.message.isEmpty());
}

TEST_F(CloudApiClientTest, RedirectsStayOnTheServiceAndCarryNothingElsewhere)
{
    FakeResponse same = FakeResponse::json("", 302);
    same.headers = {{"Location", "/api/v1/target/"}};
    FakeResponse other = FakeResponse::json("", 302);
    // The same server and port under another host name: if the client followed this redirect, the
    // request would appear in the log checked below.
    other.headers = {{"Location", "https://localhost:" + QByteArray::number(m_server->port()) + "/api/v1/target/"}};
    m_server->route("GET", QStringLiteral("/api/v1/same/"), same);
    m_server->route("GET", QStringLiteral("/api/v1/other/"), other);
    m_server->route("GET", QStringLiteral("/api/v1/target/"), FakeResponse::json(R"({"ok":true})"));

    m_client->send(QStringLiteral("same"), "GET", QStringLiteral("/api/v1/same/"));
    EXPECT_EQ(only_outcome().kind, QStringLiteral("completed"));
    const QList<LoggedRequest> followed = m_server->log_of(QStringLiteral("/api/v1/target/"));
    ASSERT_EQ(followed.size(), 1);
    // A redirect within the service keeps the authorization header, otherwise the target would see
    // an anonymous request.
    EXPECT_EQ(followed[0].header("Authorization"), QByteArray("Bearer tok-123"));

    m_outcomes.clear();
    // Clears the entries of the first redirect, so the size check below counts just the requests
    // of the second.
    m_server->clear_log();
    m_client->send(QStringLiteral("other"), "GET", QStringLiteral("/api/v1/other/"));
    EXPECT_EQ(only_outcome().kind, QStringLiteral("failed"));
    wait_until([] { return false; }, 100);
    ASSERT_EQ(m_server->log().size(), 1);  // localhost (the same server) was never asked
    EXPECT_EQ(m_server->log()[0].path, QStringLiteral("/api/v1/other/"));
}

TEST_F(CloudApiClientTest, AbortSilencesEveryPendingReply)
{
    FakeResponse hang;
    hang.mode = FakeResponse::Mode::Hang;
    m_server->route("GET", QStringLiteral("/api/v1/hang/"), hang);
    // The slow reply is held until after the abort, however long the requests take to arrive.
    FakeResponse slow = FakeResponse::json(R"({"ok":true})");
    slow.mode = FakeResponse::Mode::Held;
    m_server->route("GET", QStringLiteral("/api/v1/slow/"), slow);
    m_client->send(QStringLiteral("hang"), "GET", QStringLiteral("/api/v1/hang/"));
    m_client->send(QStringLiteral("slow"), "GET", QStringLiteral("/api/v1/slow/"));
    // Both requests must have reached the server before the abort; otherwise the test might merely
    // cancel requests that were never sent.
    ASSERT_TRUE(m_server->wait_for_requests(2));
    m_client->abort_all();
    // Released after the abort, so a reply really is on offer and the silence below does not come
    // from a server that had nothing to say.
    m_server->release_held();
    wait_until([] { return false; }, 500);
    EXPECT_TRUE(m_outcomes.empty());
}

// A reply of 200 MiB, announced or not, is refused early without the client
// holding it; the blanks after the object keep it valid JSON, so only the
// size refuses it. A reply of a few hundred KiB still passes.
TEST_F(CloudApiClientTest, AReplyPastTheCapIsRefusedWithoutBeingHeld)
{
    struct Case {
        const char* path;
        qint64 size;
        bool announced;
        const char* kind;
    };
    // Both ways of noticing the size are covered: an announced length can be refused from the
    // header, while an unannounced one shows only as bytes arrive. The 512 KiB row keeps the cap
    // from being set too low.
    const Case cases[] = {
        {"/api/v1/announced/", 200 * kMiB, true, "failed"},
        {"/api/v1/unannounced/", 200 * kMiB, false, "failed"},
        {"/api/v1/fits/", 512 * 1024, false, "completed"},
    };
    for (const Case& c : cases) {
        m_outcomes.clear();
        FakeResponse big = FakeResponse::json(R"({"ok":true,"n":1})");
        big.mode = FakeResponse::Mode::Stream;
        big.stream_bytes = c.size;
        big.announce_length = c.announced;
        m_server->route("GET", QString::fromUtf8(c.path), big);
        // The server's counter runs on across the cases, so the amount for this case is taken as a
        // difference.
        const qint64 streamed_before = m_server->streamed_bytes();
        const qint64 before = resident_bytes();
        qint64 peak = before;
        m_client->send(QString::fromUtf8(c.path), "GET", QString::fromUtf8(c.path));
        ASSERT_TRUE(wait_until([&] {
            peak = std::max(peak, resident_bytes());
            return !m_outcomes.empty();
        }, 20000)) << c.path;
        // A baseline of 0 would mean the resident size could not be read, and the comparison below
        // would say nothing.
        ASSERT_GT(before, 0);
        if (RESIDENT_SIZE_TELLS) {
            EXPECT_LT(peak - before, 50 * kMiB) << c.path;
        }
        // Looks from the server's side: the client must stop the transfer early, not read all 200
        // MiB and throw them away.
        EXPECT_LT(m_server->streamed_bytes() - streamed_before, 50 * kMiB) << c.path;
        EXPECT_EQ(m_outcomes[0].kind, QString::fromUtf8(c.kind)) << c.path;
        if (m_outcomes[0].kind == QStringLiteral("failed"))
            EXPECT_EQ(m_outcomes[0].message, QStringLiteral("پاسخ سرویس ابری بیش از اندازه مجاز بزرگ است.")) << c.path;
    }
}

// A server that sends a couple of bytes every 200 ms never trips the
// inactivity time-out; the exchange's deadline ends it.
TEST_F(CloudApiClientTest, ATricklingServerIsEndedByTheDeadline)
{
    // The object is 11 bytes and the blanks add 200. At two bytes per 200 ms, 211 bytes take about
    // 21 s, far beyond the deadline set below, and the trailing blanks keep the body valid JSON.
    FakeResponse slow = FakeResponse::json(QByteArray(R"({"ok":true})") + QByteArray(200, ' '));
    slow.mode = FakeResponse::Mode::Trickle;
    m_server->route("GET", QStringLiteral("/api/v1/trickle/"), slow);
    m_client->set_deadline(800);
    m_client->send(QStringLiteral("trickle"), "GET", QStringLiteral("/api/v1/trickle/"));
    ASSERT_TRUE(wait_for_outcomes(1, 8000));  // the whole body would take 20 s
    EXPECT_EQ(m_outcomes[0].kind, QStringLiteral("failed"));
    EXPECT_EQ(m_outcomes[0].message, QStringLiteral("سرویس ابری در زمان مقرر پاسخ نداد؛ دوباره تلاش کنید."));
}

// Without the service's own message, a status is told in Persian: never the
// network layer's English text with the request's address.
TEST_F(CloudApiClientTest, EveryStatusClassIsToldInPersianWithoutTheAddress)
{
    // 500, 502 and 503 share one text. 400 and 418 have no text of their own and get the general
    // one, with the code written in Persian digits.
    const std::pair<int, const char*> cases[] = {
        {401, "اعتبار اتصال به سرویس ابری پذیرفته نشد؛ اتصال نرمافزار را بررسی کنید."},
        {403, "سرویس ابری اجازه این کار را نداد."},
        {404, "مورد درخواستشده در سرویس ابری پیدا نشد."},
        {413, "حجم اطلاعات ارسالی بیش از اندازه مجاز سرویس ابری است."},
        {429, "درخواستها بیش از حد مجاز بوده است؛ چند دقیقه دیگر دوباره تلاش کنید."},
        {500, "سرویس ابری موقتاً در دسترس نیست؛ کمی بعد دوباره تلاش کنید."},
        {502, "سرویس ابری موقتاً در دسترس نیست؛ کمی بعد دوباره تلاش کنید."},
        {503, "سرویس ابری موقتاً در دسترس نیست؛ کمی بعد دوباره تلاش کنید."},
        {400, "سرویس ابری درخواست را نپذیرفت (کد ۴۰۰)."},
        {418, "سرویس ابری درخواست را نپذیرفت (کد ۴۱۸)."},
    };
    // A single Latin letter in the message would betray the network layer's English text or the
    // address.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const auto& [status, text] : cases) {
        m_outcomes.clear();
        const QString path = QStringLiteral("/api/v1/status/%1/").arg(status);
        // An HTML body carries no error.message, so the status alone decides the text.
        m_server->route("GET", path, FakeResponse{.status = status, .body = "<html>Error</html>", .content_type = "text/html"});
        m_client->send(path, "GET", path);
        const CloudOutcome o = only_outcome();
        EXPECT_EQ(o.kind, QStringLiteral("failed")) << status;
        EXPECT_EQ(o.message, QString::fromUtf8(text)) << status;
        EXPECT_FALSE(o.message.contains(latin)) << status;
    }
    // The service's own message still comes first.
    m_outcomes.clear();
    // Status 429 has its own text in the table above, so getting the quota message here shows that
    // the body is looked at first.
    m_server->route("GET", QStringLiteral("/api/v1/said/"),
                    FakeResponse::json(R"({"ok":false,"error":{"message":"سهمیه پر است"}})", 429));
    m_client->send(QStringLiteral("said"), "GET", QStringLiteral("/api/v1/said/"));
    EXPECT_EQ(only_outcome().message, QStringLiteral("سهمیه پر است"));
}

// Qt's network thread ends on its own after the last client is gone, and can
// still be ending when the test's process exits.
TEST(TlsTestProcess, EndsWhileThreadsThatUsedOpenSslAreEnding)
{
    // The child's branch. It must end the process itself: falling through to the loop below would
    // make each child start children of its own.
    if (std::getenv(kExitProbe)) {
        // Brings OpenSSL into use on the main thread before the others start.
        make_test_certificates();
        // Each thread's call to RAND_bytes gives it OpenSSL state that is cleaned up when the
        // thread ends. They are detached, so nothing waits for them and some may still be ending
        // when std::exit runs the exit handlers.
        for (int i = 0; i < 8; ++i)
            std::thread([] {
                unsigned char bytes[16];
                RAND_bytes(bytes, sizeof bytes);
            }).detach();
        std::exit(0);
    }
    // With OpenSSL's exit handler, two of three of these processes crashed.
    for (int run = 0; run < 6; ++run) {
        // /proc/self/exe is this test binary. The filter limits the child to this one test, and
        // the variable sends it into the probe branch above.
        ExecProcess probe("/proc/self/exe", {"--gtest_filter=TlsTestProcess.EndsWhileThreadsThatUsedOpenSslAreEnding"},
                          {{kExitProbe, "1"}});
        int exit_code = 0;
        probe.finish(&exit_code);
        EXPECT_EQ(exit_code, 0) << "run " << run;
    }
}
