#include "app/infrastructure/sqlite_database.h"

#include "app/infrastructure/sqlite_database_schema.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/core/paths.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <mutex>
#include <utility>

// Every operation still opens, uses and closes its own connection; this idle
// one only keeps the engine's shared cache of the file alive between them, so
// an operation does not parse the whole schema (some 60 KB of triggers) anew
// and the log is not checkpointed at every close. It is re-opened when the
// path comes to name another file (a restore renamed over it); closing it, the
// last connection, checkpoints the log into the main file.
struct SchemaAnchor {
    std::mutex guard;
    std::unique_ptr<Connection> connection;
    dev_t device = 0;
    ino_t inode = 0;
};

namespace {
bool identify(const QString& path, dev_t& device, ino_t& inode)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}
}  // namespace

Database::Database(const QString& path)
    : m_path(path.isEmpty() ? DEFAULT_DB_PATH() : path),
      m_actor(std::make_shared<QString>(QStringLiteral("system"))),
      m_anchor(std::make_shared<SchemaAnchor>())
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("cannot create folder %1").arg(folder), 14, 14);
    initialize();
}

Connection Database::connect() const
{
    {
        std::lock_guard lock(m_anchor->guard);
        dev_t device = 0;
        ino_t inode = 0;
        const bool exists = identify(m_path, device, inode);
        if (m_anchor->connection && (!exists || device != m_anchor->device || inode != m_anchor->inode))
            m_anchor->connection.reset();
        if (exists && !m_anchor->connection) {
            m_anchor->connection = std::make_unique<Connection>(m_path, nullptr, true);
            // The page cache is the shared one, set once: 32 MiB keeps the
            // indexes every write touches at hand in a ten-year file.
            m_anchor->connection->raw().exec("PRAGMA cache_size = -32768");
            m_anchor->device = device;
            m_anchor->inode = inode;
        }
    }
    return Connection(m_path, m_actor, true);
}

void Database::checkpoint_log() const
{
    std::lock_guard lock(m_anchor->guard);
    m_anchor->connection.reset();  // as the last connection it checkpoints on closing
    Connection c(m_path, m_actor);
    int logged = -1;
    int done = -1;
    const int rc = sqlite3_wal_checkpoint_v2(c.raw().getHandle(), "main", SQLITE_CHECKPOINT_TRUNCATE, &logged, &done);
    if (rc != SQLITE_OK || logged != done) {
        const int code = rc == SQLITE_OK ? SQLITE_BUSY : rc;
        throw DatabaseError(QStringLiteral("checkpoint incomplete: %1").arg(QString::fromUtf8(sqlite3_errstr(code))),
                            code, code);
    }
}

QString Database::today_local_key_text() { return ::today_local_key_text(); }

// Only the journal mode is set outside the transaction; the tables and every
// upgrade are one transaction, so a failed start-up leaves the file as it was.
void Database::initialize()
{
    Connection c = connect();
    c.enable_write_ahead_log();
    c.run(TxMode::Write, [this](Connection& c) {
        c.raw().exec(schema::SCHEMA_SCRIPT);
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
        repair_expense_history(c);
        upgrade_columns_group_c(c);
        create_indexes(c);
        remove_untouched_purchase_demo(c, now);
        normalize_business_dates(c, now);
        convert_money_to_rial(c, now);
        c.raw().exec(schema::ACCOUNT_BALANCES_SCRIPT);
        c.raw().exec(schema::ACCOUNT_BALANCES_REFRESH);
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
    for (const QString& statement : schema::audit_trigger_statements()) c.execute(statement);
}

// Only an empty table is seeded: a user's own groups, even all inactive, stay.
void Database::seed_supplier_groups(Connection& c, const QString& now) const
{
    if (c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM company_groups")).value_or(0) > 0) return;
    for (const char* name : schema::SUPPLIER_GROUP_SEEDS)
        c.execute(QStringLiteral("INSERT INTO company_groups(name, is_active, created_at, updated_at) VALUES (?, 1, ?, ?)"),
                  name, now, now);
}
