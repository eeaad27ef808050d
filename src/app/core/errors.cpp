#include "app/core/errors.h"

namespace {
constexpr int kConstraint = 19;
constexpr int kConstraintCheck = 275;
constexpr int kConstraintForeignKey = 787;
constexpr int kConstraintPrimaryKey = 1555;
constexpr int kConstraintTrigger = 1811;
constexpr int kConstraintUnique = 2067;
}  // namespace

UserError::UserError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

PermissionError::PermissionError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

StorageError::StorageError(const QString& message, int code, int extended_code)
    : UserError(message), m_code(code), m_extended_code(extended_code) {}

DatabaseError::DatabaseError(const QString& message, int code, int extended_code)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_code(code),
      m_extended_code(extended_code) {}

ConstraintError::ConstraintError(const QString& message, int extended_code)
    : DatabaseError(message, kConstraint, extended_code) {}

bool ConstraintError::is_unique() const
{
    return extended_code() == kConstraintUnique || extended_code() == kConstraintPrimaryKey;
}

// The engine carries out ON DELETE RESTRICT as a built-in trigger, so that
// refusal arrives with the trigger code and the engine's foreign-key text.
bool ConstraintError::is_trigger() const { return extended_code() == kConstraintTrigger && !is_foreign_key(); }
bool ConstraintError::is_foreign_key() const
{
    return extended_code() == kConstraintForeignKey ||
           (extended_code() == kConstraintTrigger && message() == QLatin1String("FOREIGN KEY constraint failed"));
}
bool ConstraintError::is_check() const { return extended_code() == kConstraintCheck; }
