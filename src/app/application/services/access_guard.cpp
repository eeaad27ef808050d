/*
 * Turns the session's answer on a permission into a yes or no, or into a PermissionError with one
 * shared message.
 */
#include "app/application/services/access_guard.h"

#include "app/core/errors.h"

const QString PERMISSION_DENIED_MESSAGE = QStringLiteral("شما اجازه انجام این کار را ندارید.");

bool AccessGuard::allows(const QString& permission) const { return m_session && m_session->can(permission); }

void AccessGuard::require(const QString& permission) const
{
    if (!allows(permission)) throw PermissionError(PERMISSION_DENIED_MESSAGE);
}
