/*
 * Sends HTTPS requests that trust only the certificate bundle, and turns each failure into a
 * NetworkError with a kind. secure_urlopen() checks the address, takes a copy of the shared TLS
 * configuration, and waits in a local event loop until the reply finishes. The configuration is
 * built on first use and discarded when the bundle path changes; one mutex guards both it and the
 * path. The last two functions deal with replies still open and with OpenSSL's clean-up at exit.
 */
#include "app/core/network.h"

#include "app/core/paths.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {
std::mutex& context_mutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& bundle_override()
{
    static QString path;
    return path;
}

QString packaged_bundle_path()
{
    return resource_path({QStringLiteral("assets"), QStringLiteral("certs"), QStringLiteral("ca-bundle.pem")});
}

// Callers hold the context mutex.
QString bundle_path_locked() { return bundle_override().isEmpty() ? packaged_bundle_path() : bundle_override(); }

// A null pointer means the configuration has yet to be built; callers hold the context mutex here
// too.
std::unique_ptr<QSslConfiguration>& shared_context()
{
    static std::unique_ptr<QSslConfiguration> context;
    return context;
}

}  // namespace

// One TLS context per process: verifies peer and host name against exactly
// the bundle's authorities, never the system store.
QSslConfiguration shared_tls_configuration()
{
    const std::lock_guard lock(context_mutex());
    auto& context = shared_context();
    if (!context) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        // Replaces the authorities of the default configuration instead of adding to them.
        conf.setCaCertificates(QSslCertificate::fromPath(bundle_path_locked(), QSsl::Pem));
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        context = std::make_unique<QSslConfiguration>(conf);
    }
    // Callers get a copy, so changing it does not alter the shared one, and a request already
    // under way keeps its settings when the bundle changes.
    return *context;
}

namespace {
// Rounds up and stays at 1 or more, because Qt reads a transfer timeout of 0 as none: 0.0004 s
// becomes 1 ms. The upper bound keeps the value within an int.
int milliseconds_of(double seconds) { return int(std::clamp(std::ceil(seconds * 1000.0), 1.0, 2.0e9)); }

NetworkError::Kind kind_of(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkError::Kind::Tls;
    case QNetworkReply::TimeoutError:
    // Qt reports an expired transfer timeout as a cancelled operation, so that code counts as a
    // timeout too.
    case QNetworkReply::OperationCanceledError:
        return NetworkError::Kind::Timeout;
    default:
        return NetworkError::Kind::Transport;
    }
}
}  // namespace

NetworkError::NetworkError(Kind kind, const QString& message, int status, QByteArray body)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_status(status),
      m_body(std::move(body))
{
}

QByteArray SecureResponse::header(const QByteArray& name) const
{
    for (const HttpHeader& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QString certificate_bundle_path()
{
    // The mutex is not recursive, so code already holding it must call bundle_path_locked()
    // instead of this function.
    const std::lock_guard lock(context_mutex());
    return bundle_path_locked();
}

void set_certificate_bundle_path(const QString& path)
{
    const std::lock_guard lock(context_mutex());
    bundle_override() = path;
    // Dropped under the same lock as the path change, so no request can pair the new path with the
    // old authorities. An empty path selects the packaged bundle again.
    shared_context().reset();
}

SecureResponse secure_urlopen(const SecureRequest& request, double timeout_seconds)
{
    if (request.url.scheme() != QStringLiteral("https") || request.url.host().isEmpty())
        throw NetworkError(NetworkError::Kind::Refused, QStringLiteral("only https addresses are allowed"));
    QNetworkRequest req(request.url);
    req.setSslConfiguration(shared_tls_configuration());
    // Redirects are followed only to the same scheme, host and port, so the https check above also
    // holds for the address finally reached.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // This limit concerns a stalled transfer and starts again as data moves; the optional deadline
    // below is separate.
    req.setTransferTimeout(milliseconds_of(timeout_seconds));
    for (const HttpHeader& h : request.headers) req.setRawHeader(h.first, h.second);

    QNetworkAccessManager manager;
    manager.setAutoDeleteReplies(false);
    // The pointer owns the reply, so the manager must not delete it as well. Being declared after
    // the manager, the reply is destroyed first.
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(req, request.method, request.body));
    const int deadline_ms = request.deadline_seconds > 0 ? milliseconds_of(request.deadline_seconds) : 0;
    auto* guard = new ReplyGuard(reply.get(), deadline_ms, std::max<qint64>(1, request.max_body_bytes));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and the loop would never
    // quit. While it runs, timers and other non-input events are still handled, so other code can
    // run before this call returns.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    SecureResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.url = reply->url();
    response.headers = reply->rawHeaderPairs();
    response.body = guard->take_body();
    // The guard's verdict is read before the reply's own error, so a response cut off for its size
    // is reported as TooLarge and not under the kind that error maps to.
    if (guard->ending() == ReplyGuard::Ending::Deadline)
        throw NetworkError(NetworkError::Kind::Timeout, QStringLiteral("deadline passed"), response.status);
    if (guard->ending() == ReplyGuard::Ending::TooLarge)
        throw NetworkError(NetworkError::Kind::TooLarge, QStringLiteral("response too large"), response.status);
    const QNetworkReply::NetworkError error = reply->error();
    // Qt also sets an error for 4xx and 5xx answers. Testing the status first keeps the code and
    // body, which the general error below does not carry.
    if (response.status >= 400)
        throw NetworkError(NetworkError::Kind::HttpStatus,
                           QStringLiteral("HTTP %1 %2").arg(response.status)
                               .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()),
                           response.status, response.body);
    if (error != QNetworkReply::NoError) throw NetworkError(kind_of(error), reply->errorString());
    // Reached when Qt reports no error but the status is still 3xx, such as 304.
    if (response.status >= 300)
        throw NetworkError(NetworkError::Kind::Refused, QStringLiteral("redirect not followed"), response.status);
    return response;
}

void abort_network_activity(QNetworkAccessManager* manager)
{
    if (!manager) return;
    const QList<QNetworkReply*> replies = manager->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        // abort() emits its signals at once, so they are blocked first to keep connected slots
        // from running during shutdown. deleteLater() leaves each reply valid for callers still on
        // the stack.
        reply->blockSignals(true);
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    }
    manager->clearConnectionCache();
}

// Stops OpenSSL from registering its exit handler, which would free its state while other threads
// may still be using it. This has to run before anything else initialises OpenSSL, or the handler
// is already in place.
void leave_tls_state_to_its_threads() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }
