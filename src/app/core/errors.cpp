/*
 * Builds the error types on one base that records the source location and, where available, the
 * call stack. Errors with a user message and raw database errors are separate branches, so
 * catching UserError takes in StorageError but not DatabaseError or ConstraintError. A constraint
 * error tells its kind from the extended result code.
 */
#include "app/core/errors.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define KALVENTORA_HAS_BACKTRACE 1
#endif

namespace {
// SQLite keeps the primary code in the low byte of an extended one: 2067 is 8 * 256 + 19, a unique
// violation within constraint 19.
constexpr int kConstraint = 19;
constexpr int kConstraintCheck = 275;
constexpr int kConstraintForeignKey = 787;
constexpr int kConstraintPrimaryKey = 1555;
constexpr int kConstraintTrigger = 1811;
constexpr int kConstraintUnique = 2067;
}  // namespace

TracedError::TracedError(const std::string& what, SourceLocation where)
    : std::runtime_error(what), m_where(where)
{
#ifdef KALVENTORA_HAS_BACKTRACE
    // Stores raw addresses only, up to kMaxFrames, at the moment the error is built; the stack is
    // gone once it has been caught.
    m_frame_count = backtrace(m_frames.data(), kMaxFrames);
#endif
}

UserError::UserError(const QString& message, SourceLocation where)
    : TracedError(message.toStdString(), where), m_message(message) {}

PermissionError::PermissionError(const QString& message, SourceLocation where)
    : TracedError(message.toStdString(), where), m_message(message) {}

StorageError::StorageError(const QString& message, int code, int extended_code, SourceLocation where)
    : UserError(message, where), m_code(code), m_extended_code(extended_code) {}

DatabaseError::DatabaseError(const QString& message, int code, int extended_code, SourceLocation where)
    : TracedError(message.toStdString(), where),
      m_message(message),
      m_code(code),
      m_extended_code(extended_code) {}

ConstraintError::ConstraintError(const QString& message, int extended_code, SourceLocation where)
    : DatabaseError(message, kConstraint, extended_code, where) {}

bool ConstraintError::is_unique() const
{
    // A duplicate primary key has its own code but counts as a uniqueness failure too.
    return extended_code() == kConstraintUnique || extended_code() == kConstraintPrimaryKey;
}

// The engine carries out ON DELETE RESTRICT as a built-in trigger, so that
// refusal arrives with the trigger code and the engine's foreign-key text.
bool ConstraintError::is_trigger() const { return extended_code() == kConstraintTrigger && !is_foreign_key(); }
bool ConstraintError::is_foreign_key() const
{
    // The text must match exactly; a trigger code with other wording is left to is_trigger, so the
    // two never both hold.
    return extended_code() == kConstraintForeignKey ||
           (extended_code() == kConstraintTrigger && message() == QLatin1String("FOREIGN KEY constraint failed"));
}
bool ConstraintError::is_check() const { return extended_code() == kConstraintCheck; }
