#pragma once
// The right check in front of every service command that changes data. The
// composition root hands each service the signed-in session; a service built
// without one (tests of the rules, tools) is unchecked.

#include "app/domain/auth.h"

#include <QString>

#include <memory>

extern const QString PERMISSION_DENIED_MESSAGE;  // "شما اجازه انجام این کار را ندارید."

class AccessGuard {
public:
    explicit AccessGuard(std::shared_ptr<const UserSession> session = nullptr) : m_session(std::move(session)) {}

    // Throws PermissionError unless the session holds the key.
    void require(const QString& permission) const;
    bool allows(const QString& permission) const;
    const UserSession* session() const { return m_session.get(); }

private:
    std::shared_ptr<const UserSession> m_session;
};
