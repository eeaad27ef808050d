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
struct Account;
struct AccountValues;
struct AccountSummary;
struct AccountTransaction;
struct AccountTransfer;
struct AccountTransferValues;
struct OperationAuditEntry;
struct OwnerWithdrawal;
struct WithdrawalValues;
struct Company;
struct CompanyGroup;
struct CompanyCheck;
struct CompanyValues;
struct PurchaseInvoice;
struct PurchaseInvoiceValues;
struct InvoicePayment;
struct InvoicePaymentValues;
struct ManagedCheck;
struct InvoiceCheckEntry;
struct InvoiceCheck;
struct CheckAllocation;
struct CheckStatusChange;
struct CheckEligibleInvoice;
struct CheckPlanValues;
struct CheckStatusDetails;
struct CheckEditValues;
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
    // Between operations the write-ahead log may hold commits the main file
    // lacks. This writes the whole log into the main file, cuts it to zero
    // bytes and lets go of the file, so that until the next operation the main
    // file alone may be copied or replaced. Raises DatabaseError when another
    // connection keeps part of the log in use.
    void checkpoint_log() const;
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
    std::vector<Account> list_accounts(const QString& search = QString(), const QString& account_type = QString()) const;
    std::optional<Account> get_account(qint64 account_id) const;
    qint64 create_account(const AccountValues& values) const;
    void update_account(qint64 account_id, const AccountValues& values) const;
    void delete_account(qint64 account_id) const;
    AccountSummary account_summary() const;
    std::vector<AccountTransfer> list_account_transfers(const QString& search = QString()) const;
    std::optional<AccountTransfer> get_account_transfer(qint64 transfer_id) const;
    qint64 create_account_transfer(const AccountTransferValues& values) const;
    void update_account_transfer(qint64 transfer_id, const AccountTransferValues& values) const;
    void void_account_transfer(qint64 transfer_id, const QString& reason) const;
    std::vector<AccountTransaction> list_financial_movements(const QString& search = QString()) const;
    std::vector<AccountTransaction> list_reconciliation_movements(qint64 account_id, bool only_open = false) const;
    void set_transaction_reconciled(qint64 transaction_id, bool reconciled, const QString& note = QString()) const;
    std::vector<OperationAuditEntry> list_operation_audit(int limit = 200) const;

    // ---- owner withdrawals (sqlite_database_withdrawals.cpp) ----
    std::vector<OwnerWithdrawal> list_owner_withdrawals(const QString& search = QString(),
                                                        const QString& status = QStringLiteral("active")) const;
    std::optional<OwnerWithdrawal> get_owner_withdrawal(qint64 withdrawal_id) const;
    qint64 create_owner_withdrawal(const WithdrawalValues& values) const;
    void update_owner_withdrawal(qint64 withdrawal_id, const WithdrawalValues& values) const;
    void void_owner_withdrawal(qint64 withdrawal_id, const QString& reason) const;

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
    std::vector<Company> list_companies(const QString& search = QString()) const;
    std::optional<Company> get_company(qint64 company_id) const;
    std::vector<CompanyGroup> list_company_groups(bool include_inactive = false) const;
    qint64 create_company_group(const QString& name) const;
    void update_company_group(qint64 group_id, const QString& name) const;
    void set_company_group_active(qint64 group_id, bool active) const;
    void assign_company_group(qint64 company_id, std::optional<qint64> group_id) const;
    // A taken name is the engine's uniqueness error (ConstraintError), unchanged.
    qint64 create_company(const CompanyValues& values) const;
    void update_company(qint64 company_id, const CompanyValues& values) const;
    void set_company_active(qint64 company_id, bool active) const;
    std::vector<CompanyCheck> list_company_checks(qint64 company_id) const;

    // ---- purchase invoices and payments (sqlite_database_purchases.cpp) ----
    std::vector<PurchaseInvoice> list_purchase_invoices(std::optional<qint64> company_id = std::nullopt,
                                                        const QString& search = QString(),
                                                        const QString& status = QString()) const;
    std::optional<PurchaseInvoice> get_purchase_invoice(qint64 invoice_id) const;
    qint64 create_purchase_invoice(const PurchaseInvoiceValues& values) const;
    void update_purchase_invoice(qint64 invoice_id, const PurchaseInvoiceValues& values) const;
    void delete_purchase_invoice(qint64 invoice_id) const;
    void set_invoice_consignment(qint64 invoice_id, bool enabled) const;
    // Derives and writes the invoice's status inside the caller's transaction.
    static void _refresh_invoice_status(Connection& c, qint64 invoice_id);
    std::vector<InvoicePayment> list_invoice_payments(qint64 invoice_id) const;
    std::optional<InvoicePayment> get_invoice_payment(qint64 payment_id) const;
    qint64 create_invoice_payment(const InvoicePaymentValues& values) const;
    void update_invoice_payment(qint64 payment_id, const InvoicePaymentValues& values) const;
    void delete_invoice_payment(qint64 payment_id) const;

    // ---- cheques (sqlite_database_checks.cpp) ----
    std::vector<ManagedCheck> list_managed_checks(const QString& search = QString(),
                                                  const QString& status = QString()) const;
    std::optional<ManagedCheck> get_managed_check(qint64 check_id, const QString& source) const;
    std::vector<CheckAllocation> list_check_allocations(qint64 check_id, const QString& source) const;
    std::vector<CheckStatusChange> list_check_status_history(qint64 check_id, const QString& source) const;
    std::vector<InvoiceCheckEntry> list_invoice_checks(qint64 invoice_id) const;
    std::optional<InvoiceCheck> get_invoice_check(qint64 check_id) const;
    void delete_invoice_check(qint64 check_id) const;
    // What an invoice can still take in cheques, leaving out one legacy cheque.
    static qint64 _invoice_check_capacity(Connection& c, qint64 invoice_id, qint64 excluded_id = 0);
    static void _write_check_history(Connection& c, const QString& source, qint64 check_id,
                                     const QString& old_status, const QString& new_status,
                                     const QString& event_date, const QString& notes, const QString& created_at);
    std::vector<CheckEligibleInvoice> list_check_eligible_invoices(qint64 company_id,
                                                                   const QString& search = QString()) const;
    qint64 create_check_plan(const CheckPlanValues& values) const;
    // Absent details count as empty.
    void update_planned_check_status(qint64 check_id, const QString& status) const;
    void update_planned_check_status(qint64 check_id, const QString& status, const CheckStatusDetails& details) const;
    void update_legacy_check_status(qint64 check_id, const QString& status) const;
    void update_legacy_check_status(qint64 check_id, const QString& status, const CheckStatusDetails& details) const;
    static void _validate_check_transition(const QString& old_status, const QString& new_status);
    void update_managed_check_details(qint64 check_id, const QString& source, const CheckEditValues& values) const;
    void delete_planned_check(qint64 check_id) const;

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
    void create_indexes(Connection& c) const;
    void remove_untouched_purchase_demo(Connection& c, const QString& now) const;
    void normalize_business_dates(Connection& c, const QString& now) const;
    void convert_money_to_rial(Connection& c, const QString& now) const;

    QString m_path;
    std::shared_ptr<QString> m_actor;
    // An idle connection held for this store's life, so operations share one
    // parsed schema and one page cache (sqlite_database.cpp).
    std::shared_ptr<struct SchemaAnchor> m_anchor;
};
