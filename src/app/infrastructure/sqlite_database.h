#pragma once
// The store of one pharmacy file. Every public operation is one connection and
// one transaction (see sqlite_connection.h). Operations are grouped by business
// area; each area's operations live in their own source file
// (sqlite_database_<area>.cpp) and their records in records/<area>_records.h.

#include "app/infrastructure/sqlite_connection.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

struct InvoiceDueSettings;
struct Loan;
struct LoanInstallment;
struct LoanPayment;
struct LoanValues;
struct LoanPaymentValues;
struct ExpenseCategory;
struct Expense;
struct ExpenseValues;
struct ExpenseFilter;
struct ExpenseHistoryEntry;
struct ExpenseBreakdown;
struct RecurringExpense;
struct RecurringExpenseValues;

class Database {
public:
    explicit Database(const QString& path = QString());  // empty: DEFAULT_DB_PATH()

    const QString& path() const { return m_path; }
    QString current_actor() const { return *m_actor; }
    void set_current_actor(const QString& actor) { *m_actor = actor; }

    Connection connect() const;
    void initialize();
    static QString today_local_key_text();

    // One operation = one transaction. write() begins IMMEDIATE.
    template <class F>
    auto write(F&& body) const
    {
        Connection c = connect();
        return c.run(TxMode::Write, std::forward<F>(body));
    }
    template <class F>
    auto read(F&& body) const
    {
        Connection c = connect();
        return c.run(TxMode::Read, std::forward<F>(body));
    }

    // ---- settings (sqlite_database_settings.cpp) ----
    QString get_setting(const QString& key, const QString& default_value = QString()) const;
    void set_setting(const QString& key, const QString& value) const;
    void set_setting(const QString& key, bool value) const;
    void set_setting(const QString& key, qint64 value) const;
    void set_setting(const QString& key, int value) const { set_setting(key, qint64(value)); }
    void set_setting(const QString& key, const char* value) const { set_setting(key, QString::fromUtf8(value)); }
    InvoiceDueSettings invoice_due_settings() const;
    void save_invoice_due_settings(bool enabled, qint64 days) const;

    // ---- accounts, transfers, movements, reconciliation (sqlite_database_accounts.cpp) ----

    // ---- owner withdrawals (sqlite_database_withdrawals.cpp) ----

    // ---- loans (sqlite_database_loans.cpp) ----
    std::vector<Loan> list_loans(const QString& search = QString()) const;
    qint64 create_loan(const LoanValues& values) const;
    void delete_loan(qint64 loan_id) const;
    std::vector<LoanInstallment> list_loan_installments(qint64 loan_id) const;
    qint64 pay_loan_installment(qint64 installment_id, const LoanPaymentValues& values) const;
    std::vector<LoanPayment> list_loan_payments(qint64 installment_id) const;
    void update_loan_payment(qint64 payment_id, const LoanPaymentValues& values) const;
    void delete_loan_payment(qint64 payment_id) const;

    // ---- expense categories, expenses, recurring expenses (sqlite_database_expenses.cpp) ----
    // Categories and recurring templates live in sqlite_database_expense_templates.cpp.
    std::vector<ExpenseCategory> list_expense_categories(bool include_inactive = false) const;
    qint64 create_expense_category(const QString& name) const;
    void update_expense_category(qint64 category_id, const QString& name,
                                 std::optional<bool> is_active = std::nullopt) const;
    void set_expense_category_active(qint64 category_id, bool active) const;
    void seed_expense_categories() const;

    std::vector<Expense> list_expenses(const ExpenseFilter& filter) const;
    std::optional<Expense> get_expense(qint64 expense_id) const;
    std::vector<ExpenseHistoryEntry> list_expense_history(qint64 expense_id) const;
    std::optional<Expense> find_duplicate_expense(const ExpenseValues& values,
                                                  std::optional<qint64> exclude_id = std::nullopt) const;
    qint64 create_expense(const ExpenseValues& values) const;
    void update_expense(qint64 expense_id, const ExpenseValues& values) const;
    void delete_expense(qint64 expense_id, const QString& reason = QString()) const;  // voids it
    void restore_expense(qint64 expense_id) const;
    ExpenseBreakdown expense_report(const QString& date_from = QString(), const QString& date_to = QString()) const;

    std::vector<RecurringExpense> list_recurring_expenses() const;
    qint64 create_recurring_expense(const RecurringExpenseValues& values) const;
    void update_recurring_expense(qint64 recurring_id, const RecurringExpenseValues& values) const;
    void set_recurring_expense_active(qint64 recurring_id, bool active) const;
    void advance_recurring_expense(qint64 recurring_id, const QString& generated_date) const;
    // Posts the template's due occurrence as an expense and advances the
    // template, in one transaction; returns the expense's id.
    qint64 post_recurring_expense(qint64 recurring_id) const;

    // ---- suppliers and supplier groups (sqlite_database_suppliers.cpp) ----

    // ---- purchase invoices and payments (sqlite_database_purchases.cpp) ----

    // ---- cheques (sqlite_database_checks.cpp) ----

    // ---- daily sales and insurance (sqlite_database_sales.cpp) ----

private:
    // The steps of initialize() after the schema script, in their order; all
    // run in one transaction on the connection given, stamped with `now`.
    void seed_due_alert_settings(Connection& c, const QString& now) const;
    void upgrade_columns_group_a(Connection& c) const;
    void split_legacy_pos_accounts(Connection& c, const QString& now) const;
    void create_audit_triggers(Connection& c) const;
    void upgrade_columns_group_b(Connection& c) const;
    void seed_supplier_groups(Connection& c, const QString& now) const;
    void upgrade_expense_columns(Connection& c) const;
    void classify_legacy_expenses(Connection& c, const QString& now) const;
    void upgrade_recurring_expense_columns(Connection& c) const;
    void classify_legacy_recurring_expenses(Connection& c, const QString& now) const;
    void repair_expense_history(Connection& c) const;
    void upgrade_columns_group_c(Connection& c) const;
    void remove_untouched_purchase_demo(Connection& c, const QString& now) const;
    void normalize_business_dates(Connection& c, const QString& now) const;
    void convert_money_to_rial(Connection& c, const QString& now) const;

    QString m_path;
    std::shared_ptr<QString> m_actor;
};
