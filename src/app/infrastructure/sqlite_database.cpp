#include "app/infrastructure/sqlite_database.h"

#include "app/core/local_dates.h"
#include "app/core/paths.h"

#include <QDir>
#include <QFileInfo>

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

void Database::initialize()
{
    // Filled in with the schema; see sqlite_database_schema.cpp.
}
