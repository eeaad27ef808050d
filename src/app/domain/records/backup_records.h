#pragma once
// The backup archive's manifest and what creating and restoring report.

#include <QString>
#include <QtGlobal>

#include <vector>

inline constexpr int BACKUP_FORMAT_VERSION = 1;

struct BackupFileEntry {
    QString path;    // member name, also its path below the data folder
    QString sha256;
    QString kind;    // "portfolio", "database" or "attachment"
};

struct BackupManifest {
    qint64 format_version = BACKUP_FORMAT_VERSION;
    QString app_version;
    QString created_at;
    qint64 pharmacy_count = 0;
    std::vector<BackupFileEntry> files;
};

struct BackupResult {
    QString path;
    QString sha256;
    qint64 encrypted_size = 0;
    qint64 pharmacy_count = 0;
    qint64 format_version = BACKUP_FORMAT_VERSION;
    QString app_version;
};

struct RestoreResult {
    BackupManifest manifest;
    QString emergency_backup;
};
