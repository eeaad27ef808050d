/*
 * Checks the financial position that the report store derives for one as-of date from rows written
 * straight into a store. One test reads an empty store; the others share a fixture that fills the
 * same books before each test: accounts, insurance claims, invoices with cheques, and loans. Its
 * rows lie on both sides of 1403/06/15, so the expected figures hold only if later movements,
 * receipts, clearances and loans are left out. The assertions follow the sums from single rows up
 * to assets, liabilities, the net position and the three due horizons.
 */
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

namespace {

// Says that unrecorded or unpaid costs and other debts outside invoices and loans are not in the
// total liabilities. It is compared as a whole string, so a change of wording in the report has to
// be made here too.
const QString LIMITATIONS = QStringLiteral(
    "هزینههای ثبتنشده یا پرداختنشده و سایر بدهیهای خارج از فاکتور و وام، تا زمان اضافهشدن ماژول حسابهای پرداختنی در "
    "بدهی کل منظور نمیشوند.");

TEST(FinancialPosition, AnEmptyStoreGivesZerosAndTheLimitationsText)
{
    auto db = shared_store(QStringLiteral("position-empty"));
    const FinancialPosition p = db->reports().financial_position(jdate(1403, 6, 15));
    EXPECT_EQ(p.as_of, jdate(1403, 6, 15));
    EXPECT_EQ(p.net_financial_position, 0);
    EXPECT_EQ(p.total_liabilities, 0);
    EXPECT_EQ(p.open_check_amount, 0);
    // The three keys are present even with nothing due, so a reader can look up 7, 30 or 90
    // without testing for absence.
    EXPECT_EQ(p.horizon_totals, (std::map<int, qint64>{{7, 0}, {30, 0}, {90, 0}}));
    EXPECT_TRUE(p.account_rows.empty() && p.insurance_rows.empty() && p.supplier_liabilities.empty() &&
                p.loan_rows.empty() && p.upcoming_rows.empty());
    EXPECT_EQ(p.limitations, LIMITATIONS);
}

// Amounts are chosen so that a row counted by mistake shows: the movement of 9,999 would turn the
// cash balance of 4,000,000 into 4,009,999.
class PositionBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("position"));
        Connection c = db->connect();
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک ملت"), QStringLiteral("bank"));
        const qint64 terminal = insert_account_row(c, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
        const qint64 old_bank = insert_account_row(c, QStringLiteral("بانک قدیم"), QStringLiteral("bank"));
        // This bank and the card terminal both hold money before the as-of date, so only the flag
        // and the account type keep them out. With them the liquid assets would be 34,000,000 and
        // not 24,000,000.
        c.execute(QStringLiteral("UPDATE accounts SET is_active = 0 WHERE id = ?"), old_bank);
        insert_movement(c, cash, 5'000'000, jdate(1403, 6, 1));
        insert_movement(c, cash, -1'000'000, jdate(1403, 6, 15));  // on the as-of date: counts
        insert_movement(c, cash, 9'999, jdate(1403, 6, 16));       // the day after: does not
        insert_movement(c, cash, 777, QStringLiteral("۱۴۰۳/۰۲/۳۲"));  // no such day: skipped
        insert_movement(c, bank, 20'000'000, jdate(1403, 5, 1));
        insert_movement(c, terminal, 3'000'000, jdate(1403, 6, 1));
        insert_movement(c, old_bank, 7'000'000, jdate(1403, 6, 1));

        // A claim of 3,000,000 with 1,000,000 received by the date and 500,000 after it.
        const qint64 sale = insert_sale(c, {.date = jdate(1403, 6, 10), .insurance = 3'000'000});
        // The last figure equals both receipts together. Taking it as the amount received would
        // leave 1,500,000, while the position on the date is 2,000,000.
        const qint64 claim = insert_claim(c, sale, QStringLiteral("تأمین اجتماعی"), 3'000'000, jdate(1403, 7, 10), 1'500'000);
        insert_claim_receipt(c, claim, 1'000'000, jdate(1403, 6, 12), bank);
        insert_claim_receipt(c, claim, 500'000, jdate(1403, 6, 20), bank);
        // Sold after the as-of date, so its claim must give no insurance row and add nothing to
        // the receivables.
        const qint64 later_sale = insert_sale(c, {.date = jdate(1403, 6, 20), .insurance = 800'000});
        insert_claim(c, later_sale, QStringLiteral("سلامت"), 800'000);

        // A part-paid invoice, a cheque on it cleared after the date and an open cheque on it.
        const qint64 alborz = insert_company(c, QStringLiteral("پخش البرز"));
        const qint64 daru = insert_company(c, QStringLiteral("داروپخش"));
        const qint64 invoice = insert_invoice(c, alborz, QStringLiteral("A-1"), jdate(1403, 5, 10), 10'000'000);
        insert_invoice_payment(c, invoice, 3'600'000, 400'000, jdate(1403, 5, 20));
        // The clearance date decides when a cheque pays: due on the 14th but cleared on the 16th,
        // it leaves the invoice at 6,000,000 rather than 4,000,000 on the 15th. Its stored status
        // is cleared, so it is not in the open cheque amount either.
        insert_legacy_check(c, invoice, bank,
                            {.number = QStringLiteral("100"), .amount = 2'000'000, .due_date = jdate(1403, 6, 14),
                             .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 6, 16)});
        // Ten days overdue and still open: it goes into the open cheque amount and the upcoming
        // rows, and the invoice it is allotted to is not reduced by it.
        insert_planned_check(c, alborz, bank,
                             {.number = QStringLiteral("200"), .amount = 1'500'000, .due_date = jdate(1403, 6, 5)},
                             {{invoice, 1'500'000}});
        // Paid in full, so this supplier must not appear with a zero balance.
        const qint64 paid = insert_invoice(c, daru, QStringLiteral("B-1"), jdate(1403, 6, 1), 5'000'000);
        insert_invoice_payment(c, paid, 5'000'000, 0, jdate(1403, 6, 2));

        // A loan with one paid instalment, and one received after the date.
        const qint64 loan = insert_loan(c, QStringLiteral("بانک صادرات"), jdate(1403, 1, 1), 12'000'000, 2'400'000, bank);
        const qint64 first = insert_installment(c, loan, 1, jdate(1403, 3, 1), 1'000'000, 200'000, 1'000'000, 200'000);
        insert_installment(c, loan, 2, jdate(1403, 6, 20), 1'000'000, 200'000);
        insert_installment(c, loan, 3, jdate(1403, 7, 10), 1'000'000, 200'000);
        insert_installment(c, loan, 4, jdate(1403, 9, 20), 1'000'000, 200'000);
        insert_loan_payment(c, loan, first, jdate(1403, 3, 1), 1'000'000, 200'000, bank);
        // Received after the as-of date, so it is no liability yet and has no loan row, but its
        // instalment is still listed among the upcoming ones.
        const qint64 later_loan = insert_loan(c, QStringLiteral("بانک ملی"), jdate(1403, 7, 1), 5'000'000, 0, bank);
        insert_installment(c, later_loan, 1, jdate(1403, 8, 1), 1'000'000, 0);
    }

    std::shared_ptr<Database> db;
};

TEST_F(PositionBooks, FiguresAsOfTheDate)
{
    const FinancialPosition p = db->reports().financial_position(jdate(1403, 6, 15));
    ASSERT_EQ(p.account_rows.size(), 2u);  // no terminal, no inactive bank
    // The cash account was stored first but comes second, so the rows do not follow the order of
    // insertion.
    EXPECT_EQ(p.account_rows[0].name, QStringLiteral("بانک ملت"));
    EXPECT_EQ(p.account_rows[0].balance, 20'000'000);
    EXPECT_EQ(p.account_rows[1].name, QStringLiteral("صندوق"));
    EXPECT_EQ(p.account_rows[1].balance, 4'000'000);
    EXPECT_EQ(p.liquid_assets, 24'000'000);

    ASSERT_EQ(p.insurance_rows.size(), 1u);
    EXPECT_EQ(p.insurance_rows[0].name, QStringLiteral("تأمین اجتماعی"));
    EXPECT_EQ(p.insurance_receivables_total, 2'000'000);
    EXPECT_EQ(p.total_financial_assets, 26'000'000);

    // 10,000,000 less 3,600,000 paid and 400,000 discount; the cheque cleared the next day and the open one do not pay.
    ASSERT_EQ(p.supplier_liabilities.size(), 1u);
    EXPECT_EQ(p.supplier_liabilities[0].name, QStringLiteral("پخش البرز"));
    EXPECT_EQ(p.supplier_liabilities[0].invoice_count, 1);
    EXPECT_EQ(p.invoice_payables_total, 6'000'000);

    ASSERT_EQ(p.loan_rows.size(), 1u);
    EXPECT_EQ(p.loan_rows[0].name, QStringLiteral("بانک صادرات"));
    // The loan's own totals less the payments made by the date: 12,000,000 less 1,000,000, and
    // 2,400,000 less 200,000. The unpaid instalments hold just 3,000,000 of principal, so summing
    // them would give another figure.
    EXPECT_EQ(p.loan_principal_remaining, 11'000'000);
    EXPECT_EQ(p.loan_interest_remaining, 2'200'000);
    EXPECT_EQ(p.loan_liabilities_total, 13'200'000);
    // Invoices of 6,000,000 and loans of 13,200,000. The open cheque is reported apart and not
    // added, since the invoice it is to pay already holds that debt.
    EXPECT_EQ(p.total_liabilities, 19'200'000);
    EXPECT_EQ(p.net_financial_position, 6'800'000);
    EXPECT_EQ(p.open_check_amount, 1'500'000);
}

TEST_F(PositionBooks, UpcomingRowsAndHorizons)
{
    const FinancialPosition p = db->reports().financial_position(jdate(1403, 6, 15));
    struct Expected {
        QString kind, counterparty, reference, due_date;
        qint64 amount;
    };
    // Cheques and instalments stand in one list by due date. The paid first instalment is absent,
    // and an amount is principal plus interest, as in 1,000,000 and 200,000.
    const Expected rows[] = {
        {QStringLiteral("چک"), QStringLiteral("پخش البرز"), QStringLiteral("200"), jdate(1403, 6, 5), 1'500'000},
        {QStringLiteral("قسط وام"), QStringLiteral("بانک صادرات"), QStringLiteral("قسط 2"), jdate(1403, 6, 20), 1'200'000},
        {QStringLiteral("قسط وام"), QStringLiteral("بانک صادرات"), QStringLiteral("قسط 3"), jdate(1403, 7, 10), 1'200'000},
        {QStringLiteral("قسط وام"), QStringLiteral("بانک ملی"), QStringLiteral("قسط 1"), jdate(1403, 8, 1), 1'000'000},
        {QStringLiteral("قسط وام"), QStringLiteral("بانک صادرات"), QStringLiteral("قسط 4"), jdate(1403, 9, 20), 1'200'000},
    };
    ASSERT_EQ(p.upcoming_rows.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(p.upcoming_rows[i].kind, rows[i].kind) << i;
        EXPECT_EQ(p.upcoming_rows[i].counterparty, rows[i].counterparty) << i;
        EXPECT_EQ(p.upcoming_rows[i].reference, rows[i].reference) << i;
        EXPECT_EQ(p.upcoming_rows[i].due_date, rows[i].due_date) << i;
        EXPECT_EQ(p.upcoming_rows[i].amount, rows[i].amount) << i;
    }
    // 7 days: to 1403/06/22; 30: to 1403/07/14; 90: to 1403/09/14. The overdue cheque is in all three.
    EXPECT_EQ(p.horizon_totals, (std::map<int, qint64>{{7, 2'700'000}, {30, 3'900'000}, {90, 4'900'000}}));
}

TEST_F(PositionBooks, AChequeWhoseDueDateCannotBeReadFailsTheReport)
{
    {
        Connection c = db->connect();
        // There is no thirteenth month. Unlike the cash movement with an impossible day, which is
        // skipped, a cheque with such a due date stops the whole report.
        c.execute(QStringLiteral("UPDATE planned_checks SET due_date = '۱۴۰۳/۱۳/۰۱'"));
    }
    EXPECT_EQ(refusal_of([&] { db->reports().financial_position(jdate(1403, 6, 15)); }), QStringLiteral("تاریخ معتبر نیست."));
    EXPECT_EQ(refusal_of([&] { db->reports().financial_position(QStringLiteral("x")); }), QStringLiteral("تاریخ معتبر نیست."));
}

}  // namespace
