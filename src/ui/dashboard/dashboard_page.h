#pragma once
// The first page after sign-in: four metrics, the sales chart, the newest
// movements and the near due dates; along its left edge a rail of three tools
// (the day calendar, the user's notes and tasks) opening a drawer. It reads
// business data only; it writes the signed-in user's own notes, tasks and
// event hours. Construction and refresh never throw: a failed read is logged
// for the error queue and leaves the page as it was.

#include "app/domain/records/dashboard_records.h"
#include "ui/widgets/shell_page.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CalendarHourSlot;
class CalendarWeekDayButton;
class DashboardService;
class QBoxLayout;
class QButtonGroup;
class QCalendarWidget;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;
class SalesBarChart;

class DashboardPage : public ShellPage {
    Q_OBJECT
public:
    // Asks for a line of text: (parent, title, label) → the text, none on cancel.
    using TextPrompt = std::function<std::optional<QString>(QWidget*, const QString&, const QString&)>;

    explicit DashboardPage(std::shared_ptr<DashboardService> service, QWidget* parent = nullptr);

    void refresh() override;

    // Chart and due table.
    void change_chart_mode(const QString& mode);
    void due_period_changed();
    void reload_due_table();

    // Day calendar.
    void load_calendar(const std::vector<DashboardDueRow>& rows, const QDate& day);
    void update_week_strip(const QDate& date);
    void week_day_selected(QPushButton* button);
    void calendar_selection_changed(const QDate& date);
    void show_calendar_popup();
    void calendar_move(int days);
    void calendar_go_today();
    void reload_selected_calendar();
    void refresh_week_indicators();
    void move_calendar_event(const QString& event_key, int hour);
    void create_calendar_task(int hour);
    void delete_calendar_task(const QString& event_key);

    // Rail, drawer, notes and tasks.
    void switch_tool(int index);
    void close_tool_drawer();
    void open_note_editor(std::optional<qint64> note_id = std::nullopt, const QString& title = QString(),
                          const QString& content = QString());
    void close_note_editor();
    void save_note();
    void refresh_notes();
    void delete_note(qint64 note_id);
    void add_task();
    void refresh_tasks();
    void set_task_completed(qint64 task_id, bool completed);
    void delete_task(qint64 task_id);

    void set_text_prompt(TextPrompt prompt) { m_prompt = std::move(prompt); }
    QDate selected_date() const;

private:
    void run_refresh();
    // A card or table placed at the end of `into` before it is filled.
    std::pair<QFrame*, QVBoxLayout*> card(QBoxLayout* into, const QString& title, int stretch = 0);
    QTableWidget* table(QBoxLayout* into, const QStringList& headers);
    QLabel* metric_card(QGridLayout* grid, int column, const QString& title, const QString& unit,
                        const QString& footer, const QString& kind);
    void build_content(QVBoxLayout* column);
    void build_tool_rail(QBoxLayout* into);
    void build_tool_drawer(QBoxLayout* into);
    void build_calendar_panel();
    void build_side_panels();
    void build_notes_panel();
    void build_tasks_panel();
    void build_mini_calendar();
    void set_selected_day(const QDate& day);
    QWidget* panel_header(QVBoxLayout* layout, const QString& caption);
    void load_transactions(const std::vector<DashboardMovement>& rows);
    void load_due_table(const std::vector<DashboardDueRow>& rows);
    void set_cell(QTableWidget* table, int row, int column, const QString& text);
    void build_timeline();
    // Makes the calendar rows cover the week that begins on `start`, reading
    // that week when the rows at hand do not.
    void cover_week(const QDate& start);
    // The calendar rows of a window read, over its due rows.
    void use_window(const DashboardWindow& window, const std::vector<DashboardDueRow>& due_rows);
    void scroll_to_morning();

    std::shared_ptr<DashboardService> m_service;
    TextPrompt m_prompt;
    bool m_fresh = false;  // refreshed in this pass of the event loop
    QString m_chart_mode = QStringLiteral("daily");
    int m_due_period = 7;
    std::vector<DashboardDueRow> m_due_rows;
    std::vector<DashboardDueRow> m_shown_due_rows;  // the rows of the two tables as last filled
    std::vector<DashboardMovement> m_shown_movements;
    std::vector<DashboardDueRow> m_calendar_rows;
    QDate m_rows_today;  // the day the calendar rows count their days from
    QDate m_rows_from;   // the days the calendar rows cover, both included
    QDate m_rows_until;
    std::vector<DashboardSaleDay> m_sale_days;
    std::vector<DashboardSaleDay> m_sale_months;
    QString m_today_text;
    QString m_tomorrow_text;

    QLabel* m_sale_value = nullptr;
    QLabel* m_check_value = nullptr;
    QLabel* m_invoice_value = nullptr;
    QLabel* m_balance_value = nullptr;
    SalesBarChart* m_chart = nullptr;
    QLabel* m_chart_hint = nullptr;
    QTableWidget* m_transactions = nullptr;
    QTableWidget* m_due_table = nullptr;
    QComboBox* m_period_combo = nullptr;

    QButtonGroup* m_tool_group = nullptr;
    QFrame* m_drawer = nullptr;
    QStackedWidget* m_tool_stack = nullptr;

    QPushButton* m_date_button = nullptr;
    QMenu* m_calendar_menu = nullptr;
    QCalendarWidget* m_mini_calendar = nullptr;  // built when the popup first opens
    QDate m_selected_day;                         // the day the timeline shows
    QButtonGroup* m_week_group = nullptr;
    std::vector<CalendarWeekDayButton*> m_week_buttons;
    QScrollArea* m_day_scroll = nullptr;
    QVBoxLayout* m_timeline = nullptr;
    std::vector<QFrame*> m_hour_rows;  // built once; each load changes only their cards
    std::vector<CalendarHourSlot*> m_hour_slots;
    bool m_scroll_to_morning = false;

    QPushButton* m_note_compose = nullptr;
    QFrame* m_note_editor = nullptr;
    QLineEdit* m_note_title = nullptr;
    QPlainTextEdit* m_note_content = nullptr;
    std::optional<qint64> m_note_id;
    QListWidget* m_notes_list = nullptr;
    QComboBox* m_task_day = nullptr;
    QLineEdit* m_task_input = nullptr;
    QListWidget* m_tasks_list = nullptr;
};
