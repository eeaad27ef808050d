#pragma once
// The support desk: a session opened with the installation's access token,
// the ticket list with its status filter, one ticket as a conversation, replies
// with attachments, and the count of staff replies the user has not seen
// (the read marks live per ticket in the installation settings).

#include "ui/widgets/shell_page.h"
#include "app/application/cloud_context.h"
#include "ui/cloud/new_ticket_dialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSettings;
class QTableWidget;
class QTextEdit;
class QTimer;
class QVBoxLayout;
class SupportService;

// The service's time stamp as the page shows it: the Jalali date, two blanks
// and the hours and minutes in Persian digits.
QString format_support_date(const QString& value);
QString support_status_color(const QString& status);

class SupportPage : public ShellPage {
    Q_OBJECT
public:
    SupportPage(QString current_pharmacy_name, CloudContext cloud_context, QWidget* parent = nullptr);
    ~SupportPage() override;

    void set_current_pharmacy_name(const QString& name) { m_current_pharmacy_name = name; }
    void pharmacy_changed(const Pharmacy& pharmacy) override;
    const QString& current_pharmacy_name() const { return m_current_pharmacy_name; }
    SupportService* service() const { return m_service; }
    std::optional<qint64> current_ticket_id() const { return m_current_ticket_id; }
    int unread_count() const { return m_unread_count; }
    QTimer* refresh_timer() const { return m_refresh_timer; }

    QPushButton* connect_button() const { return m_connect; }
    QPushButton* refresh_button() const { return m_refresh; }
    QPushButton* new_ticket_button() const { return m_new_ticket; }
    QPushButton* send_button() const { return m_send; }
    QTextEdit* reply_box() const { return m_reply_box; }
    QLineEdit* reply_attachment() const { return m_reply_attachment; }
    QComboBox* status_filter() const { return m_status_filter; }
    QTableWidget* tickets_table() const { return m_table; }
    QLabel* connection_state() const { return m_state; }

    void prepare_for_shutdown();

public Q_SLOTS:
    void refresh();
    void new_ticket();
    void send_reply();
    void open_selected_ticket();

Q_SIGNALS:
    void unreadCountChanged(int count);

private:
    void build_header(QVBoxLayout* layout);
    void build_connection_card(QVBoxLayout* layout);
    QWidget* build_list_card();
    QWidget* build_detail_card();
    void connect_session();
    void refresh_from(bool background);
    void session_ready(const QJsonObject& session);
    void call_completed(const QString& operation, const QJsonObject& reply);
    void call_failed(const QString& operation, const QString& message);
    void fill_tickets(const QJsonArray& tickets);
    void show_detail(const QJsonObject& ticket);
    void add_message_card(const QString& sender, const QString& body, const QString& created_at,
                          const QJsonArray& attachments, bool staff);
    void update_unread_count();
    void update_buttons();
    void choose_reply_file();
    void attachment_uploaded();

    QString m_current_pharmacy_name;
    CloudContext m_cloud_context;
    SupportService* m_service = nullptr;
    std::vector<SupportChoice> m_categories;
    std::vector<SupportChoice> m_pharmacies;
    std::optional<qint64> m_current_ticket_id;
    bool m_ticket_shown = false;
    bool m_ticket_closed = false;
    QString m_pending_create_attachment;
    QString m_pending_reply_attachment;
    QJsonArray m_ticket_summaries;
    QSettings* m_settings = nullptr;
    QTimer* m_refresh_timer = nullptr;
    QString m_connected_text;
    int m_unread_count = 0;

    // Calls in flight, so no button re-enters one and the timer does not pile up.
    bool m_connecting = false;
    bool m_list_pending = false;
    bool m_list_background = false;
    bool m_detail_background = false;
    bool m_create_pending = false;
    bool m_reply_pending = false;
    bool m_box_open = false;

    QPushButton* m_refresh = nullptr;
    QPushButton* m_new_ticket = nullptr;
    QLabel* m_state = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_connect = nullptr;
    QComboBox* m_status_filter = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_ticket_title = nullptr;
    QLabel* m_ticket_line = nullptr;
    QScrollArea* m_thread = nullptr;
    QWidget* m_thread_content = nullptr;
    QVBoxLayout* m_thread_layout = nullptr;
    QTextEdit* m_reply_box = nullptr;
    QLineEdit* m_reply_attachment = nullptr;
    QPushButton* m_choose_file = nullptr;
    QPushButton* m_send = nullptr;
};
