#pragma once
// The one entry to users for the interface: the first owner, sign-in and
// sign-out, a user's own password, and user administration for those who hold
// "users.manage". Owns the rules on names, passwords, roles and permissions;
// storage, hashing, lock-out, audit and the last-owner protection are the store's.

#include "app/domain/auth.h"
#include "app/domain/records/catalog_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class UserRepository;

class AuthService {
public:
    explicit AuthService(std::shared_ptr<UserRepository> repository);

    UserRepository& repository() const { return *m_repository; }

    static const std::vector<LabelledKey>& roles() { return ROLE_LABELS(); }
    bool has_users() const;
    std::optional<AppUser> get_user(qint64 user_id) const;
    qint64 bootstrap_owner(const QString& full_name, const QString& username, const QString& password) const;
    UserSession authenticate(const QString& username, const QString& password) const;
    void logout(const UserSession& session) const;
    std::vector<AppUser> list_users() const;
    qint64 create_user(const UserValues& values, const UserSession& acting) const;
    void update_user(qint64 user_id, const UserValues& values, const UserSession& acting) const;
    void reset_password(qint64 user_id, const QString& password, const UserSession& acting) const;
    void change_password(const UserSession& user, const QString& current_password, const QString& new_password) const;

private:
    std::shared_ptr<UserRepository> m_repository;
};
