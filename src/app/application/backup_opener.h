#pragma once
// The composition root's entry for cloud backup: the backup service over the
// catalog for a signed-in session, with the store a restore must let go of.

#include "app/domain/auth.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class BackupService;
class Database;
class PharmacyService;

// The window's current pharmacy file. Set on the interface thread when the
// window opens or switches; released from the worker thread during a restore.
class OpenStoreSlot {
public:
    void set(const std::shared_ptr<Database>& database);
    // Writes the log into the file and lets the kept connections go; nothing
    // when the store is gone.
    void release() const;

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<Database> m_database;
};

// The service keeps the catalog service alive as long as itself.
std::shared_ptr<BackupService> open_backup_service(std::shared_ptr<PharmacyService> pharmacies,
                                                   std::shared_ptr<const UserSession> session,
                                                   std::shared_ptr<OpenStoreSlot> stores);

// Automatic backups leave a local copy each; `kept` lists them oldest first.
// Adds `path`, deletes the oldest ones inside `folder` beyond `limit`, and
// returns the list that remains.
QStringList keep_newest_copies(QStringList kept, const QString& path, const QString& folder, int limit);
