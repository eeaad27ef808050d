// Every refusal of a restore leaves the data folder byte for byte as it was
// and writes no emergency backup.
#include "app/application/services/backup_service.h"

#include "app/infrastructure/backup/backup_archive.h"
#include "app/infrastructure/backup/backup_crypto.h"
#include "support/catalog_builders.h"
#include "support/backup_installation.h"
#include "support/test_environment.h"
#include "support/refusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

namespace {
const QString BACKUP_RESTORE_REFUSALS_PASSWORD = QStringLiteral("رمز بازیابی داروخانه");

// A ZIP written member by member, stored without compression, so a changed
// byte of the file is a changed byte of a member.
void stored_zip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& members)
{
    // libzip writes nothing until zip_close, and the 0 passed to zip_source_buffer leaves the
    // bytes with the caller, so `members` has to stay alive and unchanged until the close at the
    // end.
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : members) {
        zip_source_t* s = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0);
        // libzip would deflate a member by default; then the CRC case could not find its run of
        // letters in the file.
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

struct Archive {
    QString payload;
    BackupManifest manifest;
};

// SetUp makes one real backup and unpacks it again, so a case starts from an archive that would
// restore and spoils a single thing in it. A case may change `manifest` before it calls sealed();
// the test puts it back before the next case.
class RestoreRefusals : public testing::Test {
protected:
    void SetUp() override
    {
        install = make_backup_installation(make_temp_folder(QStringLiteral("install")));
        root = QDir(install.data_root).canonicalPath();
        BackupService service(*install.pharmacies, {}, owner_guard());
        // The only file the test expects in the backups folder at the end, and the archive the
        // wrong-password case uses unchanged.
        good = service.create_backup(BACKUP_RESTORE_REFUSALS_PASSWORD).path;
        const QString opened = make_temp_folder(QStringLiteral("opened"));
        // Undoes the two layers of a backup in turn, the encryption and then the ZIP, so the
        // members can be edited in clear.
        decrypt_file(good, opened + QStringLiteral("/bundle.zip"), BACKUP_RESTORE_REFUSALS_PASSWORD);
        extract_zip(opened + QStringLiteral("/bundle.zip"), opened + QStringLiteral("/payload"));
        payload = opened + QStringLiteral("/payload");
        manifest = parse_manifest(read_bytes(payload + QStringLiteral("/manifest.json")));
    }

    // The payload's members with `edit` applied to a copy, zipped and encrypted.
    QString sealed(const std::function<void(std::vector<std::pair<QString, QByteArray>>&)>& edit)
    {
        std::vector<std::pair<QString, QByteArray>> members;
        // Members keep the manifest's order, with manifest.json added last. The cases count on
        // this: m[1] is taken as pharmacy.db, m[3] is the file of manifest.files[3], and the last
        // member is the manifest.
        for (const BackupFileEntry& e : manifest.files) members.emplace_back(e.path, read_bytes(payload + u'/' + e.path));
        // Written from the fixture's manifest as it is now, so a digest a case has already
        // replaced there goes into the archive.
        members.emplace_back(QStringLiteral("manifest.json"), manifest_json(manifest));
        // Runs after the manifest was written out: a member changed here no longer matches its
        // digest, unless the case set the new digest beforehand.
        edit(members);
        const QString folder = make_temp_folder(QStringLiteral("case"));
        stored_zip(folder + QStringLiteral("/bundle.zip"), members);
        encrypt_file(folder + QStringLiteral("/bundle.zip"), folder + QStringLiteral("/case.svb"), BACKUP_RESTORE_REFUSALS_PASSWORD);
        return folder + QStringLiteral("/case.svb");
    }
    QString with_manifest(const std::function<void(QJsonObject&)>& edit)
    {
        // Edits the manifest as JSON and not as a BackupManifest, so a case can remove a field or
        // give it a value the program itself would not write. The files beside it stay as they
        // were.
        return sealed([&](auto& members) {
            QJsonObject doc = QJsonDocument::fromJson(members.back().second).object();
            edit(doc);
            members.back().second = QJsonDocument(doc).toJson();
        });
    }

    BackupInstallation install;
    QString root, good, payload;
    BackupManifest manifest;
};

// One element of the manifest's "files" array, for cases that list a file the backup did not list.
QJsonObject entry(const QString& path, const QString& sha, const QString& kind)
{
    return {{QStringLiteral("path"), path}, {QStringLiteral("sha256"), sha}, {QStringLiteral("kind"), kind}};
}
}  // namespace

TEST_F(RestoreRefusals, EachRefusalLeavesTheDataFolderAsItWas)
{
    const QString changed = QStringLiteral("یکی از فایلهای بکاپ ناقص یا تغییریافته است.");
    // `archive` is a function because each archive is built inside the loop, after the manifest
    // was reset; built with the table, they would all see the changes of the cases that alter it.
    struct Case {
        const char* what;
        std::function<QString()> archive;
        QString password;
        QString message;
    };
    const std::vector<Case> cases = {
        {"member outside the folder",
         [&] { return sealed([](auto& m) { m.emplace_back(QStringLiteral("../evil.txt"), "x"); }); }, BACKUP_RESTORE_REFUSALS_PASSWORD,
         QStringLiteral("فایل پشتیبان حاوی مسیر ناامن است.")},
        {"not a ZIP archive",
         [&]() -> QString {
             // The encryption is sound and the password right, so the refusal has to come from
             // opening the decrypted content as a ZIP.
             const QString folder = make_temp_folder(QStringLiteral("nozip"));
             write_bytes(folder + QStringLiteral("/plain"), QByteArray(5000, 'z'));
             encrypt_file(folder + QStringLiteral("/plain"), folder + QStringLiteral("/n.svb"), BACKUP_RESTORE_REFUSALS_PASSWORD);
             return folder + QStringLiteral("/n.svb");
         },
         BACKUP_RESTORE_REFUSALS_PASSWORD, QStringLiteral("محتوای نسخه پشتیبان معتبر نیست.")},
        {"a member fails its CRC",
         [&]() -> QString {
             const QString folder = make_temp_folder(QStringLiteral("crc"));
             // The 4000 equal letters are easy to find in the stored file. Replacing the one at
             // offset 2000, well inside the run, leaves the ZIP's structure intact while the
             // recorded CRC still belongs to the old bytes.
             stored_zip(folder + QStringLiteral("/b.zip"), {{QStringLiteral("attachments/x.txt"), QByteArray(4000, 'a')},
                                                            {QStringLiteral("manifest.json"), manifest_json(manifest)}});
             QByteArray zip = read_bytes(folder + QStringLiteral("/b.zip"));
             const qsizetype at = zip.indexOf(QByteArray(4000, 'a'));
             zip[at + 2000] = 'b';
             write_bytes(folder + QStringLiteral("/b.zip"), zip);
             encrypt_file(folder + QStringLiteral("/b.zip"), folder + QStringLiteral("/c.svb"), BACKUP_RESTORE_REFUSALS_PASSWORD);
             return folder + QStringLiteral("/c.svb");
         },
         BACKUP_RESTORE_REFUSALS_PASSWORD, QStringLiteral("محتوای نسخه پشتیبان معتبر نیست.")},
        {"no manifest", [&] { return sealed([](auto& m) { m.pop_back(); }); }, BACKUP_RESTORE_REFUSALS_PASSWORD,
         QStringLiteral("فایل راهنمای نسخه پشتیبان پیدا نشد.")},
        {"format version 2",
         [&] { return with_manifest([](QJsonObject& d) { d[QStringLiteral("format_version")] = 2; }); }, BACKUP_RESTORE_REFUSALS_PASSWORD,
         QStringLiteral("نسخه قالب بکاپ پشتیبانی نمیشود.")},
        {"format version missing",
         [&] { return with_manifest([](QJsonObject& d) { d.remove(QStringLiteral("format_version")); }); }, BACKUP_RESTORE_REFUSALS_PASSWORD,
         QStringLiteral("نسخه قالب بکاپ پشتیبانی نمیشود.")},
        {"a member differs from its digest",
         [&] { return sealed([](auto& m) { m[3].second.append('!'); }); }, BACKUP_RESTORE_REFUSALS_PASSWORD, changed},
        {"a listed file is missing",
         [&] {
             return with_manifest([](QJsonObject& d) {
                 QJsonArray files = d[QStringLiteral("files")].toArray();
                 // No member of this name is added. The digest only needs the length of a SHA-256
                 // in hexadecimal, 64 characters, since there is no file to compare it with.
                 files.append(entry(QStringLiteral("attachments/gone.pdf"), QString(64, u'0'), QStringLiteral("attachment")));
                 d[QStringLiteral("files")] = files;
             });
         },
         BACKUP_RESTORE_REFUSALS_PASSWORD, changed},
        {"a listed path leads outside",
         [&] {
             return with_manifest([](QJsonObject& d) {
                 QJsonArray files = d[QStringLiteral("files")].toArray();
                 // Here only the manifest names a path outside the folder and no ZIP member does,
                 // so the answer is the message for a changed file and not the one for an unsafe
                 // path.
                 files.append(entry(QStringLiteral("../portfolio.db"), QString(64, u'0'), QStringLiteral("portfolio")));
                 d[QStringLiteral("files")] = files;
             });
         },
         BACKUP_RESTORE_REFUSALS_PASSWORD, changed},
        {"a database entry with a name no database has",
         [&] {
             return with_manifest([&](QJsonObject& d) {
                 QJsonArray files = d[QStringLiteral("files")].toArray();
                 // Lists an existing member a second time with its true digest, so the digests
                 // agree and only the kind "database" on a file of that name is left to refuse.
                 files.append(entry(manifest.files[3].path, manifest.files[3].sha256, QStringLiteral("database")));
                 d[QStringLiteral("files")] = files;
             });
         },
         BACKUP_RESTORE_REFUSALS_PASSWORD, QStringLiteral("مسیر دیتابیس بکاپ معتبر نیست.")},
        {"a corrupt database",
         [&]() -> QString {
             QByteArray db = read_bytes(payload + QStringLiteral("/pharmacy.db"));
             // Overwrites bytes 12388 to 24575, or up to the end of a shorter file. The start of
             // the file with SQLite's header stays whole, so the damage lies in the content and
             // the file still looks like a database.
             for (qsizetype i = 3 * 4096 + 100; i < 6 * 4096 && i < db.size(); ++i) db[i] = char(0x55);
             const QString corrupt = make_temp_folder(QStringLiteral("corrupt")) + QStringLiteral("/pharmacy.db");
             write_bytes(corrupt, db);
             // Gives the manifest the digest of the damaged file; otherwise the restore would stop
             // at the digest with the message for a changed file and never reach the check of the
             // database.
             for (BackupFileEntry& e : manifest.files)
                 if (e.path == QStringLiteral("pharmacy.db")) e.sha256 = file_sha256(corrupt);
             return sealed([&](auto& m) { m[1].second = db; });
         },
         BACKUP_RESTORE_REFUSALS_PASSWORD, QStringLiteral("دیتابیس pharmacy.db سالم نیست.")},
        {"a database member that is no database",
         [&]() -> QString {
             // 22 bytes repeated 300 times make 6600, longer than SQLite's 100-byte header, so the
             // file is refused for what it holds and not for being too short. Its digest is
             // corrected below as in the case before.
             const QByteArray text = QByteArray("not a database at all\n").repeated(300);
             const QString file = make_temp_folder(QStringLiteral("text")) + QStringLiteral("/pharmacy.db");
             write_bytes(file, text);
             for (BackupFileEntry& e : manifest.files)
                 if (e.path == QStringLiteral("pharmacy.db")) e.sha256 = file_sha256(file);
             return sealed([&](auto& m) { m[1].second = text; });
         },
         BACKUP_RESTORE_REFUSALS_PASSWORD, QStringLiteral("دیتابیس pharmacy.db سالم نیست.")},
        {"a wrong password", [&] { return good; }, BACKUP_RESTORE_REFUSALS_PASSWORD + QStringLiteral("x"),
         QStringLiteral("رمز بازیابی نادرست است یا فایل تغییر کرده است.")},
    };
    const BackupManifest original = manifest;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two damaged-database cases write new digests into the fixture's manifest; without
        // this reset every later archive would carry them.
        manifest = original;
        const QString archive = c.archive();
        // Taken after the archive was built, so only what the restore itself does can make a
        // difference.
        const QMap<QString, QString> before = folder_fingerprint(root);
        BackupService service(*install.pharmacies, {}, owner_guard());
        EXPECT_EQ(refusal_of([&] { service.restore_backup(archive, c.password); }),
                  c.message);
        EXPECT_EQ(folder_fingerprint(root), before);
    }
    // The count comes after all the cases: the one file is the backup from SetUp, so not one of
    // the refused restores left an emergency backup beside it.
    EXPECT_EQ(QDir(root + QStringLiteral("/backups")).entryList(QDir::Files).size(), 1) << "no emergency backup";
}

TEST_F(RestoreRefusals, ABackupOfAnotherProgramVersionRestores)
{
    // Changes only the program's version. Unlike format_version it is no reason to refuse, and the
    // result reports the version read from the archive, not that of the running program.
    const QString archive = with_manifest([](QJsonObject& d) { d[QStringLiteral("app_version")] = QStringLiteral("9.0.0"); });
    BackupService service(*install.pharmacies, {}, owner_guard());
    EXPECT_EQ(service.restore_backup(archive, BACKUP_RESTORE_REFUSALS_PASSWORD).manifest.app_version, QStringLiteral("9.0.0"));
}

TEST(RestoreWorkFolders, TheStartUpSweepRemovesWhatAKilledRestoreLeftAndKeepsFoldersInUse)
{
    // A temporary folder of its own: the sweep must not reach into other runs' folders.
    const QByteArray shared_temp = qgetenv("TMPDIR");
    const QString temp = make_temp_folder(QStringLiteral("sweep"));
    qputenv("TMPDIR", QFile::encodeName(temp));
    // Stops the test if Qt does not follow the new TMPDIR, because the sweep would then delete
    // work folders in the shared temporary folder.
    ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(temp).canonicalPath());
    const auto folder_with_books = [&](const QString& name) {
        const QString path = temp + u'/' + name;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this lambda
        // returns the path.
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/payload")));
        write_bytes(path + QStringLiteral("/bundle.zip"), "books in clear");
        return path;
    };
    // Has no lock file at all, as if the process ended before it made one; the sweep must take it
    // too.
    const QString killed_restore = folder_with_books(QStringLiteral("soren-restore-swept1"));
    const QString killed_backup = folder_with_books(QStringLiteral("soren-backup-swept2"));
    // The lock file is there but nobody holds it. The system drops a flock when its holder ends,
    // so the file alone does not mean the folder is in use.
    write_bytes(killed_backup + QStringLiteral("/in-use.lock"), QByteArray());
    const QString in_use = folder_with_books(QStringLiteral("soren-restore-inuse3"));
    // Same content and no lock, but a name that is neither a restore's nor a backup's: the name
    // alone must keep it.
    const QString unrelated = folder_with_books(QStringLiteral("soren-other-kept4"));
    write_bytes(in_use + QStringLiteral("/in-use.lock"), QByteArray());
    // A flock belongs to the open file and not to the process, so the sweep's own open of this
    // file meets the lock even though the same process holds it.
    const int held = ::open(QFile::encodeName(in_use + QStringLiteral("/in-use.lock")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_GE(sweep_backup_work_folders(), 2);
    EXPECT_FALSE(QFileInfo::exists(killed_restore));
    EXPECT_FALSE(QFileInfo::exists(killed_backup));
    EXPECT_TRUE(QFileInfo::exists(in_use + QStringLiteral("/bundle.zip")));
    EXPECT_TRUE(QFileInfo::exists(unrelated + QStringLiteral("/bundle.zip")));
    ::close(held);
    // Closing the descriptor released the lock, so the folder spared a moment ago is now swept,
    // while the unrelated one still stays.
    EXPECT_GE(sweep_backup_work_folders(), 1);
    EXPECT_FALSE(QFileInfo::exists(in_use));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    // A null value means TMPDIR was not set before, so it is removed again and not left behind as
    // an empty variable.
    if (shared_temp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", shared_temp);
}
