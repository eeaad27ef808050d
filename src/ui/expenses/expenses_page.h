#pragma once

#include "app/domain/records/account_records.h"
#include "app/domain/records/expense_records.h"
#include "ui/widgets/shell_page.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class AccountService;
class ExpenseService;
class ModernComboBox;
class PaginationBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Expenses and other payments: a search, five filters and the totals of
// everything they list, one page of rows with their commands, the category
// manager, the recurring templates and the period's report.
class ExpensesPage : public ShellPage {
    Q_OBJECT
public:
    ExpensesPage(std::shared_ptr<ExpenseService> service, std::shared_ptr<AccountService> accounts,
                 QWidget* parent = nullptr);

    // The period filter's bounds as local date texts (both empty for all dates).
    std::pair<QString, QString> period_range() const;
    // Every account with its balance.
    std::vector<Account> accounts();

    void open_recurring();
    void open_report();
    void show_history(const Expense& expense);
    void open_attachment(const QString& path);
    void manage_categories();
    void new_expense();
    void edit_expense(const Expense& expense);
    void delete_expense(const Expense& expense);
    void restore_expense(const Expense& expense);

    // What the dialogs' save buttons run; false keeps the form open.
    bool save_new_expense(const ExpenseValues& values);
    bool save_edited_expense(qint64 expense_id, const ExpenseValues& values);

    QLineEdit* search_field() const { return m_search; }
    ModernComboBox* category_filter() const { return m_category_filter; }
    ModernComboBox* period_filter() const { return m_period_filter; }
    ModernComboBox* status_filter() const { return m_status_filter; }
    QPushButton* new_button() const { return m_new_button; }
    QPushButton* recurring_button() const { return m_recurring_button; }
    QPushButton* categories_button() const { return m_categories_button; }
    QTableWidget* table() const { return m_table; }
    PaginationBar* pagination() const { return m_pagination; }
    QLabel* total_label() const { return m_total; }
    // The expenses on the shown page, in the store's order.
    const std::vector<Expense>& shown_rows() const { return m_rows; }

public Q_SLOTS:
    void refresh() override;

private:
    void build();
    QWidget* build_filters();
    void fill_category_filter();
    void fill_account_filter();
    ExpenseFilter current_filter() const;
    void fill_table();
    void read_page();
    void turn_page();
    QWidget* actions_cell(const Expense& expense);
    void update_recurring_button();

    std::shared_ptr<ExpenseService> m_service;
    std::shared_ptr<AccountService> m_accounts;
    QLineEdit* m_search = nullptr;
    ModernComboBox* m_category_filter = nullptr;
    ModernComboBox* m_account_filter = nullptr;
    ModernComboBox* m_period_filter = nullptr;
    ModernComboBox* m_status_filter = nullptr;
    ModernComboBox* m_type_filter = nullptr;
    QPushButton* m_new_button = nullptr;
    QPushButton* m_recurring_button = nullptr;
    QPushButton* m_report_button = nullptr;
    QPushButton* m_categories_button = nullptr;
    QTableWidget* m_table = nullptr;
    PaginationBar* m_pagination = nullptr;
    QLabel* m_total = nullptr;
    std::vector<Expense> m_rows;
};
