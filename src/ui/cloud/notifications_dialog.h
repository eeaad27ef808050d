#pragma once
// The announcements of the cloud service as cards: pending ones in full, read
// ones compact until the user expands them. Texts from the service are plain
// text; a link opens only when it is an http or https address.

#include "app/domain/announcements.h"

#include <QDialog>
#include <QFrame>
#include <QSet>

#include <vector>

class QLabel;
class QVBoxLayout;

class ClickableNotificationCard : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class NotificationsDialog : public QDialog {
    Q_OBJECT
public:
    explicit NotificationsDialog(std::vector<Announcement> announcements, QWidget* parent = nullptr);

    void update_announcements(std::vector<Announcement> announcements);
    const std::vector<Announcement>& announcements() const { return m_announcements; }
    const QSet<qint64>& expanded_ids() const { return m_expanded_ids; }
    void toggle_expanded(qint64 announcement_id);
    void open_link(const QString& address) const;

Q_SIGNALS:
    void markRequested(qint64 announcement_id, bool acknowledge);

private:
    void render();
    QWidget* full_card(const Announcement& announcement, bool expanded);
    QWidget* compact_card(const Announcement& announcement);

    std::vector<Announcement> m_announcements;
    QSet<qint64> m_expanded_ids;
    QLabel* m_subtitle = nullptr;
    QVBoxLayout* m_cards = nullptr;
};
