#pragma once
// The reports page: a period chosen in the filter bar, and nine tabs over the
// report set of the last successful refresh. The set is computed on a worker
// thread of the page (its own store connection there): a whole ten-year file
// takes seconds, and the window must not freeze. While it runs the filter bar
// is disabled; the tabs change only when every report is ready, and a failed
// refresh changes nothing.

#include "app/domain/records/report_set.h"
#include "ui/reports/report_table.h"
#include "ui/widgets/shell_page.h"

#include <QString>
#include <QThread>
#include <QTimer>

#include <exception>
#include <map>
#include <memory>
#include <vector>

class AppContainer;
struct LoanTables;
struct PreparedTables;
class FinancialStatusCard;
class InsuranceSummaryCard;
class PurchaseSummaryCard;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class ReportService;
class ReportTable;

// The title of the page's messages.
extern const QString kReportTitle;

class ReportsPage : public ShellPage {
    Q_OBJECT
public:
    explicit ReportsPage(AppContainer& container, QWidget* parent = nullptr);
    ~ReportsPage() override;

    void refresh() override;
    bool busy() const { return m_busy; }
    // The reports of the last successful refresh; none before the first.
    const std::shared_ptr<const ReportSet>& current_report() const { return m_current_report; }

    QTabWidget* tabs() const { return m_tabs; }
    QComboBox* preset_box() const { return m_preset; }
    QDateEdit* from_edit() const { return m_from_date; }
    QDateEdit* to_edit() const { return m_to_date; }
    QCheckBox* compare_box() const { return m_compare; }
    QPushButton* apply_button() const { return m_apply; }
    QFrame* filter_card() const { return m_filter_card; }

    QLabel* financial_as_of()
    {
        ensure_tab(0);
        return m_financial_as_of;
    }
    FinancialStatusCard* financial_card(const QString& key)
    {
        ensure_tab(0);
        return m_financial_cards.at(key);
    }
    ReportTable* financial_table(int which)
    {
        ensure_tab(0);
        return m_financial_tables[std::size_t(which)];
    }
    PurchaseSummaryCard* purchase_card(const QString& key)
    {
        ensure_tab(1);
        return m_purchase_cards.at(key);
    }
    QLabel* purchase_overdue_note()
    {
        ensure_tab(1);
        return m_purchase_overdue_note;
    }
    ReportTable* suppliers_table()
    {
        ensure_tab(1);
        return m_suppliers_table;
    }

    PurchaseSummaryCard* check_card(const QString& key)
    {
        ensure_tab(2);
        return m_check_cards.at(key);
    }
    ReportTable* check_table()
    {
        ensure_tab(2);
        return m_check_table;
    }

    PurchaseSummaryCard* sales_card(const QString& key)
    {
        ensure_tab(3);
        return m_sales_cards.at(key);
    }
    QLabel* sales_cash_note()
    {
        ensure_tab(3);
        return m_sales_cash_note;
    }
    ReportTable* sales_daily_table()
    {
        ensure_tab(3);
        return m_sales_daily_table;
    }

    InsuranceSummaryCard* insurance_card(const QString& key)
    {
        ensure_tab(4);
        return m_insurance_cards.at(key);
    }
    QLabel* insurance_insight_note()
    {
        ensure_tab(4);
        return m_insurance_insight_note;
    }
    // "insurers", "claims", "receipts", "months"
    ReportTable* insurance_table(const QString& name)
    {
        ensure_tab(4);
        return m_insurance_tables.at(name);
    }

    void open_supplier_details(qint64 company_id);
    void open_insurance_claim(qint64 index);
    void open_expense_detail(qint64 index);

    PurchaseSummaryCard* expense_card(const QString& key)
    {
        ensure_tab(5);
        return m_expense_cards.at(key);
    }
    QLabel* expense_warning_note()
    {
        ensure_tab(5);
        return m_expense_warning_note;
    }
    // "categories", "types", "accounts", "detail", "recurring", "months"
    ReportTable* expense_table(const QString& name)
    {
        ensure_tab(5);
        return m_expense_tables.at(name);
    }
    void open_check_row(qint64 index);
    void open_sales_day(qint64 index);

    InsuranceSummaryCard* loan_card(const QString& key)
    {
        ensure_tab(6);
        return m_loan_cards.at(key);
    }
    QLabel* loan_insight_note()
    {
        ensure_tab(6);
        return m_loan_insight_note;
    }
    QLabel* loan_accounting_note()
    {
        ensure_tab(6);
        return m_loan_accounting_note;
    }
    // "loans", "overdue", "upcoming", "payments", "accounts", "months"
    ReportTable* loan_table(const QString& name)
    {
        ensure_tab(6);
        return m_loan_tables.at(name);
    }
    void open_loan_detail(qint64 index);
    // Rewrite every card, note and table of their tab from one report.
    void fill_loan_report(const LoanReport& report);
    void fill_owner_report(const OwnerReport& report);
    void fill_profit_loss(const ProfitLossReport& report);

    InsuranceSummaryCard* owner_card(const QString& key)
    {
        ensure_tab(7);
        return m_owner_cards.at(key);
    }
    QLabel* owner_insight_note()
    {
        ensure_tab(7);
        return m_owner_insight_note;
    }
    QLabel* owner_limitation_note()
    {
        ensure_tab(7);
        return m_owner_limitation_note;
    }
    // "persons", "accounts", "detail", "months"
    ReportTable* owner_table(const QString& name)
    {
        ensure_tab(7);
        return m_owner_tables.at(name);
    }
    void open_owner_detail(qint64 index);

    InsuranceSummaryCard* profit_card(const QString& key)
    {
        ensure_tab(8);
        return m_profit_cards.at(key);
    }
    QLabel* profit_equation()
    {
        ensure_tab(8);
        return m_profit_equation;
    }
    QLabel* profit_warning()
    {
        ensure_tab(8);
        return m_profit_warning;
    }
    // "revenue", "expenses", "categories", "excluded", "months"
    ReportTable* profit_table(const QString& name)
    {
        ensure_tab(8);
        return m_profit_tables.at(name);
    }

Q_SIGNALS:
    // After a refresh's reports were shown (true) or refused (false).
    void refreshFinished(bool succeeded);

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void export_csv();
    void export_pdf();

private:
    void build_header(QVBoxLayout* layout, QWidget* content);
    void build_filter(QVBoxLayout* layout, QWidget* content);
    QDateEdit* date_edit(QWidget* parent);
    void apply_preset(const QString& key);
    void preset_changed();
    void fit_tabs_to_current(int index);
    void start_refresh();
    void refresh_done(std::shared_ptr<const ReportSet> set, std::shared_ptr<PreparedTables> tables,
                      std::exception_ptr failure);
    // The refresh's end: the filter back, the signal, a refresh asked for meanwhile.
    void finish_refresh(bool succeeded);
    void set_working(bool working);
    static QWidget* tab_page();
    QWidget* tab_body(int index) const;
    std::vector<bool> m_built;     // its widgets made
    std::vector<bool> m_polished;  // and polished, its headers measured
    std::vector<int> m_filled_for;  // the refresh whose reports a tab shows
    int m_generation = 0;
    // Hidden tabs are built in the pauses while the page is shown, so that a
    // visit only lays out and paints; after a refresh, the built ones are
    // filled one per pause.
    QTimer m_prepare;

    // A tab is built and polished once, on its first visit or in a pause
    // before it, and filled from the kept reports then and after each refresh
    // (in a pause, or at once when it is shown or asked for).
    void ensure_tab(int index);
    void prepare_next_tab();
    void create_tab(int index);
    int stale_tab() const;  // the first built tab showing earlier reports; -1 when none
    // Frees a table's former rows, or the reports they were read from, on the worker.
    void release_rows(std::vector<ReportRow> rows);
    void release_rows(ReportRowView view);
    void build_tab(int index, QVBoxLayout* layout, QWidget* page);
    void fill_tab(int index, const ReportSet& set);
    void build_financial_tab(QVBoxLayout* layout, QWidget* page);
    void build_suppliers_tab(QVBoxLayout* layout, QWidget* page);
    void build_checks_tab(QVBoxLayout* layout, QWidget* page);
    void build_sales_tab(QVBoxLayout* layout, QWidget* page);
    void build_insurance_tab(QVBoxLayout* layout, QWidget* page);
    void build_expense_tab(QVBoxLayout* layout, QWidget* page);
    void fill_financial(const FinancialPosition& snapshot);
    void fill_suppliers();
    void fill_purchase_summary(const PeriodOverview& report);
    void fill_check_report(const CheckReport& report);
    void fill_sales_report(const SalesReport& report);
    void fill_sales_tables(const SalesReport& report);
    void fill_insurance_report(const InsuranceReport& report);
    void fill_expense_report(const ExpenseReport& report);
    void build_loan_tab(QVBoxLayout* layout, QWidget* page);
    void fill_loan_report(const LoanReport& report, LoanTables tables, bool in_default_order);
    void build_owner_tab(QVBoxLayout* layout, QWidget* page);
    void build_profit_loss_tab(QVBoxLayout* layout, QWidget* page);

    AppContainer& m_container;
    std::shared_ptr<ReportService> m_service;
    std::shared_ptr<const ReportSet> m_current_report;
    std::shared_ptr<PreparedTables> m_prepared;  // the large tables' rows, handed out once
    bool m_purchase_comparison_enabled = false;
    bool m_busy = false;      // from the start of a refresh until every built tab shows it
    bool m_filling = false;   // the reports are in; built tabs still show earlier ones
    bool m_pending = false;
    QThread m_thread;
    QObject* m_worker = nullptr;

    QTabWidget* m_tabs = nullptr;
    QFrame* m_filter_card = nullptr;
    QComboBox* m_preset = nullptr;
    QDateEdit* m_from_date = nullptr;
    QDateEdit* m_to_date = nullptr;
    QCheckBox* m_compare = nullptr;
    QPushButton* m_apply = nullptr;

    QLabel* m_financial_as_of = nullptr;
    std::map<QString, FinancialStatusCard*> m_financial_cards;
    QLabel* m_financial_limitations = nullptr;
    std::map<int, QLabel*> m_horizon_labels;
    std::vector<ReportTable*> m_financial_tables;  // accounts, insurance, liabilities, upcoming
    std::map<QString, PurchaseSummaryCard*> m_purchase_cards;
    QLabel* m_purchase_overdue_note = nullptr;
    ReportTable* m_suppliers_table = nullptr;
    ReportTable* m_purchase_month_table = nullptr;

    std::map<QString, PurchaseSummaryCard*> m_check_cards;
    QLabel* m_check_upcoming_note = nullptr;
    ReportTable* m_check_table = nullptr;
    std::vector<ReportTable*> m_check_breakdowns;  // company, account, month

    std::map<QString, PurchaseSummaryCard*> m_sales_cards;
    QLabel* m_sales_insight_note = nullptr;
    QLabel* m_sales_cash_note = nullptr;
    ReportTable* m_sales_daily_table = nullptr;
    std::map<QString, ReportTable*> m_sales_tables;  // shift, pos, insurance, pos_daily, month

    std::map<QString, InsuranceSummaryCard*> m_insurance_cards;
    QLabel* m_insurance_insight_note = nullptr;
    std::map<QString, ReportTable*> m_insurance_tables;

    std::map<QString, PurchaseSummaryCard*> m_expense_cards;
    QLabel* m_expense_insight_note = nullptr;
    QLabel* m_expense_warning_note = nullptr;
    std::map<QString, ReportTable*> m_expense_tables;

    std::map<QString, InsuranceSummaryCard*> m_loan_cards;
    QLabel* m_loan_insight_note = nullptr;
    QLabel* m_loan_accounting_note = nullptr;
    std::map<QString, ReportTable*> m_loan_tables;

    std::map<QString, InsuranceSummaryCard*> m_owner_cards;
    QLabel* m_owner_insight_note = nullptr;
    QLabel* m_owner_limitation_note = nullptr;
    std::map<QString, ReportTable*> m_owner_tables;

    std::map<QString, InsuranceSummaryCard*> m_profit_cards;
    QLabel* m_profit_equation = nullptr;
    QLabel* m_profit_limitation = nullptr;
    QLabel* m_profit_warning = nullptr;
    std::map<QString, ReportTable*> m_profit_tables;
};
