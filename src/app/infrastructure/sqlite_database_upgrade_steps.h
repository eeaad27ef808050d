#pragma once
// Pieces shared by the start-up upgrades: table and column lookups, the
// one-time markers, and the dropping and re-creating of triggers by name.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace upgrade {

// The table's column names in lower case (the engine compares them without ASCII case).
QSet<QString> column_names(Connection& c, const QString& table);
QSet<QString> table_names(Connection& c);

// The tables, indexes and triggers that "CREATE ... IF NOT EXISTS" statements
// make, as "type name" in lower case.
QStringList created_objects(const QString& statements);
// Whether the file holds every one of them already, so that a script made of
// those statements alone would change nothing.
bool all_present(Connection& c, const QStringList& objects);

bool marker_present(Connection& c, const char* key);
void write_marker(Connection& c, const char* key, const QString& value, const QString& now);

struct KeptTrigger {
    QString name;
    QString sql;
};

// Drops every trigger with stored text whose name matches one of the LIKE
// patterns, and returns them in ascending order of name.
std::vector<KeptTrigger> drop_triggers(Connection& c, std::initializer_list<const char*> patterns);
// Re-creates them from their kept text, one statement each, in the given order.
void recreate_triggers(Connection& c, const std::vector<KeptTrigger>& triggers);

// Runs body with the closed-period guards dropped and puts them back unchanged,
// so rows dated inside a closed period can be rewritten; the posting triggers stay.
template <class F>
void with_period_guards_suspended(Connection& c, F&& body)
{
    const std::vector<KeptTrigger> guards = drop_triggers(c, {"guard_%"});
    body();
    recreate_triggers(c, guards);
}

}  // namespace upgrade
