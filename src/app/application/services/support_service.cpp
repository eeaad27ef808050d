/*
 * Hands each support request to one API client and passes the client's signals on as its own.
 * Requests return at once without a result; the answer arrives later through completed or failed,
 * and an opened session through sessionReady.
 */
#include "app/application/services/support_service.h"

#include "app/core/network.h"
#include "app/infrastructure/cloud/support_api_client.h"

// The client is a child of this object, so Qt deletes it with the service and no destructor is
// needed.
SupportService::SupportService(QObject* parent) : QObject(parent), m_client(new SupportApiClient(this))
{
    // Signal joined to signal: the arguments travel on unchanged, and the page never has to know
    // the client.
    connect(m_client, &SupportApiClient::sessionReady, this, &SupportService::sessionReady);
    connect(m_client, &SupportApiClient::completed, this, &SupportService::completed);
    connect(m_client, &SupportApiClient::failed, this, &SupportService::failed);
}

bool SupportService::has_session() const { return m_client->has_session(); }

void SupportService::authenticate_activation(const QString& base_url, const QString& activation_token)
{
    m_client->authenticate_activation(base_url, activation_token);
}

void SupportService::list_tickets(const QString& status) { m_client->list_tickets(status); }

void SupportService::create_ticket(const NewTicketPayload& payload) { m_client->create_ticket(payload); }

void SupportService::ticket_detail(qint64 ticket_id) { m_client->ticket_detail(ticket_id); }

void SupportService::reply(qint64 ticket_id, const QString& body) { m_client->reply(ticket_id, body); }

void SupportService::upload_attachment(qint64 ticket_id, const QString& file_path, std::optional<qint64> reply_id)
{
    m_client->upload_attachment(ticket_id, file_path, reply_id);
}

void SupportService::abort_all() { abort_network_activity(m_client->manager()); }
