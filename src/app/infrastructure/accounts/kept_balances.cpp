#include "app/infrastructure/accounts/kept_balances.h"

#include "app/core/clock.h"
#include "app/infrastructure/sqlite_database.h"
#include "app/infrastructure/sqlite_database_schema.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace store {

namespace {

// The schema's version at the last pass over the movements. The engine changes
// the version with every change to the schema, so a trigger dropped, made or
// replaced since, by this program or any other, brings the pass back.
const char* const SETTLED_KEY = "account_balances_settled_schema_version";

struct PendingRecounts {
    std::mutex guard;
    std::atomic<bool> any{false};
    std::set<std::string> done;  // files worked out anew since
};

PendingRecounts& pending()
{
    static PendingRecounts recounts;
    return recounts;
}

std::string file_of(Connection& c)
{
    const char* name = sqlite3_db_filename(c.raw().getHandle(), "main");
    return name ? std::string(name) : std::string();
}

// Whether an interrupted restore asks this file to be worked out anew; it asks once.
bool restore_asks_recount(Connection& c)
{
    PendingRecounts& p = pending();
    if (!p.any) return false;
    std::lock_guard lock(p.guard);
    return p.done.insert(file_of(c)).second;
}

std::optional<qint64> settled_version(Connection& c)
{
    const std::optional<QString> stored =
        c.scalar_text(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = ?"), SETTLED_KEY);
    bool ok = false;
    const qint64 version = stored ? stored->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(version) : std::nullopt;
}

}  // namespace

bool kept_figures_in_step(Connection& c, bool file_was_damaged)
{
    const qint64 version = c.scalar_int(QStringLiteral("PRAGMA schema_version")).value_or(-1);
    const bool upgraded = c.scalar_int(QStringLiteral("PRAGMA user_version")).value_or(0) != Database::SCHEMA_VERSION;
    const bool restored = restore_asks_recount(c);
    const std::optional<qint64> settled = settled_version(c);
    return !upgraded && !file_was_damaged && !restored && settled && *settled == version;
}

void keep_account_balances(Connection& c, bool kept_in_step)
{
    const qint64 version = c.scalar_int(QStringLiteral("PRAGMA schema_version")).value_or(-1);
    const std::optional<qint64> settled = settled_version(c);
    if (kept_in_step && settled && *settled == version) return;
    c.raw().exec(schema::ACCOUNT_BALANCES_REFRESH);
    c.execute(QStringLiteral("INSERT INTO app_settings(setting_key, setting_value, updated_at) VALUES (?1, ?2, ?3) "
                             "ON CONFLICT(setting_key) DO UPDATE SET setting_value = excluded.setting_value, "
                             "updated_at = excluded.updated_at WHERE setting_value IS NOT excluded.setting_value"),
              SETTLED_KEY, QString::number(version), local_now_text());
}

void recount_balances_at_next_openings()
{
    PendingRecounts& p = pending();
    std::lock_guard lock(p.guard);
    p.done.clear();
    p.any = true;
}

}  // namespace store
