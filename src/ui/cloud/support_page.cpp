/*
 * Runs a support desk over one SupportService: every request goes out through it and its answers
 * come back as signals, which call_completed and call_failed sort by operation name. The
 * constructor builds the widgets and, given a cloud context, queues the session; session_ready
 * then loads the lists and starts the timer. Each refresh fetches the ticket list and, when a
 * ticket is chosen, its conversation. The flags for calls in flight are raised when a request
 * leaves and dropped when it ends, and update_buttons turns them into button states, so it must
 * follow each change of theirs that a button depends on.
 */
#include "ui/cloud/support_page.h"

#include "app/domain/records/catalog_records.h"

#include "app/application/services/support_service.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString BOX_TITLE = QStringLiteral("پشتیبانی");
// The ticket id is appended, so ticket 12 keeps its mark under support/read_staff_reply/12. The
// value is the highest staff reply id shown for that ticket.
const QString READ_MARK_PREFIX = QStringLiteral("support/read_staff_reply/");
// Written once a session opens, read back by the constructor when there is no cloud context to
// supply the address.
const QString SERVER_URL_KEY = QStringLiteral("support/server_url");
// One minute between unattended refreshes.
constexpr int kRefreshMs = 60000;

// Pairs of shown text and service status. The second half becomes the item data of the filter and
// travels unchanged to list_tickets, so it has to match the service's own words.
const std::vector<std::pair<QString, QString>>& status_filters()
{
    // Built on the first call and kept, which is why a reference can be returned.
    static const std::vector<std::pair<QString, QString>> filters = {
        {QStringLiteral("همه وضعیتها"), QString()},
        {QStringLiteral("باز"), QStringLiteral("open")},
        {QStringLiteral("منتظر پشتیبانی"), QStringLiteral("awaiting_support")},
        {QStringLiteral("منتظر پاسخ من"), QStringLiteral("awaiting_customer")},
        {QStringLiteral("حلشده"), QStringLiteral("resolved")},
        {QStringLiteral("بستهشده"), QStringLiteral("closed")},
    };
    return filters;
}

// Turns a JSON array of id and name objects into choices for the new ticket dialog. A value that
// is not an array gives an empty list, and a missing id becomes 0.
std::vector<SupportChoice> choices_of(const QJsonValue& value)
{
    std::vector<SupportChoice> out;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject o = entry.toObject();
        out.push_back({o.value(QStringLiteral("id")).toVariant().toLongLong(), o.value(QStringLiteral("name")).toString()});
    }
    return out;
}

// Reads an id that arrives as a JSON number. Anything else, a missing field or null included,
// gives 0, which the callers treat as no reply or no ticket.
qint64 id_of(const QJsonValue& value) { return value.isDouble() ? qint64(value.toDouble()) : 0; }

QLabel* support_label(const QString& text, const char* name, QWidget* parent)
{
    QLabel* label = make_label(text, name, parent, true);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}
}  // namespace

// Cuts the stamp by position: in 2024-05-01T09:30:00 the first ten characters are the date and the
// five from index 11 are 09:30. The time is taken as written, without conversion.
QString format_support_date(const QString& value)
{
    if (value.isEmpty()) return {};
    try {
        return canonical_local_date(value.left(10)) + QStringLiteral("  ") + to_persian_digits(value.mid(11, 5));
    } catch (const std::exception&) {
        // A date that cannot be converted is still shown: the T becomes a blank and the first 16
        // characters stay, up to the minutes.
        QString shown = value;
        shown.replace(QLatin1Char('T'), QLatin1Char(' '));
        return to_persian_digits(shown.left(16));
    }
}

// Keyed by the service's status word, not by the translated label. A status missing from the table
// gets the default blue, so a new one still shows in a readable colour.
QString support_status_color(const QString& status)
{
    static const QHash<QString, QString> colors = {
        {QStringLiteral("open"), QStringLiteral("#C94452")},
        {QStringLiteral("awaiting_support"), QStringLiteral("#C87419")},
        {QStringLiteral("awaiting_customer"), QStringLiteral("#7657D6")},
        {QStringLiteral("resolved"), QStringLiteral("#278B5B")},
        {QStringLiteral("closed"), QStringLiteral("#6B778A")},
    };
    return colors.value(status, QStringLiteral("#3474E5"));
}

// The service, the settings and the timer are children of the page, so Qt deletes them with it.
SupportPage::SupportPage(QString current_pharmacy_name, CloudContext cloud_context, QWidget* parent)
    : ShellPage(parent),
      m_current_pharmacy_name(std::move(current_pharmacy_name)),
      m_cloud_context(std::move(cloud_context)),
      m_service(new SupportService(this)),
      m_settings(new QSettings(QStringLiteral("SorenVald"), QStringLiteral("PharmacyAccounting"), this)),
      m_refresh_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("supportPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);
    // The builders create the buttons and fields that the rest of the constructor and
    // update_buttons use without a null check, so they come first.
    build_header(layout);
    build_connection_card(layout);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(build_list_card());
    splitter->addWidget(build_detail_card());
    // Neither side can be dragged shut, so the list and the conversation both stay reachable.
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    splitter->setSizes({520, 680});
    layout->addWidget(splitter, 1);

    m_refresh_timer->setInterval(kRefreshMs);
    connect(m_refresh_timer, &QTimer::timeout, this, [this] { refresh_from(true); });
    // Connected before any call can start, so no answer is missed.
    connect(m_service, &SupportService::sessionReady, this, &SupportPage::session_ready);
    connect(m_service, &SupportService::completed, this, &SupportPage::call_completed);
    connect(m_service, &SupportService::failed, this, &SupportPage::call_failed);

    if (m_cloud_context.enabled()) {
        m_address->setText(m_cloud_context.server_url);
        // Puts the cursor at the front so that a long address shows its beginning rather than its
        // end.
        m_address->setCursorPosition(0);
        m_connect->setText(QStringLiteral("در حال اتصال..."));
        // Runs on the next turn of the event loop, after the constructor has returned, so the
        // session call never starts on a half-built page.
        QTimer::singleShot(0, this, &SupportPage::connect_session);
    } else {
        m_address->setText(m_settings->value(SERVER_URL_KEY).toString());
        m_address->setCursorPosition(0);
        m_connect->setText(QStringLiteral("اتصال"));
    }
    // Off in both cases: with a cloud context the session starts by itself, and without one
    // connect_session has nothing to connect with. call_failed turns the button on for another
    // try.
    m_connect->setEnabled(false);
    update_buttons();
}

// Calls are stopped here, while the members that their handlers touch still exist; the service
// itself goes later with the other children.
SupportPage::~SupportPage() { m_service->abort_all(); }

void SupportPage::build_header(QVBoxLayout* layout)
{
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("پشتیبانی"), "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("ثبت درخواست و گفتوگوی مستقیم با پشتیبانی کالونتورا"), "pageSubtitle", this));
    header->addLayout(titles);
    header->addStretch(1);
    m_refresh = make_button(QStringLiteral("بهروزرسانی"), "secondaryButton", this);
    m_new_ticket = make_button(QStringLiteral("+ ثبت تیکت جدید"), "primaryButton", this);
    header->addWidget(m_refresh);
    header->addWidget(m_new_ticket);
    layout->addLayout(header);
    connect(m_refresh, &QPushButton::clicked, this, &SupportPage::refresh);
    connect(m_new_ticket, &QPushButton::clicked, this, &SupportPage::new_ticket);
}

// Holds the state line, the address and the connect button. The address field only displays:
// connect_session takes its address from the cloud context, not from here.
void SupportPage::build_connection_card(QVBoxLayout* layout)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("supportConnectionCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 18, 14);
    m_state = make_label(QStringLiteral("برای استفاده از پشتیبانی، اتصال نرمافزار را فعال کنید."), "supportConnectionState", card);
    row->addWidget(m_state, 1);
    m_address = make_ltr_field(card);
    m_address->setEnabled(false);
    m_address->setPlaceholderText(QStringLiteral("آدرس سایت پشتیبانی"));
    m_address->setMaximumWidth(260);
    m_address->setMinimumWidth(200);
    row->addWidget(m_address);
    m_connect = make_button(QStringLiteral("اتصال"), "primaryButton", card);
    row->addWidget(m_connect);
    layout->addWidget(card);
    connect(m_connect, &QPushButton::clicked, this, &SupportPage::connect_session);
}

QWidget* SupportPage::build_list_card()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("supportCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    auto* top = new QHBoxLayout;
    top->addWidget(make_label(QStringLiteral("تیکتهای من"), "supportCardTitle", card));
    top->addStretch(1);
    m_status_filter = new QComboBox(card);
    // The status goes in as item data, which refresh_from reads back through currentData.
    for (const auto& [text, status] : status_filters()) m_status_filter->addItem(text, status);
    top->addWidget(m_status_filter);
    column->addLayout(top);
    // The four columns must keep the order of the texts in fill_tickets, and column 0 also carries
    // the ticket id.
    m_table = new QTableWidget(0, 4, card);
    m_table->setObjectName(QStringLiteral("supportTicketsTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("وضعیت"), QStringLiteral("موضوع"), QStringLiteral("شماره"),
                                        QStringLiteral("آخرین تغییر")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // The first three fit their contents; the last takes the rest.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    column->addWidget(m_table, 1);
    // Connected after the filter is filled, because the first addItem makes index 0 current and
    // would already emit this signal.
    connect(m_status_filter, &QComboBox::currentIndexChanged, this, &SupportPage::refresh);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &SupportPage::open_selected_ticket);
    card->setMinimumWidth(320);
    return card;
}

// Builds the conversation side: heading, scrolling thread and reply row. The thread starts empty
// and is refilled by show_detail, one row per message.
QWidget* SupportPage::build_detail_card()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("supportCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    m_ticket_title = make_label(QStringLiteral("یک تیکت را انتخاب کنید"), "supportCardTitle", card, true);
    column->addWidget(m_ticket_title);
    m_ticket_line = make_label(QStringLiteral("جزئیات و پاسخها در این قسمت نمایش داده میشود."), "pageSubtitle", card, true);
    column->addWidget(m_ticket_line);
    m_thread = new QScrollArea(card);
    m_thread->setObjectName(QStringLiteral("supportThread"));
    m_thread->setWidgetResizable(true);
    m_thread_content = new QWidget(m_thread);
    m_thread_content->setObjectName(QStringLiteral("supportThreadContent"));
    m_thread_layout = new QVBoxLayout(m_thread_content);
    m_thread_layout->setContentsMargins(12, 12, 12, 12);
    m_thread_layout->setSpacing(10);
    // Keeps a short conversation at the top instead of spreading its cards over the full height.
    m_thread_layout->setAlignment(Qt::AlignTop);
    m_thread->setWidget(m_thread_content);
    column->addWidget(m_thread, 1);
    m_reply_box = new QTextEdit(card);
    // Pasted formatting is dropped on entry, in keeping with send_reply, which sends plain text
    // only.
    m_reply_box->setAcceptRichText(false);
    m_reply_box->setPlaceholderText(QStringLiteral("پاسخ خود را بنویسید..."));
    m_reply_box->setMaximumHeight(95);
    column->addWidget(m_reply_box);
    auto* row = new QHBoxLayout;
    m_reply_attachment = new QLineEdit(card);
    // Only choose_reply_file fills this field, so its text is either empty or a path from the file
    // chooser.
    m_reply_attachment->setReadOnly(true);
    m_reply_attachment->setPlaceholderText(QStringLiteral("فایل پیوست اختیاری"));
    row->addWidget(m_reply_attachment, 1);
    m_choose_file = make_button(QStringLiteral("انتخاب فایل"), "secondaryButton", card);
    row->addWidget(m_choose_file);
    m_send = make_button(QStringLiteral("ارسال پاسخ"), "primaryButton", card);
    row->addWidget(m_send);
    column->addLayout(row);
    connect(m_choose_file, &QPushButton::clicked, this, &SupportPage::choose_reply_file);
    connect(m_send, &QPushButton::clicked, this, &SupportPage::send_reply);
    card->setMinimumWidth(420);
    return card;
}

// Derives the button states from the session and the flags. Replying needs a session, a ticket on
// display and a status other than closed. While a reply is on its way only Send is off; the text
// box stays usable.
void SupportPage::update_buttons()
{
    const bool session = m_service->has_session();
    m_refresh->setEnabled(session);
    m_new_ticket->setEnabled(session && !m_create_pending);
    const bool can_reply = session && m_ticket_shown && !m_ticket_closed;
    m_reply_box->setEnabled(can_reply);
    m_send->setEnabled(can_reply && !m_reply_pending);
}

void SupportPage::connect_session()
{
    // The flag stays up until session_ready or a failed session call drops it, so a second click
    // cannot start a second sign-in.
    if (!m_cloud_context.enabled() || m_connecting) return;
    m_connecting = true;
    m_connect->setText(QStringLiteral("در حال اتصال..."));
    m_connect->setEnabled(false);
    m_service->authenticate_activation(m_cloud_context.server_url, m_cloud_context.token);
}

// Order matters here: the choices are stored before update_buttons enables the new ticket button,
// whose dialog is filled from them.
void SupportPage::session_ready(const QJsonObject& session)
{
    m_connecting = false;
    m_categories = choices_of(session.value(QStringLiteral("categories")));
    m_pharmacies = choices_of(session.value(QStringLiteral("pharmacies")));
    m_settings->setValue(SERVER_URL_KEY, m_address->text().trimmed());
    // Kept as a member because call_completed restores this text after a background failure has
    // overwritten the state line.
    m_connected_text = QStringLiteral("متصل به حساب ") +
                       session.value(QStringLiteral("customer")).toObject().value(QStringLiteral("name")).toString();
    m_state->setText(m_connected_text);
    m_state->setProperty("connected", true);
    // A style sheet rule that depends on a property is not applied again when the property
    // changes; unpolish and polish force it.
    m_state->style()->unpolish(m_state);
    m_state->style()->polish(m_state);
    m_connect->setText(QStringLiteral("متصل"));
    m_connect->setEnabled(false);
    update_buttons();
    refresh();
    // The timer starts only now, since without a session refresh_from returns at once.
    m_refresh_timer->start();
}

void SupportPage::refresh() { refresh_from(false); }

// Asks for the list and, if a ticket is chosen, its detail. The background argument is remembered
// for each call and decides in call_failed whether a failure opens a box or only changes the state
// line.
void SupportPage::refresh_from(bool background)
{
    if (!m_service->has_session()) return;
    // Seen from another page, a refresh is as unattended as the timer's.
    background = background || !isVisible();
    // One list call at a time. The flag drops in call_completed or call_failed, so a slow service
    // gets no queue of timer requests.
    if (!m_list_pending) {
        m_list_pending = true;
        m_list_background = background;
        m_service->list_tickets(m_status_filter->currentData().toString());
    }
    // Asks again for the open ticket, so new staff replies appear without the user selecting it a
    // second time.
    if (m_current_ticket_id) {
        m_detail_background = background;
        m_service->ticket_detail(*m_current_ticket_id);
    }
}

void SupportPage::prepare_for_shutdown()
{
    // The timer stops first; otherwise it could start a new refresh after the running calls are
    // aborted.
    m_refresh_timer->stop();
    m_service->abort_all();
}

// Receives each successful answer. Creating a ticket and replying may take two calls, the text
// first and then the file, and the pending flag stays up across both.
void SupportPage::call_completed(const QString& operation, const QJsonObject& reply)
{
    if (operation == QStringLiteral("list")) {
        m_list_pending = false;
        // A failed background call leaves its message in the state line. The next background list
        // that succeeds shows the service is reachable again and puts the account text back.
        if (m_list_background && !m_connected_text.isEmpty()) m_state->setText(m_connected_text);
        fill_tickets(reply.value(QStringLiteral("tickets")).toArray());
    } else if (operation == QStringLiteral("detail")) {
        const QJsonObject ticket = reply.value(QStringLiteral("ticket")).toObject();
        // A late answer for a ticket left behind must not take the place of
        // the one chosen since: a reply would go to the wrong ticket.
        if (m_current_ticket_id && id_of(ticket.value(QStringLiteral("id"))) != *m_current_ticket_id) return;
        show_detail(ticket);
    } else if (operation == QStringLiteral("create")) {
        // The new ticket becomes the current one, so the refresh at the end of the chain also
        // loads its conversation.
        m_current_ticket_id = id_of(reply.value(QStringLiteral("ticket")).toObject().value(QStringLiteral("id")));
        if (!m_pending_create_attachment.isEmpty()) {
            // The path is copied and the member cleared before the upload, so the same file cannot
            // be sent again with a later ticket.
            const QString path = m_pending_create_attachment;
            m_pending_create_attachment.clear();
            m_service->upload_attachment(*m_current_ticket_id, path);
            // Returns with m_create_pending still set; attachment_uploaded or a failed upload
            // drops it.
            return;
        }
        m_create_pending = false;
        update_buttons();
        refresh();
    } else if (operation == QStringLiteral("reply")) {
        // Cleared only once the service has taken the reply, so a failed reply leaves the text in
        // place for another try.
        m_reply_box->clear();
        if (!m_pending_reply_attachment.isEmpty() && m_current_ticket_id) {
            const QString path = m_pending_reply_attachment;
            m_pending_reply_attachment.clear();
            // The reply id ties the file to this reply; the upload after a new ticket passes none
            // and so belongs to the ticket itself.
            m_service->upload_attachment(*m_current_ticket_id, path, id_of(reply.value(QStringLiteral("reply_id"))));
            return;
        }
        m_reply_attachment->clear();
        m_reply_pending = false;
        update_buttons();
        refresh();
    } else if (operation == QStringLiteral("attachment")) {
        attachment_uploaded();
    }
}

// Ends the second step of both chains, the new ticket's and the reply's, and therefore drops both
// flags.
void SupportPage::attachment_uploaded()
{
    m_reply_attachment->clear();
    m_create_pending = false;
    m_reply_pending = false;
    update_buttons();
    refresh();
}

// Drops the flag of the call that failed, so its button works again, then reports the message. An
// upload may belong to either chain, so its failure releases both.
void SupportPage::call_failed(const QString& operation, const QString& message)
{
    bool background = false;
    if (operation == QStringLiteral("session")) m_connecting = false;
    if (operation == QStringLiteral("list")) {
        m_list_pending = false;
        background = m_list_background;
    }
    if (operation == QStringLiteral("detail")) background = m_detail_background;
    if (operation == QStringLiteral("create")) m_create_pending = false;
    if (operation == QStringLiteral("reply")) m_reply_pending = false;
    if (operation == QStringLiteral("attachment")) m_create_pending = m_reply_pending = false;
    m_connect->setText(QStringLiteral("اتصال"));
    // The session can be opened again after a failure, except while a session call is still
    // running.
    m_connect->setEnabled(!m_connecting);
    update_buttons();
    // One box at a time; unattended refreshes and failures behind an open box
    // only change the state line.
    if (background || m_box_open) {
        m_state->setText(message);
        return;
    }
    // The flag covers the whole warning call, so a failure that arrives while the box is open
    // takes the branch above and does not stack a second one.
    m_box_open = true;
    ui_seams().warning(this, BOX_TITLE, message);
    m_box_open = false;
}

// Rebuilds the table from a list answer and keeps the answer for update_unread_count, which
// show_detail also calls between lists.
void SupportPage::fill_tickets(const QJsonArray& tickets)
{
    m_ticket_summaries = tickets;
    // Without this, selecting the current row below would emit itemSelectionChanged and fetch the
    // ticket again on every refresh. The unread signal comes from the page, not the table, and
    // still gets out.
    const QSignalBlocker block(m_table);
    m_table->clearContents();
    m_table->setRowCount(int(tickets.size()));
    int row = 0;
    for (const QJsonValue& value : tickets) {
        const QJsonObject t = value.toObject();
        const QStringList texts = {t.value(QStringLiteral("status_label")).toString(),
                                   t.value(QStringLiteral("subject")).toString(),
                                   t.value(QStringLiteral("number")).toVariant().toString(),
                                   format_support_date(t.value(QStringLiteral("updated_at")).toString())};
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (column == 0) {
                // open_selected_ticket reads the id back from this cell, so it must stay on column
                // 0.
                item->setData(Qt::UserRole, id_of(t.value(QStringLiteral("id"))));
                item->setForeground(QColor(support_status_color(t.value(QStringLiteral("status")).toString())));
            }
            m_table->setItem(row, column, item);
        }
        // Brings the selection back after the rebuild. When the filter hides the current ticket no
        // row matches, yet the ticket stays current and its conversation stays on screen.
        if (m_current_ticket_id && id_of(t.value(QStringLiteral("id"))) == *m_current_ticket_id) m_table->selectRow(row);
        ++row;
    }
    update_unread_count();
}

void SupportPage::open_selected_ticket()
{
    const int row = m_table->currentRow();
    // No current row, or a row without items, ends the call quietly; the ticket on display
    // remains.
    const QTableWidgetItem* first = row >= 0 ? m_table->item(row, 0) : nullptr;
    if (!first) return;
    // Set before the request goes out, because call_completed compares each detail answer with it
    // and drops those for another ticket.
    m_current_ticket_id = first->data(Qt::UserRole).toLongLong();
    // The user asked for this one, so a failure may open a box.
    m_detail_background = false;
    m_service->ticket_detail(*m_current_ticket_id);
}

// Shows one ticket in full: updates its read mark, replaces the headings and the message cards,
// then sets the two flags that decide whether a reply is possible.
void SupportPage::show_detail(const QJsonObject& ticket)
{
    const qint64 id = id_of(ticket.value(QStringLiteral("id")));
    m_current_ticket_id = id;
    const QJsonArray replies = ticket.value(QStringLiteral("replies")).toArray();
    qint64 newest_staff = 0;
    bool any_staff = false;
    for (const QJsonValue& r : replies) {
        const QJsonObject reply = r.toObject();
        if (reply.value(QStringLiteral("author_type")).toString() != QStringLiteral("staff")) continue;
        any_staff = true;
        // Takes the highest id rather than the last entry, so the order of the replies does not
        // matter: staff replies 9 and 4 with a customer reply 11 give 9.
        newest_staff = std::max(newest_staff, id_of(reply.value(QStringLiteral("id"))));
    }
    // Without a staff reply in the thread, the ticket's own field is the fallback, the same field
    // update_unread_count compares with the mark.
    if (!any_staff) newest_staff = id_of(ticket.value(QStringLiteral("latest_staff_reply_id")));
    // A refresh while the page is hidden must not mark replies as read that nobody has looked at.
    if (isVisible() && newest_staff != 0) {
        m_settings->setValue(READ_MARK_PREFIX + QString::number(id), newest_staff);
        // Recounts from the stored list at once, instead of waiting for the next list answer.
        update_unread_count();
    }
    m_ticket_title->setText(ticket.value(QStringLiteral("subject")).toString() + QStringLiteral("  —  ") +
                            ticket.value(QStringLiteral("number")).toVariant().toString());
    m_ticket_line->setText(ticket.value(QStringLiteral("category")).toString() + QStringLiteral("  •  ") +
                           ticket.value(QStringLiteral("status_label")).toString() + QStringLiteral("  •  ") +
                           ticket.value(QStringLiteral("priority_label")).toString());
    // Taking an item out of a layout deletes neither the item nor its widget, so both are released
    // here. The stretch at the end has no widget, hence the check.
    while (QLayoutItem* item = m_thread_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    add_message_card(QStringLiteral("شرح اولیه تیکت"), ticket.value(QStringLiteral("description")).toString(),
                     ticket.value(QStringLiteral("created_at")).toString(),
                     ticket.value(QStringLiteral("attachments")).toArray(), false);
    for (const QJsonValue& r : replies) {
        const QJsonObject reply = r.toObject();
        const bool staff = reply.value(QStringLiteral("author_type")).toString() == QStringLiteral("staff");
        add_message_card(staff ? QStringLiteral("پشتیبانی کالونتورا") : QStringLiteral("شما"),
                         reply.value(QStringLiteral("body")).toString(), reply.value(QStringLiteral("created_at")).toString(),
                         reply.value(QStringLiteral("attachments")).toArray(), staff);
    }
    m_thread_layout->addStretch(1);
    // The new cards have no final height yet. One turn later the layout is settled, and the bar
    // can go to its real maximum, where the last message is.
    QTimer::singleShot(0, this, [this] {
        m_thread_layout->activate();
        m_thread->widget()->adjustSize();
        m_thread->verticalScrollBar()->setValue(m_thread->verticalScrollBar()->maximum());
    });
    // From here on send_reply accepts text and update_buttons may enable the reply box.
    m_ticket_shown = true;
    m_ticket_closed = ticket.value(QStringLiteral("status")).toString() == QStringLiteral("closed");
    update_buttons();
}

void SupportPage::add_message_card(const QString& sender, const QString& body, const QString& created_at,
                                   const QJsonArray& attachments, bool staff)
{
    auto* row = new QWidget(m_thread_content);
    row->setObjectName(QStringLiteral("supportMessageRow"));
    // The row is fixed left to right so that the stretch below places the cards as intended,
    // whatever the page's direction: staff on the left, the user on the right. The card itself
    // returns to right to left for its text.
    row->setLayoutDirection(Qt::LeftToRight);
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(2, 0, 2, 0);
    auto* card = new QFrame(row);
    card->setObjectName(staff ? QStringLiteral("supportMessageStaff") : QStringLiteral("supportMessageCustomer"));
    card->setLayoutDirection(Qt::RightToLeft);
    card->setMinimumWidth(390);
    card->setMaximumWidth(720);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(15, 12, 15, 12);
    column->setSpacing(9);
    auto* head = new QHBoxLayout;
    head->addWidget(make_label(sender, "supportMessageSender", card));
    head->addStretch(1);
    head->addWidget(make_label(format_support_date(created_at), "supportMessageDate", card));
    column->addLayout(head);
    QLabel* text = support_label(body, "supportMessageBody", card);
    // Lets the user mark and copy the text without making it editable.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    for (const QJsonValue& a : attachments) {
        const QJsonObject attachment = a.toObject();
        QPushButton* button = make_button(QStringLiteral("▧  ") + attachment.value(QStringLiteral("name")).toString(),
                                          "supportAttachmentButton", card);
        button->setCursor(Qt::PointingHandCursor);
        const QUrl url(attachment.value(QStringLiteral("url")).toString());
        // The address is captured by value, so the button does not depend on the JSON it came
        // from. Only http and https open; a click on another scheme, such as file, does nothing.
        connect(button, &QPushButton::clicked, this, [url] {
            const QString scheme = url.scheme().toLower();
            if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) ui_seams().open_url(url);
        });
        column->addWidget(button, 0, Qt::AlignRight);
    }
    if (staff) {
        row_layout->addWidget(card);
        row_layout->addStretch(1);
    } else {
        row_layout->addStretch(1);
        row_layout->addWidget(card);
    }
    m_thread_layout->addWidget(row);
}

// Counts tickets, not single replies, in the last list answer. With latest staff reply 9 and mark
// 4 a ticket adds 1, however many replies lie between; with mark 9 it adds nothing.
void SupportPage::update_unread_count()
{
    int count = 0;
    for (const QJsonValue& value : m_ticket_summaries) {
        const QJsonObject t = value.toObject();
        const qint64 latest = id_of(t.value(QStringLiteral("latest_staff_reply_id")));
        // A ticket never opened has no mark and reads as 0, so its first staff reply makes it
        // unread. Without staff replies both sides are 0 and it does not count.
        const qint64 seen = m_settings->value(READ_MARK_PREFIX + QString::number(id_of(t.value(QStringLiteral("id"))))).toLongLong();
        if (latest > seen) ++count;
    }
    m_unread_count = count;
    Q_EMIT unreadCountChanged(count);
}

void SupportPage::new_ticket()
{
    // Checked here as well as through the button, since this is a public slot that can be called
    // directly.
    if (!m_service->has_session() || m_create_pending) return;
    NewTicketDialog dialog(m_categories, m_pharmacies, m_current_pharmacy_name, this);
    if (ui_seams().run_dialog(&dialog) != QDialog::Accepted) return;
    // Stored before the request, because call_completed looks here to decide whether an upload
    // follows.
    m_pending_create_attachment = dialog.attachment_path();
    m_create_pending = true;
    update_buttons();
    m_service->create_ticket(dialog.payload());
}

void SupportPage::send_reply()
{
    // A reply of blanks only counts as empty and gets the warning.
    const QString text = m_reply_box->toPlainText().trimmed();
    if (!m_current_ticket_id || !m_ticket_shown || text.isEmpty()) {
        ui_seams().warning(this, QStringLiteral("ارسال پاسخ"), QStringLiteral("متن پاسخ را وارد کنید."));
        return;
    }
    if (m_reply_pending) return;
    // The path is fixed at the moment of sending; choosing another file while the reply is on its
    // way does not change what is uploaded with it.
    m_pending_reply_attachment = m_reply_attachment->text().trimmed();
    m_reply_pending = true;
    update_buttons();
    m_service->reply(*m_current_ticket_id, text);
}

void SupportPage::choose_reply_file()
{
    const QString path = choose_support_attachment(this);
    // An empty path leaves the earlier choice in place.
    if (!path.isEmpty()) m_reply_attachment->setText(path);
}

// Only the name is kept, for the next new ticket dialog; the list and the open conversation do not
// change.
void SupportPage::pharmacy_changed(const Pharmacy& pharmacy) { set_current_pharmacy_name(pharmacy.name); }
