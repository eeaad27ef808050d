/*
 * Opens and configures engine connections, runs their transactions and turns engine errors into
 * the program's own. Connection::run() goes through begin(), the body and commit(), and any
 * exception leads to rollback() before it travels on. Statements are compiled once per query text
 * and lent out through Kept handles. Damage closes a loop: rollback() sees the engine's corruption
 * code and writes a mark beside the file, and begin() refuses writes while that mark exists. Only
 * note_file_sound() here removes it, so it must follow a successful whole_file_sound().
 */
#include "app/infrastructure/store/sqlite_connection.h"

#include "app/core/money_limits.h"
#include "app/infrastructure/store/damaged_files.h"
#include "app/infrastructure/store/sqlite_log_writes.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace sql {

// A null QString binds as empty text, not as NULL; pass std::nullopt or an empty optional for
// NULL.
void bind_value(SQLite::Statement& st, int index, const QString& v)
{
    st.bind(index, v.toStdString());  // text, copied (a const char*+size overload binds a blob)
}
void bind_value(SQLite::Statement& st, int index, const char* v) { st.bind(index, v); }
void bind_value(SQLite::Statement& st, int index, qint64 v) { st.bind(index, static_cast<int64_t>(v)); }
void bind_value(SQLite::Statement& st, int index, int v) { st.bind(index, v); }
void bind_value(SQLite::Statement& st, int index, bool v) { st.bind(index, v ? 1 : 0); }
void bind_value(SQLite::Statement& st, int index, double v) { st.bind(index, v); }
void bind_value(SQLite::Statement& st, int index, std::nullopt_t) { st.bind(index); }

// Takes the length from the engine, so a text holding a NUL character comes back whole.
QString text(const SQLite::Statement& st, int column)
{
    const SQLite::Column c = st.getColumn(column);
    if (c.isNull()) return {};
    return QString::fromUtf8(static_cast<const char*>(c.getBlob()), c.getBytes());
}
qint64 int64(const SQLite::Statement& st, int column) { return st.getColumn(column).getInt64(); }
QString text(const SQLite::Statement& st, const char* column) { return text(st, st.getColumnIndex(column)); }
qint64 int64(const SQLite::Statement& st, const char* column) { return int64(st, st.getColumnIndex(column)); }
int int32(const SQLite::Statement& st, const char* column) { return st.getColumn(column).getInt(); }
double real(const SQLite::Statement& st, const char* column) { return st.getColumn(column).getDouble(); }
bool boolean(const SQLite::Statement& st, const char* column) { return st.getColumn(column).getInt64() != 0; }
bool is_null(const SQLite::Statement& st, const char* column) { return st.getColumn(column).isNull(); }

// Keeps NULL apart from an empty text, which text() alone cannot do.
std::optional<QString> opt_text(const SQLite::Statement& st, const char* column)
{
    if (is_null(st, column)) return std::nullopt;
    return text(st, column);
}
std::optional<qint64> opt_int64(const SQLite::Statement& st, const char* column)
{
    if (is_null(st, column)) return std::nullopt;
    return int64(st, column);
}
std::optional<double> opt_real(const SQLite::Statement& st, const char* column)
{
    if (is_null(st, column)) return std::nullopt;
    return real(st, column);
}

// One pass escapes the backslash together with the wildcards, so no escape is escaped twice: 5%_a
// becomes %5\%\_a%. An empty needle gives %%, which matches any text that is not NULL.
QString like_contains(const QString& needle)
{
    QString escaped;
    escaped.reserve(needle.size() + 2);
    for (QChar c : needle) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Quotes inside the name are doubled: a"b becomes "a""b".
QString quote_identifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

const QString DISK_FULL_MESSAGE =
    QStringLiteral("فضای خالی دیسک برای ذخیره اطلاعات کافی نیست. فضای دیسک را آزاد کنید و دوباره تلاش کنید.");
const QString DISK_IO_MESSAGE =
    QStringLiteral("خواندن یا نوشتن فایل اطلاعات ناموفق بود. دیسک و دسترسی به فایل را بررسی کنید.");

const QString FILE_BUSY_MESSAGE =
    QStringLiteral("فایل اطلاعات در حال استفاده است. چند لحظه بعد دوباره تلاش کنید.");
const QString FILE_READ_ONLY_MESSAGE =
    QStringLiteral("فایل اطلاعات فقط خواندنی است و تغییری در آن ذخیره نمیشود. دسترسی نوشتن فایل و پوشه آن را بررسی کنید.");
const QString FILE_DAMAGED_MESSAGE =
    QStringLiteral("فایل اطلاعات آسیب دیده است یا فایل اطلاعات برنامه نیست.");
const QString FILE_CANNOT_OPEN_MESSAGE =
    QStringLiteral("فایل اطلاعات باز نشد. مسیر و دسترسی فایل را بررسی کنید.");

void rethrow_engine_error(const SQLite::Exception& e)
{
    const QString message = QString::fromUtf8(e.what());
    const int code = e.getErrorCode();
    const int extended = e.getExtendedErrorCode();
    // The low byte is the primary code, so extended variants land in their family's case: 4874,
    // SQLITE_IOERR_SHMSIZE, masks to 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        // The kept balances and ledger totals refuse a sum that left 64 bits
        // (the engine turns it into a float) by their typeof checks.
        if (extended == SQLITE_CONSTRAINT_CHECK && message.contains(QLatin1String("typeof(")) &&
            message.endsWith(QLatin1String("= 'integer'")))
            throw UserError(TOTAL_TOO_LARGE_MESSAGE);
        // The extended code goes along because it alone separates a duplicate key from a foreign
        // key or CHECK failure.
        throw ConstraintError(message, extended);
    case SQLITE_FULL:
        throw StorageError(DISK_FULL_MESSAGE, code, extended);
    case SQLITE_IOERR:
        // The shared-memory index is rebuilt by the first connection to a file; on a
        // full disk it cannot grow, and that is the only way the disk shows as full then.
        throw StorageError(extended == SQLITE_IOERR_SHMSIZE ? DISK_FULL_MESSAGE : DISK_IO_MESSAGE, code, extended);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw StorageError(FILE_BUSY_MESSAGE, code, extended);
    case SQLITE_READONLY:
        throw StorageError(FILE_READ_ONLY_MESSAGE, code, extended);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        throw StorageError(FILE_DAMAGED_MESSAGE, code, extended);
    case SQLITE_CANTOPEN:
        throw StorageError(FILE_CANNOT_OPEN_MESSAGE, code, extended);
    case SQLITE_ERROR:
        // SUM() of integers refuses to wrap; the figure cannot be shown.
        if (message == QLatin1String("integer overflow")) throw UserError(TOTAL_TOO_LARGE_MESSAGE);
        throw DatabaseError(message, code, extended);
    default:
        throw DatabaseError(message, code, extended);
    }
}

}  // namespace sql

namespace {
// Reads the name at each call, so a change through ActorName::set() shows without reopening the
// connection. An absent or empty name is recorded as "system". The engine copies the result, as
// the local bytes die on return.
void current_actor_fn(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto* actor = static_cast<const ActorName*>(sqlite3_user_data(ctx));
    const QString name = actor == nullptr ? QString() : actor->get();
    const QByteArray utf8 = name.isEmpty() ? QByteArrayLiteral("system") : name.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}
}  // namespace

namespace {
// Serves both as the engine's own lock wait and as the retry limit in enable_write_ahead_log().
constexpr int kBusyTimeoutMs = 5000;

// Process-wide, before the engine's first use: no count of memory in use
// (nothing reads it, and keeping it takes a lock at every allocation).
void configure_engine_once()
{
    // Connections may be opened on several threads, and the engine accepts this setting only
    // before it is initialized.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// A trigger program allocates many small objects; a larger arena per
// connection keeps them off the general allocator.
constexpr int kLookasideSlotSize = 1200;
// 1000 slots of 1200 bytes take about 1.2 MB for every open connection.
constexpr int kLookasideSlots = 1000;
}  // namespace

Connection::Connection(const QString& path, std::shared_ptr<const ActorName> actor, OpenMode mode)
    : m_actor(std::move(actor))
{
    configure_engine_once();
    try {
        // A connection never crosses a thread, so the engine's lock around each
        // of its calls only costs time.
        const int flags = (mode == OpenMode::ReadOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
                          | SQLite::OPEN_NOMUTEX;
        m_db = std::make_unique<SQLite::Database>(path.toStdString(), flags, kBusyTimeoutMs, gathered_log_vfs_name());
        // Must come before the first statement: the engine refuses to resize the arena while any
        // of it is in use. The null pointer lets it allocate the memory itself.
        sqlite3_db_config(m_db->getHandle(), SQLITE_DBCONFIG_LOOKASIDE, nullptr, kLookasideSlotSize, kLookasideSlots);
        // The setting belongs to the connection, not the file, and has no effect inside a
        // transaction, so each connection sets it here.
        m_db->exec("PRAGMA foreign_keys = ON");
        // The last connection to close checkpoints and cuts the log to zero
        // bytes instead of deleting it for the next one to create again.
        int persist_wal = 1;
        sqlite3_file_control(m_db->getHandle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist_wal);
        // The cut at closing also depends on a size limit being set. During use, a log that grew
        // past 4 MiB is trimmed to that size when it starts over after a checkpoint.
        m_db->exec("PRAGMA journal_size_limit = 4194304");
        // Sorts and statement journals stay in memory instead of temporary files.
        m_db->exec("PRAGMA temp_store = MEMORY");
        // Without an actor the function does not exist, and SQL that calls it fails. The engine
        // gets a bare pointer, which stays valid because m_actor shares ownership for the
        // connection's life.
        if (m_actor) {
            const int rc = sqlite3_create_function_v2(m_db->getHandle(), "current_actor", 0, SQLITE_UTF8,
                                                      const_cast<ActorName*>(m_actor.get()), &current_actor_fn,
                                                      nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) throw SQLite::Exception(m_db->getHandle(), rc);
        }
    } catch (const SQLite::Exception& e) {
        sql::rethrow_engine_error(e);
    }
}

// Moving the map leaves its entries at their addresses, so Kept handles already lent out stay
// valid. The source is left without a database, which its destructor checks for.
Connection::Connection(Connection&& other) noexcept
    : m_db(std::move(other.m_db)), m_actor(std::move(other.m_actor)), m_kept(std::move(other.m_kept))
{
}

// Kept statements are finalized first, so none is still reading when the open transaction is
// rolled back. A Kept handle must not outlive its connection, since it points into m_kept.
Connection::~Connection()
{
    m_kept.clear();
    if (m_db) rollback();
}

Connection::Kept::~Kept()
{
    // A moved-from handle holds no statement and must not release the entry its successor still
    // uses.
    if (!m_statement) return;
    // Resetting ends an unfinished read, which could otherwise hold its lock; tryReset() reports
    // failure without throwing, as a destructor needs.
    m_statement->tryReset();
    if (m_busy) {
        try {
            m_statement->clearBindings();
        } catch (...) {  // it only releases bound values; the next use binds anew
        }
        *m_busy = false;
    }
}

// Entries stay until the connection closes, so values belong in bound parameters: a query with
// values spliced into its text would add an entry for each value.
Connection::Kept Connection::keep(const QString& q)
{
    std::string text = q.toStdString();
    auto it = m_kept.find(text);
    // Running a query inside a loop over the same query would otherwise reset the outer loop's
    // cursor.
    if (it != m_kept.end() && it->second.busy) return Kept(std::make_unique<SQLite::Statement>(*m_db, text));
    if (it == m_kept.end()) {
        // Compiled before the insertion, so a query that fails to compile leaves no entry behind.
        auto statement = std::make_unique<SQLite::Statement>(*m_db, text);
        it = m_kept.emplace(std::move(text), KeptEntry{std::move(statement), false}).first;
    }
    it->second.busy = true;
    // The address of the busy flag survives later insertions, because a rehash does not move the
    // map's elements.
    return Kept(it->second.statement.get(), &it->second.busy);
}

namespace {

// Empty for an in-memory or temporary database; the mark functions then do nothing.
std::string file_of(sqlite3* db)
{
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? std::string(name) : std::string();
}

std::string mark_of(const std::string& file) { return file + DAMAGED_MARK_SUFFIX; }

// A rename or removal is sure to survive a power cut only once its folder is synced.
bool sync_folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "data/a.db" gives "data", "/a.db" gives "/" through the minimum length of 1, and a bare name
    // gives ".".
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Written whole under another name and renamed into place, so a crash leaves
// either no mark or a complete one.
void mark_damaged(sqlite3* db) noexcept
{
    const std::string file = file_of(db);
    if (file.empty()) return;
    const std::string mark = mark_of(file), temporary = mark + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;  // marking is a precaution; the failure itself still reaches the caller
    static const char text[] = "damaged\n";
    // The 8 bytes, without the closing NUL, must reach the disk before the rename, or a crash
    // could leave the final name on an empty file. A short write counts as failure.
    const bool written = ::write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), mark.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return;
    }
    sync_folder_of(mark);
}

}  // namespace

bool file_found_damaged(Connection& c)
{
    const std::string file = file_of(c.raw().getHandle());
    struct stat st {};
    // Only the mark's existence counts; its content is not read.
    return !file.empty() && ::stat(mark_of(file).c_str(), &st) == 0;
}

void note_file_sound(Connection& c)
{
    const std::string file = file_of(c.raw().getHandle());
    // The folder is synced only when a mark was really removed.
    if (file.empty() || ::unlink(mark_of(file).c_str()) != 0) return;
    sync_folder_of(file);
}

bool whole_file_sound(Connection& c)
{
    try {
        return c.run(TxMode::Read, [](Connection& c) {
            SQLite::Statement st = c.prepare(QStringLiteral("PRAGMA integrity_check"));
            // A sound file answers with exactly one row, "ok"; problems come as rows of their own.
            return st.executeStep() && sql::text(st, 0) == QLatin1String("ok") && !st.executeStep();
        });
    } catch (const std::exception&) {
        // A check that could not run, for instance on a busy file, also ends here, so false alone
        // does not prove damage.
        return false;
    }
}

void Connection::begin(TxMode mode)
{
    // Reads stay allowed on a marked file; whole_file_sound() needs one to clear it.
    if (mode == TxMode::Write && file_found_damaged(*this))
        throw StorageError(sql::FILE_DAMAGED_MESSAGE, SQLITE_CORRUPT, SQLITE_CORRUPT);
    // IMMEDIATE takes the write lock at once, so waiting happens here. A transaction that began as
    // a read could fail as busy at its first write, after part of the body had run.
    m_db->exec(mode == TxMode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

void Connection::commit()
{
    // Does nothing when no transaction is open, which lets exec_script() call it on an idle
    // connection.
    if (in_transaction()) m_db->exec("COMMIT");
}

void Connection::rollback() noexcept
{
    if (!m_db) return;
    // An operation ends here when the engine met a damaged page; its file is marked before the error goes on.
    const int code = sqlite3_errcode(m_db->getHandle()) & 0xff;
    // The code must be fetched before ROLLBACK runs, because that call replaces it.
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) mark_damaged(m_db->getHandle());
    // After some errors, such as a full disk, the engine may already have rolled back, and a
    // second ROLLBACK would itself fail. The plain C call keeps exceptions out of this noexcept
    // function.
    if (!sqlite3_get_autocommit(m_db->getHandle())) sqlite3_exec(m_db->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Connection::in_transaction() const { return m_db && !sqlite3_get_autocommit(m_db->getHandle()); }

void Connection::exec_script(const char* script)
{
    try {
        // Work still open is committed, not undone. The script's statements then commit one by one
        // unless it opens a transaction itself.
        commit();
        m_db->exec(script);
    } catch (const SQLite::Exception& e) {
        sql::rethrow_engine_error(e);
    }
}

void Connection::enable_write_ahead_log()
{
    // A steady clock keeps the limit at 5 seconds even if the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        try {
            exec_script("PRAGMA journal_mode = WAL");
            return;
        } catch (const StorageError& e) {
            // Only SQLITE_BUSY is retried. SQLITE_LOCKED carries the same message to the user but
            // is thrown at once, as is everything else.
            if ((e.code() & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The caller owns this statement and must destroy it before the connection closes.
SQLite::Statement Connection::prepare(const QString& query) { return SQLite::Statement(*m_db, query.toStdString()); }

qint64 Connection::last_insert_id() const { return m_db->getLastInsertRowid(); }
// Counts rows changed directly by the latest INSERT, UPDATE or DELETE; rows changed by its
// triggers are left out.
int Connection::changes() const { return m_db->getChanges(); }
