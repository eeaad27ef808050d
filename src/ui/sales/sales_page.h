#pragma once
// The daily sales: whole days on rows of their own, each shift day gathered
// under one summary row whose shifts open beneath it, paged by entries, with
// the totals of everything the filters keep.

#include "app/domain/daily_sales_listing.h"
#include "app/domain/records/sales_records.h"
#include "ui/widgets/shell_page.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class AccountService;
class PaginationBar;
class SalesService;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class SalesPage : public ShellPage {
    Q_OBJECT
public:
    SalesPage(std::shared_ptr<SalesService> service, std::shared_ptr<AccountService> account_service,
              QWidget* parent = nullptr);

    void refresh() override;
    void new_sale();
    void add_shift_to_day(const QString& date);
    void edit_sale(const DailySale& record);
    void delete_sale(const DailySale& record);
    void open_receivables();
    void toggle_shift_group(int summary_row, QPushButton* button);

    QLineEdit* search() const { return m_search; }
    QComboBox* period_filter() const { return m_period; }
    QComboBox* kind_filter() const { return m_kind; }
    QTableWidget* table() const { return m_table; }
    PaginationBar* pager() const { return m_pager; }
    QLabel* totals() const { return m_totals; }
    QPushButton* new_button() const { return m_new; }
    QPushButton* receivables_button() const { return m_receivables; }
    // The record shown on a table row (a summary row gives its day's summary).
    const DailySale* record_at(int row) const;
    QPushButton* toggle_button(int summary_row) const { return m_group_toggle_buttons.value(summary_row); }

private:
    void render_sale_row(int row, const DailySale& record, const QString& kind);
    void render_shift_summary_row(int row, const DailySale& summary, const std::vector<DailySale>& children);
    void fill_cells(int row, const DailySale& record, const QString& kind);
    QWidget* row_buttons(const DailySale& record);
    void reset_filters_and_refresh();
    // A filter, search or page change: the page's entries of the list the filters keep.
    void show_filtered();
    void show_page(const DailySalePage& listed);

    std::shared_ptr<SalesService> m_service;
    std::shared_ptr<AccountService> m_account_service;
    bool m_can_manage = false;
    QLineEdit* m_search = nullptr;
    QComboBox* m_period = nullptr;
    QComboBox* m_kind = nullptr;
    QTableWidget* m_table = nullptr;
    PaginationBar* m_pager = nullptr;
    QLabel* m_totals = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_receivables = nullptr;
    QHash<int, QList<int>> m_group_children;
    QHash<int, QPushButton*> m_group_toggle_buttons;
    std::vector<DailySale> m_row_records;
    QString m_expand_date_after_refresh;
};
