/*
 * Checks the managerial profit and loss of one month, from rows written straight to the store to
 * the report read back from it. The main test records one or more rows of each kind the report
 * must tell apart, so that every total shows what was let in and what was kept out. The second
 * test reads the same report from a store with no rows. Amounts differ in size, so a wrong total
 * hints at the row behind it.
 */
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfitLoss, NetSalesAgainstProfitAndLossExpenses)
{
    auto db = shared_store(QStringLiteral("profit-loss"));
    {
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        insert_sale(c, {.date = jdate(1403, 3, 2), .cash = 6'000'000, .pos = 3'000'000, .insurance = 1'000'000,
                        .discounts = 500'000, .returns = 1'000'000});
        insert_expense(c, cash, {.category = QStringLiteral("اجاره"), .amount = 2'000'000, .date = jdate(1403, 3, 5)});
        // This interest is entered as an expense, while the loan payment below carries interest of
        // its own; the report has to bring the two together.
        insert_expense(c, bank, {.category = QStringLiteral("کارمزد بانکی"), .amount = 100'000, .date = jdate(1403, 3, 6),
                                 .type = QStringLiteral("loan_interest")});
        insert_expense(c, bank, {.category = QStringLiteral("تجهیزات"), .amount = 5'000'000, .date = jdate(1403, 3, 7),
                                 .type = QStringLiteral("asset_purchase")});
        insert_expense(c, bank, {.category = QStringLiteral("متفرقه"), .amount = 300'000, .date = jdate(1403, 3, 8),
                                 .type = QStringLiteral("unclassified")});
        // Shares its category with the rent that counts, so a voided row let in would raise
        // operating expenses to 2,850,000.
        insert_expense(c, bank, {.category = QStringLiteral("اجاره"), .amount = 800'000, .date = jdate(1403, 3, 9),
                                 .status = QStringLiteral("voided")});
        const qint64 loan = insert_loan(c, QStringLiteral("بانک ملت"), jdate(1403, 1, 1), 10'000'000, 1'000'000, bank);
        // One payment is split in the report: the 400,000 of interest is an expense, and the
        // 3,000,000 of principal is listed as excluded.
        insert_loan_payment(c, loan, std::nullopt, jdate(1403, 3, 10), 3'000'000, 400'000, bank);
        insert_withdrawal(c, cash, QStringLiteral("علی"), 1'000'000, jdate(1403, 3, 11));
        insert_transfer(c, bank, cash, 50'000, jdate(1403, 3, 12));
        const qint64 invoice = insert_invoice(c, insert_company(c, QStringLiteral("پخش")), QStringLiteral("1"),
                                              jdate(1403, 3, 5), 8'000'000);
        insert_invoice_payment(c, invoice, 1'000'000, 200'000, jdate(1403, 3, 6));
    }
    const ProfitLossReport r = db->reports().managerial_profit_loss(jdate(1403, 3, 1), jdate(1403, 3, 31));
    EXPECT_EQ(r.gross_sales, 10'000'000);
    EXPECT_EQ(r.net_sales, 9'000'000);  // discounts change nothing
    // The rent of 2,000,000 and the 50,000 fee of the transfer, which has no expense row of its
    // own here.
    EXPECT_EQ(r.operating_expenses, 2'050'000);
    EXPECT_EQ(r.loan_interest_expense, 500'000);  // the expense of that type and the paid interest
    EXPECT_EQ(r.total_pnl_expenses, 2'550'000);
    // 9,000,000 less 2,550,000. Neither the purchases of 8,000,000 nor their discount enters the
    // result; they are reported beside it.
    EXPECT_EQ(r.managerial_result_before_cogs, 6'450'000);
    // EXPECT_EQ compares doubles exactly, so the expected value is worked out by multiplying by
    // 100.0 first and dividing after. The other order could differ in the last bit.
    EXPECT_EQ(r.expense_ratio, 2'550'000 * 100.0 / 9'000'000);
    EXPECT_EQ(r.result_margin, 6'450'000 * 100.0 / 9'000'000);
    EXPECT_EQ(r.unclassified_count, 1);
    EXPECT_EQ(r.unclassified_amount, 300'000);
    // Asset purchase 5,000,000, loan principal 3,000,000 and owner withdrawal 1,000,000.
    EXPECT_EQ(r.excluded_total, 9'000'000);  // the unclassified expense is in neither total
    EXPECT_EQ(r.purchase_discount, 200'000);
    EXPECT_EQ(r.purchase_total, 8'000'000);
    EXPECT_FALSE(r.is_complete_profit);

    ASSERT_EQ(r.expense_type_rows.size(), 2u);
    EXPECT_EQ(r.expense_type_rows[1].key, QStringLiteral("loan_interest"));
    // The count takes in both sources, the expense row and the loan payment.
    EXPECT_EQ(r.expense_type_rows[1].count, 2);
    QStringList excluded;
    for (const KeyedAmountRow& row : r.excluded_rows) excluded << row.key + ":" + QString::number(row.amount);
    EXPECT_EQ(excluded, QStringList({"asset_purchase:5000000", "loan_principal:3000000", "owner_withdrawal:1000000"}));
    QStringList categories;
    for (const CountAmountRow& row : r.category_rows) categories << row.name;
    // Excluded, unclassified and voided expenses add no category, and the interest of the loan
    // payment adds none either, but the transfer fee gets a category of its own.
    EXPECT_EQ(categories, QStringList({"اجاره", "کارمزد بانکی", "کارمزد انتقال وجه"}));
    ASSERT_EQ(r.revenue_rows.size(), 4u);
    EXPECT_EQ(r.revenue_rows[3].name, QStringLiteral("کسر: مرجوعی فروش"));
    // Returns are carried as a negative amount, while gross sales stay at 10,000,000.
    EXPECT_EQ(r.revenue_rows[3].amount, -1'000'000);
    ASSERT_EQ(r.month_rows.size(), 1u);
    EXPECT_EQ(r.month_rows[0].pnl_expenses, 2'550'000);
    // Narrower than the report's loan interest of 500,000: the month shows just the interest from
    // loan payments, while the 100,000 entered as an expense is still within the month's
    // 2,550,000.
    EXPECT_EQ(r.month_rows[0].loan_interest, 400'000);
    EXPECT_EQ(r.month_rows[0].result, 6'450'000);
}

// The revenue rows are a fixed set that stays when there are no sales, while the expense, excluded
// and month lists hold only what was found.
TEST(ProfitLoss, NoDataGivesZerosAndFourRevenueRows)
{
    auto db = shared_store(QStringLiteral("profit-loss-empty"));
    const ProfitLossReport r = db->reports().managerial_profit_loss(jdate(1403, 3, 1), jdate(1403, 3, 31));
    EXPECT_EQ(r.net_sales + r.total_pnl_expenses + r.excluded_total, 0);
    EXPECT_EQ(r.revenue_rows.size(), 4u);
    EXPECT_TRUE(r.expense_type_rows.empty() && r.excluded_rows.empty() && r.month_rows.empty());
    // With no net sales the ratio must be a plain 0; dividing 0.0 by 0 would give NaN, which
    // equals nothing and would fail here.
    EXPECT_EQ(r.expense_ratio, 0.0);
}

}  // namespace
