/*
 * Checks the insurance report of a period: the claims registered in it, the receipts dated in it,
 * and what was outstanding, overdue or due soon at its end. A claim takes its day from its sale,
 * so the tests insert a sale, then the claim on it, then any receipts. Two tests read a small
 * fixture in detail; the others build their own stores to try period edges, odd date texts and an
 * empty store. Where many claims are summed, the amounts double from one to the next, so a total
 * shows which claims went into it.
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

class InsuranceBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("insurance-report"));
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        // Stores a sale and a claim for the sale's whole insurance amount, and returns the claim's
        // id, which its receipts need.
        auto claim = [&](const QString& sale_date, const QString& insurer, qint64 amount, const QString& due) {
            return insert_claim(c, insert_sale(c, {.date = sale_date, .insurance = amount}), insurer, amount, due);
        };
        const QString alef = QStringLiteral("بیمه الف"), be = QStringLiteral("بیمه ب");
        const qint64 a = claim(jdate(1403, 6, 5), alef, 1'000'000, jdate(1403, 6, 20));
        insert_claim_receipt(c, a, 1'000'000, jdate(1403, 6, 17), bank);  // settled in 12 days
        claim(jdate(1403, 6, 10), alef, 2'000'000, jdate(1403, 6, 29));    // overdue by a day
        const qint64 due_on_end = claim(jdate(1403, 6, 12), be, 500'000, jdate(1403, 6, 30));
        insert_claim_receipt(c, due_on_end, 500'000, jdate(1403, 7, 5), bank);  // after the end
        // Sold before the period, so it is not registered there. The 1,000,000 received in the
        // period still counts among the receipts, and the 2,000,000 left counts as outstanding and
        // overdue.
        const qint64 earlier = claim(jdate(1403, 5, 1), be, 3'000'000, jdate(1403, 5, 20));
        insert_claim_receipt(c, earlier, 1'000'000, jdate(1403, 6, 15), bank);
        const qint64 no_due = claim(jdate(1403, 6, 20), alef, 700'000, QString());
        insert_claim_receipt(c, no_due, 700'000, jdate(1403, 6, 18), bank);  // before its sale date
    }

    // The last day does double duty: it closes the period and is the day on which claims are
    // judged settled, overdue or due soon.
    InsuranceReport report() const { return db->reports().insurance_report(jdate(1403, 6, 1), jdate(1403, 6, 30)); }

    std::shared_ptr<Database> db;
};

TEST_F(InsuranceBooks, FiguresFromReceiptsDatedByTheEnd)
{
    const InsuranceReport r = report();
    // The four sales of the period: 1,000,000, 2,000,000, 500,000 and 700,000.
    EXPECT_EQ(r.registered_count, 4);
    EXPECT_EQ(r.registered_amount, 4'200'000);
    EXPECT_EQ(r.receipt_count, 3);
    EXPECT_EQ(r.receipts_amount, 2'700'000);
    // 2,000,000 and 500,000 from the period, and 2,000,000 left of the earlier claim. The two
    // larger ones are past their due dates; the one due on the end date itself is due soon, not
    // overdue.
    EXPECT_EQ(r.outstanding_count, 3);
    EXPECT_EQ(r.outstanding_amount, 4'500'000);
    EXPECT_EQ(r.overdue_count, 2);
    EXPECT_EQ(r.overdue_amount, 4'000'000);
    EXPECT_EQ(r.due_soon_count, 1);
    EXPECT_EQ(r.due_soon_amount, 500'000);
    // Receipts of the period over claims registered in it, about 64.3 percent. The receipts
    // include money for the earlier claim, so the two sums do not cover the same claims.
    EXPECT_DOUBLE_EQ(r.collection_rate, 2'700'000 * 100.0 / 4'200'000);
    // The receipt dated two days before its sale counts as 0 days. As -2 it would bring the
    // average down to 5.
    EXPECT_EQ(r.average_collection_days, 6.0);  // 12 and 0
}

TEST_F(InsuranceBooks, ClaimStatesInsurersReceiptsAndMonths)
{
    const InsuranceReport r = report();
    struct State {
        QString sale_date, label;
        qint64 remaining, delay;
        bool overdue, due_soon;
        // Empty while the claim is unsettled, which keeps it apart from a claim settled in 0 days.
        std::optional<qint64> settled;
    };
    // The latest sale comes first. The claim sold in the month before has no detail row, although
    // it counts in the outstanding sums.
    const State states[] = {
        {jdate(1403, 6, 20), QStringLiteral("تسویهشده"), 0, 0, false, false, 0},
        {jdate(1403, 6, 12), QStringLiteral("در انتظار وصول"), 500'000, 0, false, true, std::nullopt},
        {jdate(1403, 6, 10), QStringLiteral("معوق"), 2'000'000, 1, true, false, std::nullopt},
        {jdate(1403, 6, 5), QStringLiteral("تسویهشده"), 0, 0, false, false, 12},
    };
    ASSERT_EQ(r.detail_rows.size(), std::size(states));
    for (size_t i = 0; i < std::size(states); ++i) {
        const ClaimState& s = r.detail_rows[i];
        EXPECT_EQ(s.sale_date, states[i].sale_date) << i;
        EXPECT_EQ(s.status_label, states[i].label) << i;
        EXPECT_EQ(s.remaining_as_of, states[i].remaining) << i;
        EXPECT_EQ(s.delay_days, states[i].delay) << i;
        EXPECT_EQ(s.overdue, states[i].overdue) << i;
        EXPECT_EQ(s.due_soon, states[i].due_soon) << i;
        EXPECT_EQ(s.settled_days, states[i].settled) << i;
    }
    EXPECT_TRUE(r.detail_rows[1].receipt_rows.empty());  // its receipt is after the end

    ASSERT_EQ(r.insurer_rows.size(), 2u);
    EXPECT_EQ(r.insurer_rows[0].name, QStringLiteral("بیمه الف"));
    EXPECT_EQ(r.insurer_rows[0].claim_count, 3);
    EXPECT_EQ(r.insurer_rows[0].received, 1'700'000);
    EXPECT_EQ(r.insurer_rows[0].overdue_amount, 2'000'000);
    // All three claims of this insurer were sold in the period: 1,700,000 received of 3,700,000,
    // about 45.9 percent.
    EXPECT_DOUBLE_EQ(r.insurer_rows[0].collection_rate, 1'700'000 * 100.0 / 3'700'000);
    EXPECT_EQ(r.insurer_rows[0].average_collection_days, 6.0);
    // This insurer has no claim settled by the end, so the average is missing rather than 0.
    EXPECT_EQ(r.insurer_rows[1].average_collection_days, std::nullopt);

    ASSERT_EQ(r.receipt_rows.size(), 3u);
    EXPECT_EQ(r.receipt_rows[0].date, jdate(1403, 6, 18));
    // The newest receipt is first, and a receipt stored without notes shows a dash.
    EXPECT_EQ(r.receipt_rows[0].notes, QStringLiteral("—"));
    EXPECT_EQ(r.receipt_rows[0].account_name, QStringLiteral("بانک"));
    // The earlier claim's sale month gets no row, while its receipt counts in the month it came
    // in. The change is 4,200,000 less 2,700,000.
    ASSERT_EQ(r.month_rows.size(), 1u);
    EXPECT_EQ(r.month_rows[0].claims, 4'200'000);
    EXPECT_EQ(r.month_rows[0].receipts, 2'700'000);
    EXPECT_EQ(r.month_rows[0].net_receivable_change, 1'500'000);
}

// A claim is the period's by its sale's day as read, on either edge and in
// any written form; one sold before it still counts at the end, one after it nowhere.
TEST(InsuranceReport, ClaimsOfThePeriodAreThoseSoldOnItsDaysWhateverTheirDatesText)
{
    struct Case {
        QString sale_date;
        // A claim of the period is also known by the end, but not the other way round: one sold on
        // 1403/05/31 is outstanding without being registered.
        bool of_period, known_by_end;
    };
    const Case cases[] = {
        {jdate(1403, 6, 1), true, true},
        {jdate(1403, 6, 30), true, true},
        {QStringLiteral("1403/06/05"), true, true},
        {jdate(1403, 5, 31), false, true},
        {jdate(1403, 7, 1), false, false},
        {QStringLiteral("۱۴۰۳/۰۶/۱۰x"), false, false},
    };
    auto db = shared_store(QStringLiteral("insurance-report-edges"));
    qint64 registered = 0, outstanding = 0;
    std::vector<qint64> listed;
    {
        Connection c = db->connect();
        // Doubling from 1,000 gives each set of claims its own sum. Here 1,000, 2,000 and 4,000
        // are registered, 7,000 in all, and the 8,000 sold before the period makes 15,000
        // outstanding.
        qint64 amount = 1'000;
        for (const Case& k : cases) {
            // The due date is long after the end and there are no receipts, so a claim known by
            // the end is outstanding in full.
            const qint64 id = insert_claim(c, insert_sale(c, {.date = k.sale_date, .insurance = amount}),
                                           QStringLiteral("بیمه"), amount, jdate(1403, 9, 1));
            if (k.of_period) {
                registered += amount;
                listed.push_back(id);
            }
            if (k.known_by_end) outstanding += amount;
            amount *= 2;
        }
    }
    const InsuranceReport r = db->reports().insurance_report(jdate(1403, 6, 1), jdate(1403, 6, 30));
    EXPECT_EQ(r.registered_count, qint64(listed.size()));
    EXPECT_EQ(r.registered_amount, registered);
    EXPECT_EQ(r.outstanding_amount, outstanding);
    std::vector<qint64> details;
    for (const ClaimState& s : r.detail_rows) details.push_back(s.claim.id);
    // The listed ids are in order of insertion while the report has an order of its own, so the
    // ids are sorted before the comparison.
    std::sort(details.begin(), details.end());
    EXPECT_EQ(details, listed);
}

// The figures of every claim known by the end, over books with receipts in
// part, in full, beyond the amount, after the end and under odd date texts,
// for periods ending before, among and after them.
TEST(InsuranceReport, FiguresAtTheEndGiveBackWhatCameAfterItWhateverTheDatesText)
{
    auto db = shared_store(QStringLiteral("insurance-report-at-end"));
    {
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        auto claim = [&](const QString& sale_date, qint64 amount, const QString& due) {
            return insert_claim(c, insert_sale(c, {.date = sale_date, .insurance = amount}), QStringLiteral("بیمه"),
                                amount, due);
        };
        auto receipt = [&](qint64 claim_id, qint64 amount, const QString& date) {
            insert_claim_receipt(c, claim_id, amount, date, bank);
        };
        // Settled in two steps around 1403/06/30: 600 is left on that day and nothing on
        // 1403/07/30.
        const qint64 part = claim(jdate(1403, 6, 2), 1'000, jdate(1403, 6, 20));
        receipt(part, 400, jdate(1403, 6, 10));
        receipt(part, 600, jdate(1403, 7, 5));
        receipt(claim(jdate(1403, 6, 3), 2'000, jdate(1403, 7, 15)), 2'000, jdate(1403, 6, 25));
        // The extra 1,000 does not lower the outstanding sum, because the remainder stops at 0,
        // but the received amount keeps the full 5,000.
        receipt(claim(jdate(1403, 5, 20), 4'000, jdate(1403, 6, 10)), 5'000, jdate(1403, 6, 1));  // beyond its amount
        receipt(claim(jdate(1403, 6, 15), 8'000, jdate(1403, 7, 20)), 8'000, jdate(1403, 7, 2));
        receipt(claim(jdate(1403, 7, 5), 16'000, jdate(1403, 8, 1)), 16'000, jdate(1403, 6, 28));  // before its sale
        claim(jdate(1403, 7, 10), 32'000, jdate(1403, 8, 10));
        // Without a due date it stays outstanding and is never overdue: at the end of 1403 the
        // overdue sum is lower than the outstanding one by its remaining 54,000.
        const qint64 ascii = claim(QStringLiteral("1403/06/05"), 64'000, QString());
        receipt(ascii, 10'000, QStringLiteral("1403/07/05"));
        // An ASCII due date is read as a day like the others, so this claim is due soon on
        // 1403/06/30, with its full 128,000 since the receipt takes nothing off.
        receipt(claim(jdate(1403, 6, 20), 128'000, QStringLiteral("1403/07/10")), 28'000, QStringLiteral("x"));
        // The sale text is no day, so the claim is in no count or sum of claims, but its receipt
        // of 100,000 is still among the period's receipts.
        receipt(claim(QStringLiteral("۱۴۰۳/۰۶/۱۰x"), 256'000, jdate(1403, 6, 25)), 100'000, jdate(1403, 6, 12));
        receipt(claim(jdate(1403, 4, 10), 512'000, jdate(1403, 9, 15)), 12'000, jdate(1403, 5, 1));
        claim(jdate(1403, 6, 30), 1'024'000, jdate(1403, 6, 30));
        receipt(claim(jdate(1403, 6, 25), 2'048'000, jdate(1403, 7, 25)), 2'048'000, jdate(1403, 6, 24));
        claim(jdate(1403, 6, 1), 4'096'000, QStringLiteral("1403/06/01"));
    }
    struct Case {
        QString from, to;
        qint64 outstanding_count, outstanding_amount, overdue_count, overdue_amount, due_soon_count, due_soon_amount;
        std::optional<double> average_days;
        qint64 registered_count, receipt_count, receipts_amount, detail_received;
    };
    // In the first row 600, 8,000, 64,000, 128,000, 500,000, 1,024,000 and 4,096,000 are
    // outstanding. The settled claims took 22, 12 and 0 days, and 34 over 3 is 11.3. The second
    // row has the same end, so its state figures are equal and the figures of the period alone
    // differ.
    const Case cases[] = {
        // Received after the end: 600 of the first claim, 8,000 in full, 10,000 under an ASCII text; "x" never.
        {jdate(1403, 6, 1), jdate(1403, 6, 30), 7, 5'820'600, 2, 4'096'600, 3, 1'160'000, 11.3, 8, 6, 2'171'400, 2'050'400},
        {jdate(1403, 6, 25), jdate(1403, 6, 30), 7, 5'820'600, 2, 4'096'600, 3, 1'160'000, 11.3, 2, 2, 18'000, 2'048'000},
        {jdate(1403, 7, 1), jdate(1403, 7, 30), 6, 5'834'000, 3, 5'248'000, 1, 32'000, 14.3, 2, 3, 18'600, 16'000},
        {jdate(1403, 1, 1), jdate(1403, 12, 30), 6, 5'834'000, 5, 5'780'000, 0, 0, 14.3, 12, 10, 2'202'000, 2'102'000},
        {jdate(1403, 5, 1), jdate(1403, 5, 31), 2, 504'000, 0, 0, 1, 4'000, std::nullopt, 1, 1, 12'000, 0},
        {jdate(1402, 1, 1), jdate(1402, 1, 31), 0, 0, 0, 0, 0, 0, std::nullopt, 0, 0, 0, 0},
    };
    // Reads a new report on each call, so the same check serves again after the store is changed
    // further down.
    auto check = [&](const Case& k) {
        SCOPED_TRACE(k.from.toStdString() + " " + k.to.toStdString());
        const InsuranceReport r = db->reports().insurance_report(k.from, k.to);
        qint64 detail_received = 0;
        // Sums what each listed claim had received by the end, including receipts from before the
        // period: from 1403/06/25 on it is 2,048,000, received on the 24th.
        for (const ClaimState& s : r.detail_rows) detail_received += s.received_as_of;
        EXPECT_EQ(r.outstanding_count, k.outstanding_count);
        EXPECT_EQ(r.outstanding_amount, k.outstanding_amount);
        EXPECT_EQ(r.overdue_count, k.overdue_count);
        EXPECT_EQ(r.overdue_amount, k.overdue_amount);
        EXPECT_EQ(r.due_soon_count, k.due_soon_count);
        EXPECT_EQ(r.due_soon_amount, k.due_soon_amount);
        // An exact comparison, so the report has to round to one decimal: 86 days over 6 claims
        // give 14.3.
        EXPECT_EQ(r.average_collection_days, k.average_days);
        EXPECT_EQ(r.registered_count, k.registered_count);
        EXPECT_EQ(r.receipt_count, k.receipt_count);
        EXPECT_EQ(r.receipts_amount, k.receipts_amount);
        EXPECT_EQ(detail_received, k.detail_received);
    };
    for (const Case& k : cases) check(k);

    // Without the ASCII sale text, which sorts before every other, a period can
    // start before every sale; one written "۱۴۰۲/۲/۵" sorts after Esfand's
    // first day but is a day before it.
    db->write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM daily_sales WHERE sale_date = '1403/06/05'")); });
    const Case holding_every_claim[] = {
        {jdate(1403, 1, 1), jdate(1403, 6, 30), 6, 5'756'600, 2, 4'096'600, 3, 1'160'000, 11.3, 9, 7, 2'183'400, 2'067'400},
        {jdate(1403, 1, 1), jdate(1403, 12, 30), 5, 5'780'000, 5, 5'780'000, 0, 0, 14.3, 11, 9, 2'192'000, 2'092'000},
        {jdate(1400, 1, 1), jdate(1400, 12, 29), 0, 0, 0, 0, 0, 0, std::nullopt, 0, 0, 0, 0},
    };
    for (const Case& k : holding_every_claim) check(k);
    {
        Connection c = db->connect();
        // Due in 1402 and never paid, so it adds 8,192,000 to both the outstanding and the overdue
        // sum.
        insert_claim(c, insert_sale(c, {.date = QStringLiteral("۱۴۰۲/۲/۵"), .insurance = 8'192'000}), QStringLiteral("بیمه"),
                     8'192'000, jdate(1402, 3, 1));
    }
    // The registered count alone tells the two rows apart. By text the short date would fall
    // inside the first period; by day it does not, so 9 claims are registered there and 10 from
    // the start of 1402.
    const Case after_a_day_written_short[] = {
        {jdate(1402, 12, 1), jdate(1403, 6, 30), 7, 13'948'600, 3, 12'288'600, 3, 1'160'000, 11.3, 9, 7, 2'183'400, 2'067'400},
        {jdate(1402, 1, 1), jdate(1403, 6, 30), 7, 13'948'600, 3, 12'288'600, 3, 1'160'000, 11.3, 10, 7, 2'183'400, 2'067'400},
    };
    for (const Case& k : after_a_day_written_short) check(k);
}

TEST(InsuranceReport, NoClaimsGiveZerosAndNoAverage)
{
    auto db = shared_store(QStringLiteral("insurance-report-empty"));
    const InsuranceReport r = db->reports().insurance_report(jdate(1403, 1, 1), jdate(1403, 1, 31));
    EXPECT_EQ(r.registered_amount + r.receipts_amount + r.outstanding_amount, 0);
    // With nothing registered there is no amount to divide by, so the rate is given as 0 while the
    // average is left empty.
    EXPECT_EQ(r.collection_rate, 0.0);
    EXPECT_EQ(r.average_collection_days, std::nullopt);
    EXPECT_TRUE(r.detail_rows.empty() && r.insurer_rows.empty() && r.receipt_rows.empty() && r.month_rows.empty());
}

}  // namespace
