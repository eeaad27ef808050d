/*
 * Posts heartbeats and error reports through the inherited send, under the operation names
 * "heartbeat" and "errors"; the reports travel as an array under "reports" inside an object.
 */
#include "app/infrastructure/cloud/health_api_client.h"

HealthApiClient::HealthApiClient(const QString& base_url, const QString& token, QObject* parent)
    : CloudApiClient(base_url, token, QStringLiteral("ارسال گزارش سلامت ناموفق بود."), parent)
{
}

void HealthApiClient::send_heartbeat(const nlohmann::ordered_json& payload)
{
    send(QStringLiteral("heartbeat"), "POST", QStringLiteral("/api/v1/health/heartbeat/"), payload);
}

void HealthApiClient::send_errors(const std::vector<nlohmann::ordered_json>& reports)
{
    nlohmann::ordered_json body;
    body["reports"] = reports;
    send(QStringLiteral("errors"), "POST", QStringLiteral("/api/v1/health/errors/"), body);
}
