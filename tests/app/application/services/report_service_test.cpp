/*
 * Checks the period handling that the reports share: refusing a reversed or invalid date, finding
 * the previous period for comparison, and setting the bounds of the selectable dates. The fixture
 * offers a service over a database with no rows of its own, and each test inserts just the sales
 * it needs through a separate connection before asking for a report. The last test requests the
 * whole set at once and checks that the period and the comparison flag reach its parts.
 */
#include "app/application/services/report_service.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

namespace {

const QString START_AFTER_END = QStringLiteral("تاریخ شروع نمیتواند بعد از تاریخ پایان باشد.");

class Reports : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("report-service"));
        service = std::make_unique<ReportService>(std::make_shared<ReportRepository>(db));
    }

    std::shared_ptr<Database> db;
    std::unique_ptr<ReportService> service;
};

TEST_F(Reports, AStartAfterTheEndIsRefusedBeforeAnyRead)
{
    // A closed store fails every read, so the refusal shows that nothing was read.
    db->close();
    const QString from = jdate(1403, 2, 2), to = jdate(1403, 2, 1);
    EXPECT_EQ(refusal_of([&] { service->check_report(from, to); }), START_AFTER_END);
    EXPECT_EQ(refusal_of([&] { service->sales_report(from, to); }), START_AFTER_END);
    EXPECT_EQ(refusal_of([&] { service->insurance_report(from, to, false); }), START_AFTER_END);
    // Calls the repository directly, so the period check has to exist below the service as well.
    EXPECT_EQ(refusal_of([&] { service->repository()->sales_report(from, to); }), START_AFTER_END);
    // A single date has no order to check, but month 13 does not exist, and this gives a different
    // message.
    EXPECT_EQ(refusal_of([&] { service->financial_position(QStringLiteral("۱۴۰۳/۱۳/۰۱")); }), QStringLiteral("تاریخ معتبر نیست."));
}

TEST_F(Reports, WithoutComparisonThereAreNoPreviousPeriodKeys)
{
    // The last argument switches the comparison off; leaving it out, as the next test does, asks
    // for one.
    const SalesReport r = service->sales_report(jdate(1403, 4, 1), jdate(1403, 4, 2), false);
    EXPECT_TRUE(r.comparison.empty());
    EXPECT_FALSE(r.previous_period);
}

TEST_F(Reports, ComparisonWithThePreviousPeriodOfEqualLength)
{
    {
        Connection c = db->connect();
        insert_sale(c, {.date = jdate(1403, 4, 1), .cash = 3'000'000});
        // One day before the period begins, so this sale can enter the report only as part of the
        // previous period. Its net is 2,000,000 less 500,000 in returns, or 1,500,000.
        insert_sale(c, {.date = jdate(1403, 3, 31), .cash = 2'000'000, .returns = 500'000});
    }
    const SalesReport r = service->sales_report(jdate(1403, 4, 1), jdate(1403, 4, 2));
    ASSERT_TRUE(r.previous_period);
    // Two days are compared with the two days just before them. Month 3 has 31 days, so the period
    // from 04/01 to 04/02 is matched with 03/30 to 03/31.
    EXPECT_EQ(r.previous_period->date_from, jdate(1403, 3, 30));
    EXPECT_EQ(r.previous_period->date_to, jdate(1403, 3, 31));
    QStringList keys;
    for (const ComparisonEntry& e : r.comparison) keys << e.key;
    // Compares the whole list, so the order of the keys matters as well as their presence.
    EXPECT_EQ(keys, QStringList({"net_sales", "cash_sales", "pos_sales", "insurance_sales", "discounts", "returns",
                                 "daily_average"}));
    const ComparisonEntry* net = r.entry(QStringLiteral("net_sales"));
    EXPECT_EQ(net->current, 3'000'000);
    EXPECT_EQ(net->previous, 1'500'000);
    // From 1,500,000 to 3,000,000 is a rise of 1,500,000, or 100 percent. Returns fall from
    // 500,000 to nothing, giving -100. Card sales are zero in both periods and must give 0 rather
    // than a division by zero.
    EXPECT_EQ(net->percent, 100.0);
    EXPECT_EQ(r.entry(QStringLiteral("returns"))->percent, -100.0);
    EXPECT_EQ(r.entry(QStringLiteral("pos_sales"))->percent, 0.0);
}

TEST_F(Reports, DateBoundsSpanTheReadableDatesAndReachToday)
{
    const DateBounds empty = service->date_bounds();
    const LocalDateKey today = today_local_key();
    // Without data the range runs from the first day of the current month to today.
    EXPECT_EQ(empty.first, jdate(today.year, today.month, 1));
    EXPECT_EQ(empty.last, local_key_text(today));
    {
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        insert_sale(c, {.date = QStringLiteral("۱۳۹۰/۱۳/۰۱")});  // no such month: ignored
        insert_sale(c, {.date = jdate(1399, 2, 3)});
        // Account movements count as well as sales, and a date far ahead moves the upper bound
        // past today. The earliest readable sale sets the lower one.
        insert_movement(c, bank, 1, jdate(1499, 1, 1));
    }
    const DateBounds bounds = service->date_bounds();
    EXPECT_EQ(bounds.first, jdate(1399, 2, 3));
    EXPECT_EQ(bounds.last, jdate(1499, 1, 1));
}

}  // namespace

TEST_F(Reports, TheSetOfNineRefusesABadPeriodAndCarriesEachReportOfThePeriod)
{
    EXPECT_EQ(refusal_of([&] { service->report_set(jdate(1403, 2, 2), jdate(1403, 2, 1), true); }), START_AFTER_END);
    {
        Connection c = db->connect();
        insert_sale(c, {.date = jdate(1403, 4, 1), .cash = 3'000'000});
    }
    const ReportSet set = service->report_set(jdate(1403, 4, 1), jdate(1403, 4, 30), false);
    EXPECT_EQ(set.overview.date_from, jdate(1403, 4, 1));
    // The financial position describes a single day, so it takes the end of the period as its
    // date.
    EXPECT_EQ(set.financial_position.as_of, jdate(1403, 4, 30));
    EXPECT_EQ(set.sales_report.net_sales, 3'000'000);
    EXPECT_TRUE(set.overview.comparison.empty());
    EXPECT_TRUE(set.sales_report.comparison.empty());
    // The same period with the flag on must bring the comparison back, which shows that the empty
    // lists above came from the flag and not from missing earlier sales.
    EXPECT_FALSE(service->report_set(jdate(1403, 4, 1), jdate(1403, 4, 30), true).sales_report.comparison.empty());
}
