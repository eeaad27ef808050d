/*
 * Passes calls to an API client and its answers back as this object's own signals, so callers
 * never deal with the client. Answers arrive through loaded, marked or failed, not as return
 * values.
 */
#include "app/application/services/notification_service.h"

#include "app/core/network.h"
#include "app/infrastructure/cloud/notification_api_client.h"

// The client has this object as its parent, so Qt deletes it along with the service.
NotificationService::NotificationService(const CloudContext& cloud_context, QObject* parent)
    : QObject(parent), m_client(new NotificationApiClient(cloud_context.server_url, cloud_context.token, this))
{
    connect(m_client, &NotificationApiClient::loaded, this, &NotificationService::loaded);
    connect(m_client, &NotificationApiClient::marked, this, &NotificationService::marked);
    connect(m_client, &NotificationApiClient::failed, this, &NotificationService::failed);
}

void NotificationService::fetch() { m_client->fetch(); }

void NotificationService::mark(qint64 announcement_id, bool acknowledge) { m_client->mark(announcement_id, acknowledge); }

void NotificationService::abort_all() { abort_network_activity(m_client->manager()); }
