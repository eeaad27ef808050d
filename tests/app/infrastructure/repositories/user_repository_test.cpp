/*
 * Tests UserRepository on a real catalog file: password hashing, sign-in, lockout, password reset
 * and change, the last-owner rule, custom permissions, uniqueness, listing and the upgrade of an
 * older table. The fixture replaces the application clock with a time that the tests move by hand,
 * so lock expiry is checked without waiting. Tests call the repository, then read raw columns and
 * the newest audit row over a separate connection. Sign-in failures come back as an empty
 * optional, while refused changes throw, and the tests treat the two differently.
 */
#include "app/infrastructure/repositories/user_repository.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "support/catalog_builders.h"
#include "support/refusal.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Shared setup with a new catalog file per test, two repositories on it and a clock under test
// control. The helpers read the catalog directly, so they show stored values and not the
// repository's own view.
class UserRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads m_now through this on each call, so moving m_now takes effect at once.
        // It must not outlive the fixture, which is why TearDown removes it.
        set_clock_override([this] { return m_now; });
        // Built before the users because it registers pharmacy 1 in the same catalog, and user
        // access rows refer to pharmacies by id.
        m_pharmacies = std::make_unique<PharmacyRepository>(m_catalog);
        m_users = std::make_unique<UserRepository>(m_catalog);
    }
    // An empty function restores the normal clock. Left in place, the override would point into a
    // destroyed fixture when the next test asks for the time.
    void TearDown() override { set_clock_override({}); }

    // Creates a user without access to any pharmacy and without custom permissions; the
    // temporary-password flag is left at its default.
    qint64 add_user(const QString& username, const QString& role = QStringLiteral("cashier"),
                    const QString& password = QStringLiteral("pass-1"))
    {
        return m_users->create(username, QStringLiteral("نام ") + username, password, role, false, {});
    }
    // The expression is pasted into the SQL, so callers may pass a whole expression such as "role
    // || is_active" as well as a column name. "<null>" stands for a NULL value and also for a
    // missing user.
    QString column(qint64 user_id, const QString& expression) const
    {
        return catalog::connect(m_catalog)
            .scalar_text(QStringLiteral("SELECT ") + expression + QStringLiteral(" FROM app_users WHERE id = ?"), user_id)
            .value_or(QStringLiteral("<null>"));
    }
    // The last audit row as "action|user_id|username|success|details".
    QString last_audit() const
    {
        // user_id is NULL for sign-ins with an unknown name, and a NULL operand would turn the
        // whole joined row into NULL. IFNULL makes that part empty instead, as in
        // "login||nobody|0|...".
        return catalog::connect(m_catalog)
            .scalar_text(QStringLiteral("SELECT action || '|' || IFNULL(user_id, '') || '|' || username || '|' || success "
                                        "|| '|' || details FROM auth_audit_log ORDER BY id DESC LIMIT 1"))
            .value_or(QString());
    }
    // The cast makes the product 64-bit before multiplying.
    void advance_minutes(int minutes) { m_now = m_now.addSecs(qint64(minutes) * 60); }

    // Set by a member initialiser, so the path is ready before SetUp builds the repositories on
    // it.
    QString m_catalog = fresh_catalog_path();
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0));
    std::unique_ptr<PharmacyRepository> m_pharmacies;
    std::unique_ptr<UserRepository> m_users;
};

TEST_F(UserRepositoryTest, StoredHashIsScryptAsAnIndependentImplementationComputesIt)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Without an interpreter there is nothing to compare with, so the test is skipped instead of
    // failing.
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    // Persian letters, Latin letters and a space together: the hashes agree only if the password
    // is encoded as UTF-8 and not trimmed or folded.
    const QString password = QStringLiteral("رمز-Secret 1");
    const qint64 id = add_user(QStringLiteral("sara"), QStringLiteral("cashier"), password);
    const QString hash = column(id, QStringLiteral("password_hash"));
    const QString salt = column(id, QStringLiteral("password_salt"));
    // 64 hexadecimal digits are the 32 bytes of dklen below; the salt's 32 digits are 16 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch()) << hash.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(salt).hasMatch()) << salt.toStdString();

    QProcess p;
    // Password and salt are passed as separate arguments, so no shell quoting can alter them. The
    // scrypt parameters are spelled out here and must match the repository's; changing them there
    // would leave stored passwords unverifiable unless old hashes are handled.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import hashlib,sys; print(hashlib.scrypt(sys.argv[1].encode('utf-8'), "
                                    "salt=bytes.fromhex(sys.argv[2]), n=16384, r=8, p=1, dklen=32).hex())"),
                     password, salt});
    // Also false when the process could not start. The limit keeps a hanging interpreter from
    // blocking the test run.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // print() ends its output with a newline, which must go before the comparison.
    EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), hash);

    // The same password stored twice: two salts, two hashes.
    const qint64 other = add_user(QStringLiteral("reza"), QStringLiteral("cashier"), password);
    EXPECT_NE(column(other, QStringLiteral("password_salt")), salt);
    EXPECT_NE(column(other, QStringLiteral("password_hash")), hash);
}

TEST_F(UserRepositoryTest, SignInIgnoresLetterCaseAndCarriesTheStoredName)
{
    // The name is stored in mixed case, access is limited to pharmacy 1, and the final true marks
    // the password as temporary.
    const qint64 id = m_users->create(QStringLiteral("Sara.K"), QStringLiteral("سارا"), QStringLiteral("pw"),
                                      QStringLiteral("accountant"), false, {1}, true);
    // A different mix of cases from the stored one, so the match cannot be exact.
    const std::optional<UserSession> s = m_users->authenticate(QStringLiteral("sARA.k"), QStringLiteral("pw"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->user_id, id);
    EXPECT_EQ(s->username, QStringLiteral("Sara.K"));
    EXPECT_EQ(s->full_name, QStringLiteral("سارا"));
    EXPECT_EQ(s->role, QStringLiteral("accountant"));
    EXPECT_FALSE(s->all_pharmacies);
    EXPECT_EQ(s->pharmacy_ids, QSet<qint64>{1});
    EXPECT_TRUE(s->must_change_password);
    // An empty optional means that the role's defaults apply, which is not the same as an empty
    // set of permissions.
    EXPECT_FALSE(s->custom_permissions.has_value());
    // The audit row keeps the name as it was typed, while the session carries the stored spelling.
    // The logout row further down therefore shows Sara.K.
    EXPECT_EQ(last_audit(), QStringLiteral("login|%1|sARA.k|1|").arg(id));
    // The stamp comes from the overridden clock and is stored as ISO text to the second, without a
    // time zone.
    EXPECT_EQ(column(id, QStringLiteral("last_login_at")), QStringLiteral("2026-03-01T09:00:00"));

    m_users->logout(*s);
    EXPECT_EQ(last_audit(), QStringLiteral("logout|%1|Sara.K|1|").arg(id));
}

TEST_F(UserRepositoryTest, FiveWrongPasswordsLockTheAccountForFifteenMinutes)
{
    const qint64 id = add_user(QStringLiteral("sara"));
    const auto attempt = [&](const char* pw) { return m_users->authenticate(QStringLiteral("sara"), QString::fromUtf8(pw)); };
    // Failures 1 to 4 are counted and audited but set no lock.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(attempt("wrong").has_value());
        EXPECT_EQ(last_audit(), QStringLiteral("login|%1|sara|0|رمز نادرست").arg(id));
        EXPECT_EQ(column(id, QStringLiteral("failed_attempts")), QString::number(i));
        EXPECT_EQ(column(id, QStringLiteral("locked_until")), QStringLiteral("<null>"));
    }
    // The fifth failure locks the account: 09:00 plus 15 minutes is 09:15.
    EXPECT_FALSE(attempt("wrong").has_value());
    EXPECT_EQ(column(id, QStringLiteral("locked_until")), QStringLiteral("2026-03-01T09:15:00"));

    // At 09:14 even the right password is refused. The counter stays at 5, so attempts during the
    // lock neither count nor extend it.
    advance_minutes(14);
    EXPECT_FALSE(attempt("pass-1").has_value());
    EXPECT_EQ(last_audit(), QStringLiteral("login|%1|sara|0|حساب موقتاً قفل است").arg(id));
    EXPECT_EQ(column(id, QStringLiteral("failed_attempts")), QStringLiteral("5"));

    // At 09:16 the old count is still there, so a single failure makes it 6 and locks until 09:31.
    // The count does not start again at zero when a lock runs out.
    advance_minutes(2);  // the lock ran out; one more wrong password locks again
    EXPECT_FALSE(attempt("wrong").has_value());
    EXPECT_EQ(column(id, QStringLiteral("failed_attempts")), QStringLiteral("6"));
    EXPECT_EQ(column(id, QStringLiteral("locked_until")), QStringLiteral("2026-03-01T09:31:00"));

    // At 09:32 the lock has passed, and only a successful sign-in clears both the counter and the
    // lock time.
    advance_minutes(16);
    EXPECT_TRUE(attempt("pass-1").has_value());
    EXPECT_EQ(column(id, QStringLiteral("failed_attempts")), QStringLiteral("0"));
    EXPECT_EQ(column(id, QStringLiteral("locked_until")), QStringLiteral("<null>"));
}

TEST_F(UserRepositoryTest, ResetClearsTheLockAndMarksThePasswordTemporary)
{
    const qint64 id = add_user(QStringLiteral("sara"));
    // Five failures, enough to lock the account as in the test above.
    for (int i = 0; i < 5; ++i) m_users->authenticate(QStringLiteral("sara"), QStringLiteral("x"));
    m_users->reset_password(id, QStringLiteral("temp"), true, QStringLiteral("boss"));
    // The three columns are read together as counter, lock time and temporary flag; IFNULL keeps a
    // cleared lock from turning the result into NULL.
    EXPECT_EQ(column(id, QStringLiteral("failed_attempts || '|' || IFNULL(locked_until, '') || '|' || must_change_password")),
              QStringLiteral("0||1"));
    EXPECT_EQ(last_audit(), QStringLiteral("password_reset|%1|sara|1|توسط boss").arg(id));
    // The clock has not moved since the lock was set, so this sign-in succeeds only because the
    // reset lifted it.
    const std::optional<UserSession> s = m_users->authenticate(QStringLiteral("sara"), QStringLiteral("temp"));
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->must_change_password);
    EXPECT_EQ(refusal_of([&] { m_users->reset_password(99, QStringLiteral("p")); }), QStringLiteral("کاربر پیدا نشد."));
}

TEST_F(UserRepositoryTest, InactiveUserIsAuditedLikeAnUnknownName)
{
    const qint64 id = add_user(QStringLiteral("sara"));
    // The last boolean deactivates the user; the one before the list of pharmacies is the
    // all-pharmacies flag.
    m_users->update(id, QStringLiteral("sara"), QStringLiteral("سارا"), QStringLiteral("cashier"), false, {}, false,
                    QStringLiteral("boss"));
    EXPECT_FALSE(m_users->authenticate(QStringLiteral("nobody"), QStringLiteral("pass-1")).has_value());
    EXPECT_EQ(last_audit(), QStringLiteral("login||nobody|0|کاربر نامعتبر یا غیرفعال"));
    // The password is right and the row exists, yet the audit leaves user_id empty just as for an
    // unknown name, and the failure counter is not touched.
    EXPECT_FALSE(m_users->authenticate(QStringLiteral("SARA"), QStringLiteral("pass-1")).has_value());
    EXPECT_EQ(last_audit(), QStringLiteral("login||SARA|0|کاربر نامعتبر یا غیرفعال"));
    EXPECT_EQ(column(id, QStringLiteral("failed_attempts")), QStringLiteral("0"));
}

TEST_F(UserRepositoryTest, TheLastActiveOwnerStays)
{
    const qint64 owner = add_user(QStringLiteral("boss"), QStringLiteral("owner"));
    const QString last_owner = QStringLiteral("حداقل یک مدیر اصلی فعال باید باقی بماند.");
    // An active owner can be lost in two ways, and both are tried: here by giving the only one
    // another role, and next by deactivating them.
    EXPECT_EQ(refusal_of([&] {
                  m_users->update(owner, QStringLiteral("boss"), QStringLiteral("x"), QStringLiteral("manager"), true, {},
                                  true, QStringLiteral("boss"));
              }),
              last_owner);
    EXPECT_EQ(refusal_of([&] {
                  m_users->update(owner, QStringLiteral("boss"), QStringLiteral("x"), QStringLiteral("owner"), true, {},
                                  false, QStringLiteral("boss"));
              }),
              last_owner);
    // Role and active flag are joined, "owner" and 1, so one comparison shows that neither refused
    // update was applied.
    EXPECT_EQ(column(owner, QStringLiteral("role || is_active")), QStringLiteral("owner1"));

    const qint64 retired = add_user(QStringLiteral("old"), QStringLiteral("owner"));
    // Allowed, because boss remains as an active owner.
    m_users->update(retired, QStringLiteral("old"), QStringLiteral("x"), QStringLiteral("owner"), true, {}, false,
                    QStringLiteral("boss"));
    // An inactive owner may be edited while another owner is active.
    EXPECT_NO_THROW(m_users->update(retired, QStringLiteral("old2"), QStringLiteral("y"), QStringLiteral("viewer"), false,
                                    {}, false, QStringLiteral("boss")));
    EXPECT_EQ(last_audit(), QStringLiteral("user_updated|%1|old2|1|توسط boss").arg(retired));
    // With an unknown id the answer is that the user was not found, not the owner rule.
    EXPECT_EQ(refusal_of([&] {
                  m_users->update(77, QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("viewer"), false, {}, true,
                                  QStringLiteral("boss"));
              }),
              QStringLiteral("کاربر پیدا نشد."));
}

TEST_F(UserRepositoryTest, CustomisedPermissionsAndRoleDefaults)
{
    // No permission set is passed here, while the next user gets an empty one. The two must stay
    // distinct: the first follows the role, the second is deliberately allowed nothing.
    const qint64 plain = add_user(QStringLiteral("plain"), QStringLiteral("manager"));
    const qint64 empty = m_users->create(QStringLiteral("empty"), QStringLiteral("e"), QStringLiteral("pw"),
                                         QStringLiteral("manager"), true, {}, false, QSet<QString>{});
    const qint64 custom = m_users->create(QStringLiteral("custom"), QStringLiteral("c"), QStringLiteral("pw"),
                                          QStringLiteral("viewer"), true, {}, false,
                                          QSet<QString>{QStringLiteral("sales.manage"), QStringLiteral("backup.manage")},
                                          QStringLiteral("boss"));
    // The audit row names the new user, with the acting user in the details.
    EXPECT_EQ(last_audit(), QStringLiteral("user_created|%1|custom|1|توسط boss").arg(custom));

    EXPECT_EQ(column(plain, QStringLiteral("permissions_customized")), QStringLiteral("0"));
    EXPECT_FALSE(m_users->authenticate(QStringLiteral("plain"), QStringLiteral("pass-1"))->custom_permissions.has_value());

    EXPECT_EQ(column(empty, QStringLiteral("permissions_customized")), QStringLiteral("1"));
    const UserSession e = *m_users->authenticate(QStringLiteral("empty"), QStringLiteral("pw"));
    ASSERT_TRUE(e.custom_permissions.has_value());
    EXPECT_TRUE(e.custom_permissions->isEmpty());
    // An empty custom set overrides the manager role completely, so even viewing the dashboard is
    // denied.
    EXPECT_FALSE(e.can(QStringLiteral("dashboard.view")));

    const AppUser c = *m_users->get(custom);
    EXPECT_TRUE(c.permissions_customized);
    EXPECT_EQ(c.permissions, (QSet<QString>{QStringLiteral("sales.manage"), QStringLiteral("backup.manage")}));
    // An update that passes no permission set removes the customisation, and the stored
    // permissions go with it. A caller that wants to keep them has to pass them again.
    m_users->update(custom, QStringLiteral("custom"), QStringLiteral("c"), QStringLiteral("viewer"), true, {}, true,
                    QStringLiteral("boss"));
    EXPECT_FALSE(m_users->get(custom)->permissions_customized);
    EXPECT_TRUE(m_users->get(custom)->permissions.isEmpty());
}

TEST_F(UserRepositoryTest, UsernamesAreUniqueInAnyCaseAndRefusedWritesLeaveNothing)
{
    const qint64 id = add_user(QStringLiteral("Sara"));
    add_user(QStringLiteral("reza"));
    const QString duplicate = QStringLiteral("این نام کاربری قبلاً ثبت شده است.");
    // Differs from the stored name only in letter case.
    EXPECT_EQ(refusal_of([&] { add_user(QStringLiteral("sARA")); }), duplicate);
    // Renaming runs into the same rule as creating.
    EXPECT_EQ(refusal_of([&] {
                  m_users->update(id, QStringLiteral("REZA"), QStringLiteral("x"), QStringLiteral("cashier"), false, {},
                                  true, QStringLiteral("boss"));
              }),
              duplicate);
    // An access row naming a missing pharmacy is the engine's own refusal; the user is not kept.
    EXPECT_THROW(m_users->create(QStringLiteral("ghost"), QStringLiteral("g"), QStringLiteral("pw"),
                                 QStringLiteral("viewer"), false, {1, 999}),
                 ConstraintError);
    EXPECT_EQ(m_users->list().size(), 2u);
    // No successful user here was given a pharmacy, so any row found would be left over from the
    // refused create.
    EXPECT_EQ(catalog::connect(m_catalog).scalar_int(QStringLiteral("SELECT COUNT(*) FROM user_pharmacy_access")), 0);
}

TEST_F(UserRepositoryTest, ChangePasswordNeedsTheCurrentOne)
{
    const qint64 id = m_users->create(QStringLiteral("sara"), QStringLiteral("s"), QStringLiteral("old"),
                                      QStringLiteral("viewer"), false, {}, true);
    const QString old_hash = column(id, QStringLiteral("password_hash"));
    // A wrong password and an unknown user give the same refusal, so the answer does not reveal
    // whether the id exists.
    for (qint64 who : {id, qint64(404)})
        EXPECT_EQ(refusal_of([&] { m_users->change_password(who, QStringLiteral("nope"), QStringLiteral("new")); }),
                  QStringLiteral("رمز عبور فعلی صحیح نیست."));
    EXPECT_EQ(column(id, QStringLiteral("password_hash")), old_hash);
    m_users->change_password(id, QStringLiteral("old"), QStringLiteral("new"));
    // Choosing a new password ends the temporary state that the user was created with.
    EXPECT_EQ(column(id, QStringLiteral("must_change_password")), QStringLiteral("0"));
    EXPECT_EQ(last_audit(), QStringLiteral("password_changed|%1|sara|1|").arg(id));
    // The old password must stop working, not just the new one start.
    EXPECT_FALSE(m_users->authenticate(QStringLiteral("sara"), QStringLiteral("old")).has_value());
    EXPECT_TRUE(m_users->authenticate(QStringLiteral("sara"), QStringLiteral("new")).has_value());
}

TEST_F(UserRepositoryTest, ListPutsActiveUsersThenOwnersFirst)
{
    // Added in an order unlike the expected one, so insertion order cannot pass by luck.
    add_user(QStringLiteral("zed"), QStringLiteral("viewer"));
    const qint64 gone = add_user(QStringLiteral("aaa"), QStringLiteral("owner"));
    add_user(QStringLiteral("own"), QStringLiteral("owner"));
    add_user(QStringLiteral("abe"), QStringLiteral("cashier"));
    // aaa is an owner and first by alphabet, yet must come last: being active outranks both role
    // and name.
    m_users->update(gone, QStringLiteral("aaa"), QStringLiteral("الف"), QStringLiteral("owner"), false, {}, false,
                    QStringLiteral("x"));
    QStringList order;
    for (const AppUser& u : m_users->list()) order << u.username;
    EXPECT_EQ(order, (QStringList{QStringLiteral("own"), QStringLiteral("abe"), QStringLiteral("zed"), QStringLiteral("aaa")}));
    EXPECT_TRUE(m_users->has_users());
}

TEST(UserRepositoryUpgrade, AnOlderCatalogReceivesTheCustomisationColumn)
{
    const QString catalog = fresh_catalog_path();
    // Builds the users table without permissions_customized before any repository opens the
    // catalog, and puts a user into it, so the upgrade has to work on a table that holds data.
    catalog::connect(catalog).exec_script(
        "CREATE TABLE app_users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL COLLATE NOCASE UNIQUE, "
        "full_name TEXT NOT NULL, password_hash TEXT NOT NULL, password_salt TEXT NOT NULL, role TEXT NOT NULL, "
        "all_pharmacies INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1, "
        "must_change_password INTEGER NOT NULL DEFAULT 0, failed_attempts INTEGER NOT NULL DEFAULT 0, "
        "locked_until TEXT, last_login_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
        "INSERT INTO app_users (username, full_name, password_hash, password_salt, role, created_at, updated_at) "
        "VALUES ('old', 'o', '', '', 'viewer', 'x', 'x');");
    UserRepository users(catalog);
    // Opening again must find the column already there; SQLite reports an error when the same
    // column is added twice.
    UserRepository again(catalog);
    // The existing user gets 0, so they go on with their role's defaults after the upgrade.
    EXPECT_EQ(catalog::connect(catalog).scalar_int(QStringLiteral("SELECT permissions_customized FROM app_users")), 0);
    EXPECT_TRUE(users.has_users());
}

TEST(UserRepositoryEmpty, NoUsersAtFirst)
{
    // Only the user repository is opened on this path, so it must create what it needs by itself.
    // An unknown id then gives an empty optional and not an exception.
    UserRepository users(fresh_catalog_path());
    EXPECT_FALSE(users.has_users());
    EXPECT_TRUE(users.list().empty());
    EXPECT_FALSE(users.get(1).has_value());
}

}  // namespace
