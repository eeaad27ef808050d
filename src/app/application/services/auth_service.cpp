/*
 * Turns typed names, passwords, roles and permissions into checked values and hands them to the
 * user repository, which does the storing. The helpers in the unnamed namespace either give back a
 * normalised value or throw, and the repository write comes last in each method, so a request
 * refused here writes nothing. Administrative methods check the acting session's right first, then
 * the input, then whether an owner account is touched; creating and updating also compare the keys
 * being granted with those the acting user holds. The repository pointer is the only state.
 */
#include "app/application/services/auth_service.h"
#include "app/application/services/access_guard.h"

#include "app/core/errors.h"
#include "app/domain/stored_words.h"
#include "app/core/formatting.h"
#include "app/infrastructure/repositories/user_repository.h"

#include <algorithm>

namespace {


const QString OWNER_EXISTS = QStringLiteral("مدیر اصلی قبلاً ساخته شده است.");
const QString FULL_NAME_REQUIRED = QStringLiteral("نام و نام خانوادگی الزامی است.");
const QString USERNAME_INVALID =
    QStringLiteral("نام کاربری باید ۳ تا ۴۰ نویسه و شامل حروف انگلیسی، عدد، نقطه یا خط تیره باشد.");
const QString PASSWORD_REQUIRED = QStringLiteral("رمز عبور را وارد کنید.");
const QString PERMISSION_INVALID = QStringLiteral("یک یا چند دسترسی انتخابشده معتبر نیست.");
const QString ROLE_INVALID = QStringLiteral("نقش کاربر معتبر نیست.");
const QString NO_USER_ADMIN = QStringLiteral("شما اجازه مدیریت کاربران را ندارید.");
const QString OWNER_ONLY = QStringLiteral("فقط مدیر اصلی میتواند حساب مدیر اصلی را تعریف یا ویرایش کند.");
const QString SIGN_IN_REFUSED = QStringLiteral("نام کاربری یا رمز عبور صحیح نیست، یا حساب غیرفعال است.");
const QString SAME_PASSWORD = QStringLiteral("رمز عبور جدید باید با رمز فعلی متفاوت باشد.");
const QString AUTH_USER_NOT_FOUND = QStringLiteral("کاربر پیدا نشد.");
const QString OWN_DEACTIVATION = QStringLiteral("نمیتوانید حساب کاربری خودتان را غیرفعال کنید.");
const QString GRANT_NOT_HELD = QStringLiteral("شما فقط دسترسیهایی را میتوانید به کاربران بدهید که خودتان دارید.");
const QString FIRST_SETUP_ACTOR = QStringLiteral("راهاندازی اولیه");

struct Identity {
    QString full_name;
    QString username;
};

// Tests ASCII ranges by hand because QChar::isLetter would also accept Persian letters. Digits in
// other scripts pass only because typed_username has already turned them into ASCII.
bool is_username_char(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'.' || u == u'-';
}

// The typeface draws ASCII digits as Persian ones, so a person may type what
// they see: a user name's digits are read as ASCII whatever their script.
QString typed_username(const QString& username) { return to_english_digits(username.trimmed()); }

Identity identity_rule(const QString& full_name, const QString& username)
{
    // Both names are trimmed before they are measured, so a full name of spaces counts as empty,
    // and " ۱۲۳ " becomes "123", which just meets the minimum of three characters.
    Identity id{full_name.trimmed(), typed_username(username)};
    if (id.full_name.isEmpty()) throw UserError(FULL_NAME_REQUIRED);
    if (id.username.size() < 3 || id.username.size() > 40 || !std::all_of(id.username.begin(), id.username.end(), is_username_char))
        throw UserError(USERNAME_INVALID);
    return id;
}

void password_rule(const QString& password)
{
    // Only an empty password is refused. It is not trimmed, so spaces are part of it.
    if (password.isEmpty()) throw UserError(PASSWORD_REQUIRED);
}

QString role_rule(const QString& role)
{
    // An empty role falls back to viewer before the check, so callers must use the returned role
    // and not the one they passed in.
    const QString r = role.isEmpty() ? QString(user_role::VIEWER) : role;
    if (!is_known_role(r)) throw UserError(ROLE_INVALID);
    return r;
}

std::optional<QSet<QString>> permissions_rule(const UserValues& values)
{
    // No value means the permissions were not customised. That differs from an empty set, which
    // means customised with no keys at all, so the two must not be merged.
    if (!values.permissions_customized) return std::nullopt;
    for (const QString& key : values.permissions)
        if (!is_grantable_permission(key)) throw UserError(PERMISSION_INVALID);
    return values.permissions;
}

void require_user_admin(const UserSession& acting)
{
    if (!acting.can(QStringLiteral("users.manage"))) throw PermissionError(NO_USER_ADMIN);
}

// Only an owner may create, edit, reset or promote to an owner.
void require_owner_for(const UserSession& acting, bool touches_owner)
{
    if (touches_owner && acting.role != user_role::OWNER) throw PermissionError(OWNER_ONLY);
}

// The grantable keys a user with this role and these values can use.
QSet<QString> usable_keys(const QString& role, const std::optional<QSet<QString>>& custom_permissions)
{
    // A throwaway session lets UserSession::can decide, so the keys compared here follow the same
    // logic as the checks made on a signed-in user.
    const UserSession user{.role = role, .custom_permissions = custom_permissions};
    QSet<QString> keys;
    for (const auto& [key, label] : PERMISSION_LABELS())
        if (user.can(key)) keys.insert(key);
    return keys;
}

// A user can hand out only keys they hold themselves; keys a user already had stay.
void require_held_keys(const UserSession& acting, const QSet<QString>& granted, const QSet<QString>& kept = {})
{
    // Example: the edited user already has key A, and the acting user holds only B. Saving A and B
    // passes, since A is in kept; adding C throws. With the default empty kept, as on creation,
    // each granted key must be held by the acting user.
    for (const QString& key : granted)
        if (!kept.contains(key) && !acting.can(key)) throw PermissionError(GRANT_NOT_HELD);
}

}  // namespace

AuthService::AuthService(std::shared_ptr<UserRepository> repository)
    : m_repository(require_dependency(std::move(repository)))
{
}

qint64 AuthService::bootstrap_owner(const QString& full_name, const QString& username, const QString& password) const
{
    // Checked before the input, so once a user exists this path is closed whatever was typed.
    if (m_repository->has_users()) throw UserError(OWNER_EXISTS);
    const Identity id = identity_rule(full_name, username);
    password_rule(password);
    // The first owner gets access to every pharmacy, hence the empty id set, and no custom
    // permissions. Nobody is signed in yet, so a fixed label takes the place of the acting user
    // name.
    return m_repository->create(id.username, id.full_name, password, user_role::OWNER, true, {}, false, std::nullopt,
                                FIRST_SETUP_ACTOR);
}

UserSession AuthService::authenticate(const QString& username, const QString& password) const
{
    // The name goes through the same trimming and digit folding as when it was saved; without
    // that, a name typed with Persian digits would not match its stored form. The password is
    // passed on untouched.
    const std::optional<UserSession> session = m_repository->authenticate(typed_username(username), password);
    // A missing session gets one message for whatever cause, so the caller cannot tell a wrong
    // name from a wrong password or an inactive account.
    if (!session) throw UserError(SIGN_IN_REFUSED);
    return *session;
}

bool AuthService::has_users() const { return m_repository->has_users(); }

std::optional<AppUser> AuthService::get_user(qint64 user_id) const { return m_repository->get(user_id); }

void AuthService::logout(const UserSession& session) const { m_repository->logout(session); }

std::vector<AppUser> AuthService::list_users() const { return m_repository->list(); }

qint64 AuthService::create_user(const UserValues& values, const UserSession& acting) const
{
    require_user_admin(acting);
    const Identity id = identity_rule(values.full_name, values.username);
    password_rule(values.password);
    const QString role = role_rule(values.role);
    const std::optional<QSet<QString>> permissions = permissions_rule(values);
    // Uses the role returned by role_rule, so an empty input is judged as viewer, the role that is
    // really stored.
    require_owner_for(acting, role == user_role::OWNER);
    // Compares the keys the new user could really use, those that come with the role included, so
    // a stronger role cannot be used to hand out keys the acting user lacks.
    require_held_keys(acting, usable_keys(role, permissions));
    return m_repository->create(id.username, id.full_name, values.password, role, values.all_pharmacies,
                                values.pharmacy_ids, true, permissions, acting.username);
}

void AuthService::update_user(qint64 user_id, const UserValues& values, const UserSession& acting) const
{
    require_user_admin(acting);
    const std::optional<AppUser> stored = m_repository->get(user_id);
    if (!stored) throw UserError(AUTH_USER_NOT_FOUND);
    const Identity id = identity_rule(values.full_name, values.username);
    const QString role = role_rule(values.role);
    const std::optional<QSet<QString>> permissions = permissions_rule(values);
    // Both the stored and the requested role count: the first covers editing or demoting an owner,
    // the second promoting someone to owner.
    require_owner_for(acting, stored->role == user_role::OWNER || role == user_role::OWNER);
    // Only the change from active to inactive on one's own account is refused; other edits of that
    // account go on.
    if (user_id == acting.user_id && stored->is_active && !values.is_active) throw UserError(OWN_DEACTIVATION);
    // The third argument is what the user could do before this edit. Stored permissions count only
    // when they were customised; otherwise the stored role alone decides, just as permissions_rule
    // does for the new values.
    require_held_keys(acting, usable_keys(role, permissions),
                      usable_keys(stored->role, stored->permissions_customized ? std::optional(stored->permissions)
                                                                               : std::nullopt));
    // A password in the values is not read here; it changes only through reset_password or
    // change_password.
    m_repository->update(user_id, id.username, id.full_name, role, values.all_pharmacies, values.pharmacy_ids,
                         values.is_active, acting.username, permissions);
}

void AuthService::reset_password(qint64 user_id, const QString& password, const UserSession& acting) const
{
    require_user_admin(acting);
    password_rule(password);
    const std::optional<AppUser> stored = m_repository->get(user_id);
    // An unknown id counts as not being an owner, so the call goes on to the repository rather
    // than being refused here.
    require_owner_for(acting, stored && stored->role == user_role::OWNER);
    m_repository->reset_password(user_id, password, true, acting.username);
}

void AuthService::change_password(const UserSession& user, const QString& current_password,
                                  const QString& new_password) const
{
    // Needs no administration right, because it acts only on the id in the given session. The new
    // password is compared with the typed current one before the repository is called, so an
    // unchanged password is refused without reaching it.
    password_rule(new_password);
    if (new_password == current_password) throw UserError(SAME_PASSWORD);
    m_repository->change_password(user.user_id, current_password, new_password);
}
