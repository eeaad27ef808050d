#include "app/infrastructure/sqlite_database.h"

#include "app/infrastructure/sqlite_database_schema.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/core/paths.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

Database::Database(const QString& path)
    : m_path(path.isEmpty() ? DEFAULT_DB_PATH() : path), m_actor(std::make_shared<QString>(QStringLiteral("system")))
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("cannot create folder %1").arg(folder), 14, 14);
    initialize();
}

Connection Database::connect() const { return Connection(m_path, m_actor); }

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
