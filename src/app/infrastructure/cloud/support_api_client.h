#pragma once
// The support desk's client. Unlike the other cloud clients its address
// comes with the session call, and every call after the session carries the
// session token the service issued, never the installation's access token;
// no device header is sent (the identifier travels in the session body).

#include "app/domain/records/support_records.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The body of a new ticket, keys in the order the service documents them.
nlohmann::ordered_json new_ticket_body(const NewTicketPayload& payload);

class SupportApiClient : public QObject {
    Q_OBJECT
public:
    explicit SupportApiClient(QObject* parent = nullptr);

    QNetworkAccessManager* manager() const { return m_manager; }
    const QString& base_url() const { return m_base_url; }
    bool has_session() const { return !m_token.isEmpty(); }
    // The overall deadline of each JSON call; the attachment upload has none.
    void set_deadline(int ms) { m_deadline_ms = ms; }

    void authenticate_activation(const QString& base_url, const QString& activation_token);
    void list_tickets(const QString& status = QString());
    void create_ticket(const NewTicketPayload& payload);
    void ticket_detail(qint64 ticket_id);
    void reply(qint64 ticket_id, const QString& body);
    void upload_attachment(qint64 ticket_id, const QString& file_path, std::optional<qint64> reply_id = std::nullopt);

Q_SIGNALS:
    void sessionReady(const QJsonObject& session);
    void completed(const QString& operation, const QJsonObject& reply);
    void failed(const QString& operation, const QString& message);

private:
    bool refuse_without_session(const QString& operation);
    void send_json(const QString& operation, const QByteArray& method, const QString& path,
                   const std::optional<nlohmann::ordered_json>& body, const QString& query = QString());
    void watch(QNetworkReply* reply, const QString& operation, int deadline_ms);
    void finish(QNetworkReply* reply, const QString& operation);

    QNetworkAccessManager* m_manager;
    QString m_base_url;
    QString m_token;  // in memory only
    int m_deadline_ms;
};
