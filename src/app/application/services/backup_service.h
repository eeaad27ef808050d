#pragma once
// Saves the whole installation into one encrypted backup file and puts an
// installation back from one. Runs on a worker thread; the composition root
// hands it a way to release the program's open stores before files are
// replaced (see backup_replacement.h).

#include "app/application/services/access_guard.h"
#include "app/domain/records/backup_records.h"

#include <QString>

#include <functional>

class PharmacyService;

struct BackupStoreControl {
    // Closes every open store of the data folder, or checkpoints its log and
    // lets go of the file (Database::close() / checkpoint_log()). Called under
    // the exclusive maintenance hold, right before files are replaced.
    std::function<void()> release_open_stores;
};

// Whole percent of the running call, with a short step name ("snapshot",
// "archive", "encrypt", "decrypt", "check", "emergency", "replace").
using BackupProgress = std::function<void(int percent, const QString& step)>;

// Removes the work folders that a killed backup or restore left in the
// temporary folder (they hold the books in clear); those in use stay. Runs
// at start-up. Gives how many were removed.
int sweep_backup_work_folders();

class BackupService {
public:
    BackupService(const PharmacyService& pharmacy_service, BackupStoreControl control, AccessGuard guard);

    const QString& data_root() const { return m_data_root; }
    const QString& local_backup_root() const { return m_local_backup_root; }
    void set_progress(BackupProgress progress) { m_progress = std::move(progress); }

    BackupResult create_backup(const QString& password, bool emergency = false) const;
    RestoreResult restore_backup(const QString& encrypted_path, const QString& password) const;

private:
    RestoreResult restore_from(const QString& encrypted_path, const QString& password) const;
    BackupResult write_backup(const QString& password, bool emergency, int from, int to) const;
    void report(int percent, const QString& step) const;

    const PharmacyService& m_pharmacy_service;
    BackupStoreControl m_control;
    AccessGuard m_guard;
    QString m_data_root;
    QString m_local_backup_root;
    BackupProgress m_progress;
};
