// A file a read found damaged stays refused for every write after the store
// is closed, in a new opening and in another process, until a check of the
// whole file finds it sound; a restore of a sound backup replaces it.
#include "app/application/services/backup_service.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/sales/sales_invoice_store.h"
#include "app/infrastructure/sqlite_database.h"
#include "app/infrastructure/store/damaged_files.h"

#include "support/account_builders.h"
#include "support/backup_installation.h"
#include "support/catalog_builders.h"
#include "support/child_process.h"
#include "support/refusal.h"
#include "support/sales_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
const QString DAMAGED = QStringLiteral("فایل اطلاعات آسیب دیده است یا فایل اطلاعات برنامه نیست.");

// Fills `path` with enough invoices for several pages, overwrites the leaf
// page that holds the last one and lets a read meet it. Returns the sound bytes.
QByteArray damage_a_leaf_page(const QString& path)
{
    auto db = open_pharmacy_file(path);
    add_invoices_to_a_far_page(*db);
    const QByteArray good = read_bytes(path);
    const qsizetype at = good.lastIndexOf(QByteArrayLiteral("LAST-ONE"));
    EXPECT_GT(at, 4096);
    QByteArray damaged = good;
    const qsizetype page = at / 4096;
    std::fill(damaged.begin() + page * 4096, damaged.begin() + (page + 1) * 4096, '\x5a');
    write_bytes(path, damaged);
    EXPECT_EQ(refusal_of([&] { db->sales_invoices().list_sales_invoices(); }), DAMAGED);
    EXPECT_EQ(refusal_of([&] { db->accounts().create_account(bank_account(QStringLiteral("بانک"))); }), DAMAGED);
    db->close();
    return good;
}

// What a second process meets when it opens the file and writes.
std::string other_process_writes(const QString& path)
{
    ChildProcess other("opening-writer", {QFile::encodeName(path).toStdString()});
    int exit_code = -1;
    const std::vector<std::string> lines = other.finish(&exit_code);
    EXPECT_EQ(exit_code, 0);
    return lines.empty() ? std::string() : lines.back();
}
}  // namespace

TEST(DamagedFileMark, StaysAcrossAReopeningAndANewProcessUntilTheWholeFileIsSound)
{
    const QString path = fresh_store_path(QStringLiteral("damaged-mark"));
    const QByteArray good = damage_a_leaf_page(path);

    // The damaged table's root page reads; only a check of the whole file sees the leaf.
    EXPECT_EQ(refusal_of([&] { open_pharmacy_file(path); }), DAMAGED);
    EXPECT_EQ(other_process_writes(path), "refused " + DAMAGED.toStdString());
    EXPECT_EQ(refusal_of([&] { open_pharmacy_file(path)->set_setting(QStringLiteral("x"), 1); }), DAMAGED);
    Connection raw(path, nullptr);
    EXPECT_FALSE(raw.scalar_int(QStringLiteral("SELECT 1 FROM app_settings WHERE setting_key = 'added_by_worker'")).has_value());

    // The sound file put back: the next opening checks it whole and takes writes again.
    write_bytes(path, good);
    EXPECT_EQ(other_process_writes(path), "written");
    const auto db = open_pharmacy_file(path);
    EXPECT_GT(db->accounts().create_account(bank_account(QStringLiteral("بانک"))), 0);
    EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(DAMAGED_MARK_SUFFIX)));
}

TEST(DamagedFileMark, ARestoreOfASoundBackupReplacesTheMarkedFile)
{
    const QString root = QDir(make_temp_folder(QStringLiteral("damaged-restore"))).canonicalPath();
    const BackupInstallation install = make_backup_installation(root);
    const QString books = root + QStringLiteral("/pharmacy.db");
    BackupService service(*install.pharmacies, {}, owner_guard());
    const QString archive = service.create_backup(QStringLiteral("رمز بازیابی آزمون")).path;
    damage_a_leaf_page(books);
    ASSERT_TRUE(QFileInfo::exists(books + QLatin1String(DAMAGED_MARK_SUFFIX)));

    service.restore_backup(archive, QStringLiteral("رمز بازیابی آزمون"));
    EXPECT_FALSE(QFileInfo::exists(books + QLatin1String(DAMAGED_MARK_SUFFIX)));
    const auto db = open_pharmacy_file(books);
    EXPECT_GT(db->accounts().create_account(bank_account(QStringLiteral("بانک"))), 0);
}
