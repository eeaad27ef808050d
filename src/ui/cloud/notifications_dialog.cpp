/*
 * Lists announcements as cards: unread ones in full with a button to mark them, read ones in a
 * compact row that opens and closes on a click. render() rebuilds the cards from m_announcements
 * and the ids in m_expanded_ids; update_announcements() and toggle_expanded() each change one of
 * the two and render again. Marking is only requested here, through markRequested, and a card
 * stays unread until a new list says otherwise.
 */
#include "ui/cloud/notifications_dialog.h"

#include "app/core/formatting.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// A style sheet does not look at a dynamic property again once the widget is polished, so the
// style is taken off and applied anew.
void set_property(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QLabel* level_badge(const Announcement& a, QWidget* parent)
{
    QLabel* badge = make_label(a.level_label, "notificationLevel", parent);
    // Set before the badge is first shown, so its first polish already sees the level.
    badge->setProperty("level", a.level);
    return badge;
}
}  // namespace

void ClickableNotificationCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Emitted last, because a connected slot may re-render the list and put this very card up for
    // deletion.
    if (event->button() == Qt::LeftButton) Q_EMIT clicked();
}

NotificationsDialog::NotificationsDialog(std::vector<Announcement> announcements, QWidget* parent)
    : QDialog(parent), m_announcements(std::move(announcements))
{
    setObjectName(QStringLiteral("notificationsDialog"));
    setWindowTitle(QStringLiteral("اعلانها"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(650, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(make_label(QStringLiteral("اعلانها"), "pageHeading", this));
    m_subtitle = make_label(QString(), "pageSubtitle", this);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("notificationsScroll"));
    // The content takes the width of the view, which matters because there is no horizontal scroll
    // bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("notificationsContent"));
    m_cards = new QVBoxLayout(content);
    m_cards->setContentsMargins(4, 4, 4, 4);
    m_cards->setSpacing(11);
    m_cards->setAlignment(Qt::AlignTop);
    // The scroll area needs the content's layout in place before it takes the widget.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    render();
}

void NotificationsDialog::update_announcements(std::vector<Announcement> announcements)
{
    // The expanded ids are kept, so a read card that was open stays open with the new list.
    m_announcements = std::move(announcements);
    render();
}

void NotificationsDialog::toggle_expanded(qint64 announcement_id)
{
    if (m_expanded_ids.contains(announcement_id)) m_expanded_ids.remove(announcement_id);
    else m_expanded_ids.insert(announcement_id);
    render();
}

void NotificationsDialog::open_link(const QString& address) const
{
    // An address that is_openable_link() refuses opens nothing and shows no message.
    if (is_openable_link(address)) ui_seams().open_url(QUrl(address.trimmed(), QUrl::StrictMode));
}

void NotificationsDialog::render()
{
    // A card may be the sender of the click that re-renders, so old cards go later.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the card is released separately.
        // Hiding it at once keeps it from showing among the new cards until then. The closing
        // stretch is an item without a widget.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const int pending = pending_count(m_announcements);
    m_subtitle->setText(pending > 0 ? fa(pending) + QStringLiteral(" اعلان خواندهنشده")
                                    : QStringLiteral("همه اعلانها خوانده شدهاند"));
    QWidget* content = m_cards->parentWidget();
    if (m_announcements.empty()) {
        QLabel* empty = make_label(QStringLiteral("اعلانی برای نمایش وجود ندارد."), "notificationEmpty", content);
        empty->setAlignment(Qt::AlignCenter);
        m_cards->addWidget(empty);
    }
    for (const Announcement& a : m_announcements) {
        // Only a read announcement can count as expanded. With id 7 in the set, a read 7 gets the
        // full card with a collapse button, while a pending 7 gets the full card without one. A
        // read announcement outside the set gets the compact card.
        const bool expanded = !a.pending() && m_expanded_ids.contains(a.id);
        m_cards->addWidget(a.pending() || expanded ? full_card(a, expanded) : compact_card(a));
    }
    m_cards->addStretch(1);
}

QWidget* NotificationsDialog::full_card(const Announcement& a, bool expanded)
{
    auto* card = new ClickableNotificationCard(m_cards->parentWidget());
    card->setObjectName(QStringLiteral("notificationCard"));
    card->setProperty("level", a.level);
    card->setProperty("unread", a.pending());
    card->setProperty("compact", false);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(17, 15, 17, 15);
    layout->setSpacing(9);

    auto* top = new QHBoxLayout;
    top->addWidget(level_badge(a, card));
    top->addStretch(1);
    top->addWidget(make_label(announcement_date_text(a.starts_at), "notificationDate", card));
    // The click handlers capture copies of the id and the address, because `a` refers into
    // m_announcements, which a later update replaces.
    const qint64 id = a.id;
    if (expanded) {
        QPushButton* collapse = make_button(QStringLiteral("جمع کردن"), "notificationCollapse", card);
        connect(collapse, &QPushButton::clicked, this, [this, id] { toggle_expanded(id); });
        top->addWidget(collapse);
    }
    layout->addLayout(top);

    layout->addWidget(make_label(a.title, "notificationTitle", card, true));
    QLabel* body = make_label(a.body, "notificationBody", card, true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(body);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    if (!a.link_url.isEmpty()) {
        QPushButton* link = make_button(a.link_label, "notificationLink", card);
        const QString address = a.link_url;
        connect(link, &QPushButton::clicked, this, [this, address] { open_link(address); });
        actions->addWidget(link);
    }
    if (a.pending()) {
        const bool acknowledge = a.requires_acknowledgement;
        QPushButton* mark = make_button(acknowledge ? QStringLiteral("متوجه شدم") : QStringLiteral("خواندم"),
                                        "primaryButton", card);
        connect(mark, &QPushButton::clicked, this, [this, mark, id, acknowledge] {
            // Disabled before the signal goes out, so a second click cannot repeat the request.
            // The button stays so until a render builds a new card.
            mark->setEnabled(false);
            mark->setText(QStringLiteral("در حال ثبت..."));
            Q_EMIT markRequested(id, acknowledge);
        });
        actions->addWidget(mark);
    }
    // The stretch already counts as one item, so a count of 1 means no button: a read announcement
    // without a link. The row then has no owner and must be deleted here; with a link and a mark
    // button the count is 3 and the card's layout takes it over.
    if (actions->count() > 1) layout->addLayout(actions);
    else delete actions;

    if (expanded) {
        card->setCursor(Qt::PointingHandCursor);
        card->setToolTip(QStringLiteral("برای جمعکردن دوباره کلیک کنید"));
        connect(card, &ClickableNotificationCard::clicked, this, [this, id] { toggle_expanded(id); });
    }
    // Sets the same level again for the sake of the re-polish, now that the card's other
    // properties are in place.
    set_property(card, "level", a.level);
    return card;
}

QWidget* NotificationsDialog::compact_card(const Announcement& a)
{
    auto* card = new ClickableNotificationCard(m_cards->parentWidget());
    card->setObjectName(QStringLiteral("notificationCard"));
    card->setProperty("level", a.level);
    // render() builds compact cards only for announcements that are no longer pending.
    card->setProperty("unread", false);
    card->setProperty("compact", true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(15, 9, 15, 9);
    row->addWidget(make_label(QStringLiteral("✓ خواندهشده"), "notificationRead", card));
    row->addWidget(make_label(a.title, "notificationCompactTitle", card));
    row->addStretch(1);
    row->addWidget(make_label(announcement_date_text(a.starts_at), "notificationDate", card));
    row->addWidget(make_label(QStringLiteral("❯"), "notificationExpandHint", card));
    card->setCursor(Qt::PointingHandCursor);
    card->setToolTip(QStringLiteral("برای مشاهده دوباره کلیک کنید"));
    const qint64 id = a.id;
    connect(card, &ClickableNotificationCard::clicked, this, [this, id] { toggle_expanded(id); });
    set_property(card, "compact", true);
    return card;
}
