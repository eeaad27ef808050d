#pragma once
// The cloud service's announcements as the header's bell reaches them: the
// feed, handed on whole, and the read or acknowledge marks, over the
// installation's address and access token.

#include "app/application/cloud_context.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class NotificationApiClient;

class NotificationService : public QObject {
    Q_OBJECT
public:
    explicit NotificationService(const CloudContext& cloud_context, QObject* parent = nullptr);

    void fetch();
    void mark(qint64 announcement_id, bool acknowledge = false);
    // Silences and ends every request in flight; none of them signals.
    void abort_all();

Q_SIGNALS:
    void loaded(const QJsonObject& feed);
    void marked(qint64 announcement_id);
    void failed(const QString& message);

private:
    NotificationApiClient* m_client;
};
