/*
 * Reads the schema catalogue and app_settings through the caller's connection so that upgrades can
 * tell what a database already holds, and takes triggers out of the way while rows are rewritten.
 * Lookups fold names to lower case, so callers must ask in lower case too. Dropped triggers exist
 * only in the returned list until it is handed back for re-creation, so the caller has to keep it
 * across its work.
 */
#include "app/infrastructure/sqlite_database_upgrade_steps.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace upgrade {

QSet<QString> column_names(Connection& c, const QString& table)
{
    QSet<QString> names;
    SQLite::Statement st = c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), table);
    while (st.executeStep()) names.insert(sql::text(st, "name").toLower());
    return names;
}

QSet<QString> table_names(Connection& c)
{
    QSet<QString> names;
    SQLite::Statement st = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (st.executeStep()) names.insert(sql::text(st, "name").toLower());
    return names;
}

QStringList created_objects(const QString& statements)
{
    // Group 1 is the kind and group 2 the bare name: CREATE TABLE IF NOT EXISTS "Loans" becomes
    // "table loans", the same form all_present builds from the catalogue.
    static const QRegularExpression creation(
        QStringLiteral("CREATE\\s+(TABLE|INDEX|TRIGGER)\\s+IF\\s+NOT\\s+EXISTS\\s+\"?(\\w+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList objects;
    for (const QRegularExpressionMatch& m : creation.globalMatch(statements))
        objects << (m.captured(1) + QLatin1Char(' ') + m.captured(2)).toLower();
    return objects;
}

bool all_present(Connection& c, const QStringList& objects)
{
    QSet<QString> present;
    SQLite::Statement st = c.query(QStringLiteral("SELECT type, name FROM sqlite_master"));
    while (st.executeStep()) present.insert((sql::text(st, 0) + QLatin1Char(' ') + sql::text(st, 1)).toLower());
    // An empty list counts as present.
    return std::all_of(objects.begin(), objects.end(), [&](const QString& o) { return present.contains(o); });
}

bool marker_present(Connection& c, const char* key)
{
    // Only the key's existence counts; a marker whose value is "0" is still present.
    return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE setting_key = ?"), key).value_or(0) > 0;
}

void write_marker(Connection& c, const char* key, const QString& value, const QString& now)
{
    c.execute(QStringLiteral("INSERT INTO app_settings(setting_key, setting_value, updated_at) VALUES (?, ?, ?)"), key,
              value, now);
}

std::vector<KeptTrigger> drop_triggers(Connection& c, std::initializer_list<const char*> patterns)
{
    // Everything is collected before the first drop, so the catalogue is not changed while it is
    // being read.
    std::vector<KeptTrigger> kept;
    for (const char* pattern : patterns) {
        SQLite::Statement st = c.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' "
                                                      "AND sql IS NOT NULL AND name LIKE ?"),
                                       pattern);
        while (st.executeStep()) {
            KeptTrigger t{sql::text(st, "name"), sql::text(st, "sql")};
            // A name matching two patterns is kept once; a second DROP of it would fail.
            const bool seen =
                std::any_of(kept.begin(), kept.end(), [&](const KeptTrigger& k) { return k.name == t.name; });
            if (!seen) kept.push_back(std::move(t));
        }
    }
    // Comparing UTF-8 bytes makes the order independent of the order of the patterns.
    std::sort(kept.begin(), kept.end(),
              [](const KeptTrigger& a, const KeptTrigger& b) { return a.name.toUtf8() < b.name.toUtf8(); });
    for (const KeptTrigger& t : kept) c.execute(QStringLiteral("DROP TRIGGER %1").arg(sql::quote_identifier(t.name)));
    return kept;
}

namespace {

// The kept text comes from the file, so it is prepared as exactly one
// statement, and only a trigger definition is run.
void execute_one_trigger_definition(Connection& c, const KeptTrigger& t)
{
    if (!t.sql.trimmed().startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive))
        throw DatabaseError(QStringLiteral("stored text of trigger %1 is not a trigger definition").arg(t.name),
                            SQLITE_ERROR, SQLITE_ERROR);
    const QByteArray text = t.sql.toUtf8();
    sqlite3* handle = c.raw().getHandle();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // Prepare compiles only the first statement and points tail at whatever follows it, which is
    // how a second one is noticed before anything runs.
    const int prepared = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, &tail);
    if (prepared != SQLITE_OK) throw SQLite::Exception(handle, prepared);
    const QByteArray rest = QByteArray(tail).trimmed();
    if (!rest.isEmpty() && rest != ";") {
        sqlite3_finalize(statement);
        throw DatabaseError(QStringLiteral("stored text of trigger %1 holds more than one statement").arg(t.name),
                            SQLITE_ERROR, SQLITE_ERROR);
    }
    const int stepped = sqlite3_step(statement);
    if (stepped != SQLITE_DONE) {
        // Built before finalizing, while the connection still reports this failure.
        SQLite::Exception failure(handle, stepped);
        sqlite3_finalize(statement);
        throw failure;
    }
    sqlite3_finalize(statement);
}

}  // namespace

void recreate_triggers(Connection& c, const std::vector<KeptTrigger>& triggers)
{
    // A throw here leaves the remaining triggers dropped, so dropping and re-creating belong in
    // one transaction.
    for (const KeptTrigger& t : triggers) execute_one_trigger_definition(c, t);
}

}  // namespace upgrade
