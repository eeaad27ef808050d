/*
 * Holds the role and permission tables and decides what a signed-in user may do.
 * UserSession::can() lets the owner through, then consults the user's custom permissions if there
 * are any, and otherwise the defaults of the role. The label tables serve two purposes: they
 * supply display text, and they define which roles are known and which permissions can be granted.
 * Access to a pharmacy is decided separately from permissions.
 */
#include "app/domain/auth.h"
#include "app/domain/stored_words.h"

#include <QHash>

// is_known_role() accepts exactly the roles listed here. A new role also needs an entry in
// ROLE_PERMISSIONS(), or it has no default permissions.
const std::vector<LabelledKey>& ROLE_LABELS()
{
    static const std::vector<LabelledKey> labels = {
        {QString(user_role::OWNER), QStringLiteral("مدیر اصلی")},
        {QString(user_role::MANAGER), QStringLiteral("مدیر داروخانه")},
        {QString(user_role::ACCOUNTANT), QStringLiteral("حسابدار")},
        {QString(user_role::CASHIER), QStringLiteral("صندوقدار")},
        {QString(user_role::VIEWER), QStringLiteral("فقط مشاهده")},
    };
    return labels;
}

// Being listed here is what makes a key grantable. Keys such as "sales.view" occur in the role
// defaults but not here, so is_grantable_permission() refuses them.
const std::vector<LabelledKey>& PERMISSION_LABELS()
{
    static const std::vector<LabelledKey> labels = {
        {QStringLiteral("dashboard.view"), QStringLiteral("داشبورد")},
        {QStringLiteral("accounts.manage"), QStringLiteral("حسابها، صندوقها و انتقال وجه")},
        {QStringLiteral("purchases.manage"), QStringLiteral("فاکتورهای خرید و تسویه")},
        {QStringLiteral("checks.manage"), QStringLiteral("چکها و چاپ چک")},
        {QStringLiteral("expenses.manage"), QStringLiteral("هزینهها و پرداختها")},
        {QStringLiteral("sales.manage"), QStringLiteral("فروش روزانه")},
        {QStringLiteral("sales_invoices.manage"), QStringLiteral("صدور فاکتور فروش")},
        {QStringLiteral("loans.manage"), QStringLiteral("وامها و تسهیلات")},
        {QStringLiteral("withdrawals.manage"), QStringLiteral("برداشت مالک و شرکا")},
        {QStringLiteral("reports.view"), QStringLiteral("گزارشها")},
        {QStringLiteral("accounting.view"), QStringLiteral("دفتر کل حسابداری")},
        {QStringLiteral("companies.manage"), QStringLiteral("شرکتهای پخش")},
        {QStringLiteral("support.use"), QStringLiteral("پشتیبانی")},
        {QStringLiteral("settings.manage"), QStringLiteral("تنظیمات نرمافزار")},
        {QStringLiteral("maintenance.view"), QStringLiteral("بهروزرسانی")},
        {QStringLiteral("backup.manage"), QStringLiteral("پشتیبانگیری")},
        {QStringLiteral("pharmacies.manage"), QStringLiteral("مدیریت داروخانهها")},
        {QStringLiteral("users.manage"), QStringLiteral("مدیریت کاربران و دسترسیها")},
    };
    return labels;
}

// can() compares these keys literally, apart from "*", which stands for every permission. The
// returned reference points into static data and stays valid for the whole run.
const QSet<QString>& ROLE_PERMISSIONS(const QString& role)
{
    static const QHash<QString, QSet<QString>> sets = {
        {QString(user_role::OWNER), {QStringLiteral("*")}},
        {QString(user_role::MANAGER),
         {QStringLiteral("dashboard.view"), QStringLiteral("accounts.manage"), QStringLiteral("purchases.manage"),
          QStringLiteral("checks.manage"), QStringLiteral("expenses.manage"), QStringLiteral("sales.manage"),
          QStringLiteral("loans.manage"), QStringLiteral("withdrawals.manage"), QStringLiteral("reports.view"),
          QStringLiteral("accounting.view"), QStringLiteral("companies.manage"), QStringLiteral("support.use")}},
        {QString(user_role::ACCOUNTANT),
         {QStringLiteral("dashboard.view"), QStringLiteral("accounts.manage"), QStringLiteral("purchases.manage"),
          QStringLiteral("checks.manage"), QStringLiteral("expenses.manage"), QStringLiteral("loans.manage"),
          QStringLiteral("reports.view"), QStringLiteral("accounting.view"), QStringLiteral("companies.manage"),
          QStringLiteral("support.use"), QStringLiteral("sales.view"), QStringLiteral("withdrawals.view")}},
        {QString(user_role::CASHIER),
         {QStringLiteral("dashboard.view"), QStringLiteral("sales.manage"), QStringLiteral("sales_invoices.manage"),
          QStringLiteral("support.use"), QStringLiteral("accounts.view")}},
        {QString(user_role::VIEWER),
         {QStringLiteral("dashboard.view"), QStringLiteral("reports.view"), QStringLiteral("accounting.view"),
          QStringLiteral("accounts.view"), QStringLiteral("purchases.view"), QStringLiteral("checks.view"),
          QStringLiteral("expenses.view"), QStringLiteral("sales.view"), QStringLiteral("loans.view"),
          QStringLiteral("withdrawals.view")}},
    };
    // A role without an entry gets this shared empty set, and so no permissions; it is static
    // because the function returns a reference.
    static const QSet<QString> empty;
    const auto it = sets.constFind(role);
    return it == sets.constEnd() ? empty : it.value();
}

QString role_label_of(const QString& role)
{
    for (const auto& [key, label] : ROLE_LABELS())
        if (key == role) return label;
    // An unknown role is shown by its stored key, so the label is blank only if the role is.
    return role;
}

bool is_known_role(const QString& role)
{
    for (const auto& entry : ROLE_LABELS())
        if (entry.first == role) return true;
    return false;
}

bool is_grantable_permission(const QString& key)
{
    for (const auto& entry : PERMISSION_LABELS())
        if (entry.first == key) return true;
    return false;
}

// Gives the stronger key that belongs to a view key: "sales.view" loses its five-character ending
// and becomes "sales.manage". Other keys come back unchanged, which can() uses to tell that there
// is no stronger key to try.
QString manage_key(const QString& key)
{
    if (!key.endsWith(QStringLiteral(".view"))) return key;
    return key.left(key.size() - 5) + QStringLiteral(".manage");
}

QString UserSession::role_label() const { return role_label_of(role); }

bool UserSession::can(const QString& permission) const
{
    // Tested first, so custom permissions cannot restrict the owner.
    if (role == user_role::OWNER) return true;
    // A custom set replaces the role's defaults and is not added to them; one that is present but
    // empty denies everything. "*" has no special meaning in it.
    if (custom_permissions) {
        if (custom_permissions->contains(permission)) return true;
        const QString manage = manage_key(permission);
        // Managing includes viewing: a custom set with "checks.manage" also satisfies
        // "checks.view". The reverse does not hold, as a manage key is looked up only as itself.
        return manage != permission && custom_permissions->contains(manage);
    }
    const QSet<QString>& defaults = ROLE_PERMISSIONS(role);
    return defaults.contains(QStringLiteral("*")) || defaults.contains(permission);
}

bool UserSession::can_access_pharmacy(qint64 pharmacy_id) const
{
    // The flag overrides the list. Without it, an empty list gives access to no pharmacy.
    return all_pharmacies || pharmacy_ids.contains(pharmacy_id);
}
