/*
 * Drives UpdateManager::check() against a local HTTPS server and pins down the request it sends,
 * the mandatory release it leaves in the settings and the exception it throws on failure. The
 * fixture gives each test its own certificates, server, trusted CA and settings file. A test sets
 * the answer for kPath, runs the check through manager() or failure_of(), then looks at the
 * server's log, the returned release or the cached text. The route has to be set before the check,
 * and a later route() for the same path changes the answer, so one test can walk through several
 * answers with the same settings.
 */
#include "app/updates/update_manager.h"

#include "app/core/device_identity.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace {
const QString kPath = QStringLiteral("/api/v1/updates/check/");

// Written by hand so that the Persian title travels as raw UTF-8 and the nested "extra" object,
// which no accessor here reads, can show that the release is kept whole. The text is the full
// envelope around the release; cache() may store it as it is, since those tests only compare the
// text or look for the key.
QByteArray release_json(const char* version, bool mandatory)
{
    return QByteArray("{\"ok\":true,\"update\":{\"version\":\"") + version + "\",\"mandatory\":" +
           (mandatory ? "true" : "false") + ",\"title\":\"نسخه تازه\",\"extra\":{\"kept\":1}}}";
}

class UpdateCheckAgainstService : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_certificates = make_test_certificates();
        // Server and trusted CA must come from the same certificate set, or every handshake would
        // fail and each test would see only connection failures.
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        m_trust = std::make_unique<TrustedTestCa>(m_certificates);
        m_settings = std::make_unique<QSettings>(make_temp_folder(QStringLiteral("updates")) + QStringLiteral("/s.ini"),
                                                 QSettings::IniFormat);
    }

    // The address ends in two extra slashes while routes and log lookups use plain kPath, so each
    // check made through here also covers how address and path are joined. The manager gets a bare
    // pointer to the settings, which the fixture owns, so it must not outlive the test.
    UpdateManager manager(double timeout = 5.0)
    {
        return UpdateManager(m_server->base_url() + QStringLiteral("//"), QStringLiteral("tok-9"), timeout,
                             m_settings.get());
    }

    // The failure's kind ("connection" or "refusal") and message.
    std::pair<QString, QString> failure_of(UpdateManager m)
    {
        try {
            m.check();
        } catch (const UpdateConnectionError& e) {
            return {QStringLiteral("connection"), e.message()};
        } catch (const UpdateRefusedError& e) {
            return {QStringLiteral("refusal"), e.message()};
        }
        // Reached only when check() returns normally. "none" equals neither expected kind, so an
        // unexpected success fails the comparison; an exception of another type passes through to
        // the test framework.
        return {QStringLiteral("none"), QString()};
    }

    // Both helpers go through the same QSettings object the manager holds, so a test sees its
    // changes without a sync.
    void cache(const QByteArray& release) { m_settings->setValue(MANDATORY_RELEASE_KEY, QString::fromUtf8(release)); }
    QString cached() const { return m_settings->value(MANDATORY_RELEASE_KEY).toString(); }

    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<TrustedTestCa> m_trust;
    std::unique_ptr<QSettings> m_settings;
};
}  // namespace

TEST_F(UpdateCheckAgainstService, SendsTheOrderedBodyWithTheBearerAndNoDeviceHeader)
{
    m_server->route("POST", kPath, FakeResponse::json("{\"ok\":true,\"update\":null}"));
    // A null update is a good answer with no release: an empty result, not an exception.
    EXPECT_FALSE(manager().check());
    const QList<LoggedRequest> sent = m_server->log_of(kPath);
    // Stops the test here when nothing was logged, because front() on an empty list is undefined.
    ASSERT_EQ(sent.size(), 1);
    const LoggedRequest& r = sent.front();
    EXPECT_EQ(r.method, "POST");
    // Order is checked on the raw body, since QJsonObject sorts its keys and would hide a change
    // of order.
    EXPECT_EQ(r.json_field_order(), "hardware_id,current_version,platform,channel");
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.value(QStringLiteral("hardware_id")).toString(), device_fingerprint());
    // This literal is the running version, so it has to change with the application's version.
    EXPECT_EQ(body.value(QStringLiteral("current_version")).toString(), QStringLiteral("1.1.2"));
    EXPECT_EQ(body.value(QStringLiteral("platform")).toString(), UpdateManager::platform_code());
    EXPECT_EQ(body.value(QStringLiteral("channel")).toString(), QStringLiteral("stable"));
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-9");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_FALSE(r.has_header("X-Device-ID"));
}

TEST_F(UpdateCheckAgainstService, AMandatoryReleaseIsCachedWholeAndOtherAnswersRemoveIt)
{
    m_server->route("POST", kPath, FakeResponse::json(release_json("1.3.0", true)));
    const auto mandatory = manager().check();
    ASSERT_TRUE(mandatory);
    EXPECT_TRUE(mandatory->mandatory());
    const QJsonObject stored = QJsonDocument::fromJson(cached().toUtf8()).object();
    EXPECT_EQ(stored, mandatory->json);
    // The nested value survives only if the cache holds the object as received and not a copy
    // rebuilt from known fields.
    EXPECT_EQ(stored.value(QStringLiteral("extra")).toObject().value(QStringLiteral("kept")).toInt(), 1);
    EXPECT_TRUE(cached().contains(QStringLiteral("نسخه تازه")));  // written as itself, not escaped

    m_server->route("POST", kPath, FakeResponse::json(release_json("1.3.0", false)));
    const auto optional = manager().check();
    ASSERT_TRUE(optional);
    EXPECT_FALSE(optional->mandatory());
    // The first step left the key in place, so its absence shows that the optional answer removed
    // it.
    EXPECT_FALSE(m_settings->contains(MANDATORY_RELEASE_KEY));

    // The optional answer has emptied the cache, so it is filled again; otherwise the null answer
    // would have nothing to remove.
    cache(release_json("1.3.0", true));
    m_server->route("POST", kPath, FakeResponse::json("{\"ok\":true,\"update\":null}"));
    EXPECT_FALSE(manager().check());
    EXPECT_FALSE(m_settings->contains(MANDATORY_RELEASE_KEY));
}

// Every failure leaves the cached release as it was.
TEST_F(UpdateCheckAgainstService, FailuresCarryTheirKindAndText)
{
    struct Case {
        const char* name;
        FakeResponse response;
        const char* kind;
        QString message;
    };
    FakeResponse html{.status = 502, .body = "<html><body>Bad gateway</body></html>", .content_type = "text/html"};
    FakeResponse not_json{.status = 200, .body = "hello", .content_type = "text/plain"};
    const QString fallback = QStringLiteral("بررسی نسخه جدید ناموفق بود.");
    const QString no_connection = QStringLiteral("ارتباط با سرویس بهروزرسانی برقرار نشد.");
    const QString invalid = QStringLiteral("پاسخ سرویس بهروزرسانی معتبر نیست.");
    // Status and body together choose the kind. An unreadable body is a refusal with the fallback
    // text under 502 but a connection failure under 200. Under 200, JSON that is a list or lacks
    // "ok" is a refusal with the "invalid" text, while "ok": false passes on the service's own
    // message.
    const Case cases[] = {
        {"502 html", html, "refusal", fallback},
        {"403 message", FakeResponse::json("{\"ok\":false,\"error\":{\"message\":\"دستگاه مجاز نیست.\"}}", 403),
         "refusal", QStringLiteral("دستگاه مجاز نیست.")},
        {"404 no message", FakeResponse::json("{\"ok\":false}", 404), "refusal", fallback},
        {"200 not json", not_json, "connection", no_connection},
        {"200 list", FakeResponse::json("[1]"), "refusal", invalid},
        {"200 ok false", FakeResponse::json("{\"ok\":false,\"error\":{\"message\":\"کانال نامعتبر\"}}"), "refusal",
         QStringLiteral("کانال نامعتبر")},
        {"200 ok missing", FakeResponse::json("{\"update\":null}"), "refusal", invalid},
        {"200 cut", FakeResponse{.body = "{\"ok\":true,\"update\":null}", .mode = FakeResponse::Mode::Cut},
         "connection", no_connection},
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so a case that damages the cache cannot affect the next one.
        cache(release_json("1.3.0", true));
        const QString before = cached();
        m_server->route("POST", kPath, c.response);
        const auto [kind, message] = failure_of(manager());
        EXPECT_EQ(kind, QString::fromUtf8(c.kind)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(cached(), before) << c.name;
    }
}

TEST_F(UpdateCheckAgainstService, NoAnswerIsAConnectionFailure)
{
    const QString no_connection = QStringLiteral("ارتباط با سرویس بهروزرسانی برقرار نشد.");
    m_server->route("POST", kPath, FakeResponse{.mode = FakeResponse::Mode::Hang});
    // The server never answers, so the short 0.4 s timeout keeps the test quick.
    EXPECT_EQ(failure_of(manager(0.4)), std::make_pair(QStringLiteral("connection"), no_connection));

    quint16 closed_port = 0;
    {
        // Listening without a port number lets the system pick a free one; the probe closes at the
        // end of this block, leaving a port where nobody answers.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed_port = probe.serverPort();
    }
    EXPECT_EQ(failure_of(UpdateManager(QStringLiteral("https://127.0.0.1:%1").arg(closed_port), QStringLiteral("t"), 2.0,
                                       m_settings.get())),
              std::make_pair(QStringLiteral("connection"), no_connection));

    // Plain HTTP sent to the TLS port, so no HTTP answer can come back.
    EXPECT_EQ(failure_of(UpdateManager(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()), QStringLiteral("t"),
                                       2.0, m_settings.get())),
              std::make_pair(QStringLiteral("connection"), no_connection));

    // A server whose certificate the shipped bundle does not vouch for.
    const TestCertificates other = make_test_certificates();
    // Trust now rests on a CA from another set than the server's; it must stay alive until the
    // check below has run.
    TrustedTestCa wrong_ca(other);
    m_server->route("POST", kPath, FakeResponse::json("{\"ok\":true,\"update\":null}"));
    // Drops the request logged by the hanging case, so an empty log afterwards means that no
    // request got through the failed handshake.
    m_server->clear_log();
    EXPECT_EQ(failure_of(manager()), std::make_pair(QStringLiteral("connection"), no_connection));
    EXPECT_TRUE(m_server->log_of(kPath).isEmpty());
}

// However the service drips or floods its answer, the check ends as a
// connection failure: within its deadline, and without holding the flood.
TEST_F(UpdateCheckAgainstService, ATricklingOrFloodingServiceEndsAsAConnectionFailure)
{
    const auto no_connection = QStringLiteral("ارتباط با سرویس بهروزرسانی برقرار نشد.");
    EXPECT_DOUBLE_EQ(UpdateManager(QString(), QString()).deadline(), 8.0);
    // Trailing blanks are valid JSON, so only the slow delivery can make this answer fail.
    FakeResponse trickle = FakeResponse::json(QByteArray(R"({"ok":true,"update":null})") + QByteArray(200, ' '));
    trickle.mode = FakeResponse::Mode::Trickle;
    m_server->route("POST", kPath, trickle);
    UpdateManager dripped = manager(2.0);
    dripped.set_deadline(0.8);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failure_of(dripped), std::make_pair(QStringLiteral("connection"), no_connection));
    // The bound lies well between the 0.8 s deadline and the 20 s of the full answer, so a slow
    // machine passes but waiting for the end does not.
    EXPECT_LT(clock.elapsed(), 10000);  // the whole answer would take 20 s

    FakeResponse flood = FakeResponse::json(R"({"ok":true,"update":null})");
    flood.mode = FakeResponse::Mode::Stream;
    flood.stream_bytes = 200LL * 1024 * 1024;
    // Without an announced length the client cannot turn the 200 MiB away by its header; it has to
    // stop while reading.
    flood.announce_length = false;
    m_server->route("POST", kPath, flood);
    // The counter runs on over the server's life, so only the difference belongs to this check.
    const qint64 streamed_before = m_server->streamed_bytes();
    EXPECT_EQ(failure_of(manager(2.0)), std::make_pair(QStringLiteral("connection"), no_connection));
    EXPECT_LT(m_server->streamed_bytes() - streamed_before, 50LL * 1024 * 1024);
}
