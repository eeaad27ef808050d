#pragma once
// One transaction per operation.
//
// A Connection is one engine connection with its compiled statements. Work
// runs inside run(): BEGIN (IMMEDIATE when the operation writes), the body, an
// explicit COMMIT; any exception rolls back explicitly (a trigger's RAISE only
// undoes its own statement) and engine errors are turned into ConstraintError,
// StorageError or DatabaseError here, in one place.

#include "app/core/errors.h"

#include <QString>
#include <QtGlobal>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

enum class TxMode { Read, Write };

namespace sql {

// Binding helpers: positional (1-based) parameters.
void bind_value(SQLite::Statement& st, int index, const QString& v);
void bind_value(SQLite::Statement& st, int index, const char* v);
void bind_value(SQLite::Statement& st, int index, qint64 v);
void bind_value(SQLite::Statement& st, int index, int v);
void bind_value(SQLite::Statement& st, int index, bool v);
void bind_value(SQLite::Statement& st, int index, double v);
void bind_value(SQLite::Statement& st, int index, std::nullopt_t);
template <class T>
void bind_value(SQLite::Statement& st, int index, const std::optional<T>& v)
{
    if (v) bind_value(st, index, *v);
    else bind_value(st, index, std::nullopt);
}

template <class... A>
void bind_all(SQLite::Statement& st, const A&... args)
{
    int i = 1;
    (bind_value(st, i++, args), ...);
}

// Column readers by name. NULL reads as empty / 0 unless optional.
QString text(const SQLite::Statement& st, const char* column);
// The same by column position, for long reads that find their columns once.
QString text(const SQLite::Statement& st, int column);
qint64 int64(const SQLite::Statement& st, int column);
qint64 int64(const SQLite::Statement& st, const char* column);
int int32(const SQLite::Statement& st, const char* column);
double real(const SQLite::Statement& st, const char* column);
bool boolean(const SQLite::Statement& st, const char* column);
std::optional<QString> opt_text(const SQLite::Statement& st, const char* column);
std::optional<qint64> opt_int64(const SQLite::Statement& st, const char* column);
std::optional<double> opt_real(const SQLite::Statement& st, const char* column);
bool is_null(const SQLite::Statement& st, const char* column);

// Escapes "%", "_" and "\" for LIKE ... ESCAPE '\' so a search matches literally.
QString like_contains(const QString& needle);

// Double-quotes an identifier taken from a constant list in code.
QString quote_identifier(const QString& name);

// A full disk, an I/O failure, a file in use, a read-only or a damaged file
// reach the person as StorageError with these texts.
extern const QString DISK_FULL_MESSAGE;
extern const QString DISK_IO_MESSAGE;
extern const QString FILE_BUSY_MESSAGE;
extern const QString FILE_READ_ONLY_MESSAGE;
extern const QString FILE_DAMAGED_MESSAGE;
extern const QString FILE_CANNOT_OPEN_MESSAGE;

// Converts an engine exception into ConstraintError / StorageError / DatabaseError.
[[noreturn]] void rethrow_engine_error(const SQLite::Exception& e);

}  // namespace sql

// The name current_actor() gives the audit triggers. Every connection of a
// store reads it and the shell sets it, possibly from another thread.
class ActorName {
public:
    explicit ActorName(QString name) : m_name(std::move(name)) {}
    QString get() const
    {
        std::lock_guard lock(m_guard);
        return m_name;
    }
    void set(const QString& name)
    {
        std::lock_guard lock(m_guard);
        m_name = name;
    }

private:
    mutable std::mutex m_guard;
    QString m_name;
};

enum class OpenMode { ReadWrite, ReadOnly };

class Connection {
public:
    // actor: read by current_actor() at each call; null for catalog connections.
    Connection(const QString& path, std::shared_ptr<const ActorName> actor, OpenMode mode = OpenMode::ReadWrite);
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

    SQLite::Database& raw() { return *m_db; }

    void begin(TxMode mode);
    void commit();
    void rollback() noexcept;
    bool in_transaction() const;

    // Runs body inside one transaction; commits on success, rolls back on any exception.
    template <class F>
    auto run(TxMode mode, F&& body) -> std::invoke_result_t<F, Connection&>
    {
        using R = std::invoke_result_t<F, Connection&>;
        try {
            begin(mode);
            if constexpr (std::is_void_v<R>) {
                body(*this);
                commit();
            } else {
                R result = body(*this);
                commit();
                return result;
            }
        } catch (const SQLite::Exception& e) {
            rollback();
            sql::rethrow_engine_error(e);
        } catch (...) {
            rollback();
            throw;
        }
    }

    // A multi-statement script, outside any transaction.
    void exec_script(const char* script);
    // Switches the file to write-ahead logging (outside any transaction). The
    // engine takes the lock this needs without its busy handler, so a file busy
    // in another process is retried here for as long as the busy time-out.
    void enable_write_ahead_log();

    SQLite::Statement prepare(const QString& query);
    template <class... A>
    SQLite::Statement query(const QString& q, const A&... args)
    {
        SQLite::Statement st = prepare(q);
        sql::bind_all(st, args...);
        return st;
    }
    // A statement kept for this connection's life and reset when the handle
    // goes; an operation that runs one query text again reuses its compiled
    // form. A text already in use by another handle gets a statement of its own.
    class Kept {
    public:
        Kept(Kept&& other) noexcept : m_statement(other.m_statement), m_busy(other.m_busy), m_own(std::move(other.m_own))
        {
            other.m_statement = nullptr;
            other.m_busy = nullptr;
        }
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
        Kept& operator=(Kept&&) = delete;
        ~Kept();
        SQLite::Statement& operator*() const { return *m_statement; }
        SQLite::Statement* operator->() const { return m_statement; }

    private:
        friend class Connection;
        Kept(SQLite::Statement* statement, bool* busy) : m_statement(statement), m_busy(busy) {}
        explicit Kept(std::unique_ptr<SQLite::Statement> own) : m_statement(own.get()), m_own(std::move(own)) {}
        SQLite::Statement* m_statement = nullptr;
        bool* m_busy = nullptr;
        std::unique_ptr<SQLite::Statement> m_own;
    };
    template <class... A>
    Kept kept_query(const QString& q, const A&... args)
    {
        Kept st = keep(q);
        sql::bind_all(*st, args...);
        return st;
    }

    // Runs a statement; returns the number of changed rows.
    template <class... A>
    int execute(const QString& q, const A&... args)
    {
        Kept st = kept_query(q, args...);
        return st->exec();
    }
    template <class... A>
    std::optional<qint64> scalar_int(const QString& q, const A&... args)
    {
        Kept st = kept_query(q, args...);
        if (!st->executeStep() || st->getColumn(0).isNull()) return std::nullopt;
        return st->getColumn(0).getInt64();
    }
    template <class... A>
    std::optional<QString> scalar_text(const QString& q, const A&... args)
    {
        Kept st = kept_query(q, args...);
        if (!st->executeStep() || st->getColumn(0).isNull()) return std::nullopt;
        return QString::fromUtf8(st->getColumn(0).getText());
    }
    qint64 last_insert_id() const;
    int changes() const;

private:
    struct KeptEntry {
        std::unique_ptr<SQLite::Statement> statement;
        bool busy = false;
    };
    Kept keep(const QString& q);

    std::unique_ptr<SQLite::Database> m_db;
    std::shared_ptr<const ActorName> m_actor;
    // Declared after m_db, so every kept statement is finalized before it closes.
    std::unordered_map<std::string, KeptEntry> m_kept;
};
