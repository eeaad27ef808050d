#pragma once
// The support desk as the support page reaches it: a session opened with the
// installation's address and access token, then the tickets, one ticket,
// replies and attachments. Each answer comes back as the desk wrote it, with
// the operation that asked for it; a failure with the text to show.

#include "app/domain/records/support_records.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

class SupportApiClient;

class SupportService : public QObject {
    Q_OBJECT
public:
    explicit SupportService(QObject* parent = nullptr);

    bool has_session() const;

    void authenticate_activation(const QString& base_url, const QString& activation_token);
    void list_tickets(const QString& status = QString());
    void create_ticket(const NewTicketPayload& payload);
    void ticket_detail(qint64 ticket_id);
    void reply(qint64 ticket_id, const QString& body);
    void upload_attachment(qint64 ticket_id, const QString& file_path, std::optional<qint64> reply_id = std::nullopt);
    // Silences and ends every call in flight; none of them signals.
    void abort_all();

Q_SIGNALS:
    void sessionReady(const QJsonObject& session);
    void completed(const QString& operation, const QJsonObject& reply);
    void failed(const QString& operation, const QString& message);

private:
    SupportApiClient* m_client;
};
