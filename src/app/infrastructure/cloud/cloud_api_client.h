#pragma once
// The shared base of the asynchronous cloud clients: addressing, headers, JSON
// bodies, the reply rule and going away. Each request carries an operation
// name that comes back in `completed` or `failed`, so the owner knows which
// request ended; every reply is handled exactly once, on its finished signal.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QUrlQuery;

// How a JSON body writes characters outside ASCII.
enum class JsonText { Utf8, AsciiEscaped };

// The service address without any trailing "/".
QString strip_trailing_slashes(const QString& base_url);
// Only an https address with a host counts as a configured service.
bool is_cloud_address(const QString& base_url);

// A file name for a multipart part's Content-Disposition, in quotes, with
// the characters that could end the header or the quotes replaced.
QByteArray quoted_file_name(const QString& name);

// The reply rule on a body already read: the decoded object (empty unless the
// body is UTF-8 JSON whose value is an object), and whether it succeeded.
struct CloudReply {
    QJsonObject object;
    bool ok = false;
    QString message;  // of a failure
};
CloudReply judge_cloud_reply(const QByteArray& body, bool transport_failed, const QString& transport_message,
                             const QString& fallback_message);

class CloudApiClient : public QObject {
    Q_OBJECT
public:
    // Ends a request that has received nothing for this long.
    static constexpr int kDefaultInactivityMs = 30000;
    // Ends a JSON exchange that has not finished in this long, however slowly
    // its server keeps sending; uploads and downloads have no such deadline.
    static constexpr int kJsonDeadlineMs = 60000;

    CloudApiClient(const QString& base_url, const QString& token, const QString& fallback_message,
                   QObject* parent = nullptr);

    const QString& base_url() const { return m_base_url; }
    QNetworkAccessManager* manager() const { return m_manager; }
    void set_inactivity_timeout(int ms) { m_inactivity_ms = ms; }
    void set_deadline(int ms) { m_deadline_ms = ms; }

    // `path` begins with "/api/v1/" and ends with "/". Null when refused before
    // sending (an address that is not https), `failed` then comes at once.
    QNetworkReply* send(const QString& operation, const QByteArray& method, const QString& path,
                        const std::optional<nlohmann::ordered_json>& body = std::nullopt,
                        JsonText text = JsonText::Utf8, const QUrlQuery* query = nullptr);
    // Multipart form data; the network layer sets the boundary and content type.
    // The client takes the multipart body over.
    QNetworkReply* send_multipart(const QString& operation, const QString& path, QHttpMultiPart* body);

    // Silences, aborts and discards every pending reply; none of them signals.
    void abort_all();

Q_SIGNALS:
    void completed(const QString& operation, const QJsonObject& reply);
    void failed(const QString& operation, const QString& message);

protected:
    QNetworkReply* start(const QString& operation, const QByteArray& method, const QString& path,
                         const QByteArray& body, bool json_body, const QUrlQuery* query, QHttpMultiPart* multipart,
                         bool judged = true);
    // A request whose reply the caller reads and ends itself (a download).
    QNetworkReply* send_unjudged(const QString& operation, const QByteArray& method, const QString& path);
    void refuse(const QString& operation, const QString& message);
    const QString& fallback_message() const { return m_fallback_message; }

private:
    void finish(QNetworkReply* reply, const QString& operation);

    QString m_base_url;
    QString m_token;
    QString m_fallback_message;
    QNetworkAccessManager* m_manager;
    int m_inactivity_ms = kDefaultInactivityMs;
    int m_deadline_ms = kJsonDeadlineMs;
};
