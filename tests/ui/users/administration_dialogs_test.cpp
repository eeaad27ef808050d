/*
 * Drives the user form, the pharmacy form and the pharmacy list through their own widgets, and
 * reads the outcome from the values they would save, the captured warnings or the table cells. The
 * form tests work on pharmacies built in memory, while the list test goes through a service and
 * its repository. Tests that catch warnings point the shared seam at a local list and reset it
 * before that list is gone.
 */
#include "app/application/services/pharmacy_service.h"
#include "support/test_environment.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "ui/users/pharmacies_dialog.h"
#include "ui/users/pharmacy_form_dialog.h"
#include "ui/widgets/ui_seams.h"
#include "ui/users/user_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "support/catalog_builders.h"

#include <gtest/gtest.h>

namespace {
// Collects the key stored under UserRole in each ticked row, not the label on screen, so results
// compare directly with permission keys.
QSet<QString> ticked(QListWidget* list)
{
    QSet<QString> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out.insert(list->item(i)->data(Qt::UserRole).toString());
    return out;
}

// The second pharmacy starts as a copy of the first, so the two differ in id, name and code alone.
std::vector<Pharmacy> two_pharmacies()
{
    Pharmacy a;
    a.id = 1;
    a.name = QStringLiteral("داروخانه اصلی");
    a.code = QStringLiteral("PH-001");
    Pharmacy b = a;
    b.id = 2;
    b.name = QStringLiteral("داروخانه مرکزی");
    b.code = QStringLiteral("PH-002");
    return {a, b};
}
}  // namespace

TEST(UserFormDialog, RoleDefaultsTickTheirKeysAndOwnerLocksAllEighteen)
{
    UserFormDialog form(two_pharmacies(), std::nullopt);
    EXPECT_EQ(ticked(form.permission_list()).size(), 18);  // a new user starts as owner
    EXPECT_FALSE(form.permission_list()->isEnabled());
    // The entry is found by its stored role key, so the test does not depend on the order or the
    // wording of the roles.
    form.role_box()->setCurrentIndex(form.role_box()->findData(QStringLiteral("viewer")));
    // A view-only user is shown no ".manage" key: it is granted none.
    const QSet<QString> viewer = {
        QStringLiteral("dashboard.view"),
        QStringLiteral("reports.view"),
        QStringLiteral("accounting.view"),
    };
    EXPECT_EQ(ticked(form.permission_list()), viewer);
    EXPECT_FALSE(form.permission_list()->isEnabled());

    // Leaving the defaults unlocks the list but keeps its ticks: the values read below still hold
    // the viewer's three keys, now marked as customized.
    form.defaults_box()->setChecked(false);
    EXPECT_TRUE(form.permission_list()->isEnabled());
    // Row 1 is the second pharmacy, whose id is 2; that id, not the row number, is what values()
    // returns.
    form.pharmacy_list()->item(1)->setCheckState(Qt::Checked);
    const UserValues values = form.values();
    EXPECT_TRUE(values.permissions_customized);
    EXPECT_EQ(values.permissions, viewer);
    EXPECT_EQ(values.role, QStringLiteral("viewer"));
    EXPECT_EQ(values.pharmacy_ids, (QSet<qint64>{2}));
}

TEST(UserFormDialog, RoleDefaultsShowExactlyTheRightsTheUserWillHave)
{
    UserFormDialog form(two_pharmacies(), std::nullopt);
    for (const auto& [role, label] : ROLE_LABELS()) {
        SCOPED_TRACE(role.toStdString());
        form.role_box()->setCurrentIndex(form.role_box()->findData(role));
        // The session decides what a role may do, so the expected ticks come from it and the form
        // cannot drift away from the rights that are enforced.
        const UserSession session = session_of(role);
        QSet<QString> granted;
        for (const auto& [key, key_label] : PERMISSION_LABELS())
            if (session.can(key)) granted.insert(key);
        EXPECT_EQ(ticked(form.permission_list()), granted);
    }
}

TEST(UserFormDialog, SavingWithoutAnyPharmacyIsRefusedInTheForm)
{
    QStringList shown;
    ui_seams().warning = [&](QWidget*, const QString& t, const QString& m) { shown << t + "|" + m; };
    UserFormDialog form(two_pharmacies(), std::nullopt);
    // No pharmacy is ticked yet, so this first submit has to warn and leave the form open.
    form.submit();
    EXPECT_EQ(shown, QStringList{QStringLiteral("دسترسی داروخانه|حداقل یک داروخانه را انتخاب کنید.")});
    EXPECT_NE(form.result(), QDialog::Accepted);
    // Choosing all pharmacies takes the place of ticking one. It locks the list, and the same form
    // can then be submitted again without being rebuilt.
    form.all_pharmacies_box()->setChecked(true);
    EXPECT_FALSE(form.pharmacy_list()->isEnabled());
    form.submit();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    reset_ui_seams();
}

TEST(UserFormDialog, TheSignedInUserCannotUntickTheirOwnAccountsActiveBox)
{
    AppUser user;
    user.id = 7;
    user.username = QStringLiteral("admin");
    user.full_name = QStringLiteral("مدیر");
    user.role = QStringLiteral("manager");
    user.all_pharmacies = true;
    // The third argument is the id of the signed-in user. Here 7 equals user.id, so the active box
    // is locked in its ticked state; with 8 below the account is somebody else's and the box stays
    // open.
    UserFormDialog own(two_pharmacies(), user, 7);
    EXPECT_FALSE(own.active_box()->isEnabled());
    EXPECT_TRUE(own.active_box()->isChecked());
    EXPECT_TRUE(own.values().is_active);
    UserFormDialog other(two_pharmacies(), user, 8);
    EXPECT_TRUE(other.active_box()->isEnabled());
    // A new user has no id to match, so the box is open although somebody is signed in.
    UserFormDialog fresh(two_pharmacies(), std::nullopt, 7);
    EXPECT_TRUE(fresh.active_box()->isEnabled());
}

TEST(PharmacyFormDialog, UnknownStoredColourOpensAsTheFirstAndNameAndCodeAreRequired)
{
    Pharmacy stored = two_pharmacies()[1];
    // This colour is not among the choices of the box. The form falls back to the first one, and
    // values() returns that colour rather than the stored one.
    stored.color = QStringLiteral("#123456");
    PharmacyFormDialog form(stored);
    EXPECT_EQ(form.color_box()->currentIndex(), 0);
    EXPECT_EQ(form.values().color, QStringLiteral("#3474E5"));
    QStringList shown;
    ui_seams().warning = [&](QWidget*, const QString& t, const QString& m) { shown << t + "|" + m; };
    // Two blanks count as no name. The code is still PH-002, so the missing name alone is enough
    // for the warning that mentions both.
    form.name_field()->setText(QStringLiteral("  "));
    form.submit();
    EXPECT_EQ(shown, QStringList{QStringLiteral("اطلاعات ناقص|نام داروخانه و کد شعبه الزامی است.")});
    reset_ui_seams();
}

TEST(PharmaciesDialog, CurrentRowCannotBeDeactivatedAndAnInactiveOneShowsZeros)
{
    auto service = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>(), QStringLiteral("system"),
                                                     owner_guard());
    PharmacyValues second;
    second.name = QStringLiteral("داروخانه مرکزی");
    second.code = QStringLiteral("PH-002");
    const qint64 id = service->create(second);
    service->set_active(id, false);
    PharmaciesDialog dialog(service);
    QTableWidget* table = dialog.table();
    // Only one pharmacy was created above; the other row, PH-001, is in the store from the start
    // and is the current one.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("فعال فعلی"));
    // The digits of the code are shown in Persian while its Latin letters stay as they are.
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("PH-۰۰۱"));
    // Buttons are looked up afresh on each call and addressed by position: index 1 is the one that
    // switches a pharmacy on or off.
    const auto buttons_of = [&](int row) { return table->cellWidget(row, 9)->findChildren<QPushButton*>(); };
    EXPECT_FALSE(buttons_of(0).at(1)->isEnabled());
    EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("غیرفعال"));
    for (int column = 4; column <= 8; ++column) EXPECT_EQ(table->item(1, column)->text(), QStringLiteral("۰"));
    // On an inactive row the button carries the state it leads to, not the present one.
    EXPECT_EQ(buttons_of(1).at(1)->text(), QStringLiteral("فعال"));
    buttons_of(1).at(1)->click();
    EXPECT_EQ(dialog.table()->item(1, 3)->text(), QStringLiteral("فعال"));
}
