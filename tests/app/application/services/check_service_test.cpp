/*
 * Runs cheques through the cheque service over a real store, using suppliers, accounts and
 * invoices added by builders. Cheques come from two sources: plans, which spread cheques over
 * chosen invoices, and legacy cheques tied to one invoice. An id is passed with a source word that
 * decides which kind is meant, and the tests follow both through status changes, removal and
 * history. The last test covers how amounts are split and what a missing session may still do.
 */
#include "app/application/services/check_service.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/repositories/check_repository.h"
#include "app/infrastructure/repositories/invoice_repository.h"

#include "support/check_builders.h"
#include "support/purchase_builders.h"

#include "support/catalog_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

class ChequeService : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the store must come before the
    // service and the rows, and the supplier before its invoice.
    std::shared_ptr<Database> db = shared_store(QStringLiteral("purchases"));
    CheckService service{std::make_shared<CheckRepository>(db), std::make_shared<InvoiceRepository>(db), owner_guard()};
    qint64 bank = add_account(*db, "bank", "bank", 1'000);
    qint64 supplier = add_company(*db, "S");
    qint64 invoice = add_invoice(*db, supplier, "A", 500);
};

TEST_F(ChequeService, PlanChecksComeBeforeTheStoreInOrder)
{
    EXPECT_EQ(service.invoices()->database(), db);
    // Each attempt mends the previous fault and meets the next rule: no invoice, then no cheque,
    // then a cheque total of zero.
    EXPECT_EQ(refusal_of([&] { service.create_plan(plan_values(supplier, bank, {}, {})); }), "حداقل یک فاکتور انتخاب کنید.");
    EXPECT_EQ(refusal_of([&] { service.create_plan(plan_values(supplier, bank, {invoice}, {})); }), "حداقل یک چک وارد کنید.");
    EXPECT_EQ(refusal_of([&] { service.create_plan(plan_values(supplier, bank, {invoice}, {{"1", 0}})); }), "جمع مبلغ چکها باید بیشتر از صفر باشد.");
    // Nothing has been paid on the invoice yet, so it is found as unpaid and not as partial, with
    // all of its 500 still open to a plan.
    ASSERT_EQ(service.eligible_invoices(supplier, "unpaid").size(), 1u);
    EXPECT_TRUE(service.eligible_invoices(supplier, "partial").empty());
    EXPECT_EQ(service.eligible_invoices(supplier, "500").at(0).allocatable_amount, 500);
    const qint64 plan = service.create_plan(plan_values(supplier, bank, {invoice}, {{"1", 500}}));
    EXPECT_GT(plan, 0);
    EXPECT_EQ(service.list().size(), 1u);
}

TEST_F(ChequeService, SourcesRouteAndAClearedLegacyChequeIsNotDeleted)
{
    service.create_plan(plan_values(supplier, bank, {invoice}, {{"1", 500}}));
    const qint64 planned = service.list().at(0).id;
    // A source word that is not known still reaches the planned cheque, as the next line confirms.
    service.update_status(planned, "delivered", std::nullopt, "anything");
    EXPECT_EQ(service.details(planned, "planned")->status, "delivered");
    const qint64 other = add_invoice(*db, supplier, "B", 300);
    const qint64 legacy = add_legacy_check(*db, other, bank, "L", 300, "delivered");
    service.update_status(legacy, "cleared", CheckStatusDetails{}, "legacy");
    EXPECT_EQ(refusal_of([&] { service.remove(legacy, "legacy"); }), "ابتدا وصول چک را با ثبت دلیل باطل کنید.");
    EXPECT_TRUE(db->checks().get_invoice_check(legacy).has_value());
    // Removing an unknown legacy id is not an error.
    EXPECT_NO_THROW(service.remove(9999, "legacy"));
    // Moving the cheque from cleared to returned lifts the block, so the removal refused above now
    // goes through.
    service.update_status(legacy, "returned", std::nullopt, "legacy");
    service.remove(legacy, "legacy");
    EXPECT_FALSE(db->checks().get_invoice_check(legacy).has_value());
    // The history outlives the cheque: two entries remain, matching the two status changes made
    // above.
    EXPECT_EQ(service.history(legacy, "legacy").size(), 2u);
    EXPECT_EQ(service.allocations(planned, "planned").at(0).amount, 500);
    // Both calls leave the source out and still act on the planned cheque.
    service.update_status(planned, "waiting");
    service.remove(planned);
    EXPECT_TRUE(service.list().empty());
}

}  // namespace

TEST(ChequeServiceReads, InvoiceChequesAndTheManageRightFollowTheSession)
{
    auto db = shared_store(QStringLiteral("purchases"));
    const qint64 bank = add_account(*db, "bank", "bank", 1'000);
    const qint64 supplier = add_company(*db, "S");
    const qint64 first = add_invoice(*db, supplier, "A", 500);
    const qint64 second = add_invoice(*db, supplier, "B", 300);
    CheckService owner{std::make_shared<CheckRepository>(db), std::make_shared<InvoiceRepository>(db), owner_guard()};
    owner.create_plan(plan_values(supplier, bank, {first, second}, {{"1", 600}, {"2", 200}}));
    // The first cheque pays all of A and 100 of B; the second the rest of B.
    const auto on_first = owner.invoice_checks(first);
    ASSERT_EQ(on_first.size(), 1u);
    EXPECT_EQ(on_first[0].source, "planned");
    // amount is the share that falls on this invoice, while total_check_amount is the cheque's
    // full value.
    EXPECT_EQ(on_first[0].amount, 500);
    EXPECT_EQ(on_first[0].total_check_amount, 600);
    // B's 300 is made up of 100 from the first cheque and 200 from the second, hence two rows.
    EXPECT_EQ(owner.invoice_checks(second).size(), 2u);
    EXPECT_TRUE(owner.can_manage());

    CheckService none{std::make_shared<CheckRepository>(db), std::make_shared<InvoiceRepository>(db),
                      AccessGuard(nullptr)};
    EXPECT_FALSE(none.can_manage());
    // Without a session the right to manage is gone, but reading the list still works.
    EXPECT_EQ(none.list().size(), 2u);
}
