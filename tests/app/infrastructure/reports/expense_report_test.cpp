/*
 * Checks the expense and owner reports against exact figures worked out from known rows. Each test
 * writes accounts and entries through a connection to a named store, then asks the report store
 * for a period of Jalali dates and compares totals, groups and row order. The inserted rows
 * include voided entries and, for expenses, dates just outside the period, so an entry wrongly let
 * in shifts a count or a sum. Transfer fees matter throughout the expense tests, because the
 * report counts them as expenses of their own.
 */
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Holds one set of books for the tests that read the report of 1403/03. The expected figures in
// those tests are sums over the rows inserted here, so a changed amount, date or status has to be
// carried through to them.
class ExpenseBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("expense-report"));
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        // No type is given here, and the report counts such an expense as operating. Of the
        // period's active expenses, this is the only one with an attachment.
        insert_expense(c, cash, {.category = QStringLiteral("اجاره"), .amount = 1'000'000, .date = jdate(1403, 3, 5),
                                 .attachment_path = QStringLiteral("receipt.png")});
        // An asset purchase counts in the total but not in profit and loss. With the unclassified
        // 300,000 it makes up the non-P&L sum of 2,300,000.
        insert_expense(c, bank, {.category = QStringLiteral("تعمیرات"), .amount = 2'000'000, .date = jdate(1403, 3, 10),
                                 .type = QStringLiteral("asset_purchase")});
        insert_expense(c, bank, {.category = QStringLiteral("مالیات"), .amount = 500'000, .date = jdate(1403, 3, 15),
                                 .type = QStringLiteral("tax_expense")});
        insert_expense(c, cash, {.category = QStringLiteral("متفرقه"), .amount = 300'000, .date = jdate(1403, 3, 20),
                                 .type = QStringLiteral("unclassified")});
        // Inside the period but voided, so it appears only in the voided count and total, and the
        // rent category stays at 1,000,000.
        insert_expense(c, cash, {.category = QStringLiteral("اجاره"), .amount = 700'000, .date = jdate(1403, 3, 12),
                                 .status = QStringLiteral("voided")});
        // The day before the period starts, as the second Jalali month has 31 days. The amount of
        // 9 would show up in the total if the lower bound slipped by a day.
        insert_expense(c, cash, {.category = QStringLiteral("اجاره"), .amount = 9, .date = jdate(1403, 2, 31)});
        // The 50,000 is the fee, charged to the source account, and becomes a fifth expense row.
        // The transfer with a zero fee below adds no row, otherwise the count would be 6.
        insert_transfer(c, bank, cash, 50'000, jdate(1403, 3, 25));
        insert_transfer(c, bank, cash, 40'000, jdate(1403, 3, 25), QStringLiteral("voided"));
        insert_transfer(c, bank, cash, 0, jdate(1403, 3, 25));
        // Each amount doubles the one before, so the due total tells which rows were taken:
        // 3,000,000 can only be the first two. The row due on the 10th falls within the reach but
        // is left out by its false flag.
        insert_recurring(c, cash, QStringLiteral("اجاره"), 1'000'000, jdate(1403, 3, 21));  // 10 days before the end
        insert_recurring(c, cash, QStringLiteral("اجاره"), 2'000'000, jdate(1403, 4, 30));  // 30 days after
        insert_recurring(c, cash, QStringLiteral("اجاره"), 4'000'000, jdate(1403, 4, 31));  // 31 days after
        insert_recurring(c, cash, QStringLiteral("اجاره"), 8'000'000, jdate(1403, 3, 10), false);
    }

    ExpenseReport report() const { return db->reports().expense_report(jdate(1403, 3, 1), jdate(1403, 3, 31)); }

    std::shared_ptr<Database> db;
};

TEST_F(ExpenseBooks, TotalsSplitByProfitAndLoss)
{
    const ExpenseReport r = report();
    EXPECT_EQ(r.count, 5);
    // 1,000,000 + 2,000,000 + 500,000 + 300,000 from the active expenses, plus the 50,000 fee.
    EXPECT_EQ(r.total, 3'850'000);
    EXPECT_EQ(r.pnl_total, 1'550'000);  // operating, tax and the transfer fee
    EXPECT_EQ(r.non_pnl_total, 2'300'000);
    // The rent of 1,000,000 plus the transfer fee, which is classed as operating.
    EXPECT_EQ(r.operating_total, 1'050'000);
    EXPECT_EQ(r.unclassified_count, 1);
    EXPECT_EQ(r.unclassified_total, 300'000);
    EXPECT_EQ(r.voided_count, 1);
    EXPECT_EQ(r.voided_total, 700'000);  // the voided transfer's fee counts nowhere
    EXPECT_EQ(r.attachment_count, 1);
}

TEST_F(ExpenseBooks, GroupsSharesAndTheTransferFeeRow)
{
    const ExpenseReport r = report();
    // Largest amount first: 2,000,000, 1,000,000, 500,000, 300,000 and the 50,000 fee under a
    // category of its own.
    const QString names[] = {QStringLiteral("تعمیرات"), QStringLiteral("اجاره"), QStringLiteral("مالیات"),
                             QStringLiteral("متفرقه"), QStringLiteral("کارمزد انتقال وجه")};
    // An assertion that stops the test, since the lines below index into the rows.
    ASSERT_EQ(r.category_rows.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(r.category_rows[i].name, names[i]) << i;
    EXPECT_EQ(r.category_rows[0].pnl_amount, 0);  // an asset purchase
    // Shares that do not divide evenly stay unrounded; the page shows one decimal.
    EXPECT_DOUBLE_EQ(r.category_rows[1].share, 1'000'000 * 100.0 / 3'850'000);
    // 1,000,000 of 3,850,000 is 25.974 percent, and the 300,000 below is 7.792 percent.
    EXPECT_EQ(QString::number(r.category_rows[1].share, 'f', 1), QStringLiteral("26.0"));
    EXPECT_EQ(QString::number(r.category_rows[3].share, 'f', 1), QStringLiteral("7.8"));
    ASSERT_TRUE(r.top_category);
    EXPECT_EQ(r.top_category->name, QStringLiteral("تعمیرات"));

    // Types are also ordered by amount. The fee joins the operating type instead of forming a
    // fifth one, which is why that row counts 2.
    ASSERT_EQ(r.type_rows.size(), 4u);
    EXPECT_EQ(r.type_rows[1].key, QStringLiteral("operating"));
    EXPECT_EQ(r.type_rows[1].count, 2);
    EXPECT_EQ(r.type_rows[3].name, QStringLiteral("نیازمند تعیین نوع"));
    EXPECT_FALSE(r.type_rows[3].affects_profit);

    ASSERT_EQ(r.detail_rows.size(), 5u);
    // The transfer is dated the 25th, later than any active expense in the period, so its fee
    // leads the newest-first list.
    const ExpenseReportRow& fee = r.detail_rows[0];
    EXPECT_TRUE(fee.is_transfer_fee);
    EXPECT_LT(fee.expense.id, 0);
    EXPECT_EQ(fee.expense.amount, 50'000);
    EXPECT_EQ(fee.expense.account_name, QStringLiteral("بانک"));
    EXPECT_TRUE(fee.expense.accounting_details.startsWith(QStringLiteral("انتقال به حساب شماره ")));
    EXPECT_EQ(fee.accounting_type_label, QStringLiteral("هزینه عملیاتی"));
    EXPECT_TRUE(fee.affects_profit);
    EXPECT_EQ(r.detail_rows[4].expense.expense_date, jdate(1403, 3, 5));
    ASSERT_EQ(r.month_rows.size(), 1u);
    EXPECT_EQ(r.month_rows[0].pnl_amount, 1'550'000);
    EXPECT_EQ(r.month_rows[0].non_pnl_amount, 2'300'000);
}

TEST_F(ExpenseBooks, RecurringExpensesDueUpToThirtyDaysAfterTheEnd)
{
    const ExpenseReport r = report();
    ASSERT_EQ(r.recurring_rows.size(), 2u);
    EXPECT_TRUE(r.recurring_rows[0].is_overdue);
    EXPECT_FALSE(r.recurring_rows[1].is_overdue);
    EXPECT_EQ(r.recurring_due_total, 3'000'000);
}

// The detail rows come newest first and, on one day, by id from the highest
// (transfer fees, negated, after the expenses), whether the period holds every
// expense (read in stored order) or not (read by the date index), and whether
// the ids follow the dates or not.
TEST(ExpenseReportOrder, NewestFirstThenByIdWhateverOrderTheRowsAreStoredIn)
{
    struct Case {
        const char* name;
        std::vector<int> days;  // of 1403/03, in the order inserted; 0 stands for a voided row on the 1st
        bool one_before;        // and an expense before the period, so that it does not hold every one
        std::vector<int> order; // the detail rows by place inserted (from 0), -1 for the fee
    };
    const Case cases[] = {
        {"ids follow the dates", {1, 1, 2, 0, 3, 3}, false, {5, 4, 2, -1, 1, 0}},
        {"later ids dated earlier", {3, 1, 2, 1, 0, 3}, false, {5, 0, 2, -1, 3, 1}},
        {"later ids dated earlier, by the index", {3, 1, 2, 1, 0, 3}, true, {5, 0, 2, -1, 3, 1}},
        {"one day", {2, 2, 2}, false, {2, 1, 0, -1}},
    };
    for (const Case& k : cases) {
        // The same name is used for every case, and the exact counts below hold only if each case
        // starts with an empty store.
        auto db = shared_store(QStringLiteral("expense-order"));
        std::vector<qint64> ids;
        {
            Connection c = db->connect();
            const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
            // Dated one day before the period, so it must not reach the report; its id is not kept
            // in ids, and the places in order still count from the first entry of days.
            if (k.one_before) insert_expense(c, cash, {.category = QStringLiteral("اجاره"), .amount = 7, .date = jdate(1403, 2, 31)});
            for (int day : k.days)
                ids.push_back(insert_expense(c, cash, {.category = QStringLiteral("اجاره"),
                                                       .amount = 100,
                                                       .date = jdate(1403, 3, std::max(day, 1)),
                                                       .status = day == 0 ? QStringLiteral("voided") : QStringLiteral("active")}));
            // The fee of 5 falls on the 2nd, which places it among the expenses of that day to
            // test the tie.
            insert_transfer(c, cash, insert_account_row(c, QStringLiteral("بانک")), 5, jdate(1403, 3, 2));
        }
        const ExpenseReport r = db->reports().expense_report(jdate(1403, 3, 1), jdate(1403, 3, 31));
        std::vector<qint64> expected;
        for (int i : k.order) expected.push_back(i < 0 ? -1 : ids[size_t(i)]);
        std::vector<qint64> got;
        // A fee row has a negated id, so it is mapped to -1 to match the marker used in order.
        for (const ExpenseReportRow& row : r.detail_rows) got.push_back(row.is_transfer_fee ? -1 : row.expense.id);
        EXPECT_EQ(got, expected) << k.name;
        EXPECT_EQ(r.count, qint64(k.order.size())) << k.name;
        // Every entry of order but the fee is an expense of 100. The first case has six entries,
        // giving 5 * 100 + 5 = 505.
        EXPECT_EQ(r.total, 100 * qint64(k.order.size() - 1) + 5) << k.name;
        EXPECT_EQ(r.voided_count, std::count(k.days.begin(), k.days.end(), 0)) << k.name;
        ASSERT_EQ(r.category_rows.size(), 2u) << k.name;
        EXPECT_EQ(r.category_rows[0].count, qint64(k.order.size() - 1)) << k.name;
    }
}

TEST(OwnerReport, TotalsAveragesAndTheLargestWithdrawal)
{
    auto db = shared_store(QStringLiteral("owner-report"));
    {
        Connection c = db->connect();
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        insert_withdrawal(c, cash, QStringLiteral("علی"), 1'000'001, jdate(1403, 3, 1));
        insert_withdrawal(c, cash, QStringLiteral("علی"), 1'000'002, jdate(1403, 3, 2));
        insert_withdrawal(c, cash, QStringLiteral("رضا"), 5'000'000, jdate(1403, 3, 5));
        insert_withdrawal(c, cash, QStringLiteral("رضا"), 5'000'000, jdate(1403, 3, 6));
        // The largest and latest withdrawal, but voided, so it must not become the largest row,
        // the first detail row or part of an average.
        insert_withdrawal(c, cash, QStringLiteral("رضا"), 9'000'000, jdate(1403, 3, 7), QStringLiteral("voided"));
    }
    const OwnerReport r = db->reports().owner_report(jdate(1403, 3, 1), jdate(1403, 3, 31));
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.total, 12'000'003);
    // 12,000,003 over 4 is 3,000,000.75, rounded to a whole amount.
    EXPECT_EQ(r.average, 3'000'001);
    EXPECT_EQ(r.voided_count, 1);
    EXPECT_EQ(r.voided_total, 9'000'000);
    ASSERT_TRUE(r.largest_row);
    EXPECT_EQ(r.largest_row->withdrawal_date, jdate(1403, 3, 6));  // the later of two equal amounts
    EXPECT_EQ(r.largest_amount, 5'000'000);
    ASSERT_EQ(r.owner_rows.size(), 2u);
    // Owners are ordered by total, so the one with 2,000,003 follows the one with 10,000,000.
    EXPECT_EQ(r.owner_rows[1].name, QStringLiteral("علی"));
    EXPECT_EQ(r.owner_rows[1].average, 1'000'002);  // 1,000,001.5 half to even
    EXPECT_EQ(r.owner_count, 2);
    EXPECT_EQ(r.account_count, 1);
    EXPECT_EQ(r.top_owner->name, QStringLiteral("رضا"));
    EXPECT_EQ(r.detail_rows.front().withdrawal_date, jdate(1403, 3, 6));

    // A period without withdrawals gives a zero total and leaves the largest row and top owner
    // unset.
    const OwnerReport empty = db->reports().owner_report(jdate(1403, 4, 1), jdate(1403, 4, 2));
    EXPECT_EQ(empty.total, 0);
    EXPECT_FALSE(empty.largest_row || empty.top_owner);
}

}  // namespace
