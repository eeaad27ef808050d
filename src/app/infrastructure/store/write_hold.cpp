/*
 * Finds the folder whose maintenance lock covers a file and takes that lock before a write,
 * turning a busy or unopenable lock into a StorageError that carries SQLite's own codes.
 */
#include "app/infrastructure/store/write_hold.h"

#include "app/core/errors.h"
#include "app/infrastructure/store/sqlite_connection.h"

#include <QDir>

#include <sqlite3.h>

#include <chrono>
#include <system_error>

const QString RESTORE_RUNNING_MESSAGE = QStringLiteral(
    "بازیابی نسخه پشتیبان در حال انجام است و تغییر ذخیره نشد. پس از پایان بازیابی دوباره تلاش کنید.");

const QString RESTORE_RUNNING_READ_MESSAGE =
    QStringLiteral("بازیابی نسخه پشتیبان در حال انجام است. پس از پایان بازیابی دوباره تلاش کنید.");

namespace {
// How long a write waits for a restore: the interface never stops longer.
constexpr std::chrono::milliseconds kRestoreWait(1000);
}  // namespace

QString data_folder_of(const QString& folder)
{
    // canonicalPath is empty for a folder that does not exist, so the given path is used then.
    // /data/pharmacies gives /data, and /data stays as it is.
    const QString resolved = QDir(folder).canonicalPath();
    QDir dir(resolved.isEmpty() ? folder : resolved);
    if (dir.dirName() == QLatin1String("pharmacies")) dir.cdUp();
    return dir.absolutePath();
}

void hold_for_write(std::optional<MaintenanceHold>& hold, const QString& data_root, const QString& busy_message)
{
    if (hold || MaintenanceHold::held_here(data_root)) return;
    // When emplace throws, hold is left empty. Only the read-only case then returns normally, so
    // the caller goes on without a hold.
    try {
        hold.emplace(data_root, false, kRestoreWait);
    } catch (const MaintenanceBusy&) {
        throw StorageError(busy_message, SQLITE_BUSY, SQLITE_BUSY);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::read_only_file_system) return;
        throw StorageError(sql::FILE_CANNOT_OPEN_MESSAGE, SQLITE_CANTOPEN, SQLITE_CANTOPEN);
    }
}
