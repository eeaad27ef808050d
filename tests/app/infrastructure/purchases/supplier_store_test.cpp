/*
 * Checks the supplier side of the store: the purchase and debt figures worked out for a company,
 * the search and order of the company list, and the rules for names and groups. The tests create
 * companies and groups through the store; the one on figures also adds invoices, payments and
 * cheques, then reads the sums back. Creating a company with a taken name surfaces the database's
 * ConstraintError, while updates and group calls give a Persian refusal whose text is compared
 * exactly. The group tests rely on a new database already holding six groups.
 */
#include "app/domain/records/supplier_records.h"
#include "app/infrastructure/purchases/supplier_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/purchase_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

class SupplierStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> db = shared_store(QStringLiteral("purchases"));
    // Must stay below db, which its initialiser uses. The balance of 1,000,000 is far above what
    // the tests pay, so no payment fails for lack of money.
    qint64 bank = add_account(*db, QStringLiteral("بانک"), "bank", 1'000'000);

    // No discount is given, so the whole amount leaves the bank and counts towards the invoice.
    void pay(qint64 invoice, qint64 amount)
    {
        db->purchases().create_invoice_payment({.invoice_id = invoice, .account_id = bank, .payment_method = "cash",
                                    .amount = amount, .payment_date = "1403/01/20"});
    }
};

TEST_F(SupplierStoreTest, FiguresSumOverTheSuppliersInvoicesAndOpenCheques)
{
    const qint64 s = add_company(*db, "S");
    const qint64 empty = add_company(*db, "E");
    const qint64 a = add_invoice(*db, s, "1", 100, QStringLiteral("۱۴۰۳/۰۲/۰۱"));
    const qint64 b = add_invoice(*db, s, "2", 50, QStringLiteral("۱۴۰۳/۰۱/۰۱"));
    // Invoice a keeps part of its debt and b is paid in full. That is why two invoices are counted
    // but one is open.
    pay(a, 40);
    pay(b, 50);
    add_legacy_check(*db, a, bank, "c1", 10, "delivered");
    add_legacy_check(*db, a, bank, "c2", 20, "cleared");
    const Company co = db->suppliers().get_company(s).value();
    EXPECT_EQ(co.invoice_count, 2);
    EXPECT_EQ(co.total_purchase, 150);
    EXPECT_EQ(co.debt_amount, 40);  // 100 - 40 paid - 20 cleared
    EXPECT_EQ(co.open_invoice_count, 1);
    // Only the delivered cheque is pending. The cleared one has already reduced the debt, and the
    // pending one has not.
    EXPECT_EQ(co.pending_check_amount, 10);
    EXPECT_EQ(co.pending_check_count, 1);
    // The latest date wins, not the latest entry: invoice b was added after a but is dated a month
    // earlier.
    EXPECT_EQ(co.last_purchase_date, QStringLiteral("۱۴۰۳/۰۲/۰۱"));
    // The cheque list holds the cleared cheque as well as the pending one.
    EXPECT_EQ(db->suppliers().list_company_checks(s).size(), 2u);
    const Company none = db->suppliers().get_company(empty).value();
    // A company without invoices still gets a row, with zeros and an empty date, whereas an
    // unknown id gives no company at all.
    EXPECT_EQ(none.invoice_count + none.total_purchase + none.debt_amount + none.pending_check_count, 0);
    EXPECT_EQ(none.last_purchase_date, QString());
    EXPECT_FALSE(db->suppliers().get_company(9999).has_value());
}

TEST_F(SupplierStoreTest, ListSearchesContactFieldsAndGroupAndPutsActiveFirst)
{
    const std::vector<CompanyGroup> groups = db->suppliers().list_company_groups();
    // ASSERT and not EXPECT, because front() on the next line needs at least one group.
    ASSERT_EQ(groups.size(), 6u);
    const qint64 g = groups.front().id;
    db->suppliers().create_company({.name = " Beta ", .group_id = g, .mobile = "0912"});
    db->suppliers().create_company({.name = "alpha", .contact_name = "50%_off"});
    const qint64 z = db->suppliers().create_company({.name = "Zeta"});
    db->suppliers().set_company_active(z, false);
    db->suppliers().create_company({.name = "Omega"});
    const std::vector<Company> all = db->suppliers().list_companies();
    ASSERT_EQ(all.size(), 4u);
    // In plain byte order "Beta" would come before "alpha", so this order needs a comparison that
    // ignores case. The inactive "Zeta" closes the list.
    EXPECT_EQ(all[0].name, "alpha");
    EXPECT_EQ(all[1].name, "Beta");
    EXPECT_EQ(all[3].name, "Zeta");
    EXPECT_EQ(all[1].group_name, groups.front().name);
    EXPECT_EQ(all[1].group_is_active, true);
    // A company without a group has no group name at all, which is different from an empty one.
    EXPECT_FALSE(all[0].group_name.has_value());
    // The percent sign and underscore are matched as written: each finds just the contact name
    // "50%_off", whereas as wildcards they would match every company. "ALPHA" finds "alpha", and a
    // search of blanks alone counts as no search.
    const std::pair<QString, size_t> cases[] = {
        {groups.front().name, 1}, {"0912", 1}, {"%_", 1}, {"_", 1}, {"ALPHA", 1}, {"%", 1}, {"  ", 4}};
    for (const auto& [search, n] : cases) EXPECT_EQ(db->suppliers().list_companies(search).size(), n) << search.toStdString();
}

TEST_F(SupplierStoreTest, CreateTrimsAndDuplicateNameIsTheEnginesError)
{
    // Texts are trimmed before they are stored, and a negative number of due days is raised to 0
    // instead of being refused.
    const qint64 id = db->suppliers().create_company({.name = "  Darou  ", .phone = " 021 ", .default_due_days = -5});
    const Company co = *db->suppliers().get_company(id);
    EXPECT_EQ(co.name, "Darou");
    EXPECT_EQ(co.phone, "021");
    EXPECT_EQ(co.default_due_days, 0);
    EXPECT_TRUE(co.is_active);
    // Names are compared without regard to case, so "DAROU" collides with the stored "Darou".
    EXPECT_THROW(db->suppliers().create_company({.name = "DAROU"}), ConstraintError);
}

TEST_F(SupplierStoreTest, UpdateChecksNameGroupAndDuplicates)
{
    const qint64 a = db->suppliers().create_company({.name = "A"});
    db->suppliers().create_company({.name = "B"});
    const qint64 group = db->suppliers().create_company_group(" داروخانه ");
    // An inactive group is refused just like one that does not exist, which the next checks show
    // with id 9999.
    db->suppliers().set_company_group_active(group, false);
    EXPECT_EQ(refusal_of([&] { db->suppliers().update_company(a, {.name = "  "}); }), "نام شرکت الزامی است.");
    EXPECT_EQ(refusal_of([&] { db->suppliers().update_company(a, {.name = "A", .group_id = group}); }), "گروه انتخابی معتبر و فعال نیست.");
    EXPECT_EQ(refusal_of([&] { db->suppliers().update_company(a, {.name = "A", .group_id = 9999}); }), "گروه انتخابی معتبر و فعال نیست.");
    // Company B holds this name in upper case. Unlike creation, an update reports the clash as a
    // readable refusal.
    EXPECT_EQ(refusal_of([&] { db->suppliers().update_company(a, {.name = "b"}); }), "شرکتی با این نام قبلاً ثبت شده است.");
    // Assigning a group on its own has its own wording, so the two messages must be kept apart.
    EXPECT_EQ(refusal_of([&] { db->suppliers().assign_company_group(a, group); }), "گروه انتخابی فعال نیست.");
    db->suppliers().update_company(a, {.name = " A2 ", .default_due_days = 30, .address = " x "});
    EXPECT_EQ(db->suppliers().get_company(a)->name, "A2");
    EXPECT_EQ(db->suppliers().get_company(a)->address, "x");
    EXPECT_EQ(db->suppliers().get_company(a)->default_due_days, 30);
    // With a valid name, an unknown company id is passed over without an error.
    EXPECT_NO_THROW(db->suppliers().update_company(9999, {.name = "Z"}));
}

TEST_F(SupplierStoreTest, SeededGroupsCanBeRenamedAndToggled)
{
    const std::vector<CompanyGroup> seeded = db->suppliers().list_company_groups();
    ASSERT_EQ(seeded.size(), 6u);
    const qint64 first = seeded[0].id;
    db->suppliers().update_company_group(first, "  گروه تازه ");
    db->suppliers().set_company_group_active(seeded[1].id, false);
    // By default the list leaves out inactive groups. Passing true brings them back, placed after
    // the active ones.
    EXPECT_EQ(db->suppliers().list_company_groups().size(), 5u);
    const std::vector<CompanyGroup> all = db->suppliers().list_company_groups(true);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_FALSE(all.back().is_active);
    // The group is looked for by id because a new name can move it to another place in the list.
    bool renamed = false;
    for (const CompanyGroup& g : all) renamed |= g.id == first && g.name == QStringLiteral("گروه تازه");
    EXPECT_TRUE(renamed);
    EXPECT_EQ(refusal_of([&] { db->suppliers().create_company_group(" "); }), "نام گروه الزامی است.");
    EXPECT_EQ(refusal_of([&] { db->suppliers().update_company_group(first, ""); }), "نام گروه الزامی است.");
    // Creating and renaming refuse a taken name with different messages.
    EXPECT_EQ(refusal_of([&] { db->suppliers().create_company_group(seeded[2].name); }), "این گروه قبلاً ثبت شده است.");
    EXPECT_EQ(refusal_of([&] { db->suppliers().update_company_group(first, seeded[2].name); }), "این نام گروه قبلاً ثبت شده است.");
    const qint64 c = db->suppliers().create_company({.name = "X", .group_id = first});
    (void)c;
    // Each group counts its own companies: 1 for the group of "X" and 0 for the others, the
    // inactive one included.
    for (const CompanyGroup& g : db->suppliers().list_company_groups(true))
        EXPECT_EQ(g.company_count, g.id == first ? 1 : 0);
}

}  // namespace
