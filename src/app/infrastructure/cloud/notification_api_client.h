#pragma once
// The announcement endpoints: the list and the read or acknowledge mark. Unlike
// the other cloud clients it reports through `loaded`, `marked` and a `failed`
// that carries the message alone.

#include <QJsonObject>
#include <QObject>
#include <QString>

class CloudApiClient;
class QNetworkAccessManager;

class NotificationApiClient : public QObject {
    Q_OBJECT
public:
    NotificationApiClient(const QString& base_url, const QString& token, QObject* parent = nullptr);

    void fetch();
    void mark(qint64 announcement_id, bool acknowledge = false);
    QNetworkAccessManager* manager() const;
    CloudApiClient& requests() const { return *m_client; }

Q_SIGNALS:
    void loaded(const QJsonObject& feed);
    void marked(qint64 announcement_id);
    void failed(const QString& message);

private:
    CloudApiClient* m_client;
};
