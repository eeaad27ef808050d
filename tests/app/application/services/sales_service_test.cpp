/*
 * Runs the changing commands of the sales and sales invoice services under different access guards
 * and checks who gets through. Both services work on repositories over the same temporary books,
 * so row counts taken at the end show whether a refused call left anything behind. The first test
 * records one sale as owner, then repeats twelve commands for three guards that must be refused.
 * The second lets a cashier create one sale and one invoice.
 */
#include "app/application/services/sales_invoice_service.h"
#include "app/application/services/sales_service.h"
#include "app/core/errors.h"
#include "app/infrastructure/repositories/sales_invoice_repository.h"
#include "app/infrastructure/repositories/sales_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/catalog_builders.h"
#include "support/sales_builders.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every changing command checks its right before anything is read or written.
TEST(SalesServices, EveryChangeNeedsItsRight)
{
    const SalesBooks b = make_sales_books(QStringLiteral("sales-services"));
    const auto sales_repository = std::make_shared<SalesRepository>(b.db);
    const auto invoice_repository = std::make_shared<SalesInvoiceRepository>(b.db);
    const SalesService owner_sales(sales_repository, owner_guard());
    // A real sale gives the update and delete calls an existing target. It is also the single row
    // that the list and the final count must still find.
    const qint64 sale = owner_sales.create(whole_day(QStringLiteral("1403/05/10")));
    EXPECT_TRUE(owner_sales.can_manage());

    // AccessGuard(nullptr) stands for nobody signed in; the other two are roles whose own rights
    // do not cover these commands.
    for (const AccessGuard& guard : {AccessGuard(nullptr), guard_of(QStringLiteral("viewer")), guard_of(QStringLiteral("accountant"))}) {
        const SalesService sales(sales_repository, guard);
        const SalesInvoiceService invoices(invoice_repository, guard);
        // The lambdas hold references to this pass's services, so they must run before the pass
        // ends. No invoice or receipt exists, so an id of 1 there shows the right is checked
        // before the row is looked up.
        const std::function<void()> calls[] = {
            [&] { sales.create(whole_day(QStringLiteral("1403/05/11"))); },
            [&] { sales.create_many({shift_of(QStringLiteral("1403/05/12"), QStringLiteral("صبح"))}); },
            [&] { sales.update(sale, whole_day(QStringLiteral("1403/05/10"))); },
            [&] { sales.delete_sale(sale); },
            [&] { sales.receive_insurance(1, {.amount = 1}); },
            [&] { sales.delete_insurance_receipt(1); },
            [&] { invoices.create(invoice_values(QStringLiteral("SF-1")), {invoice_line(1, 1)}); },
            [&] { invoices.update(1, invoice_values(QStringLiteral("SF-1")), {invoice_line(1, 1)}); },
            [&] { invoices.cancel(1); },
            [&] { invoices.delete_invoice(1); },
            [&] { invoices.add_receipt(1, {.amount = 1}); },
            [&] { invoices.delete_receipt(1); },
        };
        for (const auto& call : calls) EXPECT_THROW(call(), PermissionError);
        EXPECT_FALSE(sales.can_manage());
        // Reading stays open under each of these guards, even the one without a session.
        EXPECT_EQ(sales.list().size(), 1u);
    }
    EXPECT_EQ(count_rows(*b.db, QStringLiteral("daily_sales")), 1);
    EXPECT_EQ(count_rows(*b.db, QStringLiteral("sales_invoices")), 0);
}

TEST(SalesServices, ACashierMayRecordSalesAndInvoices)
{
    const SalesBooks b = make_sales_books(QStringLiteral("sales-cashier"));
    const SalesService sales(std::make_shared<SalesRepository>(b.db), guard_of(QStringLiteral("cashier")));
    const SalesInvoiceService invoices(std::make_shared<SalesInvoiceRepository>(b.db), guard_of(QStringLiteral("cashier")));
    EXPECT_GT(sales.create(whole_day(QStringLiteral("1403/05/10"), 1'000, b.cash)), 0);
    EXPECT_GT(invoices.create(invoice_values(QStringLiteral("SF-1")), {invoice_line(1, 1)}), 0);
    // 0.5 × 1,001 is 500.5, and the expected total is 500, not 501.
    EXPECT_EQ(SalesInvoiceService::calculate_total({invoice_line(0.5, 1'001)}), 500);
}

}  // namespace
