// Creating a backup of a whole installation and restoring it: the archive's
// members and manifest, a restore that gives back every byte, refusals that
// leave the data folder as it was, and the release of open stores.
#include "app/application/services/backup_service.h"

#include "app/infrastructure/backup/backup_archive.h"
#include "app/infrastructure/backup/backup_crypto.h"
#include "app/infrastructure/backup/backup_replacement.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/backup_installation.h"
#include "support/test_environment.h"
#include "support/refusal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>

namespace {
// Creating, decrypting and restoring in these tests share this one password. Its letters lie
// outside ASCII, so both sides have to turn it into the same bytes.
const QString BACKUP_PASSWORD = QStringLiteral("رمز بازیابی داروخانه");

// Names come back in the archive's own index order, which lets a test check the order of members
// and not just their presence.
QStringList zip_member_names(const QString& zip_path)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &error);
    QStringList names;
    // An archive that cannot be opened gives an empty list, so the caller's comparison fails
    // instead of the test crashing.
    if (!z) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    zip_discard(z);
    return names;
}

// Gives every test a new installation with its own data folder and a private temp folder, so
// leftovers of a backup or restore can be looked for afterwards.
class BackupServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Qt takes its temp path from TMPDIR on Unix. Pointing it at an otherwise empty folder
        // lets a test see whether work files were left behind.
        temporary = make_temp_folder(QStringLiteral("tmpdir"));
        setenv("TMPDIR", QFile::encodeName(temporary).constData(), 1);
        install = make_backup_installation(make_temp_folder(QStringLiteral("install")));
        // The canonical path has symbolic links resolved. Without this, a temp folder reached
        // through a link would not match the paths compared below, and second_member() would yield
        // steps out of the root.
        root = QDir(install.data_root).canonicalPath();
        work = make_temp_folder(QStringLiteral("work"));
    }
    // The environment belongs to the whole process, so a later test would otherwise inherit this
    // test's temp folder.
    void TearDown() override { unsetenv("TMPDIR"); }

    // The hook captures the fixture and counts its calls, so a service made here must not outlive
    // the test.
    BackupService service()
    {
        return BackupService(*install.pharmacies, {.release_open_stores = [this] { ++releases; }}, owner_guard());
    }
    // The decrypted archive extracted into a fresh folder.
    QString open_archive(const QString& svb)
    {
        // The folder keeps both the decrypted bundle.zip and the extracted payload: member order
        // is read from the first, file bytes from the second.
        const QString folder = make_temp_folder(QStringLiteral("open"));
        decrypt_file(svb, folder + QStringLiteral("/bundle.zip"), BACKUP_PASSWORD);
        extract_zip(folder + QStringLiteral("/bundle.zip"), folder + QStringLiteral("/payload"));
        return folder;
    }
    // Gives the second pharmacy's database in the form the archive uses for member names, relative
    // to the root. The file must still exist, as canonicalFilePath() is empty for a missing one.
    QString second_member() const
    {
        return QDir(root).relativeFilePath(QFileInfo(install.pharmacies->database_path(install.second_id)).canonicalFilePath());
    }

    QString temporary, root, work;
    BackupInstallation install;
    int releases = 0;
};
}  // namespace

TEST_F(BackupServiceTest, AnArchiveHoldsExactlyTheInstallationAndAnOrderedManifest)
{
    const BackupResult result = service().create_backup(BACKUP_PASSWORD);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^backup-\\d{8}-\\d{6}-[0-9a-f]{8}\\.svb$"))
                    .match(QFileInfo(result.path).fileName()).hasMatch()) << result.path.toStdString();
    EXPECT_EQ(QFileInfo(result.path).absolutePath(), root + QStringLiteral("/backups"));
    EXPECT_EQ(result.sha256, file_sha256(result.path));
    EXPECT_EQ(result.encrypted_size, QFileInfo(result.path).size());
    // Two pharmacies mean two pharmacy databases; portfolio.db is a member of its own and is not
    // counted here.
    EXPECT_EQ(result.pharmacy_count, 2);
    EXPECT_EQ(result.format_version, 1);
    EXPECT_EQ(result.app_version, QStringLiteral("1.1.2"));
    EXPECT_TRUE(QDir(temporary).isEmpty()) << "the work folder is removed";

    const QString opened = open_archive(result.path);
    // List equality covers order too: portfolio first, then the pharmacy databases, the
    // attachments, and the manifest last.
    const QStringList expected = {QStringLiteral("portfolio.db"), QStringLiteral("pharmacy.db"), second_member(),
                                  QStringLiteral("attachments/2026/فاکتور خرید.jpg"),
                                  QStringLiteral("attachments/receipt-1.pdf"), QStringLiteral("manifest.json")};
    EXPECT_EQ(zip_member_names(opened + QStringLiteral("/bundle.zip")), expected);

    const QByteArray manifest = read_bytes(opened + QStringLiteral("/payload/manifest.json"));
    // Matching the raw text fixes key order and indentation, which a comparison of parsed values
    // would miss. The pattern is anchored at the start only, so entries after the first are left
    // to the loop below.
    const QRegularExpression layout(QStringLiteral(
        "^\\{\n  \"format_version\": 1,\n  \"app_version\": \"1.1.2\",\n  \"created_at\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\",\n"
        "  \"pharmacy_count\": 2,\n  \"files\": \\[\n    \\{\n      \"path\": \"portfolio.db\",\n      \"sha256\": \"[0-9a-f]{64}\",\n"
        "      \"kind\": \"portfolio\"\n    \\},"));
    EXPECT_TRUE(layout.match(QString::fromUtf8(manifest)).hasMatch()) << manifest.left(400).toStdString();
    EXPECT_TRUE(manifest.contains(QStringLiteral("فاکتور خرید").toUtf8())) << "non-ASCII written as itself";
    const BackupManifest parsed = parse_manifest(manifest);
    // The archive has six members but the manifest lists five, since it does not list itself. A
    // wrong count must stop the test here because the loop indexes fixed lists.
    ASSERT_EQ(parsed.files.size(), 5u);
    const QStringList kinds = {QStringLiteral("portfolio"), QStringLiteral("database"), QStringLiteral("database"),
                               QStringLiteral("attachment"), QStringLiteral("attachment")};
    for (size_t i = 0; i < parsed.files.size(); ++i) {
        EXPECT_EQ(parsed.files[i].path, expected[qsizetype(i)]);
        EXPECT_EQ(parsed.files[i].kind, kinds[qsizetype(i)]);
        EXPECT_EQ(parsed.files[i].sha256, file_sha256(opened + QStringLiteral("/payload/") + parsed.files[i].path));
    }
    EXPECT_EQ(read_bytes(opened + QStringLiteral("/payload/attachments/receipt-1.pdf")), QByteArray("%PDF-1.4 receipt"));
}

TEST_F(BackupServiceTest, ARestoreGivesBackEveryDatabaseAndExactlyTheAttachments)
{
    // This store stays open through the backup and the restore, so the files are replaced while a
    // connection still exists.
    Database open_store(root + QStringLiteral("/pharmacy.db"));
    const BackupResult backup = service().create_backup(BACKUP_PASSWORD);
    const QString opened = open_archive(backup.path);

    // Changes after the backup, some only in the open store's log.
    open_store.set_setting(QStringLiteral("backup_test_marker"), QStringLiteral("after the backup"));
    write_bytes(root + QStringLiteral("/attachments/new.txt"), "new");
    QFile::remove(root + QStringLiteral("/attachments/receipt-1.pdf"));
    // The third pharmacy is created after the backup, so its database has no counterpart in the
    // archive and must survive the restore unchanged.
    const qint64 later = install.pharmacies->create(PharmacyValues{.name = QStringLiteral("سوم"), .code = QStringLiteral("B3")});
    const QString later_file = install.pharmacies->database_path(later);
    const QByteArray later_bytes = read_bytes(later_file);

    const QStringList databases = {QStringLiteral("portfolio.db"), QStringLiteral("pharmacy.db"), second_member()};
    // Unlike the hook in service(), this one also checkpoints the open store's log, because the
    // marker set above may still be there and not in the database file.
    BackupService restorer(*install.pharmacies, {.release_open_stores = [&] {
                                                     ++releases;
                                                     open_store.checkpoint_log();
                                                 }},
                           owner_guard());
    const RestoreResult result = restorer.restore_backup(backup.path, BACKUP_PASSWORD);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(result.manifest.pharmacy_count, 2);
    for (const QString& db : databases) {
        EXPECT_EQ(read_bytes(root + u'/' + db), read_bytes(opened + QStringLiteral("/payload/") + db)) << db.toStdString();
        // SQLite finds these side files by the database's name. A leftover -wal could be replayed
        // into the restored file on the next open.
        for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(QFileInfo::exists(root + u'/' + db + side)) << db.toStdString() << side;
    }
    // The whole folder is compared, so new.txt must be gone and the deleted receipt-1.pdf must be
    // back.
    EXPECT_EQ(folder_fingerprint(root + QStringLiteral("/attachments")),
              folder_fingerprint(opened + QStringLiteral("/payload/attachments")));
    EXPECT_EQ(read_bytes(later_file), later_bytes) << "a file the archive does not hold stays";
    // The marker is read through the connection opened before the restore. It must show the value
    // held in the backup, the first pharmacy's name, and not "after the backup".
    EXPECT_EQ(open_store.get_setting(QStringLiteral("backup_test_marker")), install.pharmacies->get(1)->name)
        << "no stale log reaches the restored file";

    EXPECT_TRUE(QFileInfo(result.emergency_backup).fileName().startsWith(QStringLiteral("emergency-backup-")));
    const QString emergency = open_archive(result.emergency_backup);
    // new.txt was written after the first backup, so finding it here shows that the emergency
    // backup captured the state just before the restore.
    EXPECT_TRUE(QFileInfo::exists(emergency + QStringLiteral("/payload/attachments/new.txt")));
    // Hidden entries are listed as well, since a leftover whose name starts with a dot would
    // otherwise go unnoticed.
    for (const QString& name : QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.contains(QStringLiteral(".restore-")) || name.contains(QStringLiteral(".before-")) ||
                     name == RESTORE_JOURNAL_NAME) << name.toStdString();
    EXPECT_TRUE(QDir(temporary).isEmpty());
}

TEST_F(BackupServiceTest, AnArchiveWithoutAttachmentsLeavesAnEmptyFolder)
{
    // With no attachments in the archive, the restore must still clear later.txt, written after
    // the backup, and leave the folder itself in place.
    QDir(root + QStringLiteral("/attachments")).removeRecursively();
    const BackupResult backup = service().create_backup(BACKUP_PASSWORD);
    write_bytes(root + QStringLiteral("/attachments/later.txt"), "later");
    service().restore_backup(backup.path, BACKUP_PASSWORD);
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/attachments")).isDir());
    EXPECT_TRUE(QDir(root + QStringLiteral("/attachments")).isEmpty());
}

TEST_F(BackupServiceTest, AMissingPharmacyFileFailsTheBackupByNameAndIsNotCreated)
{
    const QString path = install.pharmacies->database_path(install.second_id);
    QFile::remove(path);
    EXPECT_EQ(refusal_of([&] { service().create_backup(BACKUP_PASSWORD); }),
              QStringLiteral("فایل دیتابیس داروخانه «داروخانه دوم» پیدا نشد."));
    // SQLite creates a missing database when it is opened in its default mode, so a backup that
    // simply opened the path could put an empty file in place of the lost one.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(root + QStringLiteral("/backups")).isEmpty());
}

TEST_F(BackupServiceTest, OnlyAUserWithTheBackupRightMayCreateOrRestore)
{
    // The clerk is a signed-in user whose own permission set is empty, so the refusal comes from
    // the missing right and not from a missing session.
    const auto clerk = std::make_shared<UserSession>(UserSession{.user_id = 2, .username = QStringLiteral("clerk"),
                                                                 .role = QStringLiteral("staff"),
                                                                 .custom_permissions = QSet<QString>{}});
    BackupService guarded(*install.pharmacies, {}, AccessGuard(clerk));
    EXPECT_THROW(guarded.create_backup(BACKUP_PASSWORD), PermissionError);
    // The archive named here does not exist. Getting a PermissionError shows that the right is
    // checked before the file is looked at.
    EXPECT_THROW(guarded.restore_backup(root + QStringLiteral("/none.svb"), BACKUP_PASSWORD), PermissionError);
}
