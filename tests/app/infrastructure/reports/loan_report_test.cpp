/*
 * Checks the loan report of a period: how the loans received by its end stood then, their
 * instalments with states, and the payments dated in the period. A payment counts for its loan
 * and, if it names one, for an instalment too, so the two levels can differ. Several tests change
 * the fixture's three loans through a connection and then read a new report, using odd date texts,
 * moved ids and rows stored out of order. Payments must count by the day they read as, while
 * instalments are listed by the text of their due date. The figures-only call must agree with the
 * full report.
 */
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace {

class LoanBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("loan-report"));
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        // Principal and interest are spread evenly over four instalments of 3,000,000. Their due
        // dates fall well inside the period, a day before its end, on its end and a day after it.
        const qint64 loan = insert_loan(c, QStringLiteral("بانک ملت"), jdate(1403, 1, 1), 10'000'000, 2'000'000, bank);
        const qint64 paid = insert_installment(c, loan, 1, jdate(1403, 3, 10), 2'500'000, 500'000);
        insert_installment(c, loan, 2, jdate(1403, 3, 30), 2'500'000, 500'000);
        const qint64 on_end = insert_installment(c, loan, 3, jdate(1403, 3, 31), 2'500'000, 500'000);
        const qint64 after = insert_installment(c, loan, 4, jdate(1403, 4, 1), 2'500'000, 500'000);
        insert_loan_payment(c, loan, paid, jdate(1403, 3, 10), 2'500'000, 500'000, bank);
        // Part of the third instalment: 500,000 of 3,000,000, which makes it partial with
        // 2,500,000 left.
        insert_loan_payment(c, loan, on_end, jdate(1403, 3, 20), 500'000, 0, bank);
        // Names no instalment, so it lowers what is left of the loan but not of its instalments:
        // 7,500,000 for the loan against 8,500,000 for the four together.
        insert_loan_payment(c, loan, std::nullopt, jdate(1403, 3, 25), 1'000'000, 0, bank);
        insert_loan_payment(c, loan, after, jdate(1403, 4, 5), 1'000'000, 0, bank);  // after the end

        // Repaid before the period and without instalments. It must still be listed, as settled.
        const qint64 settled = insert_loan(c, QStringLiteral("صندوق قرض"), jdate(1403, 1, 1), 1'000'000, 0, bank);
        insert_loan_payment(c, settled, std::nullopt, jdate(1403, 2, 1), 1'000'000, 0, bank);

        // Received the day after the period ends, yet with an instalment and a payment dated
        // inside it. Neither may enter the figures while the loan itself is not known.
        const qint64 later = insert_loan(c, QStringLiteral("بانک ملی"), jdate(1403, 4, 1), 7'000'000, 0, bank);
        insert_installment(c, later, 1, jdate(1403, 3, 15), 7'000'000, 0);
        insert_loan_payment(c, later, std::nullopt, jdate(1403, 3, 15), 1'000'000, 0, bank);
    }

    LoanReport report() const { return db->reports().loan_report(jdate(1403, 3, 1), jdate(1403, 3, 31)); }

    std::shared_ptr<Database> db;
};

TEST_F(LoanBooks, LoanRowsAtTheEndDate)
{
    const LoanReport r = report();
    ASSERT_EQ(r.loan_rows.size(), 2u);  // the loan received after the end is absent
    const LoanReportRow& loan = r.loan_rows[0];
    EXPECT_EQ(loan.loan.lender, QStringLiteral("بانک ملت"));
    EXPECT_EQ(loan.paid_principal_as_of, 4'000'000);
    EXPECT_EQ(loan.paid_interest_as_of, 500'000);
    // 12,000,000 of principal and interest less the 4,500,000 paid. The same two figures give the
    // progress: 4,500,000 of 12,000,000 is 37.5 percent.
    EXPECT_EQ(loan.remaining, 7'500'000);
    EXPECT_DOUBLE_EQ(loan.progress, 37.5);
    EXPECT_EQ(loan.status_label, QStringLiteral("فعال"));
    EXPECT_EQ(loan.overdue_count, 1);
    EXPECT_EQ(loan.overdue_amount, 3'000'000);
    // The earliest instalment with something left, even if it is already overdue, and not the
    // first one due after the end.
    EXPECT_EQ(loan.next_due_date, jdate(1403, 3, 30));
    EXPECT_EQ(loan.installment_rows.size(), 4u);
    EXPECT_EQ(r.loan_rows[1].status_label, QStringLiteral("تسویهشده"));
    // With no instalment left to pay there is no date, and a dash stands in its place.
    EXPECT_EQ(r.loan_rows[1].next_due_date, QStringLiteral("—"));
    EXPECT_EQ(r.active_count, 1);
    EXPECT_EQ(r.settled_count, 1);
    EXPECT_EQ(r.total_remaining, 7'500'000);
}

TEST_F(LoanBooks, InstalmentStatesOverdueAndUpcoming)
{
    const LoanReport r = report();
    struct Row {
        qint64 number, remaining, days;
        QString status_label;
        bool overdue;
    };
    // The days are the due date less the end date, so they are negative once it has passed.
    // Overdue is a flag beside the label: the second instalment is a day late and still labelled
    // as waiting. The first is 21 days past but paid, so it is not overdue.
    const Row rows[] = {{1, 0, -21, QStringLiteral("پرداختشده"), false},
                        {2, 3'000'000, -1, QStringLiteral("در انتظار"), true},
                        {3, 2'500'000, 0, QStringLiteral("پرداخت جزئی"), false}};
    // This list holds what falls due in the period. The fourth instalment, due a day later, is
    // found among the upcoming rows instead.
    ASSERT_EQ(r.installment_rows.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(r.installment_rows[i].installment.installment_number, rows[i].number) << i;
        EXPECT_EQ(r.installment_rows[i].remaining, rows[i].remaining) << i;
        EXPECT_EQ(r.installment_rows[i].days_from_end, rows[i].days) << i;
        EXPECT_EQ(r.installment_rows[i].status_label, rows[i].status_label) << i;
        EXPECT_EQ(r.installment_rows[i].overdue, rows[i].overdue) << i;
    }
    EXPECT_EQ(r.installment_rows[2].status_as_of, QStringLiteral("partial"));
    ASSERT_EQ(r.overdue_rows.size(), 1u);
    EXPECT_EQ(r.overdue_amount, 3'000'000);
    ASSERT_EQ(r.upcoming_rows.size(), 1u);  // the instalment due on the end date is neither
    EXPECT_EQ(r.upcoming_rows[0].installment.installment_number, 4);
    EXPECT_EQ(r.upcoming_amount, 3'000'000);  // its payment is after the end
}

TEST_F(LoanBooks, PaymentsOfThePeriod)
{
    const LoanReport r = report();
    // The payments of 1403/03/10, 03/20 and 03/25. The one dated 03/15 belongs to the loan
    // received after the end and is not counted.
    EXPECT_EQ(r.payment_count, 3);
    EXPECT_EQ(r.payment_principal, 4'000'000);
    EXPECT_EQ(r.payment_interest, 500'000);
    EXPECT_EQ(r.payment_total, 4'500'000);
    ASSERT_EQ(r.payment_rows.size(), 3u);
    EXPECT_EQ(r.payment_rows[0].payment.payment_date, jdate(1403, 3, 25));
    // 0 stands for a payment that names no instalment. The newest payment is first, so the one for
    // instalment 1 is last.
    EXPECT_EQ(r.payment_rows[0].installment_number, 0);
    EXPECT_EQ(r.payment_rows[2].installment_number, 1);
    ASSERT_EQ(r.account_rows.size(), 1u);
    // An account's amount is principal and interest together, here 4,000,000 and 500,000.
    EXPECT_EQ(r.account_rows[0].amount, 4'500'000);
    ASSERT_EQ(r.month_rows.size(), 1u);
    EXPECT_EQ(r.month_rows[0].name, QStringLiteral("۱۴۰۳/۰۳"));
}

// Gives back a reference into the report passed in, so that report must be a variable that
// outlives the result; with a temporary it would dangle. A missing lender throws, which fails the
// test instead of comparing another loan's figures.
const LoanReportRow& loan_of(const LoanReport& r, const QString& lender)
{
    for (const LoanReportRow& row : r.loan_rows)
        if (row.loan.lender == lender) return row;
    throw std::runtime_error("no such loan");
}

// A payment whose date text is not a canonical day counts by the day it reads
// as, whatever its text compares with.
TEST_F(LoanBooks, APaymentDatedByAnOddTextCountsByTheDayItReadsAs)
{
    struct Case {
        // UTF-8 text, decoded when the payment is inserted. The last case has Persian digits and a
        // trailing space.
        const char* date;
        bool counted;  // in what was paid by the end
        bool listed;   // among the period's payments
    };
    const Case cases[] = {
        {"1403/03/12", true, true},            // before the period by text, in it by day
        {"1403/02/10", true, false},           // before it by both
        {"1403/04/02", false, false},          // before it by text, after the end by day
        {"x", false, false},                   // not a day
        {"۱۴۰۳/۰۳/۱۵ ", true, true},        // within it by text and by day
    };
    const QString lender = QStringLiteral("بانک ملت");
    // Read once before the loop, so that each case is measured as a difference from the same
    // figures.
    const LoanReport base = report();
    const LoanReportRow& base_loan = loan_of(base, lender);
    const qint64 base_installment = base_loan.installment_rows.back().paid_principal_as_of;
    for (const Case& k : cases) {
        qint64 id = 0;
        {
            Connection c = db->connect();
            const qint64 loan = *c.scalar_int(QStringLiteral("SELECT id FROM loans WHERE lender = ?"), lender);
            // The fourth instalment is due last, which makes it the row that back() reads. Its one
            // payment so far is after the end, so its paid amount starts from 0.
            const qint64 installment = *c.scalar_int(
                QStringLiteral("SELECT id FROM loan_installments WHERE loan_id = ? AND installment_number = 4"), loan);
            const qint64 bank = *c.scalar_int(QStringLiteral("SELECT destination_account_id FROM loans WHERE id = ?"), loan);
            id = insert_loan_payment(c, loan, installment, QString::fromUtf8(k.date), 100'000, 0, bank);
        }
        const LoanReport r = report();
        const LoanReportRow& loan = loan_of(r, lender);
        const qint64 paid = k.counted ? 100'000 : 0;
        EXPECT_EQ(loan.paid_principal_as_of - base_loan.paid_principal_as_of, paid) << k.date;
        EXPECT_EQ(loan.installment_rows.back().paid_principal_as_of - base_installment, paid) << k.date;
        EXPECT_EQ(r.payment_count - base.payment_count, k.listed ? 1 : 0) << k.date;
        EXPECT_EQ(r.payment_principal - base.payment_principal, k.listed ? 100'000 : 0) << k.date;
        // Removes the payment again; otherwise the next case would start from other figures than
        // the base.
        Connection c = db->connect();
        c.execute(QStringLiteral("DELETE FROM loan_payments WHERE id = ?"), id);
    }
}

// Instalments stand in the order of their due date texts, then of their ids: a
// text that reads as a day in other digits sorts by its characters.
TEST_F(LoanBooks, InstalmentsStandInTheOrderOfTheirDueDateTexts)
{
    {
        Connection c = db->connect();
        const qint64 loan = *c.scalar_int(QStringLiteral("SELECT id FROM loans WHERE lender = 'بانک ملت'"));
        // ASCII digits have lower code points than Persian ones, so this text sorts before all the
        // others. By day it would stand second, between 1403/03/10 and 1403/03/30.
        insert_installment(c, loan, 5, QStringLiteral("1403/03/25"), 100'000, 0);
        insert_installment(c, loan, 0, jdate(1403, 3, 30), 100'000, 0);  // the same text as the second, a later id
    }
    const LoanReport r = report();
    const LoanReportRow& loan = loan_of(r, QStringLiteral("بانک ملت"));
    std::vector<qint64> numbers;
    for (const InstallmentReportRow& row : loan.installment_rows) numbers.push_back(row.installment.installment_number);
    EXPECT_EQ(numbers, (std::vector<qint64>{5, 1, 2, 0, 3, 4}));
    numbers.clear();
    for (const InstallmentReportRow& row : r.installment_rows) numbers.push_back(row.installment.installment_number);
    // The fourth instalment drops out, being due after the period. The ASCII one stays, since
    // membership goes by the day and only the order by the text.
    EXPECT_EQ(numbers, (std::vector<qint64>{5, 1, 2, 0, 3}));
    // The date is handed on as it is stored, without turning its digits into Persian ones.
    EXPECT_EQ(loan.next_due_date, QStringLiteral("1403/03/25"));
}

// The report's own lists run across the loans by due date text and id, each
// loan's rows by the same order, however the rows lie in the file: a second
// loan's instalments stored latest first, its id next to the first loan's or
// far from it.
TEST_F(LoanBooks, TheListsRunAcrossTheLoansByDueDateHoweverTheRowsLie)
{
    using Row = std::pair<QString, qint64>;  // lender, instalment number
    const QString first = QStringLiteral("بانک ملت");
    const QString second = QStringLiteral("بانک صادرات");
    {
        Connection c = db->connect();
        const qint64 bank = *c.scalar_int(QStringLiteral("SELECT destination_account_id FROM loans WHERE lender = ?"), first);
        const qint64 loan = insert_loan(c, second, jdate(1403, 1, 1), 3'000'000, 0, bank);
        // Stored from the latest due date to the earliest, so the ids run against the dates and an
        // order by id would show.
        insert_installment(c, loan, 3, jdate(1403, 4, 10), 1'000'000, 0);
        const qint64 on_thirtieth = insert_installment(c, loan, 2, jdate(1403, 3, 30), 1'000'000, 0);
        insert_installment(c, loan, 1, jdate(1403, 3, 5), 1'000'000, 0);
        // Leaves 600,000 of the instalment unpaid, so it must still appear among the overdue ones.
        insert_loan_payment(c, loan, on_thirtieth, jdate(1403, 3, 30), 400'000, 0, bank);
    }
    auto rows = [](const std::vector<InstallmentReportRow>& list) {
        std::vector<Row> out;
        for (const InstallmentReportRow& row : list) out.emplace_back(row.lender, row.installment.installment_number);
        return out;
    };
    // 0 leaves the ids as they were stored. The second round works on the same store and moves the
    // second loan's id far from the first loan's.
    for (const qint64 moved_to : {qint64(0), qint64(9'000'000)}) {
        if (moved_to != 0) {
            Connection c = db->connect();
            // The instalments and payments are given the new loan id before any loan has it, which
            // foreign key checks could reject. In SQLite this setting belongs to the connection
            // and has no effect inside a transaction, so it comes before the updates.
            c.exec_script("PRAGMA foreign_keys = OFF");
            const qint64 loan = *c.scalar_int(QStringLiteral("SELECT id FROM loans WHERE lender = ?"), second);
            for (const char* table : {"loan_installments", "loan_payments"})
                c.execute(QStringLiteral("UPDATE %1 SET loan_id = ?1 WHERE loan_id = ?2").arg(QLatin1String(table)),
                          moved_to, loan);
            c.execute(QStringLiteral("UPDATE loans SET id = ?1 WHERE id = ?2"), moved_to, loan);
        }
        const LoanReport r = report();
        // Both loans have an instalment due on 1403/03/30. The first loan's was stored earlier, so
        // its lower id puts it ahead.
        EXPECT_EQ(rows(r.installment_rows),
                  (std::vector<Row>{{second, 1}, {first, 1}, {first, 2}, {second, 2}, {first, 3}}))
            << moved_to;
        // The first loan's third instalment is due on the end date and so is not overdue yet,
        // although part of it is unpaid.
        EXPECT_EQ(rows(r.overdue_rows), (std::vector<Row>{{second, 1}, {first, 2}, {second, 2}})) << moved_to;
        EXPECT_EQ(rows(r.upcoming_rows), (std::vector<Row>{{first, 4}, {second, 3}})) << moved_to;
        EXPECT_EQ(rows(loan_of(r, second).installment_rows), (std::vector<Row>{{second, 1}, {second, 2}, {second, 3}}))
            << moved_to;
        EXPECT_EQ(loan_of(r, second).next_due_date, jdate(1403, 3, 5)) << moved_to;
        EXPECT_EQ(loan_of(r, second).paid_principal_as_of, 400'000) << moved_to;
        std::vector<Row> paid;
        for (const LoanPaymentReportRow& row : r.payment_rows)
            if (row.lender == second) paid.emplace_back(row.lender, row.installment_number);
        EXPECT_EQ(paid, (std::vector<Row>{{second, 2}})) << moved_to;
    }
}

// The comparison reads only the figures of the previous period: they must be the full report's.
TEST_F(LoanBooks, TheFiguresAloneAreThoseOfTheWholeReport)
{
    {
        Connection c = db->connect();
        const qint64 loan = *c.scalar_int(QStringLiteral("SELECT id FROM loans WHERE lender = 'بانک ملت'"));
        const qint64 second = *c.scalar_int(
            QStringLiteral("SELECT id FROM loan_installments WHERE loan_id = ? AND installment_number = 2"), loan);
        const qint64 bank = *c.scalar_int(QStringLiteral("SELECT destination_account_id FROM loans WHERE id = ?"), loan);
        // Both texts sort before the period, but by day the 700,000 falls on the 12th, inside it,
        // and the 300,000 two days after its end. The two calls must agree on where each one
        // counts.
        insert_loan_payment(c, loan, second, QStringLiteral("1403/03/12"), 700'000, 0, bank);
        insert_loan_payment(c, loan, second, QStringLiteral("1403/04/02"), 300'000, 0, bank);
    }
    // Periods with different ends, among them a single day, a whole year and a year before the
    // loans, where all figures should match as well.
    const std::pair<QString, QString> periods[] = {
        {jdate(1403, 3, 1), jdate(1403, 3, 31)}, {jdate(1403, 3, 15), jdate(1403, 4, 10)},
        {jdate(1403, 2, 1), jdate(1403, 2, 31)}, {jdate(1403, 3, 31), jdate(1403, 3, 31)},
        {jdate(1403, 1, 1), jdate(1403, 12, 29)}, {jdate(1402, 1, 1), jdate(1402, 12, 29)},
    };
    for (const auto& [from, to] : periods) {
        const LoanReport full = db->reports().loan_report(from, to);
        const LoanReport figures = db->reports().loan_figures(from, to);
        // These six figures are the ones the shorter call is held to; nothing is claimed here
        // about its row lists.
        EXPECT_EQ(figures.payment_count, full.payment_count) << from.toStdString();
        EXPECT_EQ(figures.payment_principal, full.payment_principal) << from.toStdString();
        EXPECT_EQ(figures.payment_interest, full.payment_interest) << from.toStdString();
        EXPECT_EQ(figures.payment_total, full.payment_total) << from.toStdString();
        EXPECT_EQ(figures.overdue_count, full.overdue_count) << from.toStdString();
        EXPECT_EQ(figures.overdue_amount, full.overdue_amount) << from.toStdString();
    }
    // On 1403/04/10 the second instalment has 2,000,000 left after 700,000 and 300,000, the third
    // 2,500,000 and the fourth 2,000,000. The loan received on 1403/04/01 now counts too, with
    // 7,000,000, because its payment names no instalment.
    EXPECT_EQ(db->reports().loan_figures(jdate(1403, 3, 1), jdate(1403, 4, 10)).overdue_amount, 13'500'000);
}

// What was paid of each instalment is found by its id wherever the ids lie:
// close together, one far above or below the rest (as far as the ids' range
// allows), or a payment naming an instalment without a row (it counts for its
// loan alone).
TEST_F(LoanBooks, PaidOfEachInstalmentWhereverItsIdLies)
{
    // Each round moves the first instalment on from where the round before left it. The -7 has to
    // stay last, because the deletion after the loop looks for that id.
    for (const qint64 moved_to : {qint64(0), qint64(9'000'000), std::numeric_limits<qint64>::min(), qint64(-7)}) {
        {
            Connection c = db->connect();
            const qint64 first = *c.scalar_int(QStringLiteral("SELECT i.id FROM loan_installments i JOIN loans l"
                                                              " ON l.id = i.loan_id WHERE l.lender = 'بانک ملت'"
                                                              " AND i.installment_number = 1"));
            if (moved_to != 0) {
                c.execute(QStringLiteral("UPDATE loan_installments SET id = ?1 WHERE id = ?2"), moved_to, first);
                // The payment must follow its instalment to the new id, or its 2,500,000 would no
                // longer be found for that row.
                c.execute(QStringLiteral("UPDATE loan_payments SET installment_id = ?1 WHERE installment_id = ?2"),
                          moved_to, first);
            }
        }
        const LoanReport r = report();
        ASSERT_EQ(r.loan_rows.size(), 2u);
        const LoanReportRow& loan = r.loan_rows[0];
        EXPECT_EQ(loan.paid_principal_as_of, 4'000'000) << moved_to;
        ASSERT_EQ(loan.installment_rows.size(), 4u) << moved_to;
        for (const InstallmentReportRow& row : loan.installment_rows) {
            if (row.installment.installment_number == 1) {
                EXPECT_EQ(row.paid_principal_as_of, 2'500'000) << moved_to;
                EXPECT_EQ(row.paid_interest_as_of, 500'000) << moved_to;
                EXPECT_EQ(row.remaining, 0) << moved_to;
            } else if (row.installment.installment_number == 3) {
                EXPECT_EQ(row.paid_principal_as_of, 500'000) << moved_to;
            } else {
                // The second instalment has no payment, and the fourth has one dated after the
                // end.
                EXPECT_EQ(row.paid_principal_as_of, 0) << moved_to;
            }
        }
        // The figures-only call must cope with the same distant ids as the full report.
        EXPECT_EQ(db->reports().loan_figures(jdate(1403, 3, 1), jdate(1403, 3, 31)).overdue_amount, r.overdue_amount);
    }
    // The instalment without a row: its payment still counts for the loan.
    {
        Connection c = db->connect();
        c.execute(QStringLiteral("DELETE FROM loan_installments WHERE id = -7"));
    }
    const LoanReport r = report();
    // The 2,500,000 now names an instalment that is gone, yet the loan's total stays as it was;
    // just the row is missing.
    EXPECT_EQ(r.loan_rows[0].paid_principal_as_of, 4'000'000);
    EXPECT_EQ(r.loan_rows[0].installment_rows.size(), 3u);
}

TEST_F(LoanBooks, AnUnreadableDueDateOfAKnownLoanFailsTheReport)
{
    {
        Connection c = db->connect();
        c.execute(QStringLiteral("UPDATE loan_installments SET due_date = '' WHERE installment_number = 1"
                                 " AND loan_id = (SELECT id FROM loans WHERE lender = 'بانک ملی')"));
    }
    EXPECT_NO_THROW(report());  // that loan is received after the end
    {
        Connection c = db->connect();
        // Only the first loan has a fourth instalment. It is due after the period, but its loan is
        // known by the end, so its due date has to be readable all the same.
        c.execute(QStringLiteral("UPDATE loan_installments SET due_date = '' WHERE installment_number = 4"));
    }
    EXPECT_EQ(refusal_of([&] { report(); }), QStringLiteral("تاریخ معتبر نیست."));
    // The shorter call must refuse with the same message and not return figures that lack the
    // instalment.
    EXPECT_EQ(refusal_of([&] { db->reports().loan_figures(jdate(1403, 3, 1), jdate(1403, 3, 31)); }),
              QStringLiteral("تاریخ معتبر نیست."));
}

// The period's payments come newest first and, on one day, by id from the
// highest, with the number of the instalment each names (of a loan received
// after the end too; 0 for none or an id without a row), whether the period
// holds every payment (read in stored order) or not (read by the date index).
TEST(LoanReportPayments, NewestFirstThenByIdWithTheirInstalmentNumbers)
{
    for (const bool one_before : {false, true}) {
        // Both rounds expect the same five payments, so each has to begin with an empty store.
        auto db = shared_store(QStringLiteral("loan-payment-order"));
        std::vector<qint64> ids;
        {
            Connection c = db->connect();
            const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
            const qint64 loan = insert_loan(c, QStringLiteral("بانک ملت"), jdate(1403, 1, 1), 9'000'000, 0, bank);
            const qint64 first = insert_installment(c, loan, 1, jdate(1403, 3, 10), 1'000'000, 0);
            const qint64 second = insert_installment(c, loan, 2, jdate(1403, 3, 20), 1'000'000, 0);
            const qint64 later = insert_loan(c, QStringLiteral("بانک ملی"), jdate(1403, 4, 1), 1'000'000, 0, bank);
            const qint64 of_later = insert_installment(c, later, 7, jdate(1403, 5, 1), 1'000'000, 0);
            // One payment before the period is enough for the period no longer to hold them all.
            // Its amount of 1 would make the total 501 if it were counted.
            if (one_before) insert_loan_payment(c, loan, std::nullopt, jdate(1403, 2, 1), 1, 0, bank);
            ids.push_back(insert_loan_payment(c, loan, second, jdate(1403, 3, 20), 100, 0, bank));
            ids.push_back(insert_loan_payment(c, loan, first, jdate(1403, 3, 10), 100, 0, bank));
            ids.push_back(insert_loan_payment(c, loan, std::nullopt, jdate(1403, 3, 20), 100, 0, bank));
            // The payment is of the first loan but names an instalment of the other. Its number 7
            // must be found by the instalment's id alone.
            ids.push_back(insert_loan_payment(c, loan, of_later, jdate(1403, 3, 15), 100, 0, bank));
            // No instalment has this id, so the number shown must be 0, as for a payment that
            // names none.
            ids.push_back(insert_loan_payment(c, loan, of_later + 100, jdate(1403, 3, 15), 100, 0, bank));
        }
        const LoanReport r = db->reports().loan_report(jdate(1403, 3, 1), jdate(1403, 3, 31));
        // On 1403/03/20 the third payment stored precedes the first, on 03/15 the fifth precedes
        // the fourth, and the one of 03/10 comes last. The order of storing, 0 to 4, thus differs
        // from the order expected.
        const std::vector<std::pair<qint64, qint64>> expected = {
            {ids[2], 0}, {ids[0], 2}, {ids[4], 0}, {ids[3], 7}, {ids[1], 1}};
        std::vector<std::pair<qint64, qint64>> got;
        for (const LoanPaymentReportRow& row : r.payment_rows) {
            got.emplace_back(row.payment.id, row.installment_number);
            EXPECT_EQ(row.payment.account_name, QStringLiteral("بانک")) << one_before;
        }
        EXPECT_EQ(got, expected) << one_before;
        EXPECT_EQ(r.payment_total, 500) << one_before;
    }
}

}  // namespace
