#pragma once
// The right check in front of every service command that changes data. The
// composition root hands each service the signed-in session; a guard without
// one refuses every command.

#include "app/domain/auth.h"

#include <QString>

#include <memory>
#include <stdexcept>

extern const QString PERMISSION_DENIED_MESSAGE;  // "شما اجازه انجام این کار را ندارید."

class AccessGuard {
public:
    explicit AccessGuard(std::shared_ptr<const UserSession> session) : m_session(std::move(session)) {}

    // Throws PermissionError unless the session holds the key.
    void require(const QString& permission) const;
    bool allows(const QString& permission) const;
    const UserSession* session() const { return m_session.get(); }

private:
    std::shared_ptr<const UserSession> m_session;
};

// A service is handed what it works on by the composition root; nothing falls back to a default.
template <class T>
std::shared_ptr<T> require_dependency(std::shared_ptr<T> dependency)
{
    if (!dependency) throw std::invalid_argument("a service was built without what it works on");
    return dependency;
}
