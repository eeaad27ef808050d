// The full set is read on the service's workers; it must carry exactly what
// the reports give one by one, and a failure must reach the caller.
#include "app/application/services/report_service.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/refusal.h"
#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// Flattens a comparison to one text line per entry, in the order given, so two reports can be
// checked with one EXPECT_EQ that covers order, length and values together. An entry without a
// percentage prints -999, which keeps it apart from a real 0.
QStringList comparison_of(const std::vector<ComparisonEntry>& entries)
{
    QStringList lines;
    for (const ComparisonEntry& e : entries)
        lines << QStringLiteral("%1 %2 %3 %4").arg(e.key).arg(e.current).arg(e.previous).arg(e.percent.value_or(-999));
    return lines;
}

// Books with rows in two neighbouring months: month 4 of 1403 is the period asked for and month 3
// feeds its comparison. Each test gets its own fixture object and SetUp run.
class ReportSetBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("report-set"));
        service = std::make_unique<ReportService>(std::make_shared<ReportRepository>(db));
        Connection c = db->connect();
        bank = insert_account_row(c, QStringLiteral("بانک"));
        const qint64 company = insert_company(c, QStringLiteral("پخش"));
        // The id is kept because the cheque below is allocated to this invoice. F-0 lies a month
        // earlier and is the whole of the expected previous purchase total, 5,000,000.
        const qint64 invoice = insert_invoice(c, company, QStringLiteral("F-1"), jdate(1403, 4, 3), 2'000'000);
        insert_invoice(c, company, QStringLiteral("F-0"), jdate(1403, 3, 3), 5'000'000);
        // One cheque of 2,000,000, fully allocated to F-1. Its due date, 1403/04/20, falls inside
        // the period, so the period count expected later is 1.
        insert_planned_check(c, company, bank, {.number = QStringLiteral("C-1"), .amount = 2'000'000, .due_date = jdate(1403, 4, 20)},
                             {{invoice, 2'000'000}});
        // This movement alone makes up the liquid assets the test expects; the 3,000,000 and
        // 1,000,000 cash sales do not add to them.
        insert_movement(c, bank, 9'000'000, jdate(1403, 4, 1));
        insert_sale(c, {.date = jdate(1403, 4, 2), .cash = 3'000'000});
        insert_sale(c, {.date = jdate(1403, 3, 2), .cash = 1'000'000});
        insert_expense(c, bank, {.category = QStringLiteral("اجاره"), .amount = 400'000, .date = jdate(1403, 4, 5)});
        insert_withdrawal(c, bank, QStringLiteral("مالک"), 100'000, jdate(1403, 4, 6));
    }

    std::shared_ptr<Database> db;
    std::unique_ptr<ReportService> service;
    qint64 bank = 0;
};

TEST_F(ReportSetBooks, TheSetCarriesWhatEachReportGivesWithItsComparison)
{
    // Month 4 has 31 days, so both ends of the range are real dates.
    const QString from = jdate(1403, 4, 1), to = jdate(1403, 4, 31);
    for (int round = 0; round < 3; ++round) {  // the workers and their connections are reused
        const ReportSet set = service->report_set(from, to, true);
        EXPECT_EQ(comparison_of(set.overview.comparison), comparison_of(service->overview(from, to).comparison));
        // at(0) throws if no supplier row came back, so an empty table fails the test instead of
        // reading past the end.
        EXPECT_EQ(set.overview.supplier_rows.at(0).previous_purchase_total, 5'000'000);
        EXPECT_EQ(comparison_of(set.sales_report.comparison), comparison_of(service->sales_report(from, to).comparison));
        EXPECT_EQ(comparison_of(set.expense_report.comparison), comparison_of(service->expense_report(from, to).comparison));
        EXPECT_EQ(comparison_of(set.owner_report.comparison), comparison_of(service->owner_report(from, to).comparison));
        EXPECT_EQ(comparison_of(set.profit_loss_report.comparison),
                  comparison_of(service->managerial_profit_loss(from, to).comparison));
        // The period before 1403/04/01 to 1403/04/31 must start at 1403/03/01, where the F-0
        // invoice and the smaller sale belong.
        EXPECT_EQ(set.profit_loss_report.previous_period->date_from, jdate(1403, 3, 1));
        EXPECT_EQ(set.check_report.period_count, 1);
        EXPECT_EQ(set.financial_position.liquid_assets, 9'000'000);  // plain rows: the expense moves no money here
        EXPECT_EQ(set.financial_position.net_financial_position, service->financial_position(to).net_financial_position);
    }
}

TEST_F(ReportSetBooks, AFailureOnAWorkerReachesTheCaller)
{
    {
        // The inner block ends this connection before the set is read.
        Connection c = db->connect();
        // There is no month 13, so the stored due date cannot be read as a date. Plain SQL puts it
        // there without passing through a service.
        c.execute(QStringLiteral("UPDATE planned_checks SET due_date = '۱۴۰۳/۱۳/۰۱'"));
    }
    // The text is compared too, so the caller must get the original message and not just some
    // failure.
    EXPECT_EQ(refusal_of([&] { service->report_set(jdate(1403, 4, 1), jdate(1403, 4, 31), true); }),
              QStringLiteral("تاریخ معتبر نیست."));
}

}  // namespace
