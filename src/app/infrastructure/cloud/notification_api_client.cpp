/*
 * Fetches announcements and marks them as read through an owned CloudApiClient, translating its
 * generic signals into loaded, marked and failed. The operation name carries the context: a mark
 * request puts the announcement id into it, so no table of pending requests is needed.
 */
#include "app/infrastructure/cloud/notification_api_client.h"

#include "app/core/device_identity.h"
#include "app/infrastructure/cloud/cloud_api_client.h"

namespace {
const QString kList = QStringLiteral("list");
const QString kMarkPrefix = QStringLiteral("mark:");
}  // namespace

NotificationApiClient::NotificationApiClient(const QString& base_url, const QString& token, QObject* parent)
    : QObject(parent), m_client(new CloudApiClient(base_url, token, QStringLiteral("دریافت اعلانها ناموفق بود."), this))
{
    connect(m_client, &CloudApiClient::completed, this, [this](const QString& operation, const QJsonObject& reply) {
        // The id is read back from the name: "mark:42" emits marked(42).
        if (operation == kList) Q_EMIT loaded(reply);
        else if (operation.startsWith(kMarkPrefix)) Q_EMIT marked(operation.mid(kMarkPrefix.size()).toLongLong());
    });
    connect(m_client, &CloudApiClient::failed, this, [this](const QString&, const QString& message) {
        Q_EMIT failed(message);
    });
}

void NotificationApiClient::fetch() { m_client->send(kList, "GET", QStringLiteral("/api/v1/notifications/")); }

// The same endpoint serves both marks; only the acknowledge flag in the body tells them apart.
void NotificationApiClient::mark(qint64 announcement_id, bool acknowledge)
{
    nlohmann::ordered_json body;
    body["hardware_id"] = device_fingerprint().toStdString();
    body["acknowledge"] = acknowledge;
    m_client->send(kMarkPrefix + QString::number(announcement_id), "POST",
                   QStringLiteral("/api/v1/notifications/%1/read/").arg(announcement_id), body);
}

QNetworkAccessManager* NotificationApiClient::manager() const { return m_client->manager(); }
