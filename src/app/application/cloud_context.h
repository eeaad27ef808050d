#pragma once

#include <QString>
#include <QUrl>

// The cloud service address and access token; every cloud feature is off
// while either is empty or the address is not an https one.
struct CloudContext {
    QString server_url;
    QString token;

    bool enabled() const
    {
        const QUrl url(server_url.trimmed(), QUrl::StrictMode);
        return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
               !token.trimmed().isEmpty();
    }
};

// Read from the installation settings store.
CloudContext load_cloud_context();
