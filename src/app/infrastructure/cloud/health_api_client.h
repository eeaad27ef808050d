#pragma once
// The health endpoints of the cloud service: the heartbeat and the upload of
// queued error reports, both JSON posts.

#include "app/infrastructure/cloud/cloud_api_client.h"

#include <vector>

class HealthApiClient : public CloudApiClient {
    Q_OBJECT
public:
    HealthApiClient(const QString& base_url, const QString& token, QObject* parent = nullptr);

    void send_heartbeat(const nlohmann::ordered_json& payload);
    void send_errors(const std::vector<nlohmann::ordered_json>& reports);
};
