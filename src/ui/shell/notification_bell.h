#pragma once
// The header's announcement bell: polls the cloud service while it is
// configured, keeps the last list, shows the unread count, opens the
// announcements dialog from the bell or by itself for a pending critical
// announcement, and sends the marks the dialog asks for. Without a service
// address and token the bell stays disabled and nothing is requested.

#include "app/application/cloud_context.h"
#include "app/domain/announcements.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <vector>

class NotificationService;
class NotificationsDialog;
class QPushButton;
class QTimer;
class QWidget;

class NotificationBell : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 10000;
    static constexpr int kFirstFetchMs = 600;

    NotificationBell(QPushButton* bell, const CloudContext& cloud_context, QWidget* window);

    NotificationService* service() const { return m_service; }
    QTimer* timer() const { return m_timer; }
    const std::vector<Announcement>& announcements() const { return m_announcements; }
    NotificationsDialog* dialog() const;

    void fetch_notifications();
    void request_open_notifications();
    void show_notifications_dialog();
    void prepare_for_shutdown();

Q_SIGNALS:
    void countChanged(int count);

public Q_SLOTS:
    void notifications_loaded(const QJsonObject& feed);
    void notification_failed(const QString& message);
    void notification_marked(qint64 announcement_id);

private:
    QPushButton* m_bell;
    QWidget* m_window;
    NotificationService* m_service = nullptr;
    QTimer* m_timer = nullptr;
    std::vector<Announcement> m_announcements;
    QSet<qint64> m_prompted;
    QPointer<NotificationsDialog> m_dialog;
    bool m_open_after_fetch = false;
};
