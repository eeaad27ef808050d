/*
 * Swaps database files and the attachments folder for staged copies by renaming within the data
 * folder, and keeps a JSON journal from which the swap can be finished or undone.
 * replace_installation runs stage, write_journal, move_in and finish in that order; roll_back
 * takes the place of finish when a move or the commit fails. recover_interrupted_restore works
 * from the journal alone and uses the same finish and roll_back. Progress within the moves is not
 * recorded: move_back infers it from which set-aside and staged names exist, so the order of the
 * renames matters as much as their result.
 */
#include "app/infrastructure/backup/backup_replacement.h"

#include "app/infrastructure/backup/backup_archive.h"
#include "app/infrastructure/backup/maintenance_lock.h"
#include "app/infrastructure/store/damaged_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The engine's files beside a database, and the mark of a file found damaged:
// each goes aside with the file it belongs to.
const char* const SIDECARS[] = {"-wal", "-shm", "-journal", DAMAGED_MARK_SUFFIX};
const QString ATTACHMENTS = QStringLiteral("attachments");

// All three names are relative to the data folder. `existed` is taken before anything moves,
// because later a file at `target` could be the old one or the new one.
struct DatabaseStep {
    QString target, staged, aside;
    bool existed = false;
};

struct AttachmentStep {
    bool present = false;
    QString staged, aside;
    bool existed = false;
};

struct Journal {
    QString state;
    std::vector<DatabaseStep> databases;
    AttachmentStep attachments;
};

// Id128 gives 32 hex digits without braces or dashes, the form that journal_name and
// remove_unjournaled_copies look for. Changing it here means changing both patterns.
QString random_hex() { return QUuid::createUuid().toString(QUuid::Id128); }

// An empty `relative` yields the data folder itself, which the folder flushes use. An absolute one
// would replace `root` altogether, as the path operator does.
fs::path at(const QString& root, const QString& relative)
{
    return fs::path(QFile::encodeName(root).toStdString()) / fs::path(QFile::encodeName(relative).toStdString());
}

fs::path with_suffix(const fs::path& p, const char* suffix) { return fs::path(p.string() + suffix); }

// symlink_status does not follow links, so a dangling link still counts as present. A status that
// cannot be read counts as absent.
bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Flushes a file's content or, for a directory, its entries, which is what makes a rename or
// removal in it last through a power loss.
void sync_path(const fs::path& p, bool directory)
{
    const int fd = ::open(p.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        const std::error_code error(errno, std::generic_category());
        throw fs::filesystem_error("cannot open", p, error);
    }
    const int rc = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (rc != 0) throw fs::filesystem_error("cannot flush", p, std::error_code(error, std::generic_category()));
}

void copy_with_times(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // The copy would otherwise carry the time of the restore. Setting it before the flush lets the
    // flush cover it too.
    fs::last_write_time(to, fs::last_write_time(from));
    sync_path(to, false);
}

// Links are skipped and the iterator does not descend into linked folders, so only real files and
// folders are copied. An empty source still gives an empty target folder.
void copy_tree(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_symlink()) continue;
        if (entry.is_directory()) fs::create_directories(target);
        else if (entry.is_regular_file()) copy_with_times(entry.path(), target);
    }
}

QJsonObject to_json(const Journal& j)
{
    QJsonArray databases;
    for (const DatabaseStep& d : j.databases)
        databases.append(QJsonObject{{QStringLiteral("target"), d.target},
                                     {QStringLiteral("staged"), d.staged},
                                     {QStringLiteral("aside"), d.aside},
                                     {QStringLiteral("existed"), d.existed}});
    QJsonObject root{{QStringLiteral("state"), j.state}, {QStringLiteral("databases"), databases}};
    if (j.attachments.present)
        root.insert(QStringLiteral("attachments"), QJsonObject{{QStringLiteral("staged"), j.attachments.staged},
                                                               {QStringLiteral("aside"), j.attachments.aside},
                                                               {QStringLiteral("existed"), j.attachments.existed}});
    return root;
}

// A journal names only files that a restore makes: each name is checked again
// so that a changed journal cannot point anywhere else.
QString journal_name(const QJsonObject& o, const char* key, const QString& base, const char* infix)
{
    const QString name = o.value(QLatin1String(key)).toString();
    static const QRegularExpression tail(QStringLiteral("^[0-9a-f]{32}$"));
    const QString prefix = base + QLatin1String(infix);
    // Both parts are needed: for target "a.db" and infix ".before-", the name must begin
    // "a.db.before-" and go on with the hex tail. This ties a staged or set-aside name to its own
    // target.
    if (!name.startsWith(prefix) || !tail.match(name.mid(prefix.size())).hasMatch())
        throw std::runtime_error("restore journal names an unexpected file");
    return name;
}

Journal from_json(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) throw std::runtime_error("restore journal is unreadable");
    const QJsonObject root = doc.object();
    Journal j;
    j.state = root.value(QStringLiteral("state")).toString();
    for (const QJsonValue& v : root.value(QStringLiteral("databases")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString target = o.value(QStringLiteral("target")).toString();
        if (!is_database_member(target) && !is_portfolio_member(target))
            throw std::runtime_error("restore journal names an unexpected file");
        j.databases.push_back({.target = target,
                               .staged = journal_name(o, "staged", target, ".restore-"),
                               .aside = journal_name(o, "aside", target, ".before-"),
                               .existed = o.value(QStringLiteral("existed")).toBool()});
    }
    if (root.contains(QStringLiteral("attachments"))) {
        const QJsonObject o = root.value(QStringLiteral("attachments")).toObject();
        j.attachments = {.present = true,
                         .staged = journal_name(o, "staged", ATTACHMENTS, ".restore-"),
                         .aside = journal_name(o, "aside", ATTACHMENTS, ".before-"),
                         .existed = o.value(QStringLiteral("existed")).toBool()};
    }
    return j;
}

// The journal is written whole to a temporary file, flushed, and then renamed over the old one, so
// a reader finds the earlier state or the new one but no half-written mix. QFile's own buffer has
// to be emptied before fsync can reach the bytes.
void write_journal(const QString& root, const Journal& j)
{
    const fs::path path = at(root, RESTORE_JOURNAL_NAME);
    const fs::path temporary = with_suffix(path, ".tmp");
    QFile file(QString::fromStdString(temporary.string()));
    const QByteArray bytes = QJsonDocument(to_json(j)).toJson();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw fs::filesystem_error("cannot write", temporary, std::make_error_code(std::errc::io_error));
    if (::fsync(file.handle()) != 0) {
        const std::error_code error(errno, std::generic_category());
        throw fs::filesystem_error("cannot flush", temporary, error);
    }
    file.close();
    fs::rename(temporary, path);
    sync_path(path.parent_path(), true);
}

std::optional<Journal> read_journal(const QString& root)
{
    QFile file(QString::fromStdString(at(root, RESTORE_JOURNAL_NAME).string()));
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the restore journal");
    return from_json(file.readAll());
}

void remove_journal(const QString& root)
{
    fs::remove(at(root, RESTORE_JOURNAL_NAME));
    fs::remove(with_suffix(at(root, RESTORE_JOURNAL_NAME), ".tmp"));
    // Without this flush a power loss could bring the deleted journal back, and the next start
    // would act on it again.
    sync_path(at(root, QString()), true);
}

void move_in(const QString& root, const DatabaseStep& d)
{
    const fs::path target = at(root, d.target), aside = at(root, d.aside);
    // Sidecars go before the database itself. A set-aside database therefore proves that its
    // sidecars have moved too, and move_back relies on that when it deletes those beside the
    // target.
    for (const char* s : SIDECARS)
        if (present(with_suffix(target, s))) fs::rename(with_suffix(target, s), with_suffix(aside, s));
    // The rename below replaces an existing file silently, so the old database must be out of the
    // way first or nothing would be left to move back.
    if (d.existed) fs::rename(target, aside);
    fs::rename(at(root, d.staged), target);
}

void move_back(const QString& root, const DatabaseStep& d)
{
    const fs::path target = at(root, d.target), aside = at(root, d.aside), staged = at(root, d.staged);
    // Three cases. With the old file set aside, whatever stands at the target is new and is
    // replaced. With no old file and the staged copy gone, the target is that copy and is deleted.
    // Otherwise the main file was not moved, and at most some sidecars have to return.
    if (present(aside)) {
        for (const char* s : SIDECARS) fs::remove(with_suffix(target, s));
        fs::rename(aside, target);
    } else if (!d.existed && !present(staged)) {
        fs::remove(target);
        for (const char* s : SIDECARS) fs::remove(with_suffix(target, s));
    }
    for (const char* s : SIDECARS)
        if (present(with_suffix(aside, s))) fs::rename(with_suffix(aside, s), with_suffix(target, s));
    fs::remove(staged);
}

void move_back(const QString& root, const AttachmentStep& a)
{
    if (!a.present) return;
    const fs::path folder = at(root, ATTACHMENTS), aside = at(root, a.aside), staged = at(root, a.staged);
    if (present(aside)) {
        // A folder cannot be renamed over one that has content, so the new one is cleared first.
        // If the crash fell between the two renames, there is no folder here and this does
        // nothing.
        fs::remove_all(folder);
        fs::rename(aside, folder);
    } else if (!a.existed && !present(staged)) {
        fs::remove_all(folder);
    }
    fs::remove_all(staged);
}

void roll_back(const QString& root, const Journal& j)
{
    // Undoes the steps in the reverse of the order in which replace_installation made them. An
    // error passes to the caller before the journal is removed, so the undo can be tried again.
    move_back(root, j.attachments);
    for (auto it = j.databases.rbegin(); it != j.databases.rend(); ++it) move_back(root, *it);
    sync_path(at(root, QString()), true);
}

void finish(const QString& root, const Journal& j)
{
    for (const DatabaseStep& d : j.databases) {
        // Errors are dropped one by one: the new files are already in place, and an old copy that
        // cannot be deleted must not make the restore fail or keep the others from being deleted.
        std::error_code ec;
        fs::remove(at(root, d.aside), ec);
        for (const char* s : SIDECARS) fs::remove(with_suffix(at(root, d.aside), s), ec);
        fs::remove(at(root, d.staged), ec);
    }
    if (j.attachments.present) {
        std::error_code ec;
        fs::remove_all(at(root, j.attachments.aside), ec);
        fs::remove_all(at(root, j.attachments.staged), ec);
    }
}

// Staged copies (and a half-written journal) of a restore that crashed
// before its journal was in place.
void remove_unjournaled_copies(const QString& root)
{
    fs::remove(with_suffix(at(root, RESTORE_JOURNAL_NAME), ".tmp"));
    // Matches staged copies only. A ".before-" name may hold the sole copy of an old database, so
    // it is left alone here.
    static const QRegularExpression staged(QStringLiteral("\\.restore-[0-9a-f]{32}$"));
    for (const QString& folder : {QString(), QStringLiteral("pharmacies")}) {
        const fs::path dir = at(root, folder);
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            const QString name = QString::fromStdString(entry.path().filename().string());
            if (!staged.match(name).hasMatch()) continue;
            if (name.startsWith(ATTACHMENTS + u'.') && folder.isEmpty()) fs::remove_all(entry.path());
            else if (entry.is_regular_file() && !entry.is_symlink()) fs::remove(entry.path());
        }
    }
}

// Copies everything to fresh names beside the targets, so that the later swap needs only renames.
// The live files are not changed.
Journal stage(const ReplacementPlan& plan)
{
    Journal j{.state = QStringLiteral("staged")};
    for (const QString& db : plan.databases) {
        DatabaseStep d{.target = db,
                       .staged = db + QStringLiteral(".restore-") + random_hex(),
                       .aside = db + QStringLiteral(".before-") + random_hex(),
                       .existed = present(at(plan.data_root, db))};
        copy_with_times(at(plan.payload, db), at(plan.data_root, d.staged));
        j.databases.push_back(d);
    }
    const bool local = present(at(plan.data_root, ATTACHMENTS));
    // Local attachments with none in the archive still make a step: its staged folder stays empty,
    // so the restored set ends with an empty folder and not with the old attachments. With neither
    // side present there is no step.
    if (plan.archive_has_attachments || local) {
        j.attachments = {.present = true,
                         .staged = ATTACHMENTS + QStringLiteral(".restore-") + random_hex(),
                         .aside = ATTACHMENTS + QStringLiteral(".before-") + random_hex(),
                         .existed = local};
        const fs::path staged = at(plan.data_root, j.attachments.staged);
        fs::create_directories(staged);
        if (plan.archive_has_attachments) copy_tree(at(plan.payload, ATTACHMENTS), staged);
    }
    return j;
}
}  // namespace

void replace_installation(const ReplacementPlan& plan, const std::function<void()>& release_open_stores)
{
    const QString& root = plan.data_root;
    // A restore takes the hold before its emergency backup and keeps it here.
    std::optional<MaintenanceHold> hold;
    // A second hold in the same thread would wait for the first one for ever. held_here does not
    // tell shared from exclusive, so a caller that already holds the lock must hold it
    // exclusively.
    if (!MaintenanceHold::held_here(root)) hold.emplace(root, true);
    if (release_open_stores) release_open_stores();
    Journal j;
    try {
        j = stage(plan);
    } catch (...) {
        // stage threw before its result was assigned, so `j` names no copies; they are found by
        // their name pattern instead.
        finish(root, j);
        remove_unjournaled_copies(root);
        throw;
    }
    // Must be on disk before the first move, because after a crash the journal is what links the
    // set-aside names to their targets.
    write_journal(root, j);
    try {
        for (const DatabaseStep& d : j.databases) move_in(root, d);
        if (j.attachments.present) {
            if (j.attachments.existed) fs::rename(at(root, ATTACHMENTS), at(root, j.attachments.aside));
            fs::rename(at(root, j.attachments.staged), at(root, ATTACHMENTS));
        }
        // Renames made directly in the data folder are flushed before the commit is recorded: once
        // "committed" is read at a start, the old files are deleted and no longer moved back.
        sync_path(at(root, QString()), true);
        j.state = QStringLiteral("committed");
        write_journal(root, j);
    } catch (...) {
        try {
            roll_back(root, j);
            remove_journal(root);
        } catch (...) {
            // The journal stays: the next start undoes what is left.
        }
        throw;
    }
    // The old files go before the journal. A crash in between leaves a committed journal, and the
    // next start repeats the deletion.
    finish(root, j);
    remove_journal(root);
}

bool recover_interrupted_restore(const QString& data_root)
{
    // Checked before the hold, since taking the lock would create a missing data folder.
    if (!fs::is_directory(at(data_root, QString()))) return false;
    MaintenanceHold hold(data_root, true);
    // A journal that cannot be read or parsed throws here, before any installation file is moved
    // or deleted, and stays in place.
    const std::optional<Journal> j = read_journal(data_root);
    if (j) {
        // Any state other than "committed" is undone.
        if (j->state == QStringLiteral("committed")) finish(data_root, *j);
        else roll_back(data_root, *j);
        remove_journal(data_root);
    }
    // Comes after the journal is dealt with, because move_back takes a missing staged copy as a
    // sign that it was moved in.
    remove_unjournaled_copies(data_root);
    return j.has_value();
}
