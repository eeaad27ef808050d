// The composition of cloud backup: the copies automatic backups leave behind
// stay bounded, and a restore lets go of the window's current store.
#include "app/application/backup_opener.h"

#include "app/application/services/backup_service.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/backup_installation.h"
#include "support/catalog_builders.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(BackupCopies, OnlyTheNewestStayAndNothingOutsideTheFolderIsTouched)
{
    const QString folder = make_temp_folder(QStringLiteral("copies"));
    const QString outside = make_temp_folder(QStringLiteral("outside")) + QStringLiteral("/keep.svb");
    write_bytes(outside, "x");
    // The list runs from oldest to newest and starts with a file outside the folder. After
    // backup-4 it holds five entries; backup-5 pushes the outside file off the list but leaves it
    // on disk, and backup-6 and backup-7 push out and delete backup-1 and backup-2. Entries 3 to 7
    // remain.
    QStringList kept = {outside};
    for (int i = 1; i <= 7; ++i) {
        const QString path = folder + QStringLiteral("/backup-%1.svb").arg(i);
        write_bytes(path, "x");
        kept = keep_newest_copies(kept, path, folder, 5);
    }
    EXPECT_EQ(kept.size(), 5);
    EXPECT_EQ(QFileInfo(kept.front()).fileName(), QStringLiteral("backup-3.svb"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/backup-2.svb")));
    EXPECT_TRUE(QFileInfo::exists(outside));
    // The same copy twice counts once.
    EXPECT_EQ(keep_newest_copies(kept, kept.back(), folder, 5), kept);
}

TEST(BackupStores, ReleaseWritesTheLogOfTheCurrentStoreOnly)
{
    BackupInstallation install = make_backup_installation(make_temp_folder(QStringLiteral("slot")));
    const QString path = install.pharmacies->database_path(install.pharmacies->current().id);
    OpenStoreSlot slot;
    slot.release();  // none set
    auto database = std::make_shared<Database>(path);
    slot.set(database);
    database->set_setting(QStringLiteral("slot_marker"), QStringLiteral("1"));
    // The log must hold something first, or the zero size after the release would prove nothing.
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    slot.release();
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    // The setting is still readable with the log emptied, so the release moved it into the main
    // file and left the store usable.
    EXPECT_EQ(database->get_setting(QStringLiteral("slot_marker")), QStringLiteral("1"));
    // Dropping this reference ends the store only because the slot does not own it.
    database.reset();
    slot.release();  // gone: nothing
}

TEST(BackupStores, TheOpenedServiceChecksTheSessionsRight)
{
    BackupInstallation install = make_backup_installation(make_temp_folder(QStringLiteral("rights")));
    // The service is moved out, so install.pharmacies is empty from here on.
    std::shared_ptr<PharmacyService> pharmacies(std::move(install.pharmacies));
    const auto clerk = open_backup_service(pharmacies, std::make_shared<const UserSession>(session_of(QStringLiteral("cashier"))),
                                           std::make_shared<OpenStoreSlot>());
    // Opening succeeds for a cashier; the right is checked when the backup is asked for.
    EXPECT_THROW(clerk->create_backup(QStringLiteral("password-1234")), PermissionError);
    EXPECT_THROW(open_backup_service(nullptr, nullptr, nullptr), std::invalid_argument);
}
