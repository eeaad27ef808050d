/*
 * Declares the purchase invoice page, whose definitions are split between two source files: one
 * for building and actions, one for filling the table. The public slots change a filter or act on
 * the selected invoice, and reload_invoices() is where the stored state becomes visible rows. The
 * accessors hand out the live widgets and the current state, so outside code can drive the page
 * through the same signals a user would set off.
 */
#pragma once

#include "app/domain/purchase_due_filter.h"
#include "app/domain/records/purchase_records.h"
#include "ui/widgets/shell_page.h"
#include "ui/widgets/ui_seams.h"

#include <optional>
#include <vector>

class AppContainer;
class ModernComboBox;
class PaginationBar;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

// The purchase invoices of the open pharmacy: search, status and near-due
// filters, a per-row star that narrows the list to one supplier, sortable
// pages of 20 rows and the totals of everything filtered.
class PurchasePage : public ShellPage {
    Q_OBJECT
public:
    // The values are the table's column indexes. They have to agree with the header labels in
    // build(), and ColumnCount must stay last because it sizes the table and bounds the remembered
    // sort column.
    enum Column { Operations, Status, Due, Remaining, Paid, Total, Date, Supplier, Star, Number, ColumnCount };

    explicit PurchasePage(AppContainer& container, QWidget* parent = nullptr);

    // Replaces the function that runs this page's dialogs. It applies to dialogs opened afterwards
    // and is handed on to the settlement dialog and the invoice forms.
    void set_dialog_runner(DialogRunner runner) { m_run = std::move(runner); }

    QLabel* heading() const { return m_heading; }
    QLabel* subtitle() const { return m_subtitle; }
    QPushButton* new_invoice_button() const { return m_new_invoice; }
    QLineEdit* search_field() const { return m_search; }
    ModernComboBox* status_filter() const { return m_status; }
    QPushButton* due_button() const { return m_due_button; }
    QPushButton* show_all_button() const { return m_show_all; }
    QTableWidget* table() const { return m_table; }
    PaginationBar* pager() const { return m_pager; }
    QLabel* empty_label() const { return m_empty; }
    QLabel* total_value() const { return m_sum_total; }
    QLabel* paid_value() const { return m_sum_paid; }
    QLabel* remaining_value() const { return m_sum_remaining; }
    // The current page in the order the service gave, which differs from the table's order once a
    // column is sorted. The contents are replaced on each reload, so references to single invoices
    // do not last beyond it.
    const std::vector<PurchaseInvoice>& visible_invoices() const { return m_visible; }
    std::optional<qint64> selected_company_id() const { return m_company_id; }
    std::optional<qint64> starred_invoice_id() const { return m_starred_invoice_id; }
    std::optional<qint64> selected_invoice_id() const { return m_selected_invoice_id; }
    const std::optional<InvoiceDueFilterValues>& due_filter() const { return m_due_filter; }

    void refresh() override;
    void select_company_node(const QString& kind, qint64 id, const QString& name) override;
    // The row menu's entries for the selected invoice; the caller owns it.
    QMenu* invoice_operations_menu();

public Q_SLOTS:
    // Reads the current page of the filtered list and its totals, then shows them.
    void reload_invoices();
    void toggle_company_star(qint64 invoice_id, qint64 company_id, const QString& company_name);
    void set_due_filter(const std::optional<InvoiceDueFilterValues>& filter);
    void open_due_filter();
    void clear_due_filter();
    void open_invoice_actions(int row, int column);
    void handle_invoice_cell_clicked(int row, int column);
    // Selects the invoice, then shows its menu below the given widget, which must not be null.
    void open_invoice_row_menu(qint64 invoice_id, QWidget* button);
    void open_settlement_dialog();
    void open_new_invoice();
    void edit_invoice();
    void delete_invoice();

private:
    void build();
    QWidget* build_tools();
    QWidget* build_summary_bar();
    void fill_row(int row, const PurchaseInvoice& invoice);
    void update_due_controls();
    // Empty when the row holds no invoice, so callers check it before use.
    std::optional<qint64> invoice_at(int row) const;

    AppContainer& m_container;
    bool m_can_manage = false;
    // Has a working default, so a page can open dialogs without set_dialog_runner() being called.
    DialogRunner m_run = seam_dialog_runner();
    // Empty means invoices of all companies.
    std::optional<qint64> m_company_id;
    QString m_company_name;
    // The invoice whose star was clicked. It marks one row as starred, while the narrowing itself
    // comes from m_company_id.
    std::optional<qint64> m_starred_invoice_id;
    // The target of the menu actions. It survives reloads, so it may name an invoice that is not
    // on the visible page.
    std::optional<qint64> m_selected_invoice_id;
    std::vector<PurchaseInvoice> m_visible;
    // While set, the status combo box is disabled and the show-all button is visible.
    std::optional<InvoiceDueFilterValues> m_due_filter;
    QLabel* m_heading = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_new_invoice = nullptr;
    QLineEdit* m_search = nullptr;
    ModernComboBox* m_status = nullptr;
    QPushButton* m_due_button = nullptr;
    QPushButton* m_show_all = nullptr;
    QTableWidget* m_table = nullptr;
    PaginationBar* m_pager = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_sum_total = nullptr;
    QLabel* m_sum_paid = nullptr;
    QLabel* m_sum_remaining = nullptr;
};
