#include "app/infrastructure/store/write_hold.h"

#include "app/core/errors.h"

#include <QDir>

#include <sqlite3.h>

#include <chrono>

const QString RESTORE_RUNNING_MESSAGE = QStringLiteral(
    "بازیابی نسخه پشتیبان در حال انجام است و تغییر ذخیره نشد. پس از پایان بازیابی دوباره تلاش کنید.");

namespace {
// How long a write waits for a restore: the interface never stops longer.
constexpr std::chrono::milliseconds kRestoreWait(1000);
}  // namespace

QString data_folder_of(const QString& folder)
{
    const QString resolved = QDir(folder).canonicalPath();
    QDir dir(resolved.isEmpty() ? folder : resolved);
    if (dir.dirName() == QLatin1String("pharmacies")) dir.cdUp();
    return dir.absolutePath();
}

void hold_for_write(std::optional<MaintenanceHold>& hold, const QString& data_root)
{
    if (hold || MaintenanceHold::held_here(data_root)) return;
    try {
        hold.emplace(data_root, false, kRestoreWait);
    } catch (const MaintenanceBusy&) {
        throw StorageError(RESTORE_RUNNING_MESSAGE, SQLITE_BUSY, SQLITE_BUSY);
    }
}
