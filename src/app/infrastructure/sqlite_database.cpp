#include "app/infrastructure/sqlite_database.h"

#include "app/infrastructure/purchases/invoice_figures.h"
#include "app/infrastructure/accounts/account_movements.h"
#include "app/infrastructure/accounts/kept_balances.h"
#include "app/infrastructure/accounts/movement_day_figures.h"
#include "app/infrastructure/loans/loan_paid_figures.h"
#include "app/infrastructure/purchases/invoice_company_figures.h"
#include "app/infrastructure/purchases/invoice_overview_figures.h"
#include "app/infrastructure/sales/insurance_claim_figures.h"
#include "app/infrastructure/store/damaged_files.h"

#include "app/infrastructure/sqlite_database_schema.h"
#include "app/infrastructure/sqlite_database_upgrade_steps.h"

#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/ledger/ledger_store.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/dashboard/dashboard_store.h"
#include "app/infrastructure/loans/loan_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/purchases/supplier_store.h"
#include "app/infrastructure/sales/sales_invoice_store.h"
#include "app/infrastructure/sales/sales_store.h"
#include "app/infrastructure/withdrawals/withdrawal_store.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/core/paths.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

// The kept connection of each thread that has used the store. A connection
// remembers which file it opened: when the path comes to name another file (a
// restore renamed over it), the thread's next operation opens the new one.
struct PooledConnection {
    std::unique_ptr<Connection> connection;
    dev_t device = 0;
    ino_t inode = 0;
    bool busy = false;
};

struct ConnectionPool {
    std::mutex guard;
    std::unordered_map<std::thread::id, PooledConnection> connections;
    bool closed = false;
};

namespace {

const QString STORE_CLOSED = QStringLiteral("store is closed");
const QString OPERATION_RUNNING = QStringLiteral("عملیات دیگری روی فایل اطلاعات در حال انجام است. چند لحظه بعد دوباره تلاش کنید.");
// How long letting go of the file waits for an operation of another thread.
constexpr std::chrono::milliseconds kOperationWait(5000);
const QString EMPTY_FILE = QStringLiteral("فایل اطلاعات داروخانه خالی است.");
const QString NEWER_FILE = QStringLiteral(
    "این فایل اطلاعات با نسخه جدیدتری از برنامه ساخته شده است. برای باز کردن آن برنامه را به نسخه جدید ارتقا دهید.");

// An exclusive advisory lock on a folder for as long as it lives.
class FolderTurn {
public:
    explicit FolderTurn(const QString& folder) : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderTurn()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

private:
    int m_fd;
};

bool identify(const QString& path, dev_t& device, ino_t& inode)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// 32 MiB per connection keeps the indexes every write touches at hand in a ten-year file.
std::unique_ptr<Connection> open_kept(const QString& path, std::shared_ptr<const ActorName> actor)
{
    auto c = std::make_unique<Connection>(path, std::move(actor));
    c->exec_script("PRAGMA cache_size = -32768");
    return c;
}

}  // namespace

Database::Database(const QString& path, EmptyFile empty)
    : m_path(path),
      m_actor(std::make_shared<ActorName>(QStringLiteral("system"))),
      m_pool(std::make_unique<ConnectionPool>()),
      m_accounts(std::make_unique<AccountStore>(*this)),
      m_withdrawals(std::make_unique<WithdrawalStore>(*this)),
      m_loans(std::make_unique<LoanStore>(*this)),
      m_expenses(std::make_unique<ExpenseStore>(*this)),
      m_suppliers(std::make_unique<SupplierStore>(*this)),
      m_purchases(std::make_unique<PurchaseStore>(*this)),
      m_checks(std::make_unique<CheckStore>(*this)),
      m_ledger(std::make_unique<LedgerStore>(*this)),
      m_sales(std::make_unique<SalesStore>(*this)),
      m_sales_invoices(std::make_unique<SalesInvoiceStore>(*this)),
      m_reports(std::make_unique<ReportStore>(*this)),
      m_dashboard(std::make_unique<DashboardStore>(*this))
{
    if (m_path.isEmpty()) throw std::invalid_argument("Database needs the path of a pharmacy file");
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("cannot create folder %1").arg(folder), 14, 14);
    m_data_root = data_folder_of(folder);
    // Openings of one folder's files take turns, so a file another process is
    // creating this moment is never seen as a file found empty.
    const FolderTurn turn(folder);
    const QFileInfo file(m_path);
    if (file.exists() && !file.isFile())
        throw StorageError(sql::FILE_CANNOT_OPEN_MESSAGE, SQLITE_CANTOPEN, SQLITE_CANTOPEN);
    if (file.exists() && file.size() == 0 && empty == EmptyFile::Refuse) throw EmptyStoreFileError(EMPTY_FILE);
    initialize();
}

Database::~Database()
{
    close();
}

QString Database::current_actor() const { return m_actor->get(); }
void Database::set_current_actor(const QString& actor) { m_actor->set(actor); }

Connection Database::connect() const { return Connection(m_path, m_actor); }

// A connection still inside an operation on another thread is closed when
// that operation ends.
void Database::close()
{
    // The last connection writes the log into the file as it closes. Closing
    // waits for a restore about as long as a write does, then goes on: by
    // then the file it writes into holds only commits already made.
    std::optional<MaintenanceHold> hold;
    try {
        hold_for_write(hold, m_data_root);
    } catch (const std::exception&) {
    }
    std::lock_guard lock(m_pool->guard);
    m_pool->closed = true;
    std::erase_if(m_pool->connections, [](const auto& entry) { return !entry.second.busy; });
}

bool Database::is_closed() const
{
    std::lock_guard lock(m_pool->guard);
    return m_pool->closed;
}

Database::Lease::Lease(const Database& db, TxMode mode) : m_db(db)
{
    if (mode == TxMode::Write) hold_maintenance();
    // A read that finds its kept connection on a file no longer at the path
    // closes it under the hold, as a write does.
    while (!take_connection()) hold_maintenance();
}

void Database::Lease::hold_maintenance()
{
    hold_for_write(m_hold, m_db.m_data_root);
    m_covered = true;
}

// The file is identified under the hold: a restore cannot rename it between
// this check and the transaction.
bool Database::Lease::take_connection()
{
    const Database& db = m_db;
    ConnectionPool& pool = *db.m_pool;
    dev_t device = 0;
    ino_t inode = 0;
    const bool exists = identify(db.m_path, device, inode);
    std::lock_guard lock(pool.guard);
    if (pool.closed) throw DatabaseError(STORE_CLOSED, SQLITE_MISUSE, SQLITE_MISUSE);
    PooledConnection& kept = pool.connections[std::this_thread::get_id()];
    if (kept.busy) {
        m_nested = std::make_unique<Connection>(db.m_path, db.m_actor);
        m_connection = m_nested.get();
        return true;
    }
    if (kept.connection && (!exists || device != kept.device || inode != kept.inode)) {
        if (!m_covered && !MaintenanceHold::held_here(db.m_data_root)) return false;
        kept.connection.reset();
    }
    if (!kept.connection) {
        kept.connection = open_kept(db.m_path, db.m_actor);
        if (!exists) identify(db.m_path, device, inode);
        kept.device = device;
        kept.inode = inode;
    }
    kept.busy = true;
    m_busy = &kept.busy;
    m_connection = kept.connection.get();
    return true;
}

Database::Lease::~Lease()
{
    if (!m_busy) return;
    ConnectionPool& pool = *m_db.m_pool;
    std::lock_guard lock(pool.guard);
    *m_busy = false;
    if (pool.closed) pool.connections.erase(std::this_thread::get_id());
}

void Database::limit_page_cache(int kib) const
{
    Lease c(*this);
    c->exec_script(("PRAGMA cache_size = -" + std::to_string(kib)).c_str());
}

void Database::release_page_cache() const
{
    Lease c(*this);
    c->exec_script("PRAGMA shrink_memory");
}

void Database::checkpoint_log() const
{
    std::optional<MaintenanceHold> hold;
    try {
        hold_for_write(hold, m_data_root);
    } catch (const StorageError&) {
        throw DatabaseError(RESTORE_RUNNING_MESSAGE, SQLITE_BUSY, SQLITE_BUSY);
    }
    std::unique_lock lock(m_pool->guard);
    // An operation on another thread (a page's read) ends soon; its connection cannot be closed before.
    const auto deadline = std::chrono::steady_clock::now() + kOperationWait;
    const auto running = [this] {
        return std::any_of(m_pool->connections.begin(), m_pool->connections.end(),
                           [](const auto& entry) { return entry.second.busy; });
    };
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) throw DatabaseError(OPERATION_RUNNING, SQLITE_BUSY, SQLITE_BUSY);
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
    }
    m_pool->connections.clear();  // the last of them checkpoints on closing
    Connection c(m_path, m_actor);
    int logged = -1;
    int done = -1;
    const int rc = sqlite3_wal_checkpoint_v2(c.raw().getHandle(), "main", SQLITE_CHECKPOINT_TRUNCATE, &logged, &done);
    if (rc != SQLITE_OK || logged != done) {
        const int code = rc == SQLITE_OK ? SQLITE_BUSY : rc;
        throw DatabaseError(sql::FILE_BUSY_MESSAGE, code, code);
    }
}

std::shared_ptr<Database> open_pharmacy_file(const QString& path)
{
    auto database = std::make_shared<Database>(path);
    // Every table of the file before the ledger's set-up, which keeps the
    // schema version it leaves settled for the next opening.
    database->dashboard().initialize();
    database->ledger().initialize();
    return database;
}

QString Database::today_local_key_text() { return ::today_local_key_text(); }

void check_file_readable(Connection& c)
{
    if (c.scalar_int(QStringLiteral("PRAGMA user_version")).value_or(0) > Database::SCHEMA_VERSION) throw UserError(NEWER_FILE);
    // The first row of every table and whole index reads its root page, where
    // a damaged table fails; the rest is read by the first operation that needs it.
    QStringList probes;
    {
        SQLite::Statement st = c.prepare(QStringLiteral(
            "SELECT type, name, tbl_name FROM sqlite_master WHERE rootpage > 0 "
            "AND (type = 'table' OR (type = 'index' AND (sql IS NULL OR sql NOT LIKE '% WHERE %')))"));
        const auto quoted = [](QString name) -> QString { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
        while (st.executeStep()) {
            const QString name = quoted(sql::text(st, 1));
            probes << (sql::text(st, 0) == QLatin1String("table")
                           ? QStringLiteral("SELECT 1 FROM %1 NOT INDEXED LIMIT 1").arg(name)
                           : QStringLiteral("SELECT 1 FROM %1 INDEXED BY %2 LIMIT 1").arg(quoted(sql::text(st, 2)), name));
        }
    }
    for (const QString& probe : probes) {
        try {
            SQLite::Statement st = c.prepare(probe);
            st.executeStep();
        } catch (const SQLite::Exception& e) {
            const int code = e.getErrorCode() & 0xff;
            if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_IOERR) throw;
            // An index the engine will not scan on its own, or a table of a module
            // this program lacks, says nothing of the file's pages.
        }
    }
}

// Only the journal mode is set outside the transaction; the tables and every
// upgrade are one transaction, so a failed start-up leaves the file as it was.
void Database::initialize()
{
    Lease lease(*this, TxMode::Write);
    Connection& c = *lease;
    // A file once found damaged is checked whole, here only: it was mended or
    // replaced when that finds it sound, and stays refused otherwise. Its kept
    // balances are then worked out anew.
    const bool was_damaged = file_found_damaged(c);
    if (was_damaged) {
        if (!whole_file_sound(c)) throw StorageError(sql::FILE_DAMAGED_MESSAGE, SQLITE_CORRUPT, SQLITE_CORRUPT);
        note_file_sound(c);
    }
    // Read before anything is written: a damaged file fails here, a newer one is refused.
    c.run(TxMode::Read, [](Connection& c) { check_file_readable(c); });
    c.enable_write_ahead_log();
    c.run(TxMode::Write, [this, was_damaged](Connection& c) {
        // A file that has every table skips parsing a script that would create nothing.
        static const QStringList tables = upgrade::created_objects(QString::fromUtf8(schema::SCHEMA_SCRIPT));
        if (!upgrade::all_present(c, tables)) c.raw().exec(schema::SCHEMA_SCRIPT);
        const bool kept_in_step = store::kept_figures_in_step(c, was_damaged);
        const QString now = local_now_text();
        seed_due_alert_settings(c, now);
        upgrade_columns_group_a(c);
        split_legacy_pos_accounts(c, now);
        create_audit_triggers(c);
        upgrade_columns_group_b(c);
        seed_supplier_groups(c, now);
        upgrade_expense_columns(c);
        classify_legacy_expenses(c, now);
        upgrade_recurring_expense_columns(c);
        classify_legacy_recurring_expenses(c, now);
        repair_expense_history(c, kept_in_step);
        upgrade_columns_group_c(c);
        create_indexes(c);
        remove_untouched_purchase_demo(c, now);
        normalize_business_dates(c, now);
        convert_money_to_rial(c, now);
        static const QStringList balances = upgrade::created_objects(QString::fromUtf8(schema::ACCOUNT_BALANCES_SCRIPT));
        if (!upgrade::all_present(c, balances)) c.raw().exec(schema::ACCOUNT_BALANCES_SCRIPT);
        store::keep_invoice_figures(c);
        store::keep_invoice_company_figures(c);
        store::keep_invoice_overview_figures(c);
        store::keep_insurance_claim_figures(c);
        store::keep_loan_paid_figures(c);
        store::keep_movement_search_edits(c);
        store::keep_movement_day_figures(c);
        // Last of the schema's changes, so the version it records is the one the next opening finds.
        store::keep_account_balances(c, kept_in_step);
        if (c.scalar_int(QStringLiteral("PRAGMA user_version")).value_or(0) != SCHEMA_VERSION)
            c.raw().exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
    });
}

void Database::seed_due_alert_settings(Connection& c, const QString& now) const
{
    for (const auto& [key, value] : {std::pair{"invoice_due_alert_enabled", "1"}, std::pair{"invoice_due_alert_days", "7"}})
        c.execute(QStringLiteral("INSERT OR IGNORE INTO app_settings(setting_key, setting_value, updated_at) VALUES (?, ?, ?)"),
                  key, value, now);
}

void Database::create_audit_triggers(Connection& c) const
{
    static const std::vector<QString> statements = schema::audit_trigger_statements();
    static const QStringList triggers = upgrade::created_objects(QStringList(statements.begin(), statements.end()).join(u' '));
    if (upgrade::all_present(c, triggers)) return;
    for (const QString& statement : statements) c.execute(statement);
}

// Only an empty table is seeded: a user's own groups, even all inactive, stay.
void Database::seed_supplier_groups(Connection& c, const QString& now) const
{
    if (c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM company_groups")).value_or(0) > 0) return;
    for (const char* name : schema::SUPPLIER_GROUP_SEEDS)
        c.execute(QStringLiteral("INSERT INTO company_groups(name, is_active, created_at, updated_at) VALUES (?, 1, ?, ?)"),
                  name, now, now);
}
