#pragma once
// The entry of one pharmacy file: its connections, its start-up, its settings
// and audit list, and one store per business area (accounts(), purchases(), ...).
//
// Each thread that uses a store gets a connection of its own, opened on first
// use and kept with its compiled statements until close(); no connection is
// used by two threads. Every operation is exactly one transaction on the
// calling thread's connection (see sqlite_connection.h): write() begins
// IMMEDIATE, read() a deferred BEGIN.
//
// Every write, and every closing of a kept connection or of the log, holds the
// data folder's maintenance lock shared (store/write_hold.h) for its
// whole transaction, so it never meets a restore replacing the file: it waits
// for one about a second and is then refused with RESTORE_RUNNING_MESSAGE,
// nothing written. The data folder is the file's folder, or the one above it
// for a file in "pharmacies".

#include "app/infrastructure/store/sqlite_connection.h"
#include "app/infrastructure/store/write_hold.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct InvoiceDueSettings;
struct OperationAuditEntry;
struct ConnectionPool;

class AccountStore;
class WithdrawalStore;
class LoanStore;
class ExpenseStore;
class SupplierStore;
class PurchaseStore;
class CheckStore;
class LedgerStore;
class ReportStore;
class DashboardStore;
class SalesStore;
class SalesInvoiceStore;

// What opening does with a file that exists but holds no byte: a disk fault
// can empty a file, so such books are set up anew only when the person says so.
enum class EmptyFile { Refuse, SetUpNew };

// The file exists and is empty (EmptyFile::Refuse).
class EmptyStoreFileError : public UserError {
public:
    using UserError::UserError;
};

class Database {
public:
    // The version of the store's layout this program writes and reads; a file
    // of a later version is refused.
    static constexpr int SCHEMA_VERSION = 1;

    // Opens (creating it when missing) and initializes the file at path.
    explicit Database(const QString& path, EmptyFile empty = EmptyFile::Refuse);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    // The folder whose maintenance lock this store's writes hold.
    const QString& data_root() const { return m_data_root; }
    QString current_actor() const;
    void set_current_actor(const QString& actor);

    // A connection of its own, outside the store's kept ones, for tools and tests.
    Connection connect() const;
    void initialize();
    // Closes every kept connection (the last one writes the log into the main
    // file); operations are refused from then on.
    void close();
    bool is_closed() const;
    // Between operations the write-ahead log may hold commits the main file
    // lacks. This closes the kept connections, writes the whole log into the
    // main file and cuts it to zero bytes, so that until the next operation
    // the main file alone may be copied or replaced. An operation running on
    // another thread is waited for a few seconds. Raises DatabaseError when it
    // goes on longer or another connection keeps part of the log in use.
    void checkpoint_log() const;
    // The calling thread's kept connection holds at most kib KiB of pages from now on.
    void limit_page_cache(int kib) const;
    // The calling thread's kept connection frees the pages it holds now.
    void release_page_cache() const;
    static QString today_local_key_text();

    // The calling thread's kept connection while an operation runs on it.
    class Lease {
    public:
        // A write lease holds the maintenance lock shared until it ends.
        explicit Lease(const Database& db, TxMode mode = TxMode::Read);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() const { return *m_connection; }
        Connection* operator->() const { return m_connection; }

    private:
        void hold_maintenance();
        bool take_connection();

        const Database& m_db;
        std::optional<MaintenanceHold> m_hold;  // ends after the connection it covers
        bool m_covered = false;                 // no restore replaces the file while this lease runs
        Connection* m_connection = nullptr;
        std::unique_ptr<Connection> m_nested;  // an operation started inside another on this thread
        bool* m_busy = nullptr;
    };

    // One operation = one transaction. write() begins IMMEDIATE.
    template <class F>
    auto write(F&& body) const
    {
        Lease c(*this, TxMode::Write);
        return c->run(TxMode::Write, std::forward<F>(body));
    }
    template <class F>
    auto read(F&& body) const
    {
        Lease c(*this);
        return c->run(TxMode::Read, std::forward<F>(body));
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

    // The operations of one business area each; they live as long as this store.
    AccountStore& accounts() const { return *m_accounts; }
    WithdrawalStore& withdrawals() const { return *m_withdrawals; }
    LoanStore& loans() const { return *m_loans; }
    ExpenseStore& expenses() const { return *m_expenses; }
    SupplierStore& suppliers() const { return *m_suppliers; }
    PurchaseStore& purchases() const { return *m_purchases; }
    CheckStore& checks() const { return *m_checks; }
    LedgerStore& ledger() const { return *m_ledger; }
    SalesStore& sales() const { return *m_sales; }
    SalesInvoiceStore& sales_invoices() const { return *m_sales_invoices; }
    ReportStore& reports() const { return *m_reports; }
    DashboardStore& dashboard() const { return *m_dashboard; }

    std::vector<OperationAuditEntry> list_operation_audit(int limit = 200) const;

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
    void repair_expense_history(Connection& c, bool kept_in_step) const;
    void upgrade_columns_group_c(Connection& c) const;
    void create_indexes(Connection& c) const;
    void remove_untouched_purchase_demo(Connection& c, const QString& now) const;
    void normalize_business_dates(Connection& c, const QString& now) const;
    void convert_money_to_rial(Connection& c, const QString& now) const;

    QString m_path;
    QString m_data_root;
    std::shared_ptr<ActorName> m_actor;
    std::unique_ptr<ConnectionPool> m_pool;
    std::unique_ptr<AccountStore> m_accounts;
    std::unique_ptr<WithdrawalStore> m_withdrawals;
    std::unique_ptr<LoanStore> m_loans;
    std::unique_ptr<ExpenseStore> m_expenses;
    std::unique_ptr<SupplierStore> m_suppliers;
    std::unique_ptr<PurchaseStore> m_purchases;
    std::unique_ptr<CheckStore> m_checks;
    std::unique_ptr<LedgerStore> m_ledger;
    std::unique_ptr<SalesStore> m_sales;
    std::unique_ptr<SalesInvoiceStore> m_sales_invoices;
    std::unique_ptr<ReportStore> m_reports;
    std::unique_ptr<DashboardStore> m_dashboard;
};

// Opens the pharmacy file at path completely, as the composition root needs it:
// schema, upgrades and the ledger's set-up.
std::shared_ptr<Database> open_pharmacy_file(const QString& path);

// Repositories and services are given their store by the composition root;
// there is no default file.
inline std::shared_ptr<Database> require_store(std::shared_ptr<Database> database)
{
    if (!database) throw std::invalid_argument("a pharmacy store is required");
    return database;
}
