#pragma once
// The catalog's users: salted scrypt password hashes, sign-in with a lock-out
// after repeated failures, pharmacy access, customised permissions, the audit
// trail of sign-ins and administration, and the last active owner's protection.
// The only builder of UserSession.

#include "app/domain/auth.h"
#include "app/domain/records/catalog_records.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

class Connection;

class UserRepository {
public:
    explicit UserRepository(const QString& catalog_path = QString());  // empty: DEFAULT_PORTFOLIO_PATH()

    const QString& catalog_path() const { return m_catalog_path; }
    Connection connect() const;
    void initialize() const;

    bool has_users() const;
    std::vector<AppUser> list() const;
    std::optional<AppUser> get(qint64 user_id) const;
    qint64 create(const QString& username, const QString& full_name, const QString& password, const QString& role,
                  bool all_pharmacies, const QSet<qint64>& pharmacy_ids, bool must_change_password = false,
                  const std::optional<QSet<QString>>& permissions = std::nullopt,
                  const QString& actor = QStringLiteral("system")) const;
    void update(qint64 user_id, const QString& username, const QString& full_name, const QString& role,
                bool all_pharmacies, const QSet<qint64>& pharmacy_ids, bool is_active, const QString& actor,
                const std::optional<QSet<QString>>& permissions = std::nullopt) const;
    void reset_password(qint64 user_id, const QString& password, bool must_change = true,
                        const QString& actor = QStringLiteral("system")) const;
    std::optional<UserSession> authenticate(const QString& username, const QString& password) const;
    void logout(const UserSession& session) const;
    void change_password(qint64 user_id, const QString& current_password, const QString& new_password) const;

private:
    QString m_catalog_path;
};
