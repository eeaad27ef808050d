#pragma once
// Every issued cheque of the open pharmacy: status and due cards, filters,
// the whole list sorted then paged (both by the store), and a menu of commands per row.

#include "app/domain/check_rules.h"
#include "app/domain/records/check_records.h"
#include "ui/widgets/shell_page.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AppContainer;
class CheckService;
class ModernComboBox;
class PaginationBar;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

class ChecksPage : public ShellPage {
    Q_OBJECT
public:
    explicit ChecksPage(AppContainer& container, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    PaginationBar* pager() const { return m_pager; }
    QLineEdit* search_field() const { return m_search; }
    ModernComboBox* account_combo() const { return m_account; }
    ModernComboBox* due_combo() const { return m_due; }
    QPushButton* invoice_filter_button() const { return m_invoice_button; }
    QPushButton* new_plan_button() const { return m_new_plan; }
    // Card values by key: the four statuses, then "open", "week", "month", "overdue".
    QLabel* card_value(const QString& key) const { return m_cards.at(key); }
    const std::vector<ListedCheck>& shown_rows() const { return m_page_rows; }
    // The row's menu as it would open; the caller owns it.
    QMenu* build_row_menu(int row);
    void sort_by(CheckColumn column, Qt::SortOrder order);

public Q_SLOTS:
    void refresh() override;
    void filter_by_invoice(qint64 invoice_id) override;
    void clear_invoice_filter();
    void new_plan();
    void open_calendar();
    void open_row_details(int row);
    void open_menu(int row, QPushButton* button);
    void print_check(int row);
    void edit_check(int row);
    void change_status(int row, const QString& status);
    void delete_check(int row);

private:
    QWidget* build_cards();
    QWidget* build_filters();
    void fill_filter_combos();
    void show_cards(const CheckSummary& summary);
    void fill_table();
    // Reads the filters and the sort, then shows the current page.
    void show_list();
    void show_page();
    QStringList recipient_names() const;

    AppContainer& m_container;
    std::shared_ptr<CheckService> m_service;
    std::optional<QSet<CheckRef>> m_invoice_filter;
    std::map<QString, QLabel*> m_cards;
    std::vector<ListedCheck> m_page_rows;
    CheckListRequest m_request;
    LocalDateKey m_today;  // of the last refresh: the due windows and badges count from it
    bool m_refreshing = false;

    QLineEdit* m_search = nullptr;
    ModernComboBox* m_status = nullptr;
    ModernComboBox* m_company = nullptr;
    ModernComboBox* m_account = nullptr;
    ModernComboBox* m_due = nullptr;
    QPushButton* m_invoice_button = nullptr;
    QPushButton* m_new_plan = nullptr;
    QTableWidget* m_table = nullptr;
    PaginationBar* m_pager = nullptr;
};
