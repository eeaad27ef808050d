/*
 * Turns every loaded feed into a tooltip, an unread count and a stored announcement list, which
 * one dialog at a time displays. Requests go out through the service and come back as its signals:
 * loaded replaces the list, marked edits it and then fetches again, failed keeps it. A click only
 * sets a flag and fetches, so the dialog opens once the answer or the failure arrives.
 */
#include "ui/shell/notification_bell.h"

#include "app/application/services/notification_service.h"
#include "ui/cloud/notifications_dialog.h"

#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

namespace {
const QString kBellTip = QStringLiteral("اعلانها");
}

NotificationBell::NotificationBell(QPushButton* bell, const CloudContext& cloud_context, QWidget* window)
    : QObject(window), m_bell(bell), m_window(window)
{
    // Returning here leaves m_service and m_timer null, which is why later methods test them
    // before use.
    if (!cloud_context.enabled()) {
        m_bell->setEnabled(false);
        return;
    }
    m_bell->setEnabled(true);
    m_service = new NotificationService(cloud_context, this);
    connect(m_service, &NotificationService::loaded, this, &NotificationBell::notifications_loaded);
    connect(m_service, &NotificationService::marked, this, &NotificationBell::notification_marked);
    connect(m_service, &NotificationService::failed, this, &NotificationBell::notification_failed);
    connect(m_bell, &QPushButton::clicked, this, &NotificationBell::request_open_notifications);
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &NotificationBell::fetch_notifications);
    m_timer->start();
    QTimer::singleShot(kFirstFetchMs, this, &NotificationBell::fetch_notifications);
}

NotificationsDialog* NotificationBell::dialog() const { return m_dialog.data(); }

void NotificationBell::fetch_notifications()
{
    if (m_service) m_service->fetch();
}

void NotificationBell::notifications_loaded(const QJsonObject& feed)
{
    m_bell->setToolTip(kBellTip);
    m_announcements = announcements_of_feed(feed);
    // A feed without a numeric unread_count reports 0.
    Q_EMIT countChanged(feed.value(QStringLiteral("unread_count")).toInt(0));
    if (m_dialog) m_dialog->update_announcements(m_announcements);
    // Cleared before opening, so one click opens the dialog once and later polls leave it closed.
    if (m_open_after_fetch) {
        m_open_after_fetch = false;
        show_notifications_dialog();
    }
    // At most one id is prompted per load, and m_prompted keeps it from prompting again. With 7
    // and 9 both pending and critical, this load records 7 and the next records 9. The zero timer
    // opens the dialog after this handler has returned.
    for (const Announcement& a : m_announcements) {
        if (a.level != QStringLiteral("critical") || m_prompted.contains(a.id) || !a.pending()) continue;
        m_prompted.insert(a.id);
        QTimer::singleShot(0, this, &NotificationBell::show_notifications_dialog);
        break;
    }
}

void NotificationBell::notification_failed(const QString& message)
{
    // A tooltip that looks like markup renders as such: the service's text stays literal.
    QString tip = QStringLiteral("اعلانها — ") + message;
    if (Qt::mightBeRichText(tip)) tip = QStringLiteral("<p>") + tip.toHtmlEscaped() + QStringLiteral("</p>");
    m_bell->setToolTip(tip);
    if (m_open_after_fetch) {
        m_open_after_fetch = false;
        show_notifications_dialog();
    }
}

void NotificationBell::notification_marked(qint64 announcement_id)
{
    // The local copy changes first, so the count and an open dialog follow at once; the fetch
    // below then replaces it with the service's list.
    for (Announcement& a : m_announcements) {
        if (a.id != announcement_id) continue;
        a.is_read = true;
        if (a.requires_acknowledgement) a.is_acknowledged = true;
    }
    Q_EMIT countChanged(pending_count(m_announcements));
    if (m_dialog) m_dialog->update_announcements(m_announcements);
    fetch_notifications();
}

void NotificationBell::request_open_notifications()
{
    if (!m_service) return;
    m_open_after_fetch = true;
    fetch_notifications();
}

void NotificationBell::show_notifications_dialog()
{
    // WA_DeleteOnClose destroys a closed dialog and the QPointer turns null, so a set pointer
    // means one still exists and is only brought forward.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto* dialog = new NotificationsDialog(m_announcements, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (m_service)
        connect(dialog, &NotificationsDialog::markRequested, m_service,
                [service = m_service](qint64 id, bool acknowledge) { service->mark(id, acknowledge); });
    m_dialog = dialog;
    dialog->open();  // modal, without a nested event loop
}

void NotificationBell::prepare_for_shutdown()
{
    if (m_timer) m_timer->stop();
    if (m_service) m_service->abort_all();
}
