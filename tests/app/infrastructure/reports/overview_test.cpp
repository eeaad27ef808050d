/*
 * Checks the overview of one month, 1403/03, against a small set of books whose totals can be
 * worked out by hand. The fixture writes its rows before each test through a Connection to the
 * same Database that the service reads through its repository. One test covers how suppliers are
 * ranked, settled and compared with the month before. The other turns the comparison off and
 * covers cash, insurance, counts and the first day. Both rest on the same rows, so changing an
 * amount or date in the fixture moves expected figures in each.
 */
#include "app/application/services/report_service.h"
#include "app/domain/records/report_records.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

class OverviewBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("overview"));
        service = std::make_unique<ReportService>(std::make_shared<ReportRepository>(db));
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        const qint64 alef = insert_company(c, QStringLiteral("الف"));
        const qint64 be = insert_company(c, QStringLiteral("ب"));
        // Inside the month, and settled in full by its payment: 3,800,000 paid plus 200,000
        // discount makes 4,000,000.
        const qint64 invoice = insert_invoice(c, alef, QStringLiteral("A-2"), jdate(1403, 3, 10), 4'000'000);
        insert_invoice_payment(c, invoice, 3'800'000, 200'000, jdate(1403, 4, 10));  // after the end
        // The one purchase of 1403/02, so it stays out of the month's own totals and feeds the
        // previous figures alone.
        insert_invoice(c, alef, QStringLiteral("A-1"), jdate(1403, 2, 10), 5'000'000);
        insert_invoice(c, be, QStringLiteral("B-1"), jdate(1403, 3, 5), 3'000'000, 10);  // due 1403/03/15
        // D-1 goes in before C-1 with an equal total, so the expected order, ج before د, cannot
        // come from the order of insertion.
        insert_invoice(c, insert_company(c, QStringLiteral("د")), QStringLiteral("D-1"), jdate(1403, 3, 6), 1'000'000);
        insert_invoice(c, insert_company(c, QStringLiteral("ج")), QStringLiteral("C-1"), jdate(1403, 3, 6), 1'000'000);
        insert_movement(c, bank, 50'000'000, jdate(1403, 3, 1), QStringLiteral("opening_balance"));
        insert_movement(c, bank, -5'000'000, jdate(1403, 3, 2), QStringLiteral("internal_transfer_out"));
        insert_movement(c, cash, 5'000'000, jdate(1403, 3, 2), QStringLiteral("internal_transfer_in"));
        insert_movement(c, bank, -20'000, jdate(1403, 3, 2), QStringLiteral("transfer_fee"));
        // The fee stands both here and as the movement above, yet the overview must show 20,000
        // once as outflow and once as expense, not 40,000.
        insert_transfer(c, bank, cash, 20'000, jdate(1403, 3, 2));
        const qint64 sale = insert_sale(c, {.date = jdate(1403, 3, 3), .cash = 1'000'000, .insurance = 3'000'000});
        insert_claim(c, sale, QStringLiteral("تأمین"), 3'000'000, QString(), 1'000'000);
    }

    std::shared_ptr<Database> db;
    std::unique_ptr<ReportService> service;
};

TEST_F(OverviewBooks, SupplierRowsRankSettleAndCompare)
{
    const PeriodOverview r = service->overview(jdate(1403, 3, 1), jdate(1403, 3, 31));
    ASSERT_EQ(r.supplier_rows.size(), 4u);
    QStringList names;
    for (const SupplierSummary& s : r.supplier_rows) names << QString::number(s.rank) + s.company_name;
    EXPECT_EQ(names, QStringList({"1الف", "2ب", "3ج", "4د"}));  // equal totals by name

    const SupplierSummary& alef = r.supplier_rows[0];
    EXPECT_EQ(alef.settled_count, 1);
    EXPECT_EQ(alef.remaining_total, 0);
    // From 1403/03/10 to 1403/04/10, as the third month has 31 days. The settled count and the
    // zero remainder rest on that later payment too, so these supplier figures are not cut off at
    // the period's end.
    EXPECT_EQ(alef.average_settlement_days, 31.0);  // to the payment after the end
    EXPECT_DOUBLE_EQ(alef.discount_rate, 5.0);
    EXPECT_EQ(alef.previous_purchase_total, 5'000'000);
    // (4,000,000 - 5,000,000) / 5,000,000 gives -20 percent.
    EXPECT_EQ(alef.purchase_change_percent, -20.0);
    const SupplierSummary& be = r.supplier_rows[1];
    // Nothing bought before is a known zero, but a change from zero has no percentage, so the
    // total is 0 while the percent is empty.
    EXPECT_EQ(be.previous_purchase_total, 0);
    EXPECT_EQ(be.purchase_change_percent, std::nullopt);
    EXPECT_EQ(be.overdue_count, 1);
    const auto invoices_of = [&](const SupplierSummary& s) {
        return service->overview_invoice_rows(s.company_id, r.date_from, r.date_to);
    };
    EXPECT_EQ(invoices_of(be).at(0).due_date, jdate(1403, 3, 15));
    EXPECT_TRUE(invoices_of(be).at(0).overdue);
    // An invoice entered without a payment term shows a dash for its due date and can never count
    // as overdue, which leaves B-1's 3,000,000 as the whole overdue total.
    EXPECT_EQ(invoices_of(r.supplier_rows[2]).at(0).due_date, QStringLiteral("—"));
    EXPECT_FALSE(invoices_of(r.supplier_rows[2]).at(0).overdue);
    EXPECT_EQ(r.purchase_overdue_total, 3'000'000);
    EXPECT_EQ(r.purchases, 9'000'000);

    ASSERT_TRUE(r.previous_period);
    EXPECT_EQ(r.previous_period->date_from, jdate(1403, 2, 1));
    QStringList keys;
    for (const ComparisonEntry& e : r.comparison) keys << e.key;
    EXPECT_EQ(keys, ReportService::COMPARISON_KEYS());
    EXPECT_EQ(r.entry(QStringLiteral("purchases"))->previous, 5'000'000);
}

TEST_F(OverviewBooks, CashFlowInsuranceAndDays)
{
    // With false the comparison is not made: the list is empty, and the previous figures of each
    // supplier are unset rather than 0.
    const PeriodOverview r = service->overview(jdate(1403, 3, 1), jdate(1403, 3, 31), false);
    EXPECT_EQ(r.cash_inflow, 50'000'000);  // the opening balance; transfers between own accounts left out
    EXPECT_EQ(r.cash_outflow, 20'000);     // the transfer's fee
    EXPECT_EQ(r.expense_total, 20'000);
    EXPECT_EQ(r.pnl_expenses, 20'000);
    EXPECT_EQ(r.insurance_outstanding, 2'000'000);
    EXPECT_EQ(r.net_sales, 4'000'000);
    // Net sales of 1,000,000 cash and 3,000,000 insurance, less the 20,000 fee.
    EXPECT_EQ(r.managerial_result, 3'980'000);
    // The four movements, the two sides of the internal transfer included, although the cash flow
    // leaves those out.
    EXPECT_EQ(r.counts.transactions, 4);
    EXPECT_EQ(r.counts.invoices, 4);
    EXPECT_EQ(r.counts.receivables, 1);
    ASSERT_FALSE(r.daily_rows.empty());
    EXPECT_EQ(r.daily_rows[0].date, jdate(1403, 3, 1));
    EXPECT_EQ(r.daily_rows[0].cash_inflow, 50'000'000);
    EXPECT_TRUE(r.comparison.empty());
    EXPECT_FALSE(r.previous_period);
    EXPECT_FALSE(r.supplier_rows[0].previous_purchase_total);
    EXPECT_FALSE(r.supplier_rows[0].purchase_change_percent);
}

}  // namespace
