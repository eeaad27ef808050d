/*
 * Builds the stamp by which callers decide whether figures read earlier still hold.
 */
#include "app/infrastructure/store/file_stamp.h"

#include "app/infrastructure/store/sqlite_connection.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

FileStamp file_stamp(Connection& c, const QString& path)
{
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    // data_version moves only for commits of other connections and the change total only for this
    // one's, so neither alone would do.
    return {.connection = c.raw().getHandle(),
            .data_version = c.scalar_int(QStringLiteral("PRAGMA data_version")).value_or(0),
            .changes = sqlite3_total_changes64(c.raw().getHandle()),
            .file_id = ::stat(file.constData(), &st) == 0 ? qint64(st.st_ino) : -1};
}
