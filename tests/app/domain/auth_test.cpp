/*
 * Checks what each role may do against one table that spells out the expected permissions. Label
 * lists, default sets and the answers of UserSession::can are all compared with that table, so a
 * change in the permissions has to be made here too. The later tests cover what the table can't
 * express: custom sets that replace the defaults, the owner's wildcard, unknown roles and access
 * to individual pharmacies.
 */
#include "app/domain/auth.h"

#include "support/catalog_builders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// One expected permission with the default answer for four roles. The owner has no column because
// that role is allowed every key.
struct PermissionRow {
    const char* key;
    QString label;  // empty: not grantable on its own
    bool manager, accountant, cashier, viewer;
};

// The permission table of the roles, row by row.
const std::vector<PermissionRow>& permission_table()
{
    // Row order matters for the labelled rows, since the display order is compared with it. Built
    // once and kept for the whole run, so the returned reference stays valid. Five labelled rows,
    // from settings.manage to users.manage, are false in every column: of the five roles, only the
    // owner has them by default. The unlabelled view keys at the end can come with a role but
    // aren't offered for granting.
    static const std::vector<PermissionRow> rows = {
        {"dashboard.view", QStringLiteral("داشبورد"), true, true, true, true},
        {"accounts.manage", QStringLiteral("حسابها، صندوقها و انتقال وجه"), true, true, false, false},
        {"purchases.manage", QStringLiteral("فاکتورهای خرید و تسویه"), true, true, false, false},
        {"checks.manage", QStringLiteral("چکها و چاپ چک"), true, true, false, false},
        {"expenses.manage", QStringLiteral("هزینهها و پرداختها"), true, true, false, false},
        {"sales.manage", QStringLiteral("فروش روزانه"), true, false, true, false},
        {"sales_invoices.manage", QStringLiteral("صدور فاکتور فروش"), false, false, true, false},
        {"loans.manage", QStringLiteral("وامها و تسهیلات"), true, true, false, false},
        {"withdrawals.manage", QStringLiteral("برداشت مالک و شرکا"), true, false, false, false},
        {"reports.view", QStringLiteral("گزارشها"), true, true, false, true},
        {"accounting.view", QStringLiteral("دفتر کل حسابداری"), true, true, false, true},
        {"companies.manage", QStringLiteral("شرکتهای پخش"), true, true, false, false},
        {"support.use", QStringLiteral("پشتیبانی"), true, true, true, false},
        {"settings.manage", QStringLiteral("تنظیمات نرمافزار"), false, false, false, false},
        {"maintenance.view", QStringLiteral("بهروزرسانی"), false, false, false, false},
        {"backup.manage", QStringLiteral("پشتیبانگیری"), false, false, false, false},
        {"pharmacies.manage", QStringLiteral("مدیریت داروخانهها"), false, false, false, false},
        {"users.manage", QStringLiteral("مدیریت کاربران و دسترسیها"), false, false, false, false},
        {"accounts.view", QString(), false, false, true, true},
        {"purchases.view", QString(), false, false, false, true},
        {"checks.view", QString(), false, false, false, true},
        {"expenses.view", QString(), false, false, false, true},
        {"sales.view", QString(), false, true, false, true},
        {"loans.view", QString(), false, false, false, true},
        {"withdrawals.view", QString(), false, true, false, true},
    };
    return rows;
}

}  // namespace

TEST(Auth, FiveRolesWithTheirLabelsInOrder)
{
    const std::vector<LabelledKey> expected = {
        {QStringLiteral("owner"), QStringLiteral("مدیر اصلی")},
        {QStringLiteral("manager"), QStringLiteral("مدیر داروخانه")},
        {QStringLiteral("accountant"), QStringLiteral("حسابدار")},
        {QStringLiteral("cashier"), QStringLiteral("صندوقدار")},
        {QStringLiteral("viewer"), QStringLiteral("فقط مشاهده")},
    };
    // Vector equality compares position as well as content, so reordering the roles fails too.
    EXPECT_EQ(ROLE_LABELS(), expected);
    for (const auto& [role, label] : expected) EXPECT_EQ(session_of(role).role_label(), label);
}

TEST(Auth, EighteenGrantableKeysInDisplayOrder)
{
    std::vector<LabelledKey> expected;
    // Takes the labelled rows in table order, leaving out the seven view keys without a label.
    for (const PermissionRow& row : permission_table())
        if (!row.label.isEmpty()) expected.emplace_back(QString::fromLatin1(row.key), row.label);
    ASSERT_EQ(expected.size(), 18u);
    EXPECT_EQ(PERMISSION_LABELS(), expected);
}

TEST(Auth, RoleDefaultsFollowThePermissionTable)
{
    // The owner's set holds just the wildcard, not a list of keys.
    EXPECT_EQ(ROLE_PERMISSIONS(QStringLiteral("owner")), QSet<QString>{QStringLiteral("*")});
    QSet<QString> manager, accountant, cashier, viewer;
    // Each row is checked twice: through can() on a session, and by collecting the keys to compare
    // with the whole default set afterwards. The set comparison also catches a default key that
    // the table doesn't list, which asking row by row would miss.
    for (const PermissionRow& row : permission_table()) {
        const QString key = QString::fromLatin1(row.key);
        if (row.manager) manager << key;
        if (row.accountant) accountant << key;
        if (row.cashier) cashier << key;
        if (row.viewer) viewer << key;
        EXPECT_EQ(session_of(QStringLiteral("manager")).can(key), row.manager) << row.key;
        EXPECT_EQ(session_of(QStringLiteral("accountant")).can(key), row.accountant) << row.key;
        EXPECT_EQ(session_of(QStringLiteral("cashier")).can(key), row.cashier) << row.key;
        EXPECT_EQ(session_of(QStringLiteral("viewer")).can(key), row.viewer) << row.key;
        EXPECT_TRUE(session_of(QStringLiteral("owner")).can(key)) << row.key;
    }
    EXPECT_EQ(ROLE_PERMISSIONS(QStringLiteral("manager")), manager);
    EXPECT_EQ(ROLE_PERMISSIONS(QStringLiteral("accountant")), accountant);
    EXPECT_EQ(ROLE_PERMISSIONS(QStringLiteral("cashier")), cashier);
    EXPECT_EQ(ROLE_PERMISSIONS(QStringLiteral("viewer")), viewer);
    // The sizes are written out so that the same slip in both the table and the role defaults
    // still shows up.
    EXPECT_EQ(manager.size(), 12);
    EXPECT_EQ(accountant.size(), 12);
    EXPECT_EQ(cashier.size(), 5);
    EXPECT_EQ(viewer.size(), 10);
}

TEST(Auth, DefaultsDoNotWidenViewToManage)
{
    EXPECT_TRUE(session_of(QStringLiteral("manager")).can(QStringLiteral("sales.manage")));
    // With role defaults a manage key does not imply its view key: the manager has sales.manage,
    // yet sales.view is refused. Code that needs either one has to ask for both.
    EXPECT_FALSE(session_of(QStringLiteral("manager")).can(QStringLiteral("sales.view")));
    EXPECT_FALSE(session_of(QStringLiteral("manager")).can(QStringLiteral("loans.view")));
    EXPECT_TRUE(session_of(QStringLiteral("viewer")).can(QStringLiteral("sales.view")));
    EXPECT_FALSE(session_of(QStringLiteral("viewer")).can(QStringLiteral("sales.manage")));
    EXPECT_TRUE(session_of(QStringLiteral("cashier")).can(QStringLiteral("sales_invoices.manage")));
    // The wildcard is not a key that other roles hold.
    EXPECT_FALSE(session_of(QStringLiteral("manager")).can(QStringLiteral("*")));
}

TEST(Auth, CustomSetReplacesTheRoleDefaults)
{
    // A custom set drops the manager's defaults entirely, even dashboard.view.
    const UserSession s = session_of(QStringLiteral("manager"), QStringLiteral("sara"), QSet<QString>{QStringLiteral("expenses.manage")});
    EXPECT_TRUE(s.can(QStringLiteral("expenses.manage")));
    // Here manage does imply view, unlike with role defaults: expenses.manage alone also answers
    // for expenses.view.
    EXPECT_TRUE(s.can(QStringLiteral("expenses.view")));
    for (const PermissionRow& row : permission_table()) {
        const QString key = QString::fromLatin1(row.key);
        // Both expenses keys are granted, so they are left out of the refusals.
        if (key.startsWith(QStringLiteral("expenses."))) continue;
        EXPECT_FALSE(s.can(key)) << row.key;
    }
    // In a custom set the star is an ordinary key. It matches itself but opens nothing else, so a
    // viewer can't gain the owner's rights through it.
    const UserSession star = session_of(QStringLiteral("viewer"), QStringLiteral("sara"), QSet<QString>{QStringLiteral("*")});
    EXPECT_FALSE(star.can(QStringLiteral("dashboard.view")));
    EXPECT_TRUE(star.can(QStringLiteral("*")));
}

TEST(Auth, TheManageKeyOfAViewKey)
{
    // Only a ".view" ending is rewritten. Other keys come back unchanged, including "view", which
    // has no dot before it.
    const struct {
        const char* key;
        const char* manage;
    } cases[] = {
        {"checks.view", "checks.manage"}, {"sales_invoices.view", "sales_invoices.manage"},
        {"checks.manage", "checks.manage"}, {"support.use", "support.use"},
        {"*", "*"}, {"view", "view"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(manage_key(QString::fromLatin1(c.key)), QString::fromLatin1(c.manage)) << c.key;
}

TEST(Auth, OwnerMayDoEverythingEvenWithAnEmptyCustomSet)
{
    // An empty custom set would leave another role with nothing; for the owner the role decides
    // before the set is looked at.
    const UserSession s = session_of(QStringLiteral("owner"), QStringLiteral("sara"), QSet<QString>{});
    EXPECT_TRUE(s.can(QStringLiteral("users.manage")));
    // Even a key missing from the table is allowed.
    EXPECT_TRUE(s.can(QStringLiteral("anything.else")));
}

TEST(Auth, UnknownRoleKeepsItsTextAndHasNoPermission)
{
    const UserSession s = session_of(QStringLiteral("auditor"));
    // With no label to look up, the role's own text is shown, while its permission set stays
    // empty.
    EXPECT_EQ(s.role_label(), QStringLiteral("auditor"));
    EXPECT_FALSE(s.can(QStringLiteral("dashboard.view")));
    EXPECT_TRUE(ROLE_PERMISSIONS(QStringLiteral("auditor")).isEmpty());
}

TEST(Auth, PharmacyAccess)
{
    UserSession s = session_of(QStringLiteral("cashier"));
    s.all_pharmacies = false;
    s.pharmacy_ids = {2, 5};
    EXPECT_TRUE(s.can_access_pharmacy(2));
    EXPECT_TRUE(s.can_access_pharmacy(5));
    EXPECT_FALSE(s.can_access_pharmacy(3));
    // The flag outranks the list: pharmacy_ids is still {2, 5}, yet 3 and 999 are now allowed.
    s.all_pharmacies = true;
    EXPECT_TRUE(s.can_access_pharmacy(3));
    EXPECT_TRUE(s.can_access_pharmacy(999));
    EXPECT_FALSE(session_of(QStringLiteral("viewer")).must_change_password);
}
