/*
 * Runs HTTPS requests against a local test server to check which certificates are trusted, how
 * failures are sorted into kinds and how replies are aborted. Most tests call secure_urlopen(),
 * which returns a response or throws NetworkError, with the shared bundle path pointing at the
 * test CA. The abort tests bypass it and use a QNetworkAccessManager directly, with handlers that
 * count the signals reaching them.
 */
#include "app/core/network.h"

#include "support/test_environment.h"
#include "support/tls_test_server.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QSslConfiguration>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {
QString write_bundle(const QByteArray& pem)
{
    const QString path = make_temp_folder(QStringLiteral("bundle")) + QStringLiteral("/ca.pem");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pem);
    // f closes as the function returns, so the PEM text is written out before the caller uses the
    // path.
    return path;
}

// Lets queued signals and deferred deletions run; without a running loop neither would be seen.
void spin_event_loop(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Gives each test its own certificates and server. The server needs the certificates to start, and
// the bundle path must be set before the first request. A test may replace the path, since
// TearDown resets it.
class SecureUrlopen : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_certificates = make_test_certificates();
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        set_certificate_bundle_path(write_bundle(m_certificates.ca_pem));
    }
    // An empty path brings back the packaged bundle, so no test leaves its own CA behind.
    void TearDown() override { set_certificate_bundle_path(QString()); }

    SecureRequest get(const QString& path) const { return {.url = QUrl(m_server->base_url() + path)}; }

    // Returns the error of a request that should fail. A request that succeeds records a test
    // failure, and the Transport error returned then just lets the caller go on.
    NetworkError failure_of(const SecureRequest& request, double timeout = 5.0)
    {
        try {
            secure_urlopen(request, timeout);
        } catch (const NetworkError& e) {
            return e;
        }
        ADD_FAILURE() << "request succeeded: " << request.url.toString().toStdString();
        return NetworkError(NetworkError::Kind::Transport, QString());
    }

    // A plain asynchronous request trusting the test CA, as a page's client makes.
    QNetworkReply* start_get(QNetworkAccessManager& manager, const QString& path) const
    {
        QNetworkRequest request(QUrl(m_server->base_url() + path));
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        // Replaces the authorities for this request alone, without touching the defaults.
        conf.setCaCertificates({QSslCertificate(m_certificates.ca_pem)});
        request.setSslConfiguration(conf);
        return manager.get(request);
    }

    static void count_handlers(QNetworkReply* reply, int& handled)
    {
        // An aborted reply normally emits both signals, so both are counted.
        QObject::connect(reply, &QNetworkReply::finished, [&handled] { ++handled; });
        QObject::connect(reply, &QNetworkReply::errorOccurred, [&handled] { ++handled; });
    }

    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
};
}  // namespace

TEST_F(SecureUrlopen, GetsAResponseFromAServerTheBundleTrusts)
{
    const SecureResponse response = secure_urlopen(get(QStringLiteral("/hello")), 5.0);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(QString::fromUtf8(response.body), QStringLiteral("سلام دنیا"));
    EXPECT_EQ(response.header("x-test"), QByteArray("yes"));
}

TEST_F(SecureUrlopen, SendsMethodHeadersAndBody)
{
    SecureRequest request = get(QStringLiteral("/echo"));
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"a":1})";
    EXPECT_EQ(secure_urlopen(request, 5.0).body, QByteArray(R"(POST {"a":1})"));
}

TEST_F(SecureUrlopen, RefusesAServerOutsideTheBundle)
{
    // The CA comes from a second set of certificates, so it did not sign the one the server shows.
    set_certificate_bundle_path(write_bundle(make_test_certificates().ca_pem));
    EXPECT_EQ(failure_of(get(QStringLiteral("/hello"))).kind(), NetworkError::Kind::Tls);
    // The handshake fails before an HTTP request is sent.
    EXPECT_EQ(m_server->requests(), 0);
}

TEST_F(SecureUrlopen, DoesNotTrustTheSystemStore)
{
    // The packaged bundle holds public authorities only; the test CA is not among them.
    set_certificate_bundle_path(QString());
    EXPECT_EQ(failure_of(get(QStringLiteral("/hello"))).kind(), NetworkError::Kind::Tls);
}

TEST_F(SecureUrlopen, PassesAnHttpErrorStatusOn)
{
    const NetworkError error = failure_of(get(QStringLiteral("/missing")));
    EXPECT_EQ(error.kind(), NetworkError::Kind::HttpStatus);
    EXPECT_EQ(error.status(), 404);
    EXPECT_EQ(error.body(), QByteArray("nope"));
}

TEST_F(SecureUrlopen, FollowsRedirectsOnlyWithinTheOrigin)
{
    const SecureResponse same = secure_urlopen(get(QStringLiteral("/same-origin")), 5.0);
    EXPECT_EQ(same.status, 200);
    EXPECT_EQ(same.url.path(), QStringLiteral("/hello"));
    const int before = m_server->requests();
    const NetworkError error = failure_of(get(QStringLiteral("/other-origin")));
    EXPECT_NE(error.kind(), NetworkError::Kind::HttpStatus);
    // The one added request is the one answered with the redirect.
    EXPECT_EQ(m_server->requests(), before + 1);  // localhost was never asked
}

TEST_F(SecureUrlopen, TimesOutWhenTheServerIsSilent)
{
    EXPECT_EQ(failure_of(get(QStringLiteral("/silent")), 0.3).kind(), NetworkError::Kind::Timeout);
}

TEST_F(SecureUrlopen, WorksFromAWorkerThread)
{
    SecureResponse response;
    QString failure;
    // The lambda writes to locals of this test by reference, so they are read only after wait()
    // below has confirmed that the thread ended.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            response = secure_urlopen(get(QStringLiteral("/hello")), 5.0);
        } catch (const NetworkError& e) {
            failure = e.message();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // Ends the loop even if the worker hangs.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    ASSERT_TRUE(worker->wait(1000));
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(response.status, 200);
}

TEST_F(SecureUrlopen, RefusesPlainHttp)
{
    // Right host and port with the wrong scheme, so the refusal cannot come from an unreachable
    // server.
    const SecureRequest request{.url = QUrl(QStringLiteral("http://127.0.0.1:%1/hello").arg(m_server->port()))};
    EXPECT_EQ(failure_of(request).kind(), NetworkError::Kind::Refused);
    EXPECT_EQ(m_server->requests(), 0);
}

TEST_F(SecureUrlopen, AbortSilencesARunningReply)
{
    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply = start_get(manager, QStringLiteral("/silent"));
    int handled = 0;
    count_handlers(reply, handled);
    // Time for the request to get under way, so that the abort meets a running reply.
    spin_event_loop(200);
    ASSERT_TRUE(reply && reply->isRunning());
    abort_network_activity(&manager);
    spin_event_loop();
    EXPECT_EQ(handled, 0);
    // QPointer turns null when the reply is deleted.
    EXPECT_TRUE(reply.isNull());
}

TEST_F(SecureUrlopen, AbortDeletesAFinishedReplyWithoutRunningHandlers)
{
    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply = start_get(manager, QStringLiteral("/hello"));
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(reply && reply->isFinished());
    // The handlers are connected after the reply has finished, so the count covers just what the
    // abort sets off.
    int handled = 0;
    count_handlers(reply, handled);
    abort_network_activity(&manager);
    spin_event_loop();
    EXPECT_TRUE(reply.isNull());
    EXPECT_EQ(handled, 0);
}

TEST(AbortNetworkActivity, NothingOrAnIdleManager)
{
    abort_network_activity(nullptr);
    QNetworkAccessManager manager;
    abort_network_activity(&manager);
    EXPECT_TRUE(manager.findChildren<QNetworkReply*>().isEmpty());
}

TEST(CertificateBundle, ShippedBesideTheProgram)
{
    EXPECT_TRUE(certificate_bundle_path().endsWith(QStringLiteral("/assets/certs/ca-bundle.pem")));
    // fromPath gives an empty list for a missing or unreadable file.
    EXPECT_FALSE(QSslCertificate::fromPath(certificate_bundle_path()).isEmpty());
}
