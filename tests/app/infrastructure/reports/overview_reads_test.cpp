// The period overview reads a period that holds most invoices in one pass over
// each table, and a narrow one through the date index; both give the same report.
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Every supplier and invoice figure and the day rows, one line each.
QStringList lines_of(const PeriodOverview& r)
{
    QStringList lines;
    for (const SupplierSummary& s : r.supplier_rows) {
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(s.rank)
                     .arg(s.company_name)
                     .arg(s.invoice_count)
                     .arg(s.purchase_total)
                     .arg(s.paid_total)
                     .arg(s.remaining_total)
                     .arg(s.discount_total)
                     .arg(s.settled_count)
                     .arg(s.average_settlement_days.value_or(-1));
        for (const OverviewInvoiceRow& i : s.invoice_rows)
            lines << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(i.id)
                         .arg(i.invoice_number, i.invoice_date)
                         .arg(i.paid_amount)
                         .arg(i.discount_amount)
                         .arg(i.remaining_amount)
                         .arg(i.due_date, i.overdue ? QStringLiteral("overdue") : QStringLiteral("-"));
    }
    for (const OverviewDayRow& d : r.daily_rows)
        lines << QStringLiteral("%1 %2 %3 %4 %5").arg(d.date).arg(d.purchases).arg(d.cash_inflow).arg(d.cash_outflow).arg(d.sales);
    lines << QStringLiteral("%1 %2 %3 %4").arg(r.purchases).arg(r.invoice_paid).arg(r.invoice_remaining).arg(r.counts.invoices);
    return lines;
}

TEST(OverviewReads, AWidePeriodAndANarrowOneGiveTheSameInvoicesAndSettlements)
{
    Database db = fresh_store(QStringLiteral("overview-reads"));
    qint64 alef = 0, be = 0, bank = 0;
    {
        Connection c = db.connect();
        bank = insert_account_row(c, QStringLiteral("بانک"));
        alef = insert_company(c, QStringLiteral("الف"));
        be = insert_company(c, QStringLiteral("ب"));
        // Two invoices on one day (newest id first), one paid with a discount after the end,
        // one settled by a cleared planned cheque, one by a cleared legacy cheque.
        const qint64 first = insert_invoice(c, alef, QStringLiteral("A-1"), jdate(1403, 3, 6), 2'000'000, 5);
        const qint64 second = insert_invoice(c, alef, QStringLiteral("A-2"), jdate(1403, 3, 6), 1'000'000);
        const qint64 third = insert_invoice(c, be, QStringLiteral("B-1"), jdate(1403, 3, 20), 4'000'000);
        insert_invoice_payment(c, first, 1'900'000, 100'000, jdate(1403, 4, 2));
        insert_invoice_payment(c, second, 400'000, 0, jdate(1403, 3, 8));
        insert_planned_check(c, be, bank,
                             {.number = QStringLiteral("P-1"), .amount = 4'000'000, .due_date = jdate(1403, 3, 25),
                              .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 3, 26)},
                             {{third, 4'000'000}});
        insert_legacy_check(c, second,
                            bank, {.number = QStringLiteral("L-1"), .amount = 600'000, .due_date = jdate(1403, 3, 9),
                                   .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 3, 10)});
        // A day of transfers only counts its movements but gives no day row.
        insert_movement(c, bank, -70'000, jdate(1403, 3, 12), QStringLiteral("internal_transfer_out"));
        insert_movement(c, bank, 90'000, jdate(1403, 3, 14));
    }
    const QString from = jdate(1403, 3, 1), to = jdate(1403, 3, 31);
    const PeriodOverview wide = db.reports().overview(from, to);
    EXPECT_EQ(wide.counts.transactions, 2);
    EXPECT_EQ(wide.cash_inflow, 90'000);
    EXPECT_EQ(wide.cash_outflow, 0);
    for (const OverviewDayRow& d : wide.daily_rows) EXPECT_NE(d.date, jdate(1403, 3, 12));
    ASSERT_EQ(wide.supplier_rows.size(), 2u);
    ASSERT_EQ(wide.supplier_rows[1].invoice_rows.size(), 2u);
    EXPECT_EQ(wide.supplier_rows[1].invoice_rows[0].invoice_number, QStringLiteral("A-2"));
    EXPECT_EQ(wide.supplier_rows[1].invoice_rows[0].remaining_amount, 0);
    EXPECT_EQ(wide.supplier_rows[1].discount_total, 100'000);

    {
        // Enough invoices outside the period, with their payments, that the period becomes narrow.
        Connection c = db.connect();
        for (int i = 0; i < 8; ++i) {
            const qint64 id = insert_invoice(c, i % 2 ? alef : be, QStringLiteral("X-%1").arg(i), jdate(1402, 1 + i, 1),
                                             500'000);
            insert_invoice_payment(c, id, 500'000, 0, jdate(1403, 3, 7));
        }
    }
    EXPECT_EQ(lines_of(db.reports().overview(from, to)), lines_of(wide));
}

}  // namespace
