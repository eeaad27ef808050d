#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

class SalesReportBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("sales-report"));
        Connection c = db->connect();
        const qint64 terminal = insert_account_row(c, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"), QStringLiteral("bank"));
        // Two shifts on one day.
        const qint64 morning = insert_sale(c, {.date = jdate(1403, 4, 1), .is_shift = true,
                                               .shift_name = QStringLiteral(" صبح "), .operator_name = QStringLiteral("علی"),
                                               .opening_cash = 1'000'000, .cash = 3'000'000, .pos = 2'000'000,
                                               .insurance = 1'000'000, .returns = 200'000, .closing_cash = 3'700'000});
        insert_pos_line(c, morning, terminal, bank, 2'000'000);
        insert_claim(c, morning, QStringLiteral("تأمین"), 1'000'000, QString(), 400'000);
        // A record from before terminal lines: its terminal is its pos account.
        insert_sale(c, {.date = jdate(1403, 4, 1), .is_shift = true, .shift_name = QStringLiteral("عصر"),
                        .operator_name = QStringLiteral("رضا"), .pos = 200'000, .closing_cash = 50'000,
                        .pos_account_id = terminal});
        // A whole day without a count: its expected cash is all short.
        insert_sale(c, {.date = jdate(1403, 4, 2), .cash = 4'000'003, .discounts = 100'000});
        insert_sale(c, {.date = QStringLiteral("۱۴۰۳/۰۴/۳۲"), .cash = 999});  // no such day
        insert_sale(c, {.date = jdate(1403, 6, 1), .cash = 5});                 // after the period
    }

    SalesReport report() const { return db->reports().sales_report(jdate(1403, 4, 1), jdate(1403, 5, 31)); }

    std::shared_ptr<Database> db;
};

TEST_F(SalesReportBooks, TotalsAndCashControl)
{
    const SalesReport r = report();
    EXPECT_EQ(r.cash_sales, 7'000'003);
    EXPECT_EQ(r.pos_sales, 2'200'000);
    EXPECT_EQ(r.insurance_sales, 1'000'000);
    EXPECT_EQ(r.returns, 200'000);
    EXPECT_EQ(r.discounts, 100'000);
    EXPECT_EQ(r.net_sales, 10'000'003);  // discounts are not subtracted
    EXPECT_EQ(r.record_count, 3);
    EXPECT_EQ(r.shift_record_count, 2);
    EXPECT_EQ(r.day_count, 2);
    EXPECT_EQ(r.daily_average, 5'000'002);  // 5,000,001.5 half to even
    EXPECT_EQ(r.cash_difference, -4'050'003);
    EXPECT_EQ(r.cash_shortage, 4'100'003);
    EXPECT_EQ(r.cash_excess, 50'000);
    const SaleRecord& morning = r.daily_rows[1].records[0];
    EXPECT_EQ(morning.expected_cash, 3'800'000);  // opening + cash − returns
    EXPECT_EQ(morning.cash_difference, -100'000);
    ASSERT_TRUE(r.best_day && r.worst_day);
    EXPECT_EQ(r.best_day->date, jdate(1403, 4, 1));
    EXPECT_EQ(r.best_day->net, 6'000'000);
    EXPECT_EQ(r.worst_day->date, jdate(1403, 4, 2));
}

TEST_F(SalesReportBooks, DayShiftTerminalInsurerAndMonthRows)
{
    const SalesReport r = report();
    ASSERT_EQ(r.daily_rows.size(), 2u);
    EXPECT_EQ(r.daily_rows[0].date, jdate(1403, 4, 2));
    EXPECT_EQ(r.daily_rows[1].shift_count, 2);

    ASSERT_EQ(r.shift_rows.size(), 3u);
    EXPECT_EQ(r.shift_rows[0].name, QStringLiteral("صبح"));
    EXPECT_EQ(r.shift_rows[0].operator_names, QStringLiteral("علی"));
    EXPECT_EQ(r.shift_rows[0].net, 5'800'000);
    EXPECT_EQ(r.shift_rows[1].name, QStringLiteral("فروش روزانه بدون شیفت"));
    EXPECT_EQ(r.shift_rows[1].operator_names, QStringLiteral("—"));
    EXPECT_EQ(r.shift_rows[2].name, QStringLiteral("عصر"));

    ASSERT_EQ(r.pos_rows.size(), 2u);
    EXPECT_EQ(r.pos_rows[0].name, QStringLiteral("کارتخوان ← بانک"));
    EXPECT_EQ(r.pos_rows[0].amount, 2'000'000);
    EXPECT_EQ(r.pos_rows[1].name, QStringLiteral("کارتخوان"));
    EXPECT_EQ(r.pos_rows[1].amount, 200'000);
    ASSERT_EQ(r.pos_daily_rows.size(), 2u);
    EXPECT_EQ(r.pos_daily_rows[0].destination_account_name, QStringLiteral("ثبت قدیمی"));
    EXPECT_EQ(r.pos_daily_rows[0].shift_names, QStringLiteral("عصر"));
    EXPECT_EQ(r.pos_daily_rows[1].destination_account_name, QStringLiteral("بانک"));
    EXPECT_EQ(r.pos_daily_rows[1].date_key, (LocalDateKey{1403, 4, 1}));

    ASSERT_EQ(r.insurer_rows.size(), 1u);
    EXPECT_EQ(r.insurer_rows[0].received, 400'000);
    EXPECT_EQ(r.insurer_rows[0].remaining, 600'000);

    ASSERT_EQ(r.month_rows.size(), 1u);
    EXPECT_EQ(r.month_rows[0].month, QStringLiteral("۱۴۰۳/۰۴"));
    EXPECT_EQ(r.month_rows[0].day_count, 2);
    EXPECT_EQ(r.month_rows[0].daily_average, 5'000'002);
}

TEST(SalesReport, EqualDaysMakeTheLaterOneBestAndWorstAndEmptyPeriodsGiveNone)
{
    auto db = shared_store(QStringLiteral("sales-report-ties"));
    {
        Connection c = db->connect();
        insert_sale(c, {.date = jdate(1403, 4, 1), .cash = 500});
        insert_sale(c, {.date = jdate(1403, 4, 2), .cash = 500});
    }
    const SalesReport r = db->reports().sales_report(jdate(1403, 4, 1), jdate(1403, 4, 2));
    EXPECT_EQ(r.best_day->date, jdate(1403, 4, 2));
    EXPECT_EQ(r.worst_day->date, jdate(1403, 4, 2));
    const SalesReport empty = db->reports().sales_report(jdate(1403, 5, 1), jdate(1403, 5, 2));
    EXPECT_EQ(empty.net_sales, 0);
    EXPECT_EQ(empty.daily_average, 0);
    EXPECT_FALSE(empty.best_day || empty.worst_day);
    EXPECT_TRUE(empty.daily_rows.empty() && empty.shift_rows.empty() && empty.month_rows.empty());
}

}  // namespace
