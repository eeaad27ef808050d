/*
 * Lays out a data folder on disk for backup tests and gives the means to compare it afterwards.
 * The builder adds a second pharmacy through the service, switches it off, marks each listed store
 * and adds attachments with write_bytes. folder_fingerprint walks a folder and hashes its files
 * through read_bytes, so maps taken before and after an operation can be compared directly.
 */
#include "support/catalog_builders.h"
#include "support/backup_installation.h"

#include "app/infrastructure/sqlite_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

BackupInstallation make_backup_installation(const QString& data_root)
{
    QDir().mkpath(data_root);
    BackupInstallation in{.data_root = data_root};
    in.repository = std::make_shared<PharmacyRepository>(data_root + QStringLiteral("/portfolio.db"));
    in.pharmacies = std::make_unique<PharmacyService>(in.repository, QStringLiteral("system"), owner_guard());
    in.second_id = in.pharmacies->create(PharmacyValues{.name = QStringLiteral("داروخانه دوم"), .code = QStringLiteral("B2")});
    in.pharmacies->set_active(in.second_id, false);
    // The marker holds the pharmacy's own name, so a store restored under the wrong pharmacy can
    // be told apart.
    for (const Pharmacy& p : in.pharmacies->list(true)) {
        Database db(in.pharmacies->database_path(p.id));
        db.set_setting(QStringLiteral("backup_test_marker"), p.name);
        db.checkpoint_log();
    }
    write_bytes(data_root + QStringLiteral("/attachments/receipt-1.pdf"), QByteArray("%PDF-1.4 receipt"));
    write_bytes(data_root + QStringLiteral("/attachments/2026/فاکتور خرید.jpg"), QByteArray(3000, 'j'));
    return in;
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    // QFile::open does not create missing parent folders, which the nested attachment needs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure too, so a test does not go on with a truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QString> folder_fingerprint(const QString& root)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        // Links are tested first because isDir() follows them: a link to a folder would otherwise
        // be recorded as a folder.
        if (info.isSymLink()) out[relative] = QStringLiteral("-> ") + info.symLinkTarget();
        else if (info.isDir()) out[relative + u'/'] = QString();
        else out[relative] = QString::fromLatin1(QCryptographicHash::hash(read_bytes(info.filePath()), QCryptographicHash::Sha256).toHex());
    }
    return out;
}
