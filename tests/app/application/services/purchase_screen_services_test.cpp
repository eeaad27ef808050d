// The reads and commands the purchase screens need beyond the stores' own:
// supplier groups through the supplier service, the cheques of one invoice,
// and the questions the screens ask before showing a command.
#include "app/application/services/check_service.h"
#include "app/application/services/company_service.h"
#include "app/application/services/invoice_service.h"
#include "app/core/errors.h"
#include "app/infrastructure/repositories/check_repository.h"
#include "app/infrastructure/repositories/company_repository.h"
#include "app/infrastructure/repositories/invoice_repository.h"
#include "app/infrastructure/repositories/payment_repository.h"

#include "support/catalog_builders.h"
#include "support/purchase_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

// The owner takes a group through creation, renaming and deactivation; the viewer then tries the
// same three commands on the same data and is refused each time.
TEST(PurchaseScreenServices, GroupCommandsCheckTheSupplierRightAndListInactiveGroups)
{
    auto db = shared_store(QStringLiteral("groups"));
    CompanyService owner(std::make_shared<CompanyRepository>(db), owner_guard());
    CompanyService viewer(std::make_shared<CompanyRepository>(db), guard_of(QStringLiteral("viewer")));
    // Counts the groups already present, inactive ones included, so the later checks do not depend
    // on how many the store starts with.
    const std::size_t before = owner.groups(true).size();

    const qint64 id = owner.create_group(QStringLiteral("شمال"));
    owner.rename_group(id, QStringLiteral("شمال شرق"));
    owner.set_group_active(id, false);
    const auto groups = owner.groups(true);
    ASSERT_EQ(groups.size(), before + 1);
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const CompanyGroup& g) { return g.id == id; });
    // Stops the test if the group is missing, because the iterator is dereferenced right below.
    ASSERT_NE(it, groups.end());
    EXPECT_EQ(it->name, QStringLiteral("شمال شرق"));
    EXPECT_FALSE(it->is_active);
    // The deactivated group drops out of the active list, which brings the count back to its
    // start. This holds only while the groups present at the beginning are all active.
    EXPECT_EQ(owner.groups(false).size(), before);

    EXPECT_THROW(viewer.create_group(QStringLiteral("جنوب")), PermissionError);
    // The id belongs to an existing group, so the exception can only be about the missing right
    // and not about an unknown group.
    EXPECT_THROW(viewer.rename_group(id, QStringLiteral("جنوب")), PermissionError);
    EXPECT_THROW(viewer.set_group_active(id, true), PermissionError);
    // Still one more than at the start, so the viewer's refused create added nothing.
    EXPECT_EQ(owner.groups(true).size(), before + 1);
    EXPECT_TRUE(owner.can_manage());
    EXPECT_FALSE(viewer.can_manage());
}

// Asks two services about the same role. Purchases and cheques are listed separately in the table
// although the four roles answer alike for both, so a later difference in one area needs only its
// own column changed.
TEST(PurchaseScreenServices, CanManageFollowsTheRoleOfEachArea)
{
    auto db = shared_store(QStringLiteral("rights"));
    const struct {
        const char* role;
        bool purchases;
        bool checks;
    } cases[] = {{"owner", true, true}, {"accountant", true, true}, {"viewer", false, false}, {"cashier", false, false}};
    for (const auto& c : cases) {
        // One invoice repository serves both services, since the cheque service also needs access
        // to invoices.
        auto invoices = std::make_shared<InvoiceRepository>(db);
        InvoiceService invoice_service(invoices, std::make_shared<PaymentRepository>(db), guard_of(QString::fromLatin1(c.role)));
        CheckService check_service(std::make_shared<CheckRepository>(db), invoices, guard_of(QString::fromLatin1(c.role)));
        EXPECT_EQ(invoice_service.can_manage(), c.purchases) << c.role;
        EXPECT_EQ(check_service.can_manage(), c.checks) << c.role;
    }
}

// Both invoices share the supplier and the account and have one cheque each, so only the invoice
// itself can separate the cheques. A filter by supplier or account would return both 111 and 222.
// The guard is a viewer's, which shows that this read needs no right to manage cheques.
TEST(PurchaseScreenServices, InvoiceChecksListTheChequesOfThatInvoiceOnly)
{
    auto db = shared_store(QStringLiteral("invoice-checks"));
    const qint64 company = add_company(*db, QStringLiteral("پخش البرز"));
    const qint64 account = add_account(*db, QStringLiteral("بانک"), QStringLiteral("bank"), 1'000'000);
    const qint64 first = add_invoice(*db, company, QStringLiteral("INV-1"), 1000);
    const qint64 second = add_invoice(*db, company, QStringLiteral("INV-2"), 1000);
    add_legacy_check(*db, first, account, QStringLiteral("111"), 400);
    add_legacy_check(*db, second, account, QStringLiteral("222"), 300);
    auto invoices = std::make_shared<InvoiceRepository>(db);
    CheckService service(std::make_shared<CheckRepository>(db), invoices, guard_of(QStringLiteral("viewer")));
    const auto checks = service.invoice_checks(first);
    // Ends the test on a wrong count, so that indexing the first cheque below cannot run past an
    // empty list.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].check_number, QStringLiteral("111"));
    EXPECT_EQ(checks[0].amount, 400);
}
