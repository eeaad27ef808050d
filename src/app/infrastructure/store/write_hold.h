#pragma once
// The maintenance lock every write to a file of the data folder (a pharmacy
// file or the catalog) holds shared for its transaction, so that it never
// meets a restore replacing the file: it waits for one about a second and is
// then refused with RESTORE_RUNNING_MESSAGE, nothing written.

#include "app/infrastructure/backup/maintenance_lock.h"

#include <QString>

#include <optional>

// A write met a restore that kept the data folder longer than it waits.
extern const QString RESTORE_RUNNING_MESSAGE;
// A read of the catalog did (its connection's closing may write the log).
extern const QString RESTORE_RUNNING_READ_MESSAGE;

// The folder whose maintenance lock covers the files in `folder`, as a
// restore names it: resolved, and the one above for "pharmacies".
QString data_folder_of(const QString& folder);

// Takes the shared hold into `hold` unless this thread already holds the lock
// of data_root (work a restore does under its own hold), or the folder is on a
// read-only file system (where nothing replaces the files and the write meets
// the engine's refusal). Raises StorageError with RESTORE_RUNNING_MESSAGE when
// a restore keeps it longer than a write waits, and with the cannot-open
// message when the lock's files cannot be opened.
void hold_for_write(std::optional<MaintenanceHold>& hold, const QString& data_root,
                    const QString& busy_message = RESTORE_RUNNING_MESSAGE);
