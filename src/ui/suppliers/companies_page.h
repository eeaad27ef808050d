#pragma once
// The suppliers page: cards over every active supplier, the filtered and
// paged table of suppliers with their debts and open cheques, the supplier
// form, the active toggle and the profile with its jump to the purchases.

#include "app/domain/records/supplier_records.h"
#include "ui/widgets/shell_page.h"
#include "ui/widgets/ui_seams.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class CompanyService;
class ModernComboBox;
class PaginationBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CompaniesPage : public ShellPage {
    Q_OBJECT
public:
    explicit CompaniesPage(std::shared_ptr<CompanyService> service, QWidget* parent = nullptr);

    void refresh() override;
    std::optional<qint64> company_id_at(int row) const;
    void open_details_at(int row);
    void add_company();
    void edit_company(qint64 company_id);
    void toggle_company(qint64 company_id, bool currently_active);
    void open_details(qint64 company_id);
    // Opens the supplier group manager, then reads the page again.
    void manage_groups();
    void set_dialog_runner(DialogRunner runner) { m_run = std::move(runner); }

    QLineEdit* search() const { return m_search; }
    ModernComboBox* group_filter() const { return m_group_filter; }
    ModernComboBox* status_filter() const { return m_status_filter; }
    QTableWidget* table() const { return m_table; }
    PaginationBar* pagination() const { return m_pagination; }
    QLabel* active_summary() const { return m_active_summary; }
    QLabel* debt_summary() const { return m_debt_summary; }
    QLabel* invoice_summary() const { return m_invoice_summary; }
    QLabel* check_summary() const { return m_check_summary; }
    QPushButton* groups_button() const { return m_groups_button; }

private:
    void fill_groups();
    void filters_changed();
    void show_rows();
    QWidget* actions_cell(qint64 company_id, bool active);

    std::shared_ptr<CompanyService> m_service;
    DialogRunner m_run = seam_dialog_runner();
    std::vector<Company> m_companies;  // every supplier, as of the last refresh
    QLineEdit* m_search = nullptr;
    ModernComboBox* m_group_filter = nullptr;
    ModernComboBox* m_status_filter = nullptr;
    QTableWidget* m_table = nullptr;
    PaginationBar* m_pagination = nullptr;
    QLabel* m_active_summary = nullptr;
    QLabel* m_debt_summary = nullptr;
    QLabel* m_invoice_summary = nullptr;
    QLabel* m_check_summary = nullptr;
    QPushButton* m_groups_button = nullptr;
};
