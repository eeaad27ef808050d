/*
 * Keeps the program's settings as texts in one key and value table, and reads the newest entries
 * of the audit log. Writes of every type end in store_setting, which replaces the value under a
 * key that exists. The due alert's two settings are checked strictly when saved and leniently when
 * read, so a damaged stored value still gives a usable number of days.
 */
#include "app/infrastructure/sqlite_database.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/domain/records/settings_records.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString DUE_ALERT_ENABLED_KEY = QStringLiteral("invoice_due_alert_enabled");
const QString DUE_ALERT_DAYS_KEY = QStringLiteral("invoice_due_alert_days");
const QString DUE_ALERT_DAYS_RANGE_MESSAGE = QStringLiteral("بازه هشدار باید بین ۱ تا ۹۰ روز باشد.");
constexpr int DUE_ALERT_MIN_DAYS = 1;
constexpr int DUE_ALERT_MAX_DAYS = 90;
constexpr int DUE_ALERT_DEFAULT_DAYS = 7;

// Needs the caller's write transaction; several calls inside one are saved together or not at all.
void store_setting(Connection& c, const QString& key, const QString& value, const QString& now)
{
    c.execute(QStringLiteral("INSERT INTO app_settings(setting_key, setting_value, updated_at) VALUES (?, ?, ?) "
                             "ON CONFLICT(setting_key) DO UPDATE SET setting_value = excluded.setting_value, "
                             "updated_at = excluded.updated_at"),
              key, value, now);
}

std::optional<QString> stored_setting(Connection& c, const QString& key)
{
    return c.scalar_text(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = ?"), key);
}

// A whole number clamped into the alert range; a number too long for 64 bits
// is still a whole number and clamps by its sign. Anything else gives the default.
int stored_due_alert_days(const std::optional<QString>& stored)
{
    // Only the digits 0 to 9 count, so a number stored in Persian digits gives the default.
    static const QRegularExpression whole_number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = stored.value_or(QString()).trimmed();
    if (!whole_number.match(text).hasMatch()) return DUE_ALERT_DEFAULT_DAYS;
    bool ok = false;
    const qint64 days = text.toLongLong(&ok);
    if (!ok) return text.startsWith(QLatin1Char('-')) ? DUE_ALERT_MIN_DAYS : DUE_ALERT_MAX_DAYS;
    // A stored "+120" gives 90, "0" gives 1, and "7.5" never gets here but gives 7 above.
    return int(std::clamp<qint64>(days, DUE_ALERT_MIN_DAYS, DUE_ALERT_MAX_DAYS));
}

}  // namespace

QString Database::get_setting(const QString& key, const QString& default_value) const
{
    return read([&](Connection& c) { return stored_setting(c, key).value_or(default_value); });
}

void Database::set_setting(const QString& key, const QString& value) const
{
    const QString now = local_now_text();
    write([&](Connection& c) { store_setting(c, key, value, now); });
}

// A bare string literal as value would choose this overload, as pointer to bool beats a conversion
// to QString; pass text as a QString.
void Database::set_setting(const QString& key, bool value) const
{
    set_setting(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Database::set_setting(const QString& key, qint64 value) const { set_setting(key, QString::number(value)); }

InvoiceDueSettings Database::invoice_due_settings() const
{
    return read([](Connection& c) {
        // A missing setting means on; a stored text other than "1" means off.
        const QString enabled = stored_setting(c, DUE_ALERT_ENABLED_KEY).value_or(QStringLiteral("1"));
        const int days = stored_due_alert_days(stored_setting(c, DUE_ALERT_DAYS_KEY));
        return InvoiceDueSettings{.enabled = enabled == QStringLiteral("1"), .days = days};
    });
}

// Both values in one transaction, so the page never leaves a half-saved pair.
void Database::save_invoice_due_settings(bool enabled, qint64 days) const
{
    // Out of range is refused before the transaction starts, so neither value changes.
    if (days < DUE_ALERT_MIN_DAYS || days > DUE_ALERT_MAX_DAYS) throw UserError(DUE_ALERT_DAYS_RANGE_MESSAGE);
    const QString now = local_now_text();
    write([&](Connection& c) {
        store_setting(c, DUE_ALERT_ENABLED_KEY, enabled ? QStringLiteral("1") : QStringLiteral("0"), now);
        store_setting(c, DUE_ALERT_DAYS_KEY, QString::number(days), now);
    });
}

std::vector<OperationAuditEntry> Database::list_operation_audit(int limit) const
{
    return read([&](Connection& c) {
        // SQLite takes a negative LIMIT as no limit, so zero and below are raised to one row. Ids
        // grow with each entry, so descending id is newest first.
        SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM operation_audit_log ORDER BY id DESC LIMIT ?"),
                                       qMax(limit, 1));
        std::vector<OperationAuditEntry> rows;
        while (st.executeStep())
            rows.push_back({.id = sql::int64(st, "id"),
                            .entity_type = sql::text(st, "entity_type"),
                            .entity_id = sql::int64(st, "entity_id"),
                            .action = sql::text(st, "action"),
                            .actor = sql::text(st, "actor"),
                            .created_at = sql::text(st, "created_at")});
        return rows;
    });
}
