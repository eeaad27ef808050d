// Restores beside writes: a thread of this process and a second process commit
// through the store and the catalog while backups are restored. Every commit
// acknowledged is then found, in the emergency backup of the restore that
// followed it or in the files the restores left; a write that meets a restore
// is refused in Persian, and a restore waits for the operations it meets.
#include "app/application/services/backup_service.h"
#include "app/infrastructure/backup/backup_archive.h"
#include "app/infrastructure/backup/backup_crypto.h"
#include "app/infrastructure/backup/maintenance_lock.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/backup_installation.h"
#include "support/catalog_builders.h"
#include "support/child_process.h"
#include "support/refusal.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/vfs.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {
const QString PASSWORD = QStringLiteral("رمز بازیابی آزمون");
// The writers' test accepts up to two refused restores out of these ten, as it asks for at least 8
// emergency backups.
constexpr int kRestores = 10;
constexpr long kTmpfsMagic = 0x01021994;

// A folder that statfs cannot examine counts as not on tmpfs; folder_on therefore checks first
// that the folder exists.
bool on_tmpfs(const QString& folder)
{
    struct statfs fs {};
    return ::statfs(QFile::encodeName(folder).constData(), &fs) == 0 && long(fs.f_type) == kTmpfsMagic;
}

// A folder on the kind of file system asked for, or empty when there is none.
QString folder_on(bool tmpfs)
{
    const QStringList candidates = tmpfs ? QStringList{QStringLiteral("/dev/shm"), QDir::tempPath()}
                                         : QStringList{QDir::tempPath(), QStringLiteral("/var/tmp"), QDir::currentPath()};
    for (const QString& base : candidates) {
        // A usual place may be of the other kind, for instance a temporary folder that is itself a
        // tmpfs, so each candidate is examined and not trusted by its path.
        if (!QFileInfo(base).isDir() || on_tmpfs(base) != tmpfs) continue;
        QTemporaryDir dir(base + QStringLiteral("/restore-writers-XXXXXX"));
        if (!dir.isValid()) continue;
        // The folder has to outlive this object, whose destructor would delete it; the test
        // removes it at its end.
        dir.setAutoRemove(false);
        return QDir(dir.path()).canonicalPath();
    }
    // An empty path makes the test skip itself, so a machine without such a file system does not
    // fail.
    return {};
}

// The texts of the first column of a query, read from a file: what the writers left in it.
std::set<QString> read_texts(const QString& path, const QString& query)
{
    // Opened read-only, so looking for the commits cannot change the files being checked.
    Connection c(path, nullptr, OpenMode::ReadOnly);
    std::set<QString> texts;
    SQLite::Statement st = c.prepare(query);
    while (st.executeStep()) texts.insert(sql::text(st, 0));
    return texts;
}

struct Found {
    std::set<QString> settings;
    std::set<QString> catalog;
    // `other` is taken by value because set::merge moves the elements out of it. A key present in
    // both sets stays behind in `other` and goes with it, so the result is the plain union.
    void merge(Found other)
    {
        settings.merge(other.settings);
        catalog.merge(other.catalog);
    }
};

// The settings' keys and the catalog's audit actors that writers tagged "w-" left in a folder's two files.
Found found_in(const QString& folder)
{
    // The pattern matches both writers, "w-t-" for the thread and "w-p-" for the process. A data
    // folder and an unpacked backup have these two files in the same place, so one function reads
    // both.
    return {read_texts(folder + QStringLiteral("/pharmacy.db"),
                       QStringLiteral("SELECT setting_key FROM app_settings WHERE setting_key LIKE 'w-%'")),
            read_texts(folder + QStringLiteral("/portfolio.db"),
                       QStringLiteral("SELECT actor FROM pharmacy_audit_log WHERE actor LIKE 'w-%'"))};
}

Found found_in_backup(const QString& encrypted, const QString& work)
{
    const QString bundle = work + QStringLiteral("/bundle.zip"), payload = work + QStringLiteral("/payload");
    decrypt_file(encrypted, bundle, PASSWORD, {});
    extract_zip(bundle, payload);
    Found found = found_in(payload);
    // Found already holds the texts, so the unpacked books can go before the next backup is
    // opened.
    QDir(work).removeRecursively();
    return found;
}

// What one writer was told: the keys whose write returned, and the messages of those refused.
// `guard` covers the vectors while the writer thread runs; the test reads them only after the
// join.
struct Acknowledged {
    std::mutex guard;
    std::vector<QString> keys;
    std::vector<QString> catalog_keys;
    std::vector<QString> refusals;
};

// One commit after another until `stop`, as a page's saves on the interface
// thread: a setting, and every other one a choice of pharmacy in the catalog.
void write_until(const Database& store, const PharmacyRepository& catalog, const std::atomic<bool>& stop,
                 Acknowledged& out)
{
    const qint64 current = catalog.current().id;
    // The number rises after a refusal too, so no key is tried twice: a key that was acknowledged
    // belongs to exactly one commit.
    for (int serial = 0; !stop; ++serial) {
        const QString key = QStringLiteral("w-t-%1").arg(serial);
        try {
            if (serial % 2 == 1) {
                // Chooses the pharmacy that was current at the start and passes the key as the
                // actor, which is how the commit is later found in the audit log. The key is
                // recorded only once the call has returned; a refusal jumps past it.
                catalog.select(current, key);
                std::lock_guard lock(out.guard);
                out.catalog_keys.push_back(key);
            } else {
                store.set_setting(key, serial);
                std::lock_guard lock(out.guard);
                out.keys.push_back(key);
            }
        } catch (const StorageError& e) {
            std::lock_guard lock(out.guard);
            out.refusals.push_back(e.message());
        }
    }
}

// Turns the worker's output into the same lists the thread fills. "A 12" becomes the setting key
// "w-p-12" and "C 13" the catalog key "w-p-13"; in "R 7 text" the second space is at index 3, so
// the message starts at 4. An unknown line fails the test.
void parse_worker(const std::vector<std::string>& lines, Acknowledged& out)
{
    for (const std::string& line : lines) {
        if (line.rfind("A ", 0) == 0) out.keys.push_back(QStringLiteral("w-p-") + QString::fromStdString(line.substr(2)));
        else if (line.rfind("C ", 0) == 0)
            out.catalog_keys.push_back(QStringLiteral("w-p-") + QString::fromStdString(line.substr(2)));
        else if (line.rfind("R ", 0) == 0) out.refusals.push_back(QString::fromStdString(line.substr(line.find(' ', 2) + 1)));
        else if (line != "ready") ADD_FAILURE() << "worker: " << line;
    }
}

// The parameter asks folder_on for a tmpfs when true and for another file system when false.
class RestoreBesideWriters : public testing::TestWithParam<bool> {};
}  // namespace

TEST_P(RestoreBesideWriters, EveryAcknowledgedCommitIsInTheEmergencyBackupOrTheRestoredBooks)
{
    const QString root = folder_on(GetParam());
    if (root.isEmpty()) GTEST_SKIP() << "no folder on that kind of file system";
    const BackupInstallation install = make_backup_installation(root);
    const QString books = root + QStringLiteral("/pharmacy.db");
    const auto store = std::make_shared<Database>(books);
    BackupService service(*install.pharmacies, {.release_open_stores = [store] { store->checkpoint_log(); }},
                          owner_guard());
    // Made before either writer starts, so it holds none of their keys. Each restore thus takes
    // their commits out of the live files, and only its emergency backup can still show them.
    const QString archive = service.create_backup(PASSWORD).path;

    const QString stop_file = root + QStringLiteral("/stop-writing");
    // The tag "w-p-" has to agree with the one parse_worker puts before the numbers, or none of
    // this process's commits would be found.
    ChildProcess other("setting-writer",
                       {QFile::encodeName(books).toStdString(), "w-p-", QFile::encodeName(stop_file).toStdString(),
                        QFile::encodeName(install.repository->catalog_path()).toStdString()});
    // Without this wait the first restores could be over before the other process has opened its
    // files.
    ASSERT_TRUE(other.wait_for_line("ready"));
    std::atomic<bool> stop{false};
    Acknowledged thread_acks;
    std::thread writer([&] { write_until(*store, *install.repository, stop, thread_acks); });

    std::vector<QString> emergencies;
    std::vector<QString> refused;
    for (int i = 0; i < kRestores; ++i) {
        // Leaves the writers time to commit between two restores, so that the next one has
        // something to lose.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        try {
            emergencies.push_back(service.restore_backup(archive, PASSWORD).emergency_backup);
        } catch (const UserError& e) {
            refused.push_back(e.message());
        }
    }
    // Commits made now follow the last restore and are in no emergency backup; they must be found
    // in the live files.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    stop = true;
    // After the join nothing else touches thread_acks, so the checks below read it without the
    // lock.
    writer.join();
    write_bytes(stop_file, "stop");
    Acknowledged process_acks;
    int exit_code = -1;
    parse_worker(other.finish(&exit_code), process_acks);
    EXPECT_EQ(exit_code, 0);

    EXPECT_GE(int(emergencies.size()), 8) << (refused.empty() ? std::string() : refused.front().toStdString());
    // A Latin letter would betray an untranslated text, such as an error of SQLite or the system.
    for (const QString& refusal : refused) EXPECT_FALSE(refusal.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
    for (const Acknowledged* acks : {&thread_acks, &process_acks}) {
        // Without enough acknowledged commits from each writer, the count of lost ones would be
        // zero for want of anything to lose.
        EXPECT_GT(acks->keys.size(), 20u);
        EXPECT_GT(acks->catalog_keys.size(), 20u);
        // A write may fail for one reason only: a message about a busy or replaced database fails
        // here.
        for (const QString& refusal : acks->refusals) EXPECT_EQ(refusal, RESTORE_RUNNING_MESSAGE);
    }

    // Read after both writers have ended, then joined with every emergency backup: a commit may be
    // in any of them and need not be in the live files.
    Found found = found_in(root);
    for (size_t i = 0; i < emergencies.size(); ++i)
        found.merge(found_in_backup(emergencies[i], root + QStringLiteral("/check-%1").arg(i)));
    int lost = 0, lost_in_catalog = 0;
    for (const Acknowledged* acks : {&thread_acks, &process_acks}) {
        for (const QString& key : acks->keys) lost += found.settings.count(key) == 0 ? 1 : 0;
        for (const QString& key : acks->catalog_keys) lost_in_catalog += found.catalog.count(key) == 0 ? 1 : 0;
    }
    EXPECT_EQ(lost, 0) << "of " << thread_acks.keys.size() + process_acks.keys.size() << " acknowledged commits";
    EXPECT_EQ(lost_in_catalog, 0) << "of " << thread_acks.catalog_keys.size() + process_acks.catalog_keys.size()
                                  << " acknowledged catalog commits";
    QDir(root).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RestoreBesideWriters, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "tmpfs" : "disk"; });

TEST(RestoreBesideStore, AWriteMeetingARestoreIsRefusedInPersianAndWritesNothing)
{
    const QString root = make_temp_folder(QStringLiteral("restore-hold"));
    // Opened before the hold is taken, so the refusal below comes from the write and not from
    // opening the store.
    const Database store(root + QStringLiteral("/pharmacy.db"));
    {
        const MaintenanceHold restore(QDir(root).canonicalPath(), true);
        const auto started = std::chrono::steady_clock::now();
        std::thread other([&] {
            EXPECT_EQ(refusal_of([&] { store.set_setting(QStringLiteral("during"), 1); }), RESTORE_RUNNING_MESSAGE);
        });
        // Joined inside the block, so the hold lasts for the whole attempt and the write cannot
        // slip in after its release.
        other.join();
        // About a second; a loaded machine may take longer, never the restore's whole length.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
    EXPECT_EQ(store.get_setting(QStringLiteral("during"), QStringLiteral("none")), QStringLiteral("none"));
    // The same store object writes again once the hold is gone, so a refusal does not leave it
    // unusable.
    store.set_setting(QStringLiteral("after"), 1);
    EXPECT_EQ(store.get_setting(QStringLiteral("after")), QStringLiteral("1"));
}

// Each catalog write meets a restore that keeps the data folder: refused in
// Persian after about a second, and no file of the folder changed.
TEST(RestoreBesideStore, ACatalogWriteOrReadMeetingARestoreIsRefusedInPersianAndWritesNothing)
{
    const QString root = QDir(make_temp_folder(QStringLiteral("restore-catalog"))).canonicalPath();
    const BackupInstallation install = make_backup_installation(root);
    const PharmacyRepository& pharmacies = *install.repository;
    const UserRepository users(pharmacies.catalog_path());
    // Read now because a read of the catalog is refused too while the hold lasts.
    const qint64 current = pharmacies.current().id;
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"choosing a pharmacy", [&] { pharmacies.select(current, QStringLiteral("during")); }},
        {"editing a pharmacy",
         [&] { pharmacies.update(install.second_id, {.name = QStringLiteral("نام دیگر"), .code = QStringLiteral("B3")}); }},
        {"adding a user",
         [&] {
             users.create(QStringLiteral("during"), QStringLiteral("کاربر"), QStringLiteral("Pass-1234"),
                          QStringLiteral("cashier"), true, {});
         }},
        {"opening the users", [&] { UserRepository again(pharmacies.catalog_path()); }},
        {"opening the pharmacies", [&] { PharmacyRepository again(pharmacies.catalog_path()); }},
    };
    const QMap<QString, QString> before = folder_fingerprint(root);
    {
        const MaintenanceHold restore(root, true);
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            std::thread other([&] { EXPECT_EQ(refusal_of(write), RESTORE_RUNNING_MESSAGE); });
            other.join();
        }
        // A read's connection would close on the file the restore replaces.
        std::thread reader([&] {
            // The sentence is written out here and not taken from the constant, so this check also
            // fixes its wording.
            EXPECT_EQ(refusal_of([&] { pharmacies.list(); }),
                      QStringLiteral("بازیابی نسخه پشتیبان در حال انجام است. پس از پایان بازیابی دوباره تلاش کنید."));
        });
        reader.join();
        // Compared while the hold still lasts and before the write below, which is meant to change
        // the catalog.
        EXPECT_EQ(folder_fingerprint(root), before);
    }
    // Shows that the catalog accepts writes again and that the query below does find actors;
    // otherwise the absence of "during" would prove nothing.
    pharmacies.select(current, QStringLiteral("after"));
    const std::set<QString> actors = [&] {
        Connection c(pharmacies.catalog_path(), nullptr, OpenMode::ReadOnly);
        std::set<QString> found;
        SQLite::Statement st = c.prepare(QStringLiteral("SELECT actor FROM pharmacy_audit_log"));
        while (st.executeStep()) found.insert(sql::text(st, 0));
        return found;
    }();
    EXPECT_EQ(actors.count(QStringLiteral("after")), 1u);
    EXPECT_EQ(actors.count(QStringLiteral("during")), 0u);
}

TEST(RestoreBesideStore, ARestoreWaitsForAnOperationRunningOnAnotherThread)
{
    const QString root = QDir(make_temp_folder(QStringLiteral("restore-busy"))).canonicalPath();
    const BackupInstallation install = make_backup_installation(root);
    const auto store = std::make_shared<Database>(root + QStringLiteral("/pharmacy.db"));
    BackupService service(*install.pharmacies, {.release_open_stores = [store] { store->checkpoint_log(); }},
                          owner_guard());
    const QString archive = service.create_backup(PASSWORD).path;
    // Written after the archive was made, so it can disappear only if the restore really replaced
    // the books.
    store->set_setting(QStringLiteral("after_backup"), 1);

    std::atomic<bool> inside{false};
    // A long read (a report) and then a write, on the interface thread.
    std::thread page([&] {
        // The flag is set inside the read and the restore starts only after it, so the two do
        // overlap; the read goes on for some 400 ms.
        store->read([&](Connection&) {
            inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        });
    });
    while (!inside) std::this_thread::yield();
    const QString refusal = refusal_of([&] { service.restore_backup(archive, PASSWORD); });
    page.join();
    // An empty text means nothing was thrown: the restore waited for the read to end instead of
    // refusing.
    EXPECT_EQ(refusal, QString());
    EXPECT_EQ(store->get_setting(QStringLiteral("after_backup"), QStringLiteral("none")), QStringLiteral("none"));
}
