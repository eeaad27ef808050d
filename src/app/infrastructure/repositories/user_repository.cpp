/*
 * Keeps the user accounts in the catalog file: who exists, which pharmacies and permissions they
 * have, and whether a login is accepted. The constructor sets up the tables, so the other methods
 * can rely on them. Reads and writes run as callbacks on a catalog connection, and the helpers
 * above the class methods take that connection, so their statements join the caller's work. A
 * completed change adds its row to the audit log in the same callback, and login attempts are
 * logged whether they succeed or not.
 */
#include "app/infrastructure/repositories/user_repository.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/domain/stored_words.h"
#include "app/domain/stored_words_ledger.h"
#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/repositories/password_hashing.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString DUPLICATE_USERNAME = QStringLiteral("این نام کاربری قبلاً ثبت شده است.");
const QString USER_NOT_FOUND = QStringLiteral("کاربر پیدا نشد.");
const QString LAST_OWNER = QStringLiteral("حداقل یک مدیر اصلی فعال باید باقی بماند.");
const QString WRONG_CURRENT_PASSWORD = QStringLiteral("رمز عبور فعلی صحیح نیست.");

// These reasons go to the audit log only. authenticate answers all three with the same empty
// result, so the caller cannot tell them apart.
const QString DETAIL_UNKNOWN = QStringLiteral("کاربر نامعتبر یا غیرفعال");
const QString DETAIL_LOCKED = QStringLiteral("حساب موقتاً قفل است");
const QString DETAIL_WRONG = QStringLiteral("رمز نادرست");
const QString BY_ACTOR = QStringLiteral("توسط ");

// Failures count up to the lock: four stored failures plus one more make five, and the account
// locks for 900 seconds.
constexpr qint64 kLockAfterFailures = 5;
constexpr qint64 kLockSeconds = 15 * 60;

// Usernames are unique without regard to ASCII case, so "Ali" and "ali" clash. The cascades and
// SET NULL act only on a connection with foreign keys switched on; deleting a user then removes
// the access and permission rows but keeps the log rows without an id. IF NOT EXISTS leaves an
// existing table as it is, so a column added here also needs an ALTER in initialize.
const char* const USER_SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS app_users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL COLLATE NOCASE UNIQUE,
    full_name TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    password_salt TEXT NOT NULL,
    role TEXT NOT NULL CHECK (role IN ('owner', 'manager', 'accountant', 'cashier', 'viewer')),
    all_pharmacies INTEGER NOT NULL DEFAULT 0 CHECK (all_pharmacies IN (0, 1)),
    is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
    must_change_password INTEGER NOT NULL DEFAULT 0 CHECK (must_change_password IN (0, 1)),
    permissions_customized INTEGER NOT NULL DEFAULT 0 CHECK (permissions_customized IN (0, 1)),
    failed_attempts INTEGER NOT NULL DEFAULT 0,
    locked_until TEXT,
    last_login_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS user_pharmacy_access (
    user_id INTEGER NOT NULL REFERENCES app_users(id) ON DELETE CASCADE,
    pharmacy_id INTEGER NOT NULL REFERENCES pharmacies(id) ON DELETE CASCADE,
    PRIMARY KEY (user_id, pharmacy_id)
);
CREATE TABLE IF NOT EXISTS auth_audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER REFERENCES app_users(id) ON DELETE SET NULL,
    username TEXT NOT NULL DEFAULT '',
    action TEXT NOT NULL,
    success INTEGER NOT NULL CHECK (success IN (0, 1)),
    details TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS user_permissions (
    user_id INTEGER NOT NULL REFERENCES app_users(id) ON DELETE CASCADE,
    permission TEXT NOT NULL,
    PRIMARY KEY (user_id, permission)
);
)sql";

// Password hash and salt are left out on purpose of this list, so the user records built from it
// do not carry them. A column added here must also be read in user_from_row.
const QString USER_COLUMNS = QStringLiteral(
    "id, username, full_name, role, all_pharmacies, is_active, must_change_password, permissions_customized, "
    "failed_attempts, locked_until, last_login_at, created_at, updated_at");

QSet<qint64> access_rows(Connection& c, qint64 user_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT pharmacy_id FROM user_pharmacy_access WHERE user_id = ?"), user_id);
    QSet<qint64> ids;
    while (st.executeStep()) ids.insert(sql::int64(st, "pharmacy_id"));
    return ids;
}

QSet<QString> permission_rows(Connection& c, qint64 user_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT permission FROM user_permissions WHERE user_id = ?"), user_id);
    QSet<QString> keys;
    while (st.executeStep()) keys.insert(sql::text(st, "permission"));
    return keys;
}

// The statement must stand on a row. Two more queries run for each user while it stays open, so a
// list of 10 users costs 20 extra queries.
AppUser user_from_row(Connection& c, const SQLite::Statement& st)
{
    AppUser u{
        .id = sql::int64(st, "id"),
        .username = sql::text(st, "username"),
        .full_name = sql::text(st, "full_name"),
        .role = sql::text(st, "role"),
        .all_pharmacies = sql::boolean(st, "all_pharmacies"),
        .is_active = sql::boolean(st, "is_active"),
        .must_change_password = sql::boolean(st, "must_change_password"),
        .permissions_customized = sql::boolean(st, "permissions_customized"),
        .failed_attempts = sql::int64(st, "failed_attempts"),
        .locked_until = sql::opt_text(st, "locked_until"),
        .last_login_at = sql::opt_text(st, "last_login_at"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
    };
    u.pharmacy_ids = access_rows(c, u.id);
    u.permissions = permission_rows(c, u.id);
    return u;
}

// Reads through the caller's connection, so it also sees changes the caller has made but not yet
// committed.
std::optional<AppUser> fetch_user(Connection& c, qint64 user_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT ") + USER_COLUMNS + QStringLiteral(" FROM app_users WHERE id = ?"), user_id);
    if (!st.executeStep()) return std::nullopt;
    return user_from_row(c, st);
}

// The insert belongs to whatever transaction the caller has open, so the log row is kept or rolled
// back together with the change it describes.
void audit(Connection& c, std::optional<qint64> user_id, const QString& username, const QString& action, bool success,
           const QString& details)
{
    c.execute(QStringLiteral("INSERT INTO auth_audit_log (user_id, username, action, success, details, created_at) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              user_id, username, action, success, details, local_now_text());
}

// A QSet has no dependable order; sorting makes the rows go in the same way each time, for example
// {7, 2} as 2, then 7.
template <class T>
std::vector<T> ascending(const QSet<T>& values)
{
    std::vector<T> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Replaces the whole set, so the caller passes the complete one; an empty set leaves the user
// without access rows. Deleting first, and a set holding no duplicates, keep the primary key from
// clashing.
void replace_access(Connection& c, qint64 user_id, const QSet<qint64>& pharmacy_ids)
{
    c.execute(QStringLiteral("DELETE FROM user_pharmacy_access WHERE user_id = ?"), user_id);
    for (qint64 id : ascending(pharmacy_ids))
        c.execute(QStringLiteral("INSERT INTO user_pharmacy_access (user_id, pharmacy_id) VALUES (?, ?)"), user_id, id);
}

// No value and an empty set both leave no rows. What tells them apart is permissions_customized,
// which the caller must write to match.
void replace_permissions(Connection& c, qint64 user_id, const std::optional<QSet<QString>>& permissions)
{
    c.execute(QStringLiteral("DELETE FROM user_permissions WHERE user_id = ?"), user_id);
    if (!permissions) return;
    for (const QString& key : ascending(*permissions))
        c.execute(QStringLiteral("INSERT INTO user_permissions (user_id, permission) VALUES (?, ?)"), user_id, key);
}

struct StoredCredentials {
    qint64 id = 0;
    QString username;
    QString hash;
    QString salt;
    bool is_active = false;
    qint64 failed_attempts = 0;
    std::optional<QString> locked_until;
};

// The comparison takes the NOCASE collation of the column, so the typed case does not matter, and
// the unique column allows one match at most. The name returned is the stored spelling.
std::optional<StoredCredentials> credentials_by_name(Connection& c, const QString& username)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT id, username, password_hash, password_salt, is_active, "
                                                  "failed_attempts, locked_until FROM app_users WHERE username = ?"),
                                   username);
    if (!st.executeStep()) return std::nullopt;
    // The values are matched to the fields by position, so their order must follow the struct.
    return StoredCredentials{sql::int64(st, "id"), sql::text(st, "username"), sql::text(st, "password_hash"),
                             sql::text(st, "password_salt"), sql::boolean(st, "is_active"),
                             sql::int64(st, "failed_attempts"), sql::opt_text(st, "locked_until")};
}

// Goes through the name so that the credential columns are read in one place; the name is unique,
// so it leads back to the same row.
std::optional<StoredCredentials> credentials_by_id(Connection& c, qint64 user_id)
{
    const std::optional<QString> name = c.scalar_text(QStringLiteral("SELECT username FROM app_users WHERE id = ?"), user_id);
    if (!name) return std::nullopt;
    return credentials_by_name(c, *name);
}

// The user must exist, as the result is dereferenced without a test; authenticate calls this right
// after it has updated that row.
UserSession session_for(Connection& c, qint64 user_id)
{
    const AppUser u = *fetch_user(c, user_id);
    // A customized user without permission rows gets an empty set, meaning none; a user who is not
    // customized gets no value, which leaves the permissions to be decided elsewhere.
    return UserSession{
        .user_id = u.id,
        .username = u.username,
        .full_name = u.full_name,
        .role = u.role,
        .all_pharmacies = u.all_pharmacies,
        .pharmacy_ids = u.pharmacy_ids,
        .must_change_password = u.must_change_password,
        .custom_permissions = u.permissions_customized ? std::optional<QSet<QString>>(u.permissions) : std::nullopt,
    };
}

// Wrong password: one more failure; the fifth and every later one locks for 15 minutes.
void record_failure(Connection& c, const StoredCredentials& user)
{
    const qint64 failures = user.failed_attempts + 1;
    std::optional<QString> locked_until;
    // authenticate compares this text with local_now_text() as strings, so both must keep the same
    // fixed-width form. A fifth failure at 10:00:00 stores a time ending in 10:15:00.
    if (failures >= kLockAfterFailures)
        locked_until = local_now().addSecs(kLockSeconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Below the limit locked_until is empty, so NULL is written.
    c.execute(QStringLiteral("UPDATE app_users SET failed_attempts = ?, locked_until = ? WHERE id = ?"), failures,
              locked_until, user.id);
}

}  // namespace

// The path is made absolute once, so a later change of the working directory does not lead to
// another file.
UserRepository::UserRepository(const QString& catalog_path)
    : m_catalog_path(QFileInfo(catalog_path.isEmpty() ? DEFAULT_PORTFOLIO_PATH() : catalog_path).absoluteFilePath())
{
    initialize();
}

Connection UserRepository::connect() const { return catalog::connect(m_catalog_path); }

void UserRepository::initialize() const
{
    catalog::set_up(m_catalog_path, [](Connection& c) {
        c.exec_script(USER_SCHEMA);
        // The column check and the ALTER share one write transaction, so no other writer can add
        // the column between them.
        c.run(TxMode::Write, [](Connection& w) {
            bool present = false;
            // The loop runs to the last row even after a match, which finishes the SELECT before
            // the table is altered.
            SQLite::Statement st = w.query(QStringLiteral("SELECT name FROM pragma_table_info('app_users')"));
            while (st.executeStep()) present = present || sql::text(st, "name") == QStringLiteral("permissions_customized");
            // SQLite accepts a new NOT NULL column only with a non-null default; existing users
            // get 0, not customized.
            if (!present)
                w.execute(QStringLiteral("ALTER TABLE app_users ADD COLUMN permissions_customized INTEGER NOT NULL "
                                         "DEFAULT 0 CHECK (permissions_customized IN (0, 1))"));
        });
    });
}

bool UserRepository::has_users() const
{
    return catalog::read(m_catalog_path, [](Connection& c) {
        // Inactive users count too, and EXISTS stops at the first row.
        return c.scalar_int(QStringLiteral("SELECT EXISTS (SELECT 1 FROM app_users)")).value_or(0) != 0;
    });
}

std::vector<AppUser> UserRepository::list() const
{
    return catalog::read(m_catalog_path, [](Connection& c) {
        // Active users come first, owners ahead of the other roles within each group; the id
        // settles equal names.
        SQLite::Statement st = c.query(QStringLiteral("SELECT ") + USER_COLUMNS +
                                       QStringLiteral(" FROM app_users ORDER BY is_active DESC, "
                                                      "CASE WHEN role = 'owner' THEN 0 ELSE 1 END, full_name, id"));
        std::vector<AppUser> users;
        while (st.executeStep()) users.push_back(user_from_row(c, st));
        return users;
    });
}

std::optional<AppUser> UserRepository::get(qint64 user_id) const
{
    return catalog::read(m_catalog_path, [&](Connection& c) { return fetch_user(c, user_id); });
}

qint64 UserRepository::create(const QString& username, const QString& full_name, const QString& password,
                              const QString& role, bool all_pharmacies, const QSet<qint64>& pharmacy_ids,
                              bool must_change_password, const std::optional<QSet<QString>>& permissions,
                              const QString& actor) const
{
    // Hashed before the write starts, so the catalog is not held up for the time this takes.
    const PasswordHash hashed = hash_password(password);
    return catalog::write_unique(m_catalog_path, DUPLICATE_USERNAME, [&](Connection& c) {
        const QString now = local_now_text();
        c.execute(QStringLiteral("INSERT INTO app_users (username, full_name, password_hash, password_salt, role, "
                                 "all_pharmacies, is_active, must_change_password, permissions_customized, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
                  username, full_name, hashed.hash, hashed.salt, role, all_pharmacies, must_change_password,
                  permissions.has_value(), now, now);
        // Must be read before the next inserts, since access, permission and audit rows change the
        // last id as well.
        const qint64 id = c.last_insert_id();
        replace_access(c, id, pharmacy_ids);
        replace_permissions(c, id, permissions);
        audit(c, id, username, auth_audit_action::USER_CREATED, true, BY_ACTOR + actor);
        return id;
    });
}

void UserRepository::update(qint64 user_id, const QString& username, const QString& full_name, const QString& role,
                            bool all_pharmacies, const QSet<qint64>& pharmacy_ids, bool is_active,
                            const QString& actor, const std::optional<QSet<QString>>& permissions) const
{
    catalog::write_unique(m_catalog_path, DUPLICATE_USERNAME, [&](Connection& c) {
        const std::optional<AppUser> stored = fetch_user(c, user_id);
        if (!stored) throw UserError(USER_NOT_FOUND);
        // An active owner who loses the role or is deactivated needs another active owner. If user
        // 1 is the only one, the count is 0 and the update is refused; with a second active owner
        // it is 1 and passes. Inactive owners do not count. The check shares the write with the
        // update and throws before anything is changed.
        const bool was_active_owner = stored->is_active && stored->role == user_role::OWNER;
        if (was_active_owner && (role != user_role::OWNER || !is_active)) {
            const qint64 others = c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM app_users WHERE role = 'owner' "
                                                              "AND is_active = 1 AND id <> ?"),
                                               user_id)
                                      .value_or(0);
            if (others == 0) throw UserError(LAST_OWNER);
        }
        // Password, must_change_password and the lock fields are left alone; reset_password deals
        // with those.
        c.execute(QStringLiteral("UPDATE app_users SET username = ?, full_name = ?, role = ?, all_pharmacies = ?, "
                                 "is_active = ?, permissions_customized = ?, updated_at = ? WHERE id = ?"),
                  username, full_name, role, all_pharmacies, is_active, permissions.has_value(), local_now_text(),
                  user_id);
        replace_access(c, user_id, pharmacy_ids);
        replace_permissions(c, user_id, permissions);
        audit(c, user_id, username, auth_audit_action::USER_UPDATED, true, BY_ACTOR + actor);
    });
}

void UserRepository::reset_password(qint64 user_id, const QString& password, bool must_change,
                                    const QString& actor) const
{
    const PasswordHash hashed = hash_password(password);
    catalog::write(m_catalog_path, [&](Connection& c) {
        const std::optional<QString> username =
            c.scalar_text(QStringLiteral("SELECT username FROM app_users WHERE id = ?"), user_id);
        if (!username) throw UserError(USER_NOT_FOUND);
        // A reset also lifts a lock and sets the count back to zero, so the new password works at
        // once.
        c.execute(QStringLiteral("UPDATE app_users SET password_hash = ?, password_salt = ?, must_change_password = ?, "
                                 "failed_attempts = 0, locked_until = NULL, updated_at = ? WHERE id = ?"),
                  hashed.hash, hashed.salt, must_change, local_now_text(), user_id);
        audit(c, user_id, *username, auth_audit_action::PASSWORD_RESET, true, BY_ACTOR + actor);
    });
}

// The checks run in a fixed order: known and active, not locked, right password. A refusal is
// returned as an empty value and not thrown, so the callback ends normally with its log row and
// failure count written.
std::optional<UserSession> UserRepository::authenticate(const QString& username, const QString& password) const
{
    return catalog::write(m_catalog_path, [&](Connection& c) -> std::optional<UserSession> {
        const std::optional<StoredCredentials> user = credentials_by_name(c, username);
        const QString login = auth_audit_action::LOGIN;
        // An unknown and an inactive user take the same path, down to a log row without a user id.
        // The dummy verification spends work here as well, so that a refusal without a real check
        // does not stand out by its speed.
        if (!user || !user->is_active) {
            spend_dummy_verification(password);
            audit(c, std::nullopt, username, login, false, DETAIL_UNKNOWN);
            return std::nullopt;
        }
        const QString now = local_now_text();
        // During a lock even the right password is refused, and the attempt neither adds a failure
        // nor extends the lock. The comparison is strict: a lock until 10:15:00 is over at
        // 10:15:00.
        if (user->locked_until && !user->locked_until->isEmpty() && *user->locked_until > now) {
            spend_dummy_verification(password);
            audit(c, user->id, username, login, false, DETAIL_LOCKED);
            return std::nullopt;
        }
        // An expired lock does not reset the count, so after five failures the next wrong password
        // makes six and locks again.
        if (!verify_password(password, user->hash, user->salt)) {
            record_failure(c, *user);
            audit(c, user->id, username, login, false, DETAIL_WRONG);
            return std::nullopt;
        }
        c.execute(QStringLiteral("UPDATE app_users SET failed_attempts = 0, locked_until = NULL, last_login_at = ?, "
                                 "updated_at = ? WHERE id = ?"),
                  now, now, user->id);
        audit(c, user->id, username, login, true, QString());
        // Read after the update, from the same connection, so the session reflects the stored
        // user.
        return session_for(c, user->id);
    });
}

void UserRepository::logout(const UserSession& session) const
{
    catalog::write(m_catalog_path, [&](Connection& c) {
        // Only the log is written; no login state is stored in the catalog that would need
        // clearing.
        audit(c, session.user_id, session.username, auth_audit_action::LOGOUT, true, QString());
    });
}

void UserRepository::change_password(qint64 user_id, const QString& current_password,
                                     const QString& new_password) const
{
    catalog::write(m_catalog_path, [&](Connection& c) {
        const std::optional<StoredCredentials> user = credentials_by_id(c, user_id);
        // A missing user gives the same message as a wrong password, after a dummy check in place
        // of the real one.
        if (!user) spend_dummy_verification(current_password);
        if (!user || !verify_password(current_password, user->hash, user->salt)) throw UserError(WRONG_CURRENT_PASSWORD);
        // Check and replacement stay in one write, so the password that was verified is the one
        // being replaced.
        const PasswordHash hashed = hash_password(new_password);
        c.execute(QStringLiteral("UPDATE app_users SET password_hash = ?, password_salt = ?, must_change_password = 0, "
                                 "updated_at = ? WHERE id = ?"),
                  hashed.hash, hashed.salt, local_now_text(), user_id);
        audit(c, user_id, user->username, auth_audit_action::PASSWORD_CHANGED, true, QString());
    });
}
