#pragma once
// Error types shared by every layer. Messages meant for the user are Persian
// and travel unchanged from the rule that raised them to the warning box.

#include <QString>

#include <array>
#include <stdexcept>

// Where an error was raised, filled in by the compiler at the call site (the
// standard's source_location is missing from some of the compilers used here).
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
                                            unsigned line = __builtin_LINE()) noexcept
    {
        return SourceLocation(file, function, line);
    }
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr const char* function_name() const noexcept { return m_function; }
    constexpr unsigned line() const noexcept { return m_line; }

private:
    constexpr SourceLocation(const char* file, const char* function, unsigned line) noexcept
        : m_file(file), m_function(function), m_line(line)
    {
    }
    const char* m_file;
    const char* m_function;
    unsigned m_line;
};

// The base of the project's errors: keeps where it was raised and the call
// stack of that moment, so an error report can tell one failure from another.
class TracedError : public std::runtime_error {
public:
    static constexpr int kMaxFrames = 128;
    TracedError(const std::string& what, SourceLocation where);
    const SourceLocation& where() const { return m_where; }
    const void* const* frames() const { return m_frames.data(); }
    int frame_count() const { return m_frame_count; }

private:
    SourceLocation m_where;
    std::array<void*, kMaxFrames> m_frames{};
    int m_frame_count = 0;
};

class UserError : public TracedError {
public:
    explicit UserError(const QString& message, SourceLocation where = SourceLocation::current());
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class PermissionError : public TracedError {
public:
    explicit PermissionError(const QString& message,
                             SourceLocation where = SourceLocation::current());
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The file could not be written or read: a full disk or an I/O failure. A
// user error, so the person sees its Persian message; the engine's codes stay.
class StorageError : public UserError {
public:
    StorageError(const QString& message, int code, int extended_code,
                 SourceLocation where = SourceLocation::current());
    int code() const { return m_code; }
    int extended_code() const { return m_extended_code; }

private:
    int m_code;
    int m_extended_code;
};

// Any engine failure that is not a constraint: busy, I/O, corrupt file, ...
class DatabaseError : public TracedError {
public:
    DatabaseError(const QString& message, int code, int extended_code,
                  SourceLocation where = SourceLocation::current());
    const QString& message() const { return m_message; }
    int code() const { return m_code; }
    int extended_code() const { return m_extended_code; }

private:
    QString m_message;
    int m_code;
    int m_extended_code;
};

// SQLITE_CONSTRAINT_*: a CHECK, UNIQUE, foreign key or a trigger's RAISE.
// Carries the engine's (or the trigger's) text and the extended code so a
// caller can tell a uniqueness violation (2067) from a trigger (1811).
class ConstraintError : public DatabaseError {
public:
    ConstraintError(const QString& message, int extended_code,
                    SourceLocation where = SourceLocation::current());
    bool is_unique() const;       // UNIQUE or PRIMARY KEY
    bool is_trigger() const;      // RAISE(ABORT, ...) of a trigger
    bool is_foreign_key() const;
    bool is_check() const;
};
