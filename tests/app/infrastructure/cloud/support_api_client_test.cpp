/*
 * Drives SupportApiClient against a local HTTPS server and checks both sides: the requests in the
 * server's log and the signals the client emits. The fixture turns the three signals into one list
 * of outcomes, which next() hands out in order of arrival. Activation comes first, because its
 * reply carries the token that ticket calls send as their bearer, and without it they are refused
 * locally. Tests that use a session therefore begin with open_session() or activate by themselves,
 * then set a route, make a call and take its outcome.
 */
#include "app/infrastructure/cloud/support_api_client.h"

#include "app/core/device_identity.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
const QString kSession = QStringLiteral("/api/v1/support/session/");
// Ends in a slash, so a ticket's routes are made by appending, as in "31/reply/".
const QString kTickets = QStringLiteral("/api/v1/support/tickets/");

// One shape for three signals: a failure fills message and leaves reply empty, a success does the
// reverse. sessionReady carries no operation, so the fixture writes "session" for it.
struct SupportOutcome {
    QString kind;
    QString operation;
    QString message;
    QJsonObject reply;
};

class SupportClientTest : public ::testing::Test {
protected:
    // The certificates come first because the server and the trust object are both built from
    // them. The session route is set here since nearly all tests need activation to succeed.
    void SetUp() override
    {
        m_certificates = make_test_certificates();
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        m_trust = std::make_unique<TrustedTestCa>(m_certificates);
        m_server->route("POST", kSession,
                        FakeResponse::json("{\"ok\":true,\"token\":\"sess-42\",\"customer\":{\"name\":\"دکتر رضایی\"}}"));
        // Connected without a context object, the lambda runs directly when the signal is emitted.
        // An outcome emitted during a client call is thus recorded before that call returns, which
        // the test of calls without a session relies on.
        QObject::connect(&m_client, &SupportApiClient::sessionReady, [this](const QJsonObject& s) {
            m_outcomes.push_back({QStringLiteral("session"), QStringLiteral("session"), {}, s});
        });
        QObject::connect(&m_client, &SupportApiClient::completed, [this](const QString& op, const QJsonObject& r) {
            m_outcomes.push_back({QStringLiteral("completed"), op, {}, r});
        });
        QObject::connect(&m_client, &SupportApiClient::failed, [this](const QString& op, const QString& m) {
            m_outcomes.push_back({QStringLiteral("failed"), op, m, {}});
        });
    }

    // An outcome that is already waiting is returned at once. On a timeout the test is marked
    // failed and an empty outcome is returned, whose empty kind matches no expected value; the
    // cursor stays put, so a late arrival goes to the following call.
    SupportOutcome next()
    {
        const size_t seen = m_seen;
        EXPECT_TRUE(wait_until([&] { return m_outcomes.size() > seen; }));
        return m_outcomes.size() > seen ? m_outcomes[m_seen++] : SupportOutcome{};
    }

    void open_session()
    {
        // The blank stands outside the two slashes, so the client has to strip blanks before
        // slashes to arrive at the bare base URL.
        m_client.authenticate_activation(QStringLiteral("  ") + m_server->base_url() + QStringLiteral("// "),
                                         QStringLiteral("activation-1"));
        ASSERT_EQ(next().kind, QStringLiteral("session"));
        // Drops the activation request, so later log checks see just the requests of the test
        // itself.
        m_server->clear_log();
    }

    // back() on an empty list is undefined, so an empty log gives a default request and the field
    // checks fail normally.
    LoggedRequest last_request() const { return m_server->log().isEmpty() ? LoggedRequest{} : m_server->log().back(); }

    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<TrustedTestCa> m_trust;
    SupportApiClient m_client;
    std::vector<SupportOutcome> m_outcomes;
    // Index of the first outcome next() has not yet returned; reading m_outcomes directly does not
    // move it.
    size_t m_seen = 0;
};
}  // namespace

TEST_F(SupportClientTest, TheSessionCarriesNoCredentialsHeadersAndLaterCallsTheSessionBearer)
{
    m_client.authenticate_activation(QStringLiteral(" ") + m_server->base_url() + QStringLiteral("/ "),
                                     QStringLiteral("activation-1"));
    const SupportOutcome session = next();
    EXPECT_EQ(session.kind, QStringLiteral("session"));
    EXPECT_EQ(session.reply.value(QStringLiteral("customer")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("دکتر رضایی"));
    EXPECT_EQ(m_client.base_url(), m_server->base_url());
    const LoggedRequest s = last_request();
    EXPECT_EQ(s.path, kSession);
    // The activation token travels in the body, so this request must carry neither the bearer nor
    // the device header.
    EXPECT_FALSE(s.has_header("Authorization"));
    EXPECT_FALSE(s.has_header("X-Device-ID"));
    // Taken from the raw body, because QJsonObject sorts its keys and cannot show the order in
    // which they were sent.
    EXPECT_EQ(s.json_field_order(), "activation_token,hardware_id");
    const QJsonObject body = QJsonDocument::fromJson(s.body).object();
    EXPECT_EQ(body.value(QStringLiteral("activation_token")).toString(), QStringLiteral("activation-1"));
    EXPECT_EQ(body.value(QStringLiteral("hardware_id")).toString(), device_fingerprint());

    m_server->route("GET", kTickets, FakeResponse::json("{\"ok\":true,\"tickets\":[]}"));
    // The second round passes an empty status, which must drop the query entirely rather than send
    // "status=" with no value.
    for (const QString& status : {QStringLiteral("awaiting_customer"), QString()}) {
        m_client.list_tickets(status);
        EXPECT_EQ(next().kind, QStringLiteral("completed"));
        const LoggedRequest list = last_request();
        EXPECT_EQ(list.method, "GET");
        EXPECT_EQ(list.path, kTickets);
        EXPECT_EQ(list.query, status.isEmpty() ? QString() : QStringLiteral("status=") + status);
        EXPECT_EQ(list.header("Authorization"), "Bearer sess-42");
        // The JSON content type is expected even on a GET whose body is empty.
        EXPECT_EQ(list.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(list.header("Accept"), "application/json");
        EXPECT_FALSE(list.has_header("X-Device-ID"));
        EXPECT_TRUE(list.body.isEmpty());
    }
}

TEST_F(SupportClientTest, CallsBeforeASessionFailAtOnceAndSendNothing)
{
    m_client.ticket_detail(7);
    // Reads the list directly, since next() would wait and so hide a failure that arrives late.
    ASSERT_EQ(m_outcomes.size(), 1u);  // before the call returned
    EXPECT_EQ(m_outcomes[0].operation, QStringLiteral("detail"));
    EXPECT_EQ(m_outcomes[0].message, QStringLiteral("ابتدا اتصال پشتیبانی را برقرار کنید."));
    m_client.list_tickets();
    m_client.create_ticket({});
    m_client.reply(7, QStringLiteral("x"));
    // The path does not exist, yet the session message is expected, so the session check must come
    // before the file is read.
    m_client.upload_attachment(7, QStringLiteral("/nonexistent"));
    ASSERT_EQ(m_outcomes.size(), 5u);
    for (const SupportOutcome& o : m_outcomes) EXPECT_EQ(o.message, QStringLiteral("ابتدا اتصال پشتیبانی را برقرار کنید."));
    EXPECT_TRUE(m_server->log().isEmpty());
}

TEST_F(SupportClientTest, CreateReplyAndAttachmentBodies)
{
    open_session();
    m_server->route("POST", kTickets, FakeResponse::json("{\"ok\":true,\"ticket\":{\"id\":31}}"));
    m_client.create_ticket(NewTicketPayload{.pharmacy_id = 4, .priority = QStringLiteral("urgent"),
                                            .subject = QStringLiteral("چاپ چک"), .description = QStringLiteral("خطا")});
    const SupportOutcome created = next();
    EXPECT_EQ(created.kind, QStringLiteral("completed"));
    EXPECT_EQ(created.operation, QStringLiteral("create"));
    const LoggedRequest create = last_request();
    // The order differs from the sorted one, where description would come second, so the body
    // cannot simply be a serialized QJsonObject.
    EXPECT_EQ(create.json_field_order(), "category_id,pharmacy_id,priority,subject,description");
    const QJsonObject body = QJsonDocument::fromJson(create.body).object();
    // No category was given. isNull() is false for a missing key, so the field must be present
    // with the value null.
    EXPECT_TRUE(body.value(QStringLiteral("category_id")).isNull());
    EXPECT_EQ(body.value(QStringLiteral("pharmacy_id")).toInt(), 4);
    EXPECT_EQ(body.value(QStringLiteral("subject")).toString(), QStringLiteral("چاپ چک"));
    EXPECT_TRUE(create.body.contains(QStringLiteral("چاپ چک").toUtf8()));  // not escaped
    EXPECT_EQ(create.header("Authorization"), "Bearer sess-42");

    m_server->route("POST", kTickets + QStringLiteral("31/reply/"), FakeResponse::json("{\"ok\":true,\"reply_id\":88}"));
    m_client.reply(31, QStringLiteral("ممنون"));
    EXPECT_EQ(next().reply.value(QStringLiteral("reply_id")).toInt(), 88);
    // Compares the whole object, so an extra field would fail as well.
    EXPECT_EQ(QJsonDocument::fromJson(last_request().body).object(), (QJsonObject{{QStringLiteral("body"), QStringLiteral("ممنون")}}));

    const QString path = make_temp_folder(QStringLiteral("attach")) + QStringLiteral("/نسخه.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("receipt");
    // Closing flushes the text to disk before the client opens the file by its path.
    file.close();
    m_server->route("POST", kTickets + QStringLiteral("31/attachment/"), FakeResponse::json("{\"ok\":true}"));
    // The first round sends the file alone, one part; the second adds reply_id as a second part
    // holding the text "88".
    for (const std::optional<qint64>& reply_id : {std::optional<qint64>(), std::optional<qint64>(88)}) {
        m_client.upload_attachment(31, path, reply_id);
        EXPECT_EQ(next().kind, QStringLiteral("completed"));
        const LoggedRequest upload = last_request();
        EXPECT_EQ(upload.header("Authorization"), "Bearer sess-42");
        // A multipart body needs its own content type with a boundary, so the JSON header of the
        // other calls must not be applied here.
        EXPECT_FALSE(upload.header("Content-Type").startsWith("application/json"));
        // Stops the test before parts[0] or parts[1] could be read out of range.
        ASSERT_EQ(upload.parts.size(), reply_id ? 2 : 1);
        EXPECT_EQ(upload.parts[0].name, "file");
        EXPECT_EQ(upload.parts[0].filename, QStringLiteral("نسخه.txt").toUtf8());
        EXPECT_EQ(upload.parts[0].content, "receipt");
        if (reply_id) {
            EXPECT_EQ(upload.parts[1].name, "reply_id");
            EXPECT_EQ(upload.parts[1].content, "88");
        }
    }
}

TEST_F(SupportClientTest, FailureMessages)
{
    open_session();
    struct Case {
        const char* name;
        FakeResponse response;
        QString expected;  // empty: the network layer's own text
    };
    // The rows follow the choice of text: the service's own message wins even on a 404, and
    // without JSON the network layer's text is used. A 200 with ok false has no network error, so
    // the fallback with its status appears: "خطای ارتباطی 200". With ok true, the detail call
    // still requires a ticket.
    const Case cases[] = {
        {"service message", FakeResponse::json("{\"ok\":false,\"error\":{\"message\":\"تیکت پیدا نشد\"}}", 404),
         QStringLiteral("تیکت پیدا نشد")},
        {"404 without json", FakeResponse{.status = 404, .body = "nope", .content_type = "text/plain"}, QString()},
        {"200 ok false", FakeResponse::json("{\"ok\":false}"), QStringLiteral("خطای ارتباطی 200")},
        {"200 without ticket", FakeResponse::json("{\"ok\":true}"), QStringLiteral("پاسخ سرویس پشتیبانی کامل نیست.")},
    };
    for (const Case& c : cases) {
        m_server->route("GET", kTickets + QStringLiteral("5/"), c.response);
        m_client.ticket_detail(5);
        const SupportOutcome o = next();
        EXPECT_EQ(o.kind, QStringLiteral("failed")) << c.name;
        EXPECT_EQ(o.operation, QStringLiteral("detail")) << c.name;
        if (c.expected.isEmpty()) {
            // The network layer's wording is not fixed here, so it is enough that some text exists
            // and that it is not the fallback.
            EXPECT_FALSE(o.message.isEmpty()) << c.name;
            EXPECT_FALSE(o.message.startsWith(QStringLiteral("خطای ارتباطی"))) << c.name;
        } else {
            EXPECT_EQ(o.message, c.expected) << c.name;
        }
    }

    const QString big = make_temp_folder(QStringLiteral("big")) + QStringLiteral("/big.zip");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused; resize() reaches it without
    // writing any content.
    ASSERT_TRUE(file.resize(kMaxSupportAttachmentBytes + 1));
    file.close();
    m_server->clear_log();
    m_client.upload_attachment(5, big);
    EXPECT_EQ(next().message, QStringLiteral("حجم فایل پیوست بیشتر از ۱۰ مگابایت است."));
    m_client.upload_attachment(5, big + QStringLiteral(".gone"));
    EXPECT_EQ(next().message, QStringLiteral("فایل پیوست خوانده نشد."));
    // Covers both uploads, the oversized and the missing file: each must be refused before a
    // request goes out.
    EXPECT_TRUE(m_server->log().isEmpty());
}

TEST_F(SupportClientTest, NoHttpAnswerKeepsTheBlankOfTheFallback)
{
    // Speaks plain HTTP to the TLS port, so no HTTP status ever comes back.
    m_client.authenticate_activation(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()), QStringLiteral("a"));
    const SupportOutcome plain = next();
    EXPECT_EQ(plain.operation, QStringLiteral("session"));
    // The fallback puts the status after the blank; with no status the blank remains at the end
    // and is part of the expected text.
    EXPECT_EQ(plain.message, QStringLiteral("خطای ارتباطی "));
    EXPECT_FALSE(m_client.has_session());
    EXPECT_TRUE(m_server->log().isEmpty());
}

// The support desk tells a status, a trickling server and an oversized reply
// in Persian, before its own "خطای ارتباطی" fallback and the network's text.
TEST_F(SupportClientTest, StatusesDeadlinesAndOversizedRepliesAreToldInPersian)
{
    open_session();
    // The padding blanks keep the JSON valid, so the slow delivery is the sole reason for this
    // reply to fail.
    FakeResponse trickle = FakeResponse::json(QByteArray(R"({"ok":true,"ticket":{}})") + QByteArray(200, ' '));
    trickle.mode = FakeResponse::Mode::Trickle;
    FakeResponse oversized = FakeResponse::json(R"({"ok":true,"ticket":{}})");
    oversized.mode = FakeResponse::Mode::Stream;
    oversized.stream_bytes = 64LL * 1024 * 1024;
    // Without an announced length the client cannot refuse by a header and has to count the bytes
    // as they arrive, out of the 67,108,864 on offer.
    oversized.announce_length = false;
    // Only the trickle meets the short deadline: a slow machine (the sanitizers)
    // must not end the other exchanges by it before their refusal.
    constexpr int kShort = 800, kLong = 30000;
    // The 503 and 403 bodies are not JSON, so no service message competes with the status text.
    const struct {
        FakeResponse response;
        QString text;
        int deadline_ms;
    } cases[] = {
        {FakeResponse{.status = 503, .body = "<html></html>", .content_type = "text/html"},
         QStringLiteral("سرویس ابری موقتاً در دسترس نیست؛ کمی بعد دوباره تلاش کنید."), kLong},
        {FakeResponse{.status = 403, .body = "nope", .content_type = "text/plain"},
         QStringLiteral("سرویس ابری اجازه این کار را نداد."), kLong},
        {trickle, QStringLiteral("سرویس ابری در زمان مقرر پاسخ نداد؛ دوباره تلاش کنید."), kShort},
        {oversized, QStringLiteral("پاسخ سرویس ابری بیش از اندازه مجاز بزرگ است."), kLong},
    };
    for (const auto& [response, text, deadline_ms] : cases) {
        // Set in every round and before the call, so the 800 ms of the trickle do not carry over
        // to the oversized reply, which could then end with the deadline text instead.
        m_client.set_deadline(deadline_ms);
        m_server->route("GET", kTickets + QStringLiteral("5/"), response);
        m_client.ticket_detail(5);
        const SupportOutcome o = next();
        EXPECT_EQ(o.kind, QStringLiteral("failed")) << text.toStdString();
        EXPECT_EQ(o.message, text);
    }
}
