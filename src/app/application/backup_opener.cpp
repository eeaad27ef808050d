/*
 * Connects the backup service to the catalog and to the store currently open. `OpenStoreSlot` is
 * shared between threads: one sets the store, and a callback given to the service releases it.
 */
#include "app/application/backup_opener.h"

#include "app/application/services/backup_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void OpenStoreSlot::set(const std::shared_ptr<Database>& database)
{
    std::lock_guard lock(m_mutex);
    // Held weakly, so the slot never keeps a closed pharmacy's store alive.
    m_database = database;
}

void OpenStoreSlot::release() const
{
    // The strong pointer keeps the store alive through the checkpoint, which runs after the mutex
    // is freed so that `set` need not wait for it.
    std::shared_ptr<Database> database;
    {
        std::lock_guard lock(m_mutex);
        database = m_database.lock();
    }
    if (database && !database->is_closed()) database->checkpoint_log();
}

std::shared_ptr<BackupService> open_backup_service(std::shared_ptr<PharmacyService> pharmacies,
                                                   std::shared_ptr<const UserSession> session,
                                                   std::shared_ptr<OpenStoreSlot> stores)
{
    // Members die in reverse order, so the service goes before the catalog it refers to. The
    // returned pointer shares ownership of the whole struct.
    struct Held {
        std::shared_ptr<PharmacyService> pharmacies;
        BackupService service;
    };
    const PharmacyService& catalog = *require_dependency(pharmacies);
    BackupStoreControl control{.release_open_stores = [stores] {
        if (stores) stores->release();
    }};
    auto held = std::make_shared<Held>(Held{std::move(pharmacies), BackupService(catalog, std::move(control),
                                                                                  AccessGuard(std::move(session)))});
    return std::shared_ptr<BackupService>(held, &held->service);
}

QStringList keep_newest_copies(QStringList kept, const QString& path, const QString& folder, int limit)
{
    // Re-adding a path makes it the newest: [a, b, c] plus b with limit 2 becomes [a, c, b], then
    // a is dropped, leaving [c, b].
    kept.removeAll(path);
    kept.append(path);
    const QString root = QFileInfo(folder).canonicalFilePath();
    while (kept.size() > limit) {
        const QFileInfo old(kept.takeFirst());
        // The list lives in a settings file: only a regular file directly in the folder goes.
        if (!root.isEmpty() && old.isFile() && !old.isSymLink() && old.canonicalPath() == root)
            QFile::remove(old.canonicalFilePath());
    }
    return kept;
}
