/*
 * Sends requests to one base address and turns each judged reply into a completed or failed signal
 * carrying its operation name. send, send_multipart and send_unjudged all lead to start, which
 * checks the address, sets the headers and attaches a ReplyGuard to the reply. Once a judged reply
 * finishes, finish takes the body from that guard and lets judge_cloud_reply decide the outcome.
 * An unjudged reply gets no such handler, so its caller must watch for the end and delete it.
 */
#include "app/infrastructure/cloud/cloud_api_client.h"

#include "app/core/cloud_failure_text.h"
#include "app/core/device_identity.h"
#include "app/core/network.h"
#include "app/core/reply_guard.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

// Request paths begin with a slash, so the base must not end with one when the two are joined.
QString strip_trailing_slashes(const QString& base_url)
{
    QString out = base_url;
    while (out.endsWith(QLatin1Char('/'))) out.chop(1);
    return out;
}

// Strict parsing rejects malformed text instead of repairing it. QUrl lowercases the scheme, so
// HTTPS in capitals passes too.
bool is_cloud_address(const QString& base_url)
{
    const QUrl url(base_url, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Success needs a clean transport and a JSON object whose "ok" is the boolean true; 1 or "true"
// counts as failure. The failure text is the server's own error.message if it has one, then the
// transport message, then the fallback. An HTTP 500 whose body carries a message therefore shows
// that message, though Qt reports a transport error.
CloudReply judge_cloud_reply(const QByteArray& body, bool transport_failed, const QString& transport_message,
                             const QString& fallback_message)
{
    CloudReply out;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    // Invalid UTF-8, broken JSON or a top-level array leaves the object empty, so the lookups
    // below find nothing and the reply is judged a failure.
    if (!decoder.hasError() && !body.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) out.object = doc.object();
    }
    const QJsonValue ok = out.object.value(QStringLiteral("ok"));
    out.ok = !transport_failed && ok.isBool() && ok.toBool();
    if (out.ok) return out;
    const QJsonValue error = out.object.value(QStringLiteral("error"));
    const QJsonValue message = error.isObject() ? error.toObject().value(QStringLiteral("message")) : QJsonValue();
    if (message.isString() && !message.toString().isEmpty()) out.message = message.toString();
    else if (transport_failed && !transport_message.isEmpty()) out.message = transport_message;
    else out.message = fallback_message;
    return out;
}

CloudApiClient::CloudApiClient(const QString& base_url, const QString& token, const QString& fallback_message,
                               QObject* parent)
    : QObject(parent),
      m_base_url(strip_trailing_slashes(base_url)),
      m_token(token),
      m_fallback_message(fallback_message),
      m_manager(new QNetworkAccessManager(this))
{
    // Replies stay alive until code here calls deleteLater on them, so every path that handles a
    // finished reply must do so.
    m_manager->setAutoDeleteReplies(false);
}

QNetworkReply* CloudApiClient::send(const QString& operation, const QByteArray& method, const QString& path,
                                    const std::optional<nlohmann::ordered_json>& body, JsonText text,
                                    const QUrlQuery* query)
{
    QByteArray bytes;
    // By default dump throws on invalid UTF-8; the replace handler writes a replacement character
    // instead. The -1 indent keeps the JSON on one line.
    if (body)
        bytes = QByteArray::fromStdString(
            body->dump(-1, ' ', text == JsonText::AsciiEscaped, nlohmann::ordered_json::error_handler_t::replace));
    return start(operation, method, path, bytes, body.has_value(), query, nullptr);
}

// Takes ownership of the body whatever happens: start deletes it on refusal or makes it a child of
// the reply.
QNetworkReply* CloudApiClient::send_multipart(const QString& operation, const QString& path, QHttpMultiPart* body)
{
    return start(operation, "POST", path, {}, false, nullptr, body);
}

void CloudApiClient::refuse(const QString& operation, const QString& message) { Q_EMIT failed(operation, message); }

QNetworkReply* CloudApiClient::start(const QString& operation, const QByteArray& method, const QString& path,
                                     const QByteArray& body, bool json_body, const QUrlQuery* query,
                                     QHttpMultiPart* multipart, bool judged)
{
    QUrl url(m_base_url + path, QUrl::StrictMode);
    // The base is tested alone for https and a host, then the joined address for validity. On
    // refusal the failed signal is emitted before nullptr is returned, so callers must not report
    // it again.
    if (!is_cloud_address(m_base_url) || !url.isValid()) {
        delete multipart;
        refuse(operation, m_fallback_message);
        return nullptr;
    }
    if (query) url.setQuery(*query);
    QNetworkRequest request(url);
    request.setSslConfiguration(shared_tls_configuration());
    // Qt's same-origin policy keeps scheme, host and port, so the token and the
    // device id never travel to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Counts time without traffic, not total time. The value is fixed per request, so changing the
    // member later affects only requests started afterwards.
    request.setTransferTimeout(m_inactivity_ms);
    if (!m_token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
    request.setRawHeader("X-Device-ID", device_fingerprint().toLatin1());
    request.setRawHeader("Accept", "application/json");
    if (json_body) request.setRawHeader("Content-Type", "application/json; charset=utf-8");

    QNetworkReply* reply = nullptr;
    if (multipart) {
        reply = m_manager->post(request, multipart);
        // Qt does not take ownership of a posted multipart, yet reads it throughout the upload; as
        // the reply's child it is freed along with the reply.
        multipart->setParent(reply);
    } else if (json_body || !body.isEmpty()) {
        reply = m_manager->sendCustomRequest(request, method, body);
    } else {
        reply = m_manager->sendCustomRequest(request, method);
    }
    // A download's body goes to its file; every other body is JSON read into memory.
    new ReplyGuard(reply, judged && !multipart ? m_deadline_ms : 0, judged ? kMaxJsonReplyBytes : 0);
    if (judged) connect(reply, &QNetworkReply::finished, this, [this, reply, operation] { finish(reply, operation); });
    return reply;
}

QNetworkReply* CloudApiClient::send_unjudged(const QString& operation, const QByteArray& method, const QString& path)
{
    return start(operation, method, path, QByteArray(), false, nullptr, nullptr, false);
}

// Quotes, backslashes and line breaks would end or split the header value, so each becomes an
// underscore: a"b.bak turns into "a_b.bak". Bytes of multi-byte UTF-8 characters never equal
// these, so non-Latin names come through whole.
QByteArray quoted_file_name(const QString& name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', '_').replace('\r', '_').replace('\n', '_').replace('\\', '_');
    return '"' + out + '"';
}

void CloudApiClient::finish(QNetworkReply* reply, const QString& operation)
{
    const QByteArray body = ReplyGuard::of(reply)->take_body();
    const bool transport_failed = reply->error() != QNetworkReply::NoError;
    const CloudReply judged = judge_cloud_reply(body, transport_failed,
                                                transport_failed ? reply_failure_text(reply) : QString(), m_fallback_message);
    // This runs inside the reply's own finished signal, so the deletion must wait for the event
    // loop. The judged result is a separate copy and remains usable in the signals below.
    reply->deleteLater();
    if (judged.ok) Q_EMIT completed(operation, judged.object);
    else Q_EMIT failed(operation, judged.message);
}

void CloudApiClient::abort_all() { abort_network_activity(m_manager); }
