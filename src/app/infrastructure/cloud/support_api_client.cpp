/*
 * Talks to the support service: opens a session, then lists, creates, reads and answers tickets
 * and uploads attachments. authenticate_activation has to succeed first, because its reply
 * supplies the bearer token that the other requests send. Requests go out through send_json or
 * upload_attachment, and both hand the reply to watch, which leads to finish. There the reply is
 * judged and ends in one signal: sessionReady, completed or failed. A request refused before
 * sending emits failed at once, inside the call itself.
 */
#include "app/infrastructure/cloud/support_api_client.h"

#include "app/core/cloud_failure_text.h"
#include "app/core/device_identity.h"
#include "app/core/network.h"
#include "app/core/reply_guard.h"
#include "app/infrastructure/cloud/cloud_api_client.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <QUrlQuery>

namespace {
const QString NO_SESSION = QStringLiteral("ابتدا اتصال پشتیبانی را برقرار کنید.");
const QString INCOMPLETE_REPLY = QStringLiteral("پاسخ سرویس پشتیبانی کامل نیست.");
const QString UNREADABLE_FILE = QStringLiteral("فایل پیوست خوانده نشد.");
const QString FILE_TOO_LARGE = QStringLiteral("حجم فایل پیوست بیشتر از ۱۰ مگابایت است.");
const QString TICKETS_PATH = QStringLiteral("/api/v1/support/tickets/");

std::string support_utf8(const QString& text) { return text.toUtf8().toStdString(); }

// An absent id is sent as an explicit null, so the key is present in the body either way.
nlohmann::ordered_json optional_id(const std::optional<qint64>& id)
{
    return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

// A quoted header parameter may not break out of its quotes or its line.

bool positive_id(const QJsonValue& value) { return value.isDouble() && value.toDouble() > 0; }

// Whether the reply has what the page goes on with.
bool complete(const QString& operation, const QJsonObject& reply)
{
    if (operation == QStringLiteral("session"))
        return reply.value(QStringLiteral("token")).isString() && !reply.value(QStringLiteral("token")).toString().isEmpty();
    if (operation == QStringLiteral("create"))
        return positive_id(reply.value(QStringLiteral("ticket")).toObject().value(QStringLiteral("id")));
    if (operation == QStringLiteral("detail")) return reply.value(QStringLiteral("ticket")).isObject();
    if (operation == QStringLiteral("reply")) return positive_id(reply.value(QStringLiteral("reply_id")));
    return true;
}
}  // namespace

nlohmann::ordered_json new_ticket_body(const NewTicketPayload& payload)
{
    return {{"category_id", optional_id(payload.category_id)},
            {"pharmacy_id", optional_id(payload.pharmacy_id)},
            {"priority", support_utf8(payload.priority)},
            {"subject", support_utf8(payload.subject)},
            {"description", support_utf8(payload.description)}};
}

SupportApiClient::SupportApiClient(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_deadline_ms(CloudApiClient::kJsonDeadlineMs)
{
    // Replies are deleted by finish, after their body and status have been read.
    m_manager->setAutoDeleteReplies(false);
}

// Returns true when the request was refused, so callers return at once; failed has already been
// emitted by then.
bool SupportApiClient::refuse_without_session(const QString& operation)
{
    if (has_session()) return false;
    Q_EMIT failed(operation, NO_SESSION);
    return true;
}

void SupportApiClient::authenticate_activation(const QString& base_url, const QString& activation_token)
{
    // A session belongs to one address: the old token never travels to a new one.
    m_token.clear();
    // The request paths begin with "/", so a trailing slash kept here would double it.
    m_base_url = strip_trailing_slashes(base_url.trimmed());
    const nlohmann::ordered_json body = {{"activation_token", support_utf8(activation_token)},
                                         {"hardware_id", support_utf8(device_fingerprint())}};
    send_json(QStringLiteral("session"), "POST", QStringLiteral("/api/v1/support/session/"), body);
}

// An empty status leaves the query out of the address.
void SupportApiClient::list_tickets(const QString& status)
{
    if (refuse_without_session(QStringLiteral("list"))) return;
    send_json(QStringLiteral("list"), "GET", TICKETS_PATH, std::nullopt, status);
}

void SupportApiClient::create_ticket(const NewTicketPayload& payload)
{
    if (refuse_without_session(QStringLiteral("create"))) return;
    send_json(QStringLiteral("create"), "POST", TICKETS_PATH, new_ticket_body(payload));
}

void SupportApiClient::ticket_detail(qint64 ticket_id)
{
    if (refuse_without_session(QStringLiteral("detail"))) return;
    send_json(QStringLiteral("detail"), "GET", TICKETS_PATH + QString::number(ticket_id) + QLatin1Char('/'), std::nullopt);
}

// For ticket 7 the path becomes "/api/v1/support/tickets/7/reply/".
void SupportApiClient::reply(qint64 ticket_id, const QString& body)
{
    if (refuse_without_session(QStringLiteral("reply"))) return;
    send_json(QStringLiteral("reply"), "POST", TICKETS_PATH + QString::number(ticket_id) + QStringLiteral("/reply/"),
              nlohmann::ordered_json{{"body", support_utf8(body)}});
}

void SupportApiClient::send_json(const QString& operation, const QByteArray& method, const QString& path,
                                 const std::optional<nlohmann::ordered_json>& body, const QString& query)
{
    QUrl url(m_base_url + path, QUrl::StrictMode);
    // Checked before the request is built, so no token or body is sent to an address that is not
    // https.
    if (!is_cloud_address(m_base_url) || !url.isValid()) {
        Q_EMIT failed(operation, QStringLiteral("خطای ارتباطی "));
        return;
    }
    if (!query.isEmpty()) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("status"), query);
        url.setQuery(q);
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(shared_tls_configuration());
    // Redirects are followed only within the same scheme, host and port, so the bearer token and
    // the body are not carried to another server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Limits silence on the connection, not the total time; the overall deadline is passed to
    // watch below.
    request.setTransferTimeout(CloudApiClient::kDefaultInactivityMs);
    // The session request is the one that obtains the token, so it goes out without one.
    if (operation != QStringLiteral("session")) request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    QNetworkReply* reply = body ? m_manager->sendCustomRequest(request, method, QByteArray::fromStdString(body->dump()))
                                : m_manager->sendCustomRequest(request, method);
    watch(reply, operation, m_deadline_ms);
}

// Reads the file into memory, checks it and posts it as a form. The size is tested twice: first
// from the file's metadata, to refuse a large file without reading it, then on the bytes actually
// read.
void SupportApiClient::upload_attachment(qint64 ticket_id, const QString& file_path, std::optional<qint64> reply_id)
{
    const QString operation = QStringLiteral("attachment");
    if (refuse_without_session(operation)) return;
    const QFileInfo info(file_path);
    if (info.isFile() && info.size() > kMaxSupportAttachmentBytes) {
        Q_EMIT failed(operation, FILE_TOO_LARGE);
        return;
    }
    QFile file(file_path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        Q_EMIT failed(operation, UNREADABLE_FILE);
        return;
    }
    // Asks for one byte more than the limit. A file that grew after the first check then shows up
    // as too large, while one exactly at the limit passes, and no more than that is held in
    // memory.
    const QByteArray content = file.read(kMaxSupportAttachmentBytes + 1);
    if (content.size() > kMaxSupportAttachmentBytes) {
        Q_EMIT failed(operation, FILE_TOO_LARGE);
        return;
    }
    const QUrl url(m_base_url + TICKETS_PATH + QString::number(ticket_id) + QStringLiteral("/attachment/"), QUrl::StrictMode);
    if (!is_cloud_address(m_base_url) || !url.isValid()) {
        Q_EMIT failed(operation, QStringLiteral("خطای ارتباطی "));
        return;
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file_part;
    file_part.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=" + quoted_file_name(info.fileName()));
    file_part.setBody(content);
    multipart->append(file_part);
    // The optional second part ties the file to one reply of the ticket; without it only the
    // ticket in the path is named.
    if (reply_id) {
        QHttpPart id_part;
        id_part.setRawHeader("Content-Disposition", "form-data; name=\"reply_id\"");
        id_part.setBody(QByteArray::number(*reply_id));
        multipart->append(id_part);
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(shared_tls_configuration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(CloudApiClient::kDefaultInactivityMs);
    request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
    // No content type is set, unlike in send_json: the network layer writes it with the boundary
    // of this form.
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = m_manager->post(request, multipart);
    // The form must live as long as the request is sending it; as a child of the reply it is
    // deleted with the reply.
    multipart->setParent(reply);
    // The JSON deadline is not applied, since a large file on a slow line may need longer. The
    // transfer timeout above still ends a stalled upload.
    watch(reply, operation, 0);
}

void SupportApiClient::watch(QNetworkReply* reply, const QString& operation, int deadline_ms)
{
    new ReplyGuard(reply, deadline_ms, kMaxJsonReplyBytes);
    // With this object as the context, the connection ends when the client is destroyed, so finish
    // cannot run on a dead client.
    connect(reply, &QNetworkReply::finished, this, [this, reply, operation] { finish(reply, operation); });
}

void SupportApiClient::finish(QNetworkReply* reply, const QString& operation)
{
    // The body comes from the guard that watch attached, so every reply that reaches this method
    // must have passed through watch.
    const QByteArray body = ReplyGuard::of(reply)->take_body();
    const bool transport_failed = reply->error() != QNetworkReply::NoError;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The HTTP status is appended when there is one, so a 503 reply ends the text with "503"; a
    // connection that never got an answer adds no number.
    const QString fallback = QStringLiteral("خطای ارتباطی ") + (status.isValid() ? QString::number(status.toInt()) : QString());
    const CloudReply judged =
        judge_cloud_reply(body, transport_failed, transport_failed ? reply_failure_text(reply) : QString(), fallback);
    // Deletion waits for the event loop because this runs inside the reply's own finished signal.
    // The judged result is a separate value and stays usable below.
    reply->deleteLater();
    if (!judged.ok) {
        Q_EMIT failed(operation, judged.message);
        return;
    }
    if (!complete(operation, judged.object)) {
        Q_EMIT failed(operation, INCOMPLETE_REPLY);
        return;
    }
    if (operation == QStringLiteral("session")) {
        // The token is stored before the signal, so a slot on sessionReady can send its first
        // ticket request immediately.
        m_token = judged.object.value(QStringLiteral("token")).toString();
        Q_EMIT sessionReady(judged.object);
        return;
    }
    Q_EMIT completed(operation, judged.object);
}
