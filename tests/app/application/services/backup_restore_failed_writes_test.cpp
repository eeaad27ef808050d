// A restore whose copies into the data folder fail part way: the person reads
// in Persian which file could not be written, and the installation is as it was.
#include "app/application/services/backup_service.h"

#include "support/backup_installation.h"
#include "support/catalog_builders.h"
#include "support/refusal.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
const QString FAILED_WRITES_PASSWORD = QStringLiteral("رمز بازیابی داروخانه");

// What a restore leaves that a failed one must not change: everything but the
// backups (the emergency backup is written before the copies), the empty lock
// files the replacement holds and the filler.
QMap<QString, QString> installation_fingerprint(const QString& root)
{
    QMap<QString, QString> kept;
    const QMap<QString, QString> all = folder_fingerprint(root);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (!it.key().startsWith(QStringLiteral("backups")) && !it.key().startsWith(QStringLiteral("maintenance.")) &&
            !it.key().startsWith(QStringLiteral("filler")))
            kept.insert(it.key(), it.value());
    return kept;
}

// Fills the file system under `folder` until not a byte is left.
void fill_up(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    static const char chunk[65536] = {};
    for (size_t size = sizeof chunk; size > 0; size /= 2)
        while (::write(fd, chunk, size) > 0) {
        }
    ::close(fd);
}

// The refusal of a restore whose step `step` begins with `at_step`.
QString refusal_of_restore(const BackupInstallation& install, const QString& archive, const QString& step,
                           const std::function<void()>& at_step)
{
    BackupService service(*install.pharmacies, {}, owner_guard());
    bool reached = false;
    service.set_progress([&](int, const QString& reported) {
        if (reported != step || reached) return;
        reached = true;
        at_step();
    });
    const QString refusal = refusal_of([&] { service.restore_backup(archive, FAILED_WRITES_PASSWORD); });
    EXPECT_TRUE(reached);
    return refusal;
}

void expect_nothing_staged(const QString& root)
{
    for (const QString& folder : QStringList{root, root + QStringLiteral("/pharmacies")})
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_FALSE(name.contains(QStringLiteral(".restore-")) || name.contains(QStringLiteral(".before-")) ||
                         name.startsWith(QStringLiteral("restore-journal")))
                << name.toStdString();
}
}  // namespace

TEST(RestoreFailedWrites, AFullDiskNamesTheFileInPersianAndLeavesTheInstallation)
{
    const QString folder = make_temp_folder(QStringLiteral("full-restore"));
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=24m,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "): the full-disk restore test needs root with the right to mount";
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(folder)};
    const BackupInstallation install = make_backup_installation(folder + QStringLiteral("/data"));
    const QString root = QDir(install.data_root).canonicalPath();
    const QString archive =
        BackupService(*install.pharmacies, {}, owner_guard()).create_backup(FAILED_WRITES_PASSWORD).path;
    const QMap<QString, QString> before = installation_fingerprint(root);

    // The disk is full before the emergency backup, the first file a restore writes there.
    const QString emergency = refusal_of_restore(install, archive, QStringLiteral("emergency"), [&] { fill_up(folder); });
    EXPECT_TRUE(emergency.startsWith(QStringLiteral("فضای خالی دیسک برای نوشتن «emergency-backup-"))) << emergency.toStdString();
    EXPECT_TRUE(emergency.endsWith(QStringLiteral(".svb» کافی نیست."))) << emergency.toStdString();
    EXPECT_EQ(installation_fingerprint(root), before);
    QFile::remove(folder + QStringLiteral("/filler"));

    // The disk fills between the emergency backup and the first copy into the data folder.
    EXPECT_EQ(refusal_of_restore(install, archive, QStringLiteral("replace"), [&] { fill_up(folder); }),
              QStringLiteral("فضای خالی دیسک برای نوشتن «portfolio.db» کافی نیست."));
    EXPECT_EQ(installation_fingerprint(root), before);
    expect_nothing_staged(root);

    QFile::remove(folder + QStringLiteral("/filler"));
    BackupService service(*install.pharmacies, {}, owner_guard());
    EXPECT_NO_THROW(service.restore_backup(archive, FAILED_WRITES_PASSWORD));
}

TEST(RestoreFailedWrites, ACopyTheSystemRefusesNamesTheFileInPersianAndLeavesTheInstallation)
{
    const BackupInstallation install = make_backup_installation(make_temp_folder(QStringLiteral("refused-copy")));
    const QString root = QDir(install.data_root).canonicalPath();
    const QString archive =
        BackupService(*install.pharmacies, {}, owner_guard()).create_backup(FAILED_WRITES_PASSWORD).path;
    const QMap<QString, QString> before = installation_fingerprint(root);

    // From the first copy on, no file may grow past 1 KiB: every write beyond fails as a device's would.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct Restore {
        rlimit limit;
        void (*handler)(int);
        ~Restore()
        {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore{original, previous_handler};
    const QString refusal = refusal_of_restore(install, archive, QStringLiteral("replace"), [&] {
        const rlimit small{1024, original.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    });
    ::setrlimit(RLIMIT_FSIZE, &original);
    EXPECT_EQ(refusal, QStringLiteral("فایل «portfolio.db» خوانده یا نوشته نشد؛ دیسک و فضای خالی آن را بررسی کنید."));
    EXPECT_EQ(installation_fingerprint(root), before);
    expect_nothing_staged(root);
}
