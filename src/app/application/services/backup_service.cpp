/*
 * Packs the catalogue, the pharmacy databases and the attachments into one encrypted archive, and
 * puts an installation back from such an archive. Both directions work in a locked temporary
 * folder: a backup goes from snapshots to manifest, zip and encryption, and a restore goes back
 * through decryption, extraction and checks against the manifest. A restore touches installed
 * files only after the checks have passed, an exclusive hold is taken and an emergency backup is
 * written. The start-up sweep relies on the same folder prefixes and lock file to find what killed
 * runs left.
 */
#include "app/application/services/backup_service.h"

#include "app/application/services/pharmacy_service.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/version.h"
#include "app/infrastructure/backup/backup_archive.h"
#include "app/infrastructure/backup/backup_crypto.h"
#include "app/infrastructure/backup/backup_replacement.h"
#include "app/infrastructure/backup/maintenance_lock.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {
const QString BACKUP_MANAGE = QStringLiteral("backup.manage");
const QString NO_MANIFEST = QStringLiteral("فایل راهنمای نسخه پشتیبان پیدا نشد.");
const QString UNSUPPORTED_FORMAT = QStringLiteral("نسخه قالب بکاپ پشتیبانی نمیشود.");
const QString CHANGED_FILE = QStringLiteral("یکی از فایلهای بکاپ ناقص یا تغییریافته است.");
// These kinds are stored in the manifest. A restore picks the databases by comparing with the
// first two, so changing either value would make it pass over the matching entries of existing
// backups.
const QString KIND_PORTFOLIO = QStringLiteral("portfolio");
const QString KIND_DATABASE = QStringLiteral("database");
const QString KIND_ATTACHMENT = QStringLiteral("attachment");
const QString BACKUP_MANIFEST_NAME = QStringLiteral("manifest.json");

const QString OPERATION_RUNNING = QStringLiteral(
    "عملیات دیگری روی فایلهای اطلاعات در حال انجام است و بازیابی انجام نشد. چند لحظه بعد دوباره تلاش کنید.");
// A store operation ends within this; one that runs longer makes the restore give up.
constexpr std::chrono::milliseconds kOperationWait(10000);

// Asks for the exclusive hold and waits up to kOperationWait for running store operations. A
// timeout becomes a message for the person. The caller must keep the returned object for as long
// as the stores have to stay quiet.
std::unique_ptr<MaintenanceHold> hold_for_restore(const QString& data_root)
{
    try {
        return std::make_unique<MaintenanceHold>(data_root, true, kOperationWait);
    } catch (const MaintenanceBusy&) {
        throw UserError(OPERATION_RUNNING);
    }
}

QString missing_pharmacy_file(const QString& name)
{
    return QStringLiteral("فایل دیتابیس داروخانه «") + name + QStringLiteral("» پیدا نشد.");
}

const QString WORK_LOCK = QStringLiteral("/in-use.lock");
// Must match the prefixes given to WorkFolder, since the sweep finds folders by these names alone.
const QStringList WORK_PREFIXES = {QStringLiteral("soren-backup-"), QStringLiteral("soren-restore-")};

// A work folder holds the books in clear. Its lock file stays locked while
// the process that made it lives, so a start-up sweep can tell a folder left
// by a killed process from one in use.
struct WorkFolder {
    // The destructor body runs before the members are destroyed, so the lock file is closed first
    // and QTemporaryDir then removes the whole tree, on a thrown error too.
    QTemporaryDir dir;
    int lock_fd = -1;
    explicit WorkFolder(const QString& prefix) : dir(QDir::tempPath() + u'/' + prefix + QStringLiteral("XXXXXX"))
    {
        if (!dir.isValid())
            throw std::runtime_error("cannot create a temporary folder: " + dir.errorString().toStdString());
        // O_CLOEXEC keeps a child program from inheriting the descriptor; an inherited one would
        // hold the lock after this process has ended.
        lock_fd = ::open(QFile::encodeName(dir.path() + WORK_LOCK).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The kernel drops a flock when the last descriptor of that open file closes, also when
        // the process is killed. That is what lets the sweep recognise an abandoned folder.
        if (lock_fd >= 0) ::flock(lock_fd, LOCK_EX);
    }
    // A copy would close the same descriptor twice.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder()
    {
        if (lock_fd >= 0) ::close(lock_fd);
    }
    QString path() const { return dir.path(); }
};

// Unlocked: no process holds it (or the folder has no lock file at all).
bool left_behind(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder + WORK_LOCK).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    // Tries without waiting. A flock belongs to the open file and not to the process, so this
    // separate open also fails on a folder that the same process is using. Closing the descriptor
    // gives up the probe's own lock.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

void copy_with_times(const QString& from, const QString& to)
{
    namespace fs = std::filesystem;
    // encodeName gives the bytes the file system uses, so Persian file names survive the step from
    // QString to std::filesystem.
    const fs::path source(QFile::encodeName(from).toStdString()), target(QFile::encodeName(to).toStdString());
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    // Must come after the copy, which would otherwise leave the time of copying on the target.
    fs::last_write_time(target, fs::last_write_time(source));
}

// Regular files below "attachments", at any depth, by path; links are not followed.
QStringList attachment_files(const QString& data_root)
{
    const QString folder = data_root + QStringLiteral("/attachments");
    QStringList files;
    // A missing folder is normal and gives an empty list; a link in its place is treated the same
    // way.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) return files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Paths are relative to the data root and so keep their "attachments/" start. The same
        // text then serves as the place in the payload and as the manifest entry.
        if (info.isFile() && !info.isSymLink()) files << QDir(data_root).relativeFilePath(info.filePath());
    }
    // The iterator promises no order, so sorting keeps the order of the archive members stable.
    files.sort();
    return files;
}

// The library's text is English and lists whole paths; the person needs the
// file and what to check.
[[noreturn]] void refuse_file_failure(const std::filesystem::filesystem_error& e)
{
    // Only the last part of the first path is shown: "/data/attachments/3/scan.jpg" becomes
    // "scan.jpg". For a failed copy the first path is the source.
    const QString name = QFile::decodeName(QByteArray::fromStdString(e.path1().filename().string()));
    throw UserError(e.code() == std::errc::no_space_on_device
                        ? QStringLiteral("فضای خالی دیسک برای نوشتن «%1» کافی نیست.").arg(name)
                        : QStringLiteral("فایل «%1» خوانده یا نوشته نشد؛ دیسک و فضای خالی آن را بررسی کنید.").arg(name));
}

// The listed file's path below the payload, or the changed-file refusal.
QString listed_file(const QString& payload, const BackupFileEntry& entry)
{
    QString path;
    // A path that breaks the member rules gets the same refusal as a damaged file, as both mean
    // the archive does not match what a backup writes.
    try {
        path = safe_member_path(entry.path.toStdString());
    } catch (const UserError&) {
        throw UserError(CHANGED_FILE);
    }
    const QFileInfo info(payload + u'/' + path);
    // The cheap tests come first, so a missing file or a link is refused before any hashing
    // starts.
    if (!info.isFile() || info.isSymLink() || file_sha256(info.filePath()) != entry.sha256) throw UserError(CHANGED_FILE);
    return path;
}
}  // namespace

BackupService::BackupService(const PharmacyService& pharmacy_service, BackupStoreControl control, AccessGuard guard)
    : m_pharmacy_service(pharmacy_service), m_control(std::move(control)), m_guard(std::move(guard))
{
    const QString root = pharmacy_service.repository().data_root();
    // canonicalPath is empty for a folder that does not exist, hence the fallback. Links must be
    // resolved because write_backup takes paths relative to this root from canonical database
    // paths: with "/data" linked to "/mnt/d", a database would otherwise come out as
    // "../mnt/d/x.db" and be refused.
    m_data_root = QDir(root).canonicalPath().isEmpty() ? QDir(root).absolutePath() : QDir(root).canonicalPath();
    m_local_backup_root = m_data_root + QStringLiteral("/backups");
    QDir().mkpath(m_local_backup_root);
}

void BackupService::report(int percent, const QString& step) const
{
    if (m_progress) m_progress(percent, step);
}

BackupResult BackupService::create_backup(const QString& password, bool emergency) const
{
    m_guard.require(BACKUP_MANAGE);
    // Only file system errors are reworded here; a UserError or another exception passes through
    // unchanged.
    try {
        return write_backup(password, emergency, 0, 100);
    } catch (const std::filesystem::filesystem_error& e) {
        refuse_file_failure(e);
    }
}

BackupResult BackupService::write_backup(const QString& password, bool emergency, int from, int to) const
{
    // Maps a fraction of this backup onto the caller's share of the progress bar. Alone it covers
    // 0 to 100, so 0.2 gives 20; inside a restore it covers 40 to 85, so 0.2 gives 40 + 9 = 49.
    const auto scaled = [&](double fraction) { return from + int((to - from) * fraction); };
    // The time keeps names readable and sortable, and eight hex digits of a fresh UUID keep two
    // backups made in the same second apart.
    const QString name = (emergency ? QStringLiteral("emergency-") : QString()) + QStringLiteral("backup-") +
                         local_now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'-' +
                         QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".svb");
    const QString target = m_local_backup_root + u'/' + name;
    const WorkFolder work(QStringLiteral("soren-backup-"));
    const QString payload = work.path() + QStringLiteral("/payload");
    QDir().mkpath(payload);

    report(scaled(0), QStringLiteral("snapshot"));
    BackupManifest manifest{.app_version = APP_VERSION};
    sqlite_snapshot(m_pharmacy_service.repository().catalog_path(), payload + QStringLiteral("/portfolio.db"));
    // The hash is taken from the snapshot and not from the live file, which may change in the
    // meantime.
    manifest.files.push_back({QStringLiteral("portfolio.db"), file_sha256(payload + QStringLiteral("/portfolio.db")),
                              KIND_PORTFOLIO});

    const std::vector<Pharmacy> pharmacies = m_pharmacy_service.list(true);
    for (const Pharmacy& pharmacy : pharmacies) {
        const QFileInfo source(m_pharmacy_service.database_path(pharmacy.id));
        // One missing database stops the whole backup, so a file that lacks a pharmacy is not
        // passed off as complete.
        if (!source.isFile()) throw UserError(missing_pharmacy_file(pharmacy.name));
        const QString relative = QDir(m_data_root).relativeFilePath(source.canonicalFilePath());
        // The same path rule is applied on restore, so a location that a restore would refuse is
        // caught while the backup is being made.
        if (!is_database_member(relative)) throw UserError(BAD_DATABASE_PATH_MESSAGE);
        sqlite_snapshot(source.canonicalFilePath(), payload + u'/' + relative);
        manifest.files.push_back({relative, file_sha256(payload + u'/' + relative), KIND_DATABASE});
    }
    manifest.pharmacy_count = qint64(pharmacies.size());
    report(scaled(0.2), QStringLiteral("snapshot"));

    for (const QString& relative : attachment_files(m_data_root)) {
        copy_with_times(m_data_root + u'/' + relative, payload + u'/' + relative);
        manifest.files.push_back({relative, file_sha256(payload + u'/' + relative), KIND_ATTACHMENT});
    }
    manifest.created_at = local_now_text();
    QFile manifest_file(payload + u'/' + BACKUP_MANIFEST_NAME);
    const QByteArray json = manifest_json(manifest);
    // A short write counts as a failure too, or a truncated manifest would go into the archive.
    if (!manifest_file.open(QIODevice::WriteOnly) || manifest_file.write(json) != json.size())
        throw std::runtime_error("cannot write the manifest");
    // Closing flushes buffered bytes; write_zip reads this file by its path and must find it
    // whole.
    manifest_file.close();

    QStringList members;
    for (const BackupFileEntry& e : manifest.files) members << e.path;
    // The manifest is archived but does not list itself, since it cannot contain its own hash.
    members << BACKUP_MANIFEST_NAME;
    const QString bundle = work.path() + QStringLiteral("/bundle.zip");
    // Archiving takes the share from 0.25 to 0.60 and encryption the rest, so the reported percent
    // moves on without jumping back between the steps.
    write_zip(bundle, payload, members, [&](double f) { report(scaled(0.25 + 0.35 * f), QStringLiteral("archive")); });

    const qint64 bundle_size = QFileInfo(bundle).size();
    report(scaled(0.6), QStringLiteral("encrypt"));
    const QString digest = encrypt_file(bundle, target, password, [&](qint64 done, qint64) {
        // The lower bound of 1 avoids dividing by zero.
        report(scaled(0.6 + 0.4 * double(done) / double(std::max<qint64>(bundle_size, 1))), QStringLiteral("encrypt"));
    });
    report(to, QStringLiteral("encrypt"));
    return {.path = target,
            .sha256 = digest,
            .encrypted_size = QFileInfo(target).size(),
            .pharmacy_count = manifest.pharmacy_count,
            .format_version = BACKUP_FORMAT_VERSION,
            .app_version = APP_VERSION};
}

int sweep_backup_work_folders()
{
    int removed = 0;
    QStringList filters;
    for (const QString& prefix : WORK_PREFIXES) filters << prefix + u'*';
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& info : temp.entryInfoList(filters, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Links are skipped, so the sweep does not delete through one into a folder elsewhere.
        if (info.isSymLink() || !info.isDir() || !left_behind(info.filePath())) continue;
        // A folder that cannot be removed completely is not counted and matches again on the next
        // sweep.
        if (QDir(info.filePath()).removeRecursively()) ++removed;
    }
    return removed;
}

RestoreResult BackupService::restore_backup(const QString& encrypted_path, const QString& password) const
{
    m_guard.require(BACKUP_MANAGE);
    try {
        return restore_from(encrypted_path, password);
    } catch (const std::filesystem::filesystem_error& e) {
        refuse_file_failure(e);
    }
}

RestoreResult BackupService::restore_from(const QString& encrypted_path, const QString& password) const
{
    const WorkFolder work(QStringLiteral("soren-restore-"));
    const QString bundle = work.path() + QStringLiteral("/bundle.zip");
    const QString payload = work.path() + QStringLiteral("/payload");
    const qint64 size = QFileInfo(encrypted_path).size();
    report(0, QStringLiteral("decrypt"));
    decrypt_file(encrypted_path, bundle, password, [&](qint64 done, qint64) {
        // Decryption fills the first quarter: half of the file gives int(12.5) = 12.
        report(int(25.0 * double(done) / double(std::max<qint64>(size, 1))), QStringLiteral("decrypt"));
    });
    report(25, QStringLiteral("check"));
    extract_zip(bundle, payload);

    QFile manifest_file(payload + u'/' + BACKUP_MANIFEST_NAME);
    // A missing manifest means the file is no usable backup and gets a message for the person; one
    // that exists but does not open is a technical failure.
    if (!manifest_file.exists()) throw UserError(NO_MANIFEST);
    if (!manifest_file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the manifest");
    const BackupManifest manifest = parse_manifest(manifest_file.readAll());
    if (manifest.format_version != BACKUP_FORMAT_VERSION) throw UserError(UNSUPPORTED_FORMAT);

    ReplacementPlan plan{.data_root = m_data_root, .payload = payload};
    QSet<QString> seen;
    for (const BackupFileEntry& entry : manifest.files) {
        // Runs before the kind is looked at, so attachments are checked against their hashes as
        // well, though only databases enter the plan by name.
        const QString path = listed_file(payload, entry);
        const bool portfolio = entry.kind == KIND_PORTFOLIO, database = entry.kind == KIND_DATABASE;
        if (!portfolio && !database) continue;
        // Each kind has its own path rule, so a pharmacy entry cannot take the catalogue's place.
        // A repeated path is refused because two entries would claim the same target.
        if ((portfolio && !is_portfolio_member(path)) || (database && !is_database_member(path)) ||
            seen.contains(path))
            throw UserError(BAD_DATABASE_PATH_MESSAGE);
        seen.insert(path);
        verify_database(payload + u'/' + path);
        plan.databases << path;
    }
    report(40, QStringLiteral("emergency"));

    // From before the emergency backup until the files are replaced no store
    // writes: each commit is in the emergency backup or in the restored books.
    const std::unique_ptr<MaintenanceHold> hold = hold_for_restore(m_data_root);
    // Calls write_backup directly, since the right was checked on entry and the progress must stay
    // between 40 and 85. The emergency file is encrypted with the password typed for this restore,
    // so that is the one that opens it. If this backup fails, the exception leaves before anything
    // is replaced.
    const BackupResult emergency = write_backup(password, true, 40, 85);
    // Read from the extracted folder and not from the manifest kinds.
    plan.archive_has_attachments = QFileInfo(payload + QStringLiteral("/attachments")).isDir();
    report(85, QStringLiteral("replace"));
    // The callback lets the program let go of its stores while the hold is still in force. A store
    // that cannot be released is reported as a running operation, and an unset callback is simply
    // skipped.
    replace_installation(plan, [this] {
        try {
            if (m_control.release_open_stores) m_control.release_open_stores();
        } catch (const DatabaseError&) {
            throw UserError(OPERATION_RUNNING);
        }
    });
    report(100, QStringLiteral("replace"));
    return {.manifest = manifest, .emergency_backup = emergency.path};
}
