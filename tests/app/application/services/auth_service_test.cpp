/*
 * Tests sign-in and user administration against a catalog file made for the purpose. The fixture
 * creates the first owner and signs them in, and that session then acts as the administrator in
 * most calls. Refusals are turned into text by one helper, so tables of cases can compare the
 * exact message and tell a broken rule from a missing permission. Several tests also read the
 * catalog directly, to see what was stored or logged and that a refused call left nothing behind.
 */
#include "app/application/services/auth_service.h"

#include "app/core/errors.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/repositories/password_hashing.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "support/catalog_builders.h"
#include "support/refusal.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Gives every test its own catalog with one owner, "boss" with password "pw", already signed in.
// Tests that need a catalog without users have to make their own.
class AuthServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built for what its constructor does to the catalog, before the first user is written;
        // the object itself is not used again.
        PharmacyRepository pharmacies(m_catalog);
        // The blanks around both names are deliberate: the sign-in on the next line and the first
        // test expect them trimmed.
        m_owner_id = m_auth.bootstrap_owner(QStringLiteral(" مدیر "), QStringLiteral(" boss "), QStringLiteral("pw"));
        m_owner = m_auth.authenticate(QStringLiteral("boss"), QStringLiteral("pw"));
    }

    // A valid, active user with password "p" and the role's own permissions. Tests change one
    // field at a time, so a refusal can be traced to that field.
    UserValues values(const QString& username, const QString& role = QStringLiteral("cashier")) const
    {
        return UserValues{.full_name = QStringLiteral("کاربر"), .username = username, .password = QStringLiteral("p"),
                          .role = role};
    }

    // Must stay declared above the service: members are initialised in declaration order, and the
    // service's initialiser reads this path.
    QString m_catalog = fresh_catalog_path();
    AuthService m_auth{std::make_shared<UserRepository>(m_catalog)};
    qint64 m_owner_id = 0;
    UserSession m_owner;
};

// The outcome of a call: "ok", the user error's text, or "permission: " and its text.
QString outcome(const std::function<void()>& fn)
{
    // An empty text from the inner helper means the call went through. A permission error passes
    // through that helper and is caught here, where the prefix keeps it apart from a user error.
    // An exception of another kind leaves this function and fails the test.
    try {
        const QString refusal = refusal_of(fn);
        return refusal.isEmpty() ? QStringLiteral("ok") : refusal;
    } catch (const PermissionError& e) {
        return QStringLiteral("permission: ") + e.message();
    }
}

TEST_F(AuthServiceTest, TheFirstOwnerIsMadeOnce)
{
    const AppUser owner = *m_auth.repository().get(m_owner_id);
    EXPECT_EQ(owner.username, QStringLiteral("boss"));
    EXPECT_EQ(owner.full_name, QStringLiteral("مدیر"));
    EXPECT_EQ(owner.role, QStringLiteral("owner"));
    EXPECT_TRUE(owner.all_pharmacies);
    // Unlike a user created by an administrator, the first owner chose this password and need not
    // replace it.
    EXPECT_FALSE(owner.must_change_password);
    EXPECT_FALSE(owner.permissions_customized);
    EXPECT_EQ(catalog::connect(m_catalog).scalar_text(QStringLiteral("SELECT details FROM auth_audit_log WHERE action = 'user_created'")),
              QStringLiteral("توسط راهاندازی اولیه"));

    UserValues v = values(QStringLiteral("sleeper"));
    const qint64 id = m_auth.create_user(v, m_owner);
    // Leaves an inactive user beside the owner. The bootstrap below is still refused, and its name
    // and password would pass the rules, so the refusal comes from the users already there.
    v.is_active = false;
    m_auth.update_user(id, v, m_owner);
    EXPECT_EQ(outcome([&] { m_auth.bootstrap_owner(QStringLiteral("x"), QStringLiteral("xyz"), QStringLiteral("p")); }),
              QStringLiteral("مدیر اصلی قبلاً ساخته شده است."));
}

TEST(AuthServiceFirstOwner, IdentityAndPasswordRulesApply)
{
    // Works without the fixture, whose owner would make every bootstrap fail before these rules
    // are reached.
    const QString catalog = fresh_catalog_path();
    PharmacyRepository pharmacies(catalog);
    AuthService auth(std::make_shared<UserRepository>(catalog));
    EXPECT_EQ(outcome([&] { auth.bootstrap_owner(QStringLiteral(" "), QStringLiteral("boss"), QStringLiteral("p")); }),
              QStringLiteral("نام و نام خانوادگی الزامی است."));
    EXPECT_EQ(outcome([&] { auth.bootstrap_owner(QStringLiteral("a"), QStringLiteral("boss"), QString()); }),
              QStringLiteral("رمز عبور را وارد کنید."));
    // Neither refused call may leave a half-made user, or the real first owner could no longer be
    // created.
    EXPECT_FALSE(auth.repository().has_users());
    EXPECT_EQ(auth.roles().front().first, QStringLiteral("owner"));
    EXPECT_EQ(auth.roles().size(), 5u);
}

TEST_F(AuthServiceTest, UserRulesAndTheirMessages)
{
    const qint64 sara = m_auth.create_user(values(QStringLiteral("Sara")), m_owner);
    UserValues bad_permission = values(QStringLiteral("perm.user"));
    bad_permission.permissions_customized = true;
    // The second key is the one refused: the first is granted successfully in a later test. A
    // single unknown key rejects the whole set.
    bad_permission.permissions = {QStringLiteral("backup.manage"), QStringLiteral("sales.view")};
    UserValues demote = values(QStringLiteral("boss"), QStringLiteral("manager"));
    // The actor is also the sole owner, so two rules forbid this. The expected message shows that
    // the one about one's own account is reported.
    UserValues retire = values(QStringLiteral("boss"), QStringLiteral("owner"));
    retire.is_active = false;
    // Signed in with a lower-case name although it was created as "Sara". The password cases below
    // reuse this session; all of them are refused, so "p" stays the current password throughout.
    const UserSession sara_session = m_auth.authenticate(QStringLiteral("sara"), QStringLiteral("p"));

    struct Case {
        const char* rule;
        std::function<void()> call;
        QString expected;
    };
    const QString bad_name =
        QStringLiteral("نام کاربری باید ۳ تا ۴۰ نویسه و شامل حروف انگلیسی، عدد، نقطه یا خط تیره باشد.");
    // The cases run in order on one catalog, so accepted ones leave users behind for the count at
    // the end. The lengths sit on the limits: 2 and 41 characters fail, 40 passes. The duplicate
    // case relies on Sara having been created above.
    const std::vector<Case> cases = {
        {"two characters", [&] { m_auth.create_user(values(QStringLiteral("ab")), m_owner); }, bad_name},
        {"forty-one characters", [&] { m_auth.create_user(values(QString(41, QLatin1Char('a'))), m_owner); }, bad_name},
        {"a blank inside", [&] { m_auth.create_user(values(QStringLiteral("ab cd")), m_owner); }, bad_name},
        {"a Persian letter", [&] { m_auth.create_user(values(QStringLiteral("abcس")), m_owner); }, bad_name},
        {"mixed within limits", [&] { m_auth.create_user(values(QStringLiteral("A.b-c_9")), m_owner); }, QStringLiteral("ok")},
        {"forty characters", [&] { m_auth.create_user(values(QString(40, QLatin1Char('z'))), m_owner); }, QStringLiteral("ok")},
        {"empty full name",
         [&] { UserValues v = values(QStringLiteral("nameless")); v.full_name = QStringLiteral("  "); m_auth.create_user(v, m_owner); },
         QStringLiteral("نام و نام خانوادگی الزامی است.")},
        {"empty password",
         [&] { UserValues v = values(QStringLiteral("nopass")); v.password.clear(); m_auth.create_user(v, m_owner); },
         QStringLiteral("رمز عبور را وارد کنید.")},
        {"one-character password",
         [&] { UserValues v = values(QStringLiteral("onechar")); v.password = QStringLiteral("1"); m_auth.create_user(v, m_owner); },
         QStringLiteral("ok")},
        {"duplicate in other case", [&] { m_auth.create_user(values(QStringLiteral("SARA")), m_owner); },
         QStringLiteral("این نام کاربری قبلاً ثبت شده است.")},
        {"unknown role", [&] { m_auth.create_user(values(QStringLiteral("roleless"), QStringLiteral("admin")), m_owner); },
         QStringLiteral("نقش کاربر معتبر نیست.")},
        {"unknown permission", [&] { m_auth.create_user(bad_permission, m_owner); },
         QStringLiteral("یک یا چند دسترسی انتخابشده معتبر نیست.")},
        {"demoting the last owner", [&] { m_auth.update_user(m_owner_id, demote, m_owner); },
         QStringLiteral("حداقل یک مدیر اصلی فعال باید باقی بماند.")},
        {"the last owner deactivating their own account", [&] { m_auth.update_user(m_owner_id, retire, m_owner); },
         QStringLiteral("نمیتوانید حساب کاربری خودتان را غیرفعال کنید.")},
        {"editing a missing user", [&] { m_auth.update_user(999, values(QStringLiteral("ghost")), m_owner); },
         QStringLiteral("کاربر پیدا نشد.")},
        {"wrong current password",
         [&] { m_auth.change_password(sara_session, QStringLiteral("wrong"), QStringLiteral("new")); },
         QStringLiteral("رمز عبور فعلی صحیح نیست.")},
        {"same new password", [&] { m_auth.change_password(sara_session, QStringLiteral("p"), QStringLiteral("p")); },
         QStringLiteral("رمز عبور جدید باید با رمز فعلی متفاوت باشد.")},
        {"empty new password", [&] { m_auth.change_password(sara_session, QStringLiteral("p"), QString()); },
         QStringLiteral("رمز عبور را وارد کنید.")},
    };
    // The rule's name goes into the failure message, as every case is checked on this one line.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.call), c.expected) << c.rule;
    EXPECT_EQ(m_auth.list_users().size(), 5u);  // boss, Sara and the three accepted ones
    EXPECT_FALSE(m_auth.repository().get(sara)->permissions_customized);
}

// The typeface shows ASCII digits as Persian ones; what a person types from
// the screen, in Persian or Arabic-Indic digits, is the same user name.
TEST_F(AuthServiceTest, UserNameDigitsInAnyScriptAreReadAsAscii)
{
    // Created with Persian digits but stored as "manager12", so one person cannot end up with two
    // accounts that look alike on screen.
    const qint64 id = m_auth.create_user(values(QStringLiteral("manager۱۲")), m_owner);
    EXPECT_EQ(m_auth.get_user(id)->username, QStringLiteral("manager12"));
    // ASCII, Persian and Arabic-Indic digits, the last with blanks around it, must all lead to the
    // same user id.
    for (const QString& typed : {QStringLiteral("manager12"), QStringLiteral("manager۱۲"), QStringLiteral(" manager١٢ ")})
        EXPECT_EQ(m_auth.authenticate(typed, QStringLiteral("p")).user_id, id) << typed.toStdString();
    // The duplicate check has to compare the converted name; compared as typed, this spelling
    // would look new.
    EXPECT_EQ(outcome([&] { m_auth.create_user(values(QStringLiteral("manager١٢")), m_owner); }),
              QStringLiteral("این نام کاربری قبلاً ثبت شده است."));

    // Renaming goes through the same conversion as creating.
    m_auth.update_user(id, values(QStringLiteral("clerk۷")), m_owner);
    EXPECT_EQ(m_auth.get_user(id)->username, QStringLiteral("clerk7"));

    // The first-owner path needs its own check, and the fixture's catalog already has an owner.
    const QString other_catalog = fresh_catalog_path();
    PharmacyRepository tables(other_catalog);
    AuthService fresh{std::make_shared<UserRepository>(other_catalog)};
    EXPECT_FALSE(fresh.has_users());
    const qint64 owner = fresh.bootstrap_owner(QStringLiteral("مدیر"), QStringLiteral("admin۱"), QStringLiteral("pw"));
    EXPECT_TRUE(fresh.has_users());
    EXPECT_EQ(fresh.get_user(owner)->username, QStringLiteral("admin1"));
}

TEST_F(AuthServiceTest, OnlyAnOwnerManagesOwners)
{
    // A session made by hand, without signing in. It holds the key for managing users, so the
    // refusals below come from the owner rule and not from a missing key.
    const UserSession admin =
        session_of(QStringLiteral("manager"), QStringLiteral("admin"), QSet<QString>{QStringLiteral("users.manage")});
    const qint64 cashier = m_auth.create_user(values(QStringLiteral("cashier1")), m_owner);
    const QString owner_only =
        QStringLiteral("permission: فقط مدیر اصلی میتواند حساب مدیر اصلی را تعریف یا ویرایش کند.");
    EXPECT_EQ(outcome([&] { m_auth.create_user(values(QStringLiteral("owner2"), QStringLiteral("owner")), admin); }), owner_only);
    // Refused for the role being given: the target is still a cashier.
    EXPECT_EQ(outcome([&] { m_auth.update_user(cashier, values(QStringLiteral("cashier1"), QStringLiteral("owner")), admin); }),
              owner_only);
    // Refused for the role the target already has, even though the role is not being changed.
    EXPECT_EQ(outcome([&] { m_auth.update_user(m_owner_id, values(QStringLiteral("boss"), QStringLiteral("owner")), admin); }),
              owner_only);
    EXPECT_EQ(outcome([&] { m_auth.reset_password(m_owner_id, QStringLiteral("taken"), admin); }), owner_only);
    // The refused calls must have changed nothing: the cashier keeps the role, and the owner's old
    // password still signs in.
    EXPECT_EQ(m_auth.repository().get(cashier)->role, QStringLiteral("cashier"));
    EXPECT_NO_THROW(m_auth.authenticate(QStringLiteral("boss"), QStringLiteral("pw")));

    // The same promotion goes through when an owner asks for it, and so does a password reset on
    // the resulting second owner.
    EXPECT_EQ(outcome([&] { m_auth.update_user(cashier, values(QStringLiteral("cashier1"), QStringLiteral("owner")), m_owner); }),
              QStringLiteral("ok"));
    EXPECT_EQ(outcome([&] { m_auth.reset_password(cashier, QStringLiteral("n"), m_owner); }), QStringLiteral("ok"));
}

TEST_F(AuthServiceTest, EveryRefusedSignInReadsTheSameMessage)
{
    const qint64 idle = m_auth.create_user(values(QStringLiteral("idle")), m_owner);
    UserValues off = values(QStringLiteral("idle"));
    off.is_active = false;
    m_auth.update_user(idle, off, m_owner);
    m_auth.create_user(values(QStringLiteral("locked")), m_owner);
    // Five wrong passwords lock the account. The attempt in the table below then gives the right
    // one and is still refused.
    for (int i = 0; i < 5; ++i) EXPECT_THROW(m_auth.authenticate(QStringLiteral("locked"), QStringLiteral("bad")), UserError);

    // One text for every cause, so a caller cannot learn whether the name exists, is inactive or
    // is locked.
    const QString refused = QStringLiteral("نام کاربری یا رمز عبور صحیح نیست، یا حساب غیرفعال است.");
    // In order: an unknown name, an inactive user with the right password, a locked user with the
    // right password, and a known user whose password differs in case.
    const std::vector<std::pair<QString, QString>> attempts = {
        {QStringLiteral("nobody"), QStringLiteral("p")},
        {QStringLiteral("idle"), QStringLiteral("p")},
        {QStringLiteral("locked"), QStringLiteral("p")},
        {QStringLiteral("boss"), QStringLiteral("PW")},
    };
    for (const auto& [name, password] : attempts)
        EXPECT_EQ(outcome([&] { m_auth.authenticate(name, password); }), refused) << name.toStdString();

    // The name is trimmed, the password is not.
    EXPECT_EQ(m_auth.authenticate(QStringLiteral("  BOSS "), QStringLiteral("pw")).username, QStringLiteral("boss"));
    // The log keeps the name as typed, less the blanks, while the session carries the stored
    // lower-case name.
    EXPECT_EQ(catalog::connect(m_catalog).scalar_text(QStringLiteral("SELECT username FROM auth_audit_log ORDER BY id DESC LIMIT 1")),
              QStringLiteral("BOSS"));
    EXPECT_EQ(outcome([&] { m_auth.authenticate(QStringLiteral("boss"), QStringLiteral(" pw")); }), refused);
}

TEST_F(AuthServiceTest, AdministratorPasswordsAreTemporaryUntilChanged)
{
    const qint64 id = m_auth.create_user(values(QStringLiteral("fresh")), m_owner);
    // Kept for the rest of the test: it authorises the password change now and the logout at the
    // end.
    UserSession s = m_auth.authenticate(QStringLiteral("fresh"), QStringLiteral("p"));
    EXPECT_TRUE(s.must_change_password);
    m_auth.change_password(s, QStringLiteral("p"), QStringLiteral("mine"));
    EXPECT_FALSE(m_auth.authenticate(QStringLiteral("fresh"), QStringLiteral("mine")).must_change_password);

    // A reset makes the password temporary again, even for a user who had already chosen their
    // own.
    m_auth.reset_password(id, QStringLiteral("temp"), m_owner);
    EXPECT_TRUE(m_auth.authenticate(QStringLiteral("fresh"), QStringLiteral("temp")).must_change_password);
    EXPECT_EQ(outcome([&] { m_auth.reset_password(id, QString(), m_owner); }), QStringLiteral("رمز عبور را وارد کنید."));

    m_auth.logout(s);
    // The highest id is the latest event, so the logout must be the last thing logged before this
    // query.
    EXPECT_EQ(catalog::connect(m_catalog).scalar_text(QStringLiteral("SELECT action || '|' || username FROM auth_audit_log "
                                                                     "ORDER BY id DESC LIMIT 1")),
              QStringLiteral("logout|fresh"));
}

TEST_F(AuthServiceTest, CustomisedPermissionsAreStoredAsGiven)
{
    UserValues v = values(QStringLiteral("custom"), QStringLiteral("manager"));
    v.permissions_customized = true;
    v.permissions = {QStringLiteral("expenses.manage")};
    m_auth.create_user(v, m_owner);
    UserSession s = m_auth.authenticate(QStringLiteral("custom"), QStringLiteral("p"));
    ASSERT_TRUE(s.custom_permissions.has_value());
    // Only the manage key was granted; it also allows viewing in the same area.
    EXPECT_TRUE(s.can(QStringLiteral("expenses.view")));
    // A customised set replaces the role's permissions instead of adding to them.
    EXPECT_FALSE(s.can(QStringLiteral("sales.manage")));

    // A manager granted "users.manage" administers users; without it, not.
    EXPECT_EQ(outcome([&] { m_auth.create_user(values(QStringLiteral("by.custom")), s); }),
              QStringLiteral("permission: شما اجازه مدیریت کاربران را ندارید."));
}

// Nobody deactivates their own account, and a user hands out only keys they hold (owners hold all).
TEST_F(AuthServiceTest, OwnAccountsStayActiveAndGrantsStayWithinTheGrantersKeys)
{
    // Wraps a set in an optional so it can be compared with the session's field, which is empty
    // when permissions are not customised.
    const auto custom = [](QSet<QString> keys) { return std::optional<QSet<QString>>(std::move(keys)); };
    // Takes the values by copy, so one base user can serve several cases without carrying keys
    // from one to the next.
    const auto with_keys = [&](UserValues v, QSet<QString> keys) {
        v.permissions_customized = true;
        v.permissions = std::move(keys);
        return v;
    };
    const QString users = QStringLiteral("users.manage");
    const QString backup = QStringLiteral("backup.manage");
    const UserValues admin_values = with_keys(values(QStringLiteral("admin"), QStringLiteral("manager")), {users});
    const qint64 admin_id = m_auth.create_user(admin_values, m_owner);
    const UserSession admin = m_auth.authenticate(QStringLiteral("admin"), QStringLiteral("p"));
    // With a second owner present, the rule that one must remain is not in play, so that owner's
    // own deactivation is refused purely for being their own.
    const qint64 second_owner_id = m_auth.create_user(values(QStringLiteral("owner2"), QStringLiteral("owner")), m_owner);
    const UserSession second_owner = m_auth.authenticate(QStringLiteral("owner2"), QStringLiteral("p"));
    const UserValues manager_values = values(QStringLiteral("mgr"), QStringLiteral("manager"));
    const qint64 manager_id = m_auth.create_user(manager_values, m_owner);
    // The rule on one's own account depends on knowing who acts, so the session must carry a real
    // user id.
    ASSERT_NE(admin.user_id, 0);
    ASSERT_TRUE(admin.custom_permissions == custom({users}));

    const auto inactive = [](UserValues v) {
        v.is_active = false;
        return v;
    };
    const QString own = QStringLiteral("نمیتوانید حساب کاربری خودتان را غیرفعال کنید.");
    const QString not_held =
        QStringLiteral("permission: شما فقط دسترسیهایی را میتوانید به کاربران بدهید که خودتان دارید.");
    struct Case {
        const char* what;
        std::function<void()> call;
        QString expected;
    };
    // The administrator here holds a single key. Taking or giving a role counts like giving its
    // keys one by one, so a plain role can be refused as well as a customised set.
    const std::vector<Case> refused = {
        {"an administrator deactivates their own account",
         [&] { m_auth.update_user(admin_id, inactive(admin_values), admin); }, own},
        {"one of two owners deactivates their own account",
         [&] { m_auth.update_user(second_owner_id, inactive(values(QStringLiteral("owner2"), QStringLiteral("owner"))), second_owner); },
         own},
        {"an administrator grants themselves a key",
         [&] { m_auth.update_user(admin_id, with_keys(admin_values, {users, backup}), admin); }, not_held},
        {"an administrator takes a role whose keys they lack",
         [&] { m_auth.update_user(admin_id, values(QStringLiteral("admin"), QStringLiteral("manager")), admin); }, not_held},
        {"an administrator creates a user with a role's keys they lack",
         [&] { m_auth.create_user(values(QStringLiteral("cash2")), admin); }, not_held},
        {"an administrator creates a user with a key they lack",
         [&] { m_auth.create_user(with_keys(values(QStringLiteral("cash3")), {users, backup}), admin); }, not_held},
        {"an administrator adds a key to a user who has others they lack",
         [&] {
             // The user's existing keys are not the obstacle, as the rename further down shows;
             // adding one the administrator lacks is.
             m_auth.update_user(manager_id, with_keys(manager_values, {QStringLiteral("accounts.manage"), backup}), admin);
         },
         not_held},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Taken before the call so the rows can be compared afterwards: a refusal must not write
        // even part of the change.
        const QStringList before = catalog_rows(m_catalog);
        EXPECT_EQ(outcome(c.call), c.expected);
        EXPECT_EQ(catalog_rows(m_catalog), before);
    }

    // These run in order and build on each other. Only keys the target would gain are weighed
    // against the administrator's own: keeping or reducing a user's keys is allowed even when the
    // administrator does not hold them.
    const std::vector<Case> allowed = {
        {"an administrator grants a key they hold",
         [&] { m_auth.create_user(with_keys(values(QStringLiteral("deputy")), {users}), admin); }, QStringLiteral("ok")},
        {"an administrator renames a user whose keys they lack, keeping them",
         [&] {
             // Same role and no customised set, so the user gains nothing and the rename passes.
             UserValues v = manager_values;
             v.full_name = QStringLiteral("نام تازه");
             m_auth.update_user(manager_id, v, admin);
         },
         QStringLiteral("ok")},
        {"an administrator narrows a user's keys",
         [&] { m_auth.update_user(manager_id, with_keys(manager_values, {QStringLiteral("reports.view")}), admin); },
         QStringLiteral("ok")},
        {"an administrator deactivates another user",
         [&] { m_auth.update_user(manager_id, inactive(with_keys(manager_values, {QStringLiteral("reports.view")})), admin); },
         QStringLiteral("ok")},
        {"an owner grants every key", [&] { m_auth.update_user(admin_id, with_keys(admin_values, {users, backup}), m_owner); },
         QStringLiteral("ok")},
        {"an owner deactivates the other owner",
         [&] { m_auth.update_user(second_owner_id, inactive(values(QStringLiteral("owner2"), QStringLiteral("owner"))), m_owner); },
         QStringLiteral("ok")},
    };
    // No row comparison here, since these calls are meant to write; the combined result is checked
    // after the loop.
    for (const Case& c : allowed) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome(c.call), c.expected);
    }
    // The narrowed set survived the later deactivation because that case sent the same set again.
    EXPECT_EQ(m_auth.repository().get(manager_id)->permissions, QSet<QString>{QStringLiteral("reports.view")});
    EXPECT_FALSE(m_auth.repository().get(manager_id)->is_active);
    EXPECT_FALSE(m_auth.repository().get(second_owner_id)->is_active);
    EXPECT_TRUE(m_auth.repository().get(admin_id)->permissions.contains(backup));
}

// An unknown name costs one scrypt like a known one, so timing does not tell which names exist.
TEST_F(AuthServiceTest, UnknownNamesCostAHashComputation)
{
    // Returns the shortest of five runs in nanoseconds. Other load on the machine can only
    // lengthen a run, so the minimum is the steadiest figure to compare.
    const auto fastest = [](const std::function<void()>& fn) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            fn();
            best = std::min(best, t.nsecsElapsed());
        }
        return best;
    };
    const qint64 one_hash = fastest([] { scrypt_hex(QStringLiteral("x"), QByteArray(16, '\0')); });
    // The refusal is asserted inside the timed call, so a run that unexpectedly signs in is
    // reported and not just measured.
    const qint64 unknown = fastest([&] { EXPECT_THROW(m_auth.authenticate(QStringLiteral("ghost"), QStringLiteral("x")), UserError); });
    // A deliberately loose bound that tolerates noise: if one hash takes 40 ms, the refused
    // sign-in must take more than 2 ms. A lookup that returned without hashing would be expected
    // to fall far below that.
    EXPECT_GT(unknown, one_hash / 20) << unknown << " vs " << one_hash;
}

}  // namespace
