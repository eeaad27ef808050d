/*
 * Copies and checks SQLite files, reads and writes the manifest, and packs or unpacks the ZIP
 * archive. On the way in, extract_zip has checked_members turn each raw name into a plain path and
 * compare it with the others, and only then does extract_member write the first file. Refused
 * content is thrown as UserError with a text for the user, while failures of the engine, the disk
 * or the ZIP writer keep their own exception types. The small handle structs release SQLite and
 * libzip objects on every way out, including exceptions.
 */
#include "app/infrastructure/backup/backup_archive.h"

#include "app/core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

const QString UNSAFE_MEMBER_MESSAGE = QStringLiteral("فایل پشتیبان حاوی مسیر ناامن است.");
const QString INVALID_CONTENT_MESSAGE = QStringLiteral("محتوای نسخه پشتیبان معتبر نیست.");
const QString BAD_DATABASE_PATH_MESSAGE = QStringLiteral("مسیر دیتابیس بکاپ معتبر نیست.");

namespace {
const QString ARCHIVE_MANIFEST_NAME = QStringLiteral("manifest.json");

std::string encoded_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

[[noreturn]] void unsafe() { throw UserError(UNSAFE_MEMBER_MESSAGE); }
[[noreturn]] void invalid_content() { throw UserError(INVALID_CONTENT_MESSAGE); }

// "C:" and "c:temp" both match, since only the first two characters are looked at; "C" and "1:" do
// not.
bool is_drive(std::string_view part)
{
    return part.size() >= 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// Closing a null handle does nothing, so the destructor also suits a database that was not opened.
struct SqliteHandle {
    sqlite3* db = nullptr;
    ~SqliteHandle() { sqlite3_close_v2(db); }
};

// Reads the message and codes from the connection, so it must be called before another call on db
// replaces them. A null db means SQLite could not even allocate the connection.
[[noreturn]] void engine_failure(sqlite3* db, const QString& path)
{
    const QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    throw DatabaseError(QFileInfo(path).fileName() + QStringLiteral(": ") + text, db ? sqlite3_errcode(db) : SQLITE_NOMEM,
                        db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

void open_database(SqliteHandle& handle, const QString& path, int flags)
{
    // SQLite usually hands back a connection even when opening fails. It is kept in the handle, so
    // engine_failure can read the error and the destructor still closes it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle.db, flags, nullptr) != SQLITE_OK)
        engine_failure(handle.db, path);
    sqlite3_busy_timeout(handle.db, 5000);
}

// Discarding drops unwritten changes. A writer that has closed its archive must set the pointer to
// null first, or it would be freed twice.
struct ZipHandle {
    zip_t* archive = nullptr;
    ~ZipHandle()
    {
        if (archive) zip_discard(archive);
    }
};

// The member's type bits when the archive was written on a Unix system.
bool is_symbolic_link(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) invalid_content();
    // Unix writers put the file mode in the upper 16 bits of the attributes. For example,
    // 0xA1FF0000 shifted down is 0xA1FF, whose type bits 0xA000 mean a symbolic link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

struct Member {
    zip_uint64_t index = 0;
    QString path;
    bool directory = false;
    time_t mtime = 0;
};

// Compares names after case folding, because two names differing only in case would land on one
// file in a file system that ignores case. Directory entries are checked but not returned;
// extraction makes the folders it needs from the file paths.
std::vector<Member> checked_members(zip_t* archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) invalid_content();
    std::vector<Member> members;
    QSet<QString> files, folders;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The raw flag returns the name's bytes as stored, without libzip converting them, so the
        // checks judge the archive's own bytes.
        if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) invalid_content();
        const std::string_view raw(st.name);
        // Read from the raw name, because safe_member_path drops the trailing separator.
        const bool directory = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
        if (is_symbolic_link(archive, i)) unsafe();
        const QString path = safe_member_path(raw);
        const QString folded = path.toCaseFolded();
        if (directory) {
            if (files.contains(folded)) unsafe();
            folders.insert(folded);
            continue;
        }
        if (files.contains(folded) || folders.contains(folded)) unsafe();
        files.insert(folded);
        // Records each parent of the file: "attachments/a/b.png" adds "attachments" and
        // "attachments/a".
        for (qsizetype slash = folded.indexOf(u'/'); slash >= 0; slash = folded.indexOf(u'/', slash + 1))
            folders.insert(folded.left(slash));
        if (path != ARCHIVE_MANIFEST_NAME && !path.startsWith(QStringLiteral("attachments/")) && !is_database_member(path) &&
            !is_portfolio_member(path))
            unsafe();
        members.push_back({.index = i, .path = path, .directory = false,
                           .mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0});
    }
    // A second pass is needed because order matters above: when file "attachments/a" comes before
    // "attachments/a/b", its name becomes a folder only after it was accepted.
    for (const Member& m : members)
        if (folders.contains(m.path.toCaseFolded())) unsafe();
    return members;
}

void extract_member(zip_t* archive, const Member& member, const std::filesystem::path& root)
{
    const std::filesystem::path target = root / std::filesystem::path(encoded_path(member.path));
    std::filesystem::create_directories(target.parent_path());
    // O_EXCL makes an existing file an error instead of overwriting it, O_NOFOLLOW refuses a link
    // as the last part, and mode 0600 leaves the new file to its owner.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const std::error_code error(errno, std::generic_category());
        throw std::filesystem::filesystem_error("cannot create", target, error);
    }
    // If the member cannot be opened, the loop is skipped and the descriptor is still closed
    // before the error is thrown.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, member.index, 0), &zip_fclose);
    std::vector<char> buffer(1 << 20);
    bool failed = !file;
    while (!failed) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        // Zero is the end of the member and a negative count is a failure. libzip compares the CRC
        // while reading, so a mismatch also arrives here.
        if (n < 0) failed = true;
        if (n <= 0) break;
        // A write may take fewer bytes than asked, so the rest is offered again from where it
        // stopped.
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                // Saved first because close may overwrite errno.
                const int error = errno;
                ::close(fd);
                throw std::filesystem::filesystem_error("cannot write", target, std::error_code(error, std::generic_category()));
            }
            done += w;
        }
    }
    ::close(fd);
    if (failed) invalid_content();
    // Zero stands for a member without a time; its file keeps the time of extraction.
    if (member.mtime > 0) {
        const struct timeval times[2] = {{member.mtime, 0}, {member.mtime, 0}};
        ::utimes(target.c_str(), times);
    }
}

void zip_progress(zip_t*, double fraction, void* state) { (*static_cast<const ArchiveProgress*>(state))(fraction); }
}  // namespace

QString safe_member_path(std::string_view raw)
{
    // Resolves the name part by part on a stack, without touching the disk. "a//b/../c" pushes a,
    // skips the empty part, pushes b, drops it at "..", pushes c and gives "a/c".
    if (raw.empty() || raw.find('\0') != std::string_view::npos) unsafe();
    std::string name(raw);
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.front() == '/') unsafe();
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        // For the last part find returns npos, which is cut to the name's length; start then
        // passes the end and the loop stops.
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        // The test applies whenever the stack is empty, not just to the first part, so "a/../C:/x"
        // is refused as well.
        if (parts.empty() && is_drive(part)) unsafe();
        if (part == "..") {
            if (parts.empty()) unsafe();
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Names such as "." or "a/.." leave no part to name a file.
    if (parts.empty()) unsafe();
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
    return QString::fromUtf8(joined.data(), qsizetype(joined.size()));
}

bool is_database_member(const QString& path)
{
    static const QRegularExpression pharmacy_file(QStringLiteral("^pharmacies/[0-9A-Fa-f]{32}\\.db$"));
    return path == QStringLiteral("pharmacy.db") || pharmacy_file.match(path).hasMatch();
}

bool is_portfolio_member(const QString& path) { return path == QStringLiteral("portfolio.db"); }

void sqlite_snapshot(const QString& source, const QString& target)
{
    // SQLite creates a missing file but not its folder.
    std::filesystem::create_directories(std::filesystem::path(encoded_path(target)).parent_path());
    SqliteHandle from, to;
    open_database(from, source, SQLITE_OPEN_READONLY);
    open_database(to, target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    // The backup interface records its errors on the destination connection, hence to.db here and
    // below.
    if (!backup) engine_failure(to.db, target);
    // One step copies every page under one read transaction: a consistent
    // snapshot while other connections write.
    int rc = sqlite3_backup_step(backup, -1);
    // Busy and locked are passing states, so the step is repeated after 20 ms for as long as they
    // last; any other code ends the loop.
    while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        sqlite3_sleep(20);
        rc = sqlite3_backup_step(backup, -1);
    }
    // Runs after success and failure alike, since an unfinished backup would hold back the closing
    // of the destination connection.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) engine_failure(to.db, target);
}

void verify_database(const QString& path)
{
    SqliteHandle handle;
    open_database(handle, path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    // Preparing the check can already read the file, so damage or a file that is no database may
    // show here. Those two codes give the user's message; others are reported as engine failures.
    if (sqlite3_prepare_v2(handle.db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        const int code = sqlite3_errcode(handle.db);
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            throw UserError(QStringLiteral("دیتابیس ") + QFileInfo(path).fileName() + QStringLiteral(" سالم نیست."));
        engine_failure(handle.db, path);
    }
    const int rc = sqlite3_step(st);
    // A sound database gives a single row "ok"; otherwise the first row describes a problem. The
    // text is compared before finalize, which frees it.
    const bool ok = rc == SQLITE_ROW && QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    const int code = sqlite3_errcode(handle.db);
    sqlite3_finalize(st);
    // When the step failed for another reason, such as a lock, the check did not run, so the file
    // is not reported as damaged.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
        engine_failure(handle.db, path);
    if (!ok) throw UserError(QStringLiteral("دیتابیس ") + QFileInfo(path).fileName() + QStringLiteral(" سالم نیست."));
}

QByteArray manifest_json(const BackupManifest& manifest)
{
    // The ordered type writes the keys in the order given here rather than sorted.
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const BackupFileEntry& e : manifest.files)
        files.push_back({{"path", e.path.toStdString()}, {"sha256", e.sha256.toStdString()}, {"kind", e.kind.toStdString()}});
    const nlohmann::ordered_json doc = {{"format_version", manifest.format_version},
                                        {"app_version", manifest.app_version.toStdString()},
                                        {"created_at", manifest.created_at.toStdString()},
                                        {"pharmacy_count", manifest.pharmacy_count},
                                        {"files", files}};
    return QByteArray::fromStdString(doc.dump(2));
}

BackupManifest parse_manifest(const QByteArray& json)
{
    // Only broken JSON, a root that is no object and a bad format_version are errors. Other fields
    // with a missing or wrong type read as empty text, zero or no files, so callers must check the
    // entries themselves.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) throw std::runtime_error(error.errorString().toStdString());
    if (!doc.isObject()) throw std::runtime_error("manifest is not a JSON object");
    const QJsonObject root = doc.object();
    BackupManifest manifest;
    const QJsonValue version = root.value(QStringLiteral("format_version"));
    if (version.isUndefined() || version.isNull()) {
        manifest.format_version = 0;
    } else {
        // A value that is no number becomes 0.5 and fails the whole-number test. The limit lies
        // below 2^53, where a double still holds whole numbers exactly, so the cast cannot
        // overflow: 2 is accepted, 2.5 and 1e20 are refused.
        const double v = version.toDouble(0.5);
        if (!version.isDouble() || !(std::fabs(v) < 9.0e15) || v != std::trunc(v))
            throw std::runtime_error("format_version is not a whole number");
        manifest.format_version = qint64(v);
    }
    manifest.app_version = root.value(QStringLiteral("app_version")).toString();
    manifest.created_at = root.value(QStringLiteral("created_at")).toString();
    const double count = root.value(QStringLiteral("pharmacy_count")).toDouble();
    // Unlike the version, an out-of-range count does not fail the manifest: 1e20 reads as 0, and
    // 12.7 is cut to 12.
    manifest.pharmacy_count = std::fabs(count) < 9.0e15 ? qint64(count) : 0;
    for (const QJsonValue& item : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = item.toObject();
        manifest.files.push_back({.path = entry.value(QStringLiteral("path")).toString(),
                                  .sha256 = entry.value(QStringLiteral("sha256")).toString(),
                                  .kind = entry.value(QStringLiteral("kind")).toString()});
    }
    return manifest;
}

void write_zip(const QString& zip_path, const QString& payload, const QStringList& members, const ArchiveProgress& progress)
{
    int error = 0;
    ZipHandle zip{zip_open(QFile::encodeName(zip_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error)};
    if (!zip.archive) throw std::runtime_error("cannot create " + encoded_path(zip_path));
    const auto failed = [&]() { throw std::runtime_error(std::string("zip: ") + zip_strerror(zip.archive)); };
    for (const QString& member : members) {
        const QString file = payload + u'/' + member;
        // The source only remembers the path. libzip reads the content in zip_close, so the
        // payload files must stay in place until then.
        zip_source_t* source = zip_source_file(zip.archive, QFile::encodeName(file).constData(), 0, -1);
        if (!source) failed();
        const zip_int64_t index = zip_file_add(zip.archive, member.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A successful add gives the source to the archive; after a failed one it still
            // belongs to this function.
            zip_source_free(source);
            failed();
        }
        if (zip_set_file_compression(zip.archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0) failed();
        struct stat st {};
        // The time is optional: if stat fails, the member is written without setting it.
        if (::stat(encoded_path(file).c_str(), &st) == 0) zip_file_set_mtime(zip.archive, zip_uint64_t(index), st.st_mtime, 0);
    }
    // The archive keeps the address of progress, which stays valid because the callback runs
    // during the zip_close below.
    if (progress) zip_register_progress_callback_with_state(zip.archive, 0.01, zip_progress, nullptr, const_cast<ArchiveProgress*>(&progress));
    if (zip_close(zip.archive) != 0) failed();
    // A successful close has freed the archive. After a failed close it is still open, so failed()
    // can read its message and the destructor discards it.
    zip.archive = nullptr;
}

void extract_zip(const QString& zip_path, const QString& target)
{
    int error = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, and an archive failing them is
    // refused like a file that is no ZIP.
    ZipHandle zip{zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error)};
    if (!zip.archive) invalid_content();
    // The whole list is checked before the target folder is made, so a refused name leaves nothing
    // on disk.
    const std::vector<Member> members = checked_members(zip.archive);
    const std::filesystem::path root(encoded_path(target));
    std::filesystem::create_directories(root);
    for (const Member& member : members) extract_member(zip.archive, member, root);
}
