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
        auto claim = [&](const QString& sale_date, const QString& insurer, qint64 amount, const QString& due) {
            return insert_claim(c, insert_sale(c, {.date = sale_date, .insurance = amount}), insurer, amount, due);
        };
        const QString alef = QStringLiteral("بیمه الف"), be = QStringLiteral("بیمه ب");
        const qint64 a = claim(jdate(1403, 6, 5), alef, 1'000'000, jdate(1403, 6, 20));
        insert_claim_receipt(c, a, 1'000'000, jdate(1403, 6, 17), bank);  // settled in 12 days
        claim(jdate(1403, 6, 10), alef, 2'000'000, jdate(1403, 6, 29));    // overdue by a day
        const qint64 due_on_end = claim(jdate(1403, 6, 12), be, 500'000, jdate(1403, 6, 30));
        insert_claim_receipt(c, due_on_end, 500'000, jdate(1403, 7, 5), bank);  // after the end
        const qint64 earlier = claim(jdate(1403, 5, 1), be, 3'000'000, jdate(1403, 5, 20));
        insert_claim_receipt(c, earlier, 1'000'000, jdate(1403, 6, 15), bank);
        const qint64 no_due = claim(jdate(1403, 6, 20), alef, 700'000, QString());
        insert_claim_receipt(c, no_due, 700'000, jdate(1403, 6, 18), bank);  // before its sale date
    }

    InsuranceReport report() const { return db->reports().insurance_report(jdate(1403, 6, 1), jdate(1403, 6, 30)); }

    std::shared_ptr<Database> db;
};

TEST_F(InsuranceBooks, FiguresFromReceiptsDatedByTheEnd)
{
    const InsuranceReport r = report();
    EXPECT_EQ(r.registered_count, 4);
    EXPECT_EQ(r.registered_amount, 4'200'000);
    EXPECT_EQ(r.receipt_count, 3);
    EXPECT_EQ(r.receipts_amount, 2'700'000);
    EXPECT_EQ(r.outstanding_count, 3);
    EXPECT_EQ(r.outstanding_amount, 4'500'000);
    EXPECT_EQ(r.overdue_count, 2);
    EXPECT_EQ(r.overdue_amount, 4'000'000);
    EXPECT_EQ(r.due_soon_count, 1);
    EXPECT_EQ(r.due_soon_amount, 500'000);
    EXPECT_DOUBLE_EQ(r.collection_rate, 2'700'000 * 100.0 / 4'200'000);
    EXPECT_EQ(r.average_collection_days, 6.0);  // 12 and 0
}

TEST_F(InsuranceBooks, ClaimStatesInsurersReceiptsAndMonths)
{
    const InsuranceReport r = report();
    struct State {
        QString sale_date, label;
        qint64 remaining, delay;
        bool overdue, due_soon;
        std::optional<qint64> settled;
    };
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
    EXPECT_DOUBLE_EQ(r.insurer_rows[0].collection_rate, 1'700'000 * 100.0 / 3'700'000);
    EXPECT_EQ(r.insurer_rows[0].average_collection_days, 6.0);
    EXPECT_EQ(r.insurer_rows[1].average_collection_days, std::nullopt);

    ASSERT_EQ(r.receipt_rows.size(), 3u);
    EXPECT_EQ(r.receipt_rows[0].date, jdate(1403, 6, 18));
    EXPECT_EQ(r.receipt_rows[0].notes, QStringLiteral("—"));
    EXPECT_EQ(r.receipt_rows[0].account_name, QStringLiteral("بانک"));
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
        qint64 amount = 1'000;
        for (const Case& k : cases) {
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
    std::sort(details.begin(), details.end());
    EXPECT_EQ(details, listed);
}

TEST(InsuranceReport, NoClaimsGiveZerosAndNoAverage)
{
    auto db = shared_store(QStringLiteral("insurance-report-empty"));
    const InsuranceReport r = db->reports().insurance_report(jdate(1403, 1, 1), jdate(1403, 1, 31));
    EXPECT_EQ(r.registered_amount + r.receipts_amount + r.outstanding_amount, 0);
    EXPECT_EQ(r.collection_rate, 0.0);
    EXPECT_EQ(r.average_collection_days, std::nullopt);
    EXPECT_TRUE(r.detail_rows.empty() && r.insurer_rows.empty() && r.receipt_rows.empty() && r.month_rows.empty());
}

}  // namespace
