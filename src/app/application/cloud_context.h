#pragma once

#include <QString>

// The cloud service address and access token; every cloud feature is off
// while either is empty.
struct CloudContext {
    QString server_url;
    QString token;

    bool enabled() const { return !server_url.trimmed().isEmpty() && !token.trimmed().isEmpty(); }
};

// Read from the installation settings store.
CloudContext load_cloud_context();
