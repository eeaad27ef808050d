#pragma once
// A small installation for the backup tests: a catalog with an active and an
// inactive pharmacy, their files and an attachments tree; and a fingerprint of
// a whole folder, to show that a refused restore changed nothing.

#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

struct BackupInstallation {
    QString data_root;
    std::shared_ptr<PharmacyRepository> repository;
    std::unique_ptr<PharmacyService> pharmacies;
    qint64 second_id = 0;  // inactive
};

// Under `data_root`: "portfolio.db", "pharmacy.db", one "pharmacies/<hex>.db"
// (inactive) and "attachments/" with a nested file and a Persian name.
BackupInstallation make_backup_installation(const QString& data_root);

void write_bytes(const QString& path, const QByteArray& bytes);
QByteArray read_bytes(const QString& path);

// Relative path -> content digest for files ("/" suffix for folders), every
// entry below `root`, links included as links.
QMap<QString, QString> folder_fingerprint(const QString& root);
