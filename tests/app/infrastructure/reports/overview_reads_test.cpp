// The period overview reads a period that holds most invoices in one pass over
// each table, and a narrow one through the date index; both give the same report.
#include "app/application/services/report_service.h"
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <tuple>

namespace {

// Every supplier and invoice figure and the day rows, one line each.
QStringList lines_of(const Database& db, const PeriodOverview& r)
{
    // Supplier and day figures come from the report passed in, but the invoice lines are read from
    // the store when this is called. To compare with an earlier state of the store, take the lines
    // before changing it.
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
        // The two leading spaces set invoice lines apart from supplier lines, and the id comes
        // first after them; the test of spread ids relies on both.
        for (const OverviewInvoiceRow& i : db.reports().overview_invoice_rows(s.company_id, r.date_from, r.date_to))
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

// The first report is made while all three invoices lie inside the period. Eight outside are then
// added, leaving 3 of 11 inside, and the second report must match the first line for line.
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
        // With the payment of 400,000 this cheque of 600,000 closes A-2 exactly, which is why its
        // remaining amount is expected to be 0 below.
        insert_legacy_check(c, second,
                            bank, {.number = QStringLiteral("L-1"), .amount = 600'000, .due_date = jdate(1403, 3, 9),
                                   .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 3, 10)});
        // A day of transfers only counts its movements but gives no day row.
        insert_movement(c, bank, -70'000, jdate(1403, 3, 12), QStringLiteral("internal_transfer_out"));
        insert_movement(c, bank, 90'000, jdate(1403, 3, 14));
    }
    const QString from = jdate(1403, 3, 1), to = jdate(1403, 3, 31);
    const PeriodOverview wide = db.reports().overview(from, to);
    // The count takes in the transfer of 70,000 and the receipt of 90,000, while the inflow and
    // outflow leave the transfer out. The payments and cheques inserted above add nothing to this
    // count.
    EXPECT_EQ(wide.counts.transactions, 2);
    EXPECT_EQ(wide.cash_inflow, 90'000);
    EXPECT_EQ(wide.cash_outflow, 0);
    for (const OverviewDayRow& d : wide.daily_rows) EXPECT_NE(d.date, jdate(1403, 3, 12));
    ASSERT_EQ(wide.supplier_rows.size(), 2u);
    const std::vector<OverviewInvoiceRow> alef_rows = db.reports().overview_invoice_rows(alef, from, to);
    ASSERT_EQ(alef_rows.size(), 2u);
    // Both invoices share a day, so the one entered later, with the higher id, comes first.
    EXPECT_EQ(alef_rows[0].invoice_number, QStringLiteral("A-2"));
    EXPECT_EQ(alef_rows[0].remaining_amount, 0);
    // Suppliers run by purchases, 4,000,000 before 3,000,000, so index 1 is the supplier of A-1
    // and A-2. The discount counts although it was given on 1403/04/02, after the period's end.
    EXPECT_EQ(wide.supplier_rows[1].discount_total, 100'000);

    {
        // Enough invoices outside the period, with their payments, that the period becomes narrow.
        Connection c = db.connect();
        for (int i = 0; i < 8; ++i) {
            const qint64 id = insert_invoice(c, i % 2 ? alef : be, QStringLiteral("X-%1").arg(i), jdate(1402, 1 + i, 1),
                                             500'000);
            // These payments fall inside the period but settle invoices of 1402. A read that
            // picked payments by their own date would add them to the suppliers' paid totals.
            insert_invoice_payment(c, id, 500'000, 0, jdate(1403, 3, 7));
        }
    }
    EXPECT_EQ(lines_of(db, db.reports().overview(from, to)), lines_of(db, wide));
}

// Ids of the one account and the two suppliers that the test inserts before a case adds its rows.
struct Books {
    qint64 bank = 0, alef = 0, be = 0;
};

// The pointer leads into the report's own rows, so it is good only as long as the report. Null
// means the supplier has no row, which one case expects and the others rule out before they
// dereference it.
const SupplierSummary* supplier(const PeriodOverview& r, const QString& name)
{
    for (const SupplierSummary& s : r.supplier_rows)
        if (s.company_name == name) return &s;
    return nullptr;
}

// Reads one text field of each invoice through a member pointer and keeps the order of the read,
// so a case can check the order and the values in one comparison.
QStringList invoice_column(const Database& db, const PeriodOverview& r, const SupplierSummary& s,
                           QString OverviewInvoiceRow::*column)
{
    QStringList values;
    for (const OverviewInvoiceRow& i : db.reports().overview_invoice_rows(s.company_id, r.date_from, r.date_to))
        values << i.*column;
    return values;
}

// Books around the period 1403/03/01 to 1403/03/31, one row per way a read can
// place a row wrongly; each is checked through the pass over whole tables and
// again through the date index, once the invoices, sales and expenses outside
// the period outnumber those inside.
struct ReadCase {
    const char* rule;
    std::function<void(Connection&, const Books&)> add;
    std::function<void(const PeriodOverview&, const Database&)> check;
};

const std::vector<ReadCase>& read_cases()
{
    static const std::vector<ReadCase> cases = {
        {"invoices on the bounds count, the days beside them do not",
         [](Connection& c, const Books& b) {
             // Month 2 has 31 days, so 1403/02/31 is the day just before the period, as 1403/04/01
             // is the day just after it. An off-by-one at either bound changes the total of
             // 1,000,000 + 2,000,000.
             insert_invoice(c, b.alef, QStringLiteral("before"), jdate(1403, 2, 31), 700'000);
             insert_invoice(c, b.alef, QStringLiteral("first"), jdate(1403, 3, 1), 1'000'000);
             insert_invoice(c, b.alef, QStringLiteral("last"), jdate(1403, 3, 31), 2'000'000);
             insert_invoice(c, b.alef, QStringLiteral("after"), jdate(1403, 4, 1), 900'000);
         },
         [](const PeriodOverview& r, const Database& db) {
             const SupplierSummary* alef = supplier(r, QStringLiteral("الف"));
             ASSERT_TRUE(alef);
             EXPECT_EQ(invoice_column(db, r, *alef, &OverviewInvoiceRow::invoice_number), QStringList({"last", "first"}));
             EXPECT_EQ(alef->purchase_total, 3'000'000);
             // The invoice one day before the start belongs to the previous period, so its 700,000
             // must turn up there and not be lost between the two.
             EXPECT_EQ(alef->previous_purchase_total, 700'000);
         }},
        {"what settles an invoice of the period counts whatever its date, and nothing of other invoices",
         [](Connection& c, const Books& b) {
             const qint64 inside = insert_invoice(c, b.alef, QStringLiteral("in"), jdate(1403, 3, 10), 3'000'000);
             const qint64 earlier = insert_invoice(c, b.alef, QStringLiteral("old"), jdate(1403, 2, 20), 5'000'000);
             // The payment, its discount and the cheque together make 1,000,000 + 50,000 +
             // 1,950,000 = 3,000,000, the whole invoice, though each is dated after the period's
             // end.
             insert_invoice_payment(c, inside, 1'000'000, 50'000, jdate(1403, 4, 5));
             insert_planned_check(c, b.alef, b.bank,
                                  {.number = QStringLiteral("P-1"), .amount = 1'950'000, .due_date = jdate(1403, 4, 9),
                                   .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 4, 10)},
                                  {{inside, 1'950'000}});
             insert_legacy_check(c, inside, b.bank,
                                 {.number = QStringLiteral("L-1"), .amount = 400'000, .due_date = jdate(1403, 3, 20),
                                  .status = QStringLiteral("returned"), .return_date = jdate(1403, 3, 21)});
             // The earlier invoice is settled wholly by entries dated inside the period. If either
             // were picked by its own date, the paid total would pass 3,000,000 or the discount
             // 50,000.
             insert_invoice_payment(c, earlier, 2'000'000, 100'000, jdate(1403, 3, 5));
             insert_planned_check(c, b.alef, b.bank,
                                  {.number = QStringLiteral("P-2"), .amount = 2'900'000, .due_date = jdate(1403, 3, 25),
                                   .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 3, 26)},
                                  {{earlier, 2'900'000}});
         },
         [](const PeriodOverview& r, const Database&) {
             const SupplierSummary* alef = supplier(r, QStringLiteral("الف"));
             ASSERT_TRUE(alef);
             EXPECT_EQ(alef->invoice_count, 1);
             // The paid total includes the discount: 1,000,000 + 1,950,000 + 50,000. The returned
             // cheque of 400,000 adds nothing.
             EXPECT_EQ(alef->paid_total, 3'000'000);
             EXPECT_EQ(alef->discount_total, 50'000);
             EXPECT_EQ(alef->remaining_total, 0);
             // From 1403/03/10 to the clearance on 1403/04/10 is 21 days left in month 3 plus 10,
             // so 31; the payment on 1403/04/05 would give 26.
             EXPECT_EQ(alef->average_settlement_days, 31.0);  // to the later of payment and cheque
         }},
        {"a settlement on a day only leap years have, or on a text that is no date, is weighed as a day is",
         [](Connection& c, const Books& b) {
             // The latest, 1403/12/30, is not in the form whose texts sort as their days.
             const qint64 leap = insert_invoice(c, b.alef, QStringLiteral("leap"), jdate(1403, 3, 10), 1'000'000);
             insert_invoice_payment(c, leap, 400'000, 20'000, jdate(1403, 3, 20));
             insert_legacy_check(c, leap, b.bank,
                                 {.number = QStringLiteral("L-leap"), .amount = 580'000, .due_date = jdate(1403, 12, 1),
                                  .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 12, 30)});
             // A text that reads as no date settles without a day: the plain one is the latest.
             const qint64 odd = insert_invoice(c, b.be, QStringLiteral("odd"), jdate(1403, 3, 10), 1'000'000);
             insert_invoice_payment(c, odd, 1'000'000, 0, jdate(1403, 3, 15));
             // As text, month 13 sorts after 1403/03/15, so a read that compared bare texts would
             // take this cheque as the latest settlement and find no day in it.
             insert_legacy_check(c, odd, b.bank,
                                 {.number = QStringLiteral("L-odd"), .amount = 1'000, .due_date = jdate(1403, 3, 1),
                                  .status = QStringLiteral("cleared"), .clearance_date = QStringLiteral("۱۴۰۳/۱۳/۰۱")});
         },
         [](const PeriodOverview& r, const Database&) {
             const SupplierSummary* alef = supplier(r, QStringLiteral("الف"));
             ASSERT_TRUE(alef);
             EXPECT_EQ(alef->remaining_total, 0);
             EXPECT_EQ(alef->discount_total, 20'000);
             // The days are 21 left in month 3, 93 in months 4 to 6, 150 in months 7 to 11 and 30
             // in month 12. Were the odd date passed over, the payment on 1403/03/20 would give
             // 10.
             EXPECT_EQ(alef->average_settlement_days, 294.0);  // 1403/03/10 to 1403/12/30
             const SupplierSummary* be = supplier(r, QStringLiteral("ب"));
             ASSERT_TRUE(be);
             // The cheque without a readable day still counts as money paid, 1,000,000 + 1,000,
             // while the settlement takes its day from the payment: 1403/03/10 to 1403/03/15 is 5
             // days.
             EXPECT_EQ(be->paid_total, 1'001'000);
             EXPECT_EQ(be->average_settlement_days, 5.0);
         }},
        {"cleared planned cheques settle their invoices however far apart their ids lie, open ones do not",
         [](Connection& c, const Books& b) {
             const qint64 inside = insert_invoice(c, b.be, QStringLiteral("far"), jdate(1403, 3, 10), 3'000'000);
             insert_planned_check(c, b.be, b.bank,
                                  {.number = QStringLiteral("P-near"), .amount = 1'000'000, .due_date = jdate(1403, 3, 19),
                                   .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 3, 20)},
                                  {{inside, 1'000'000}});
             insert_planned_check(c, b.be, b.bank,
                                  {.number = QStringLiteral("P-open"), .amount = 500'000, .due_date = jdate(1403, 5, 1)},
                                  {{inside, 500'000}});
             // Moves the autoincrement counter so that the next cheque gets id 5,000,000. This has
             // to follow the first cheque, because SQLite gives a table its row in sqlite_sequence
             // on the first insert, and without that row the update changes nothing.
             c.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = 4999999 WHERE name = 'planned_checks'"));
             insert_planned_check(c, b.be, b.bank,
                                  {.number = QStringLiteral("P-far"), .amount = 2'000'000, .due_date = jdate(1403, 4, 1),
                                   .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 4, 2)},
                                  {{inside, 2'000'000}});
         },
         [](const PeriodOverview& r, const Database&) {
             const SupplierSummary* be = supplier(r, QStringLiteral("ب"));
             ASSERT_TRUE(be);
             // The two cleared cheques give 1,000,000 + 2,000,000. Counting the open one would
             // make 3,500,000, and losing the far one would leave the invoice unsettled.
             EXPECT_EQ(be->paid_total, 3'000'000);
             EXPECT_EQ(be->settled_count, 1);
             // 21 days left in month 3 and 2 in month 4 make 23; the nearer cheque, cleared on
             // 1403/03/20, would give 10.
             EXPECT_EQ(be->average_settlement_days, 23.0);  // to the later cheque's clearance
         }},
        {"a supplier with purchases only in the previous period has no row",
         [](Connection& c, const Books& b) {
             insert_invoice(c, b.be, QStringLiteral("B-prev"), jdate(1403, 2, 10), 2'000'000);
             insert_invoice(c, b.alef, QStringLiteral("A-prev"), jdate(1403, 2, 11), 1'000'000);
             insert_invoice(c, b.alef, QStringLiteral("A-now"), jdate(1403, 3, 11), 3'000'000);
         },
         [](const PeriodOverview& r, const Database&) {
             EXPECT_FALSE(supplier(r, QStringLiteral("ب")));
             const SupplierSummary* alef = supplier(r, QStringLiteral("الف"));
             ASSERT_TRUE(alef);
             EXPECT_EQ(alef->previous_purchase_total, 1'000'000);
             // From 1,000,000 to 3,000,000 is a rise of 2,000,000, or 200 percent of the earlier
             // sum.
             EXPECT_EQ(alef->purchase_change_percent, 200.0);
             // The report's own previous total still includes the supplier that has no row:
             // 2,000,000 + 1,000,000.
             EXPECT_EQ(r.entry(QStringLiteral("purchases"))->previous, 3'000'000);
         }},
        {"invoices run newest first and by id within a day, whatever order they were entered in",
         [](Connection& c, const Books& b) {
             insert_invoice(c, b.alef, QStringLiteral("a"), jdate(1403, 3, 20), 100'000);
             insert_invoice(c, b.alef, QStringLiteral("b"), jdate(1403, 3, 5), 100'000);
             insert_invoice(c, b.alef, QStringLiteral("c"), jdate(1403, 3, 20), 100'000);
             insert_invoice(c, b.alef, QStringLiteral("d"), jdate(1403, 3, 12), 100'000);
         },
         [](const PeriodOverview& r, const Database& db) {
             const SupplierSummary* alef = supplier(r, QStringLiteral("الف"));
             ASSERT_TRUE(alef);
             // Here c and a share the latest day and c has the higher id, so it leads; d and b
             // follow by day, against the order in which they were entered.
             EXPECT_EQ(invoice_column(db, r, *alef, &OverviewInvoiceRow::invoice_number), QStringList({"c", "a", "d", "b"}));
         }},
        {"each invoice's term gives its own due date",
         [](Connection& c, const Books& b) {
             // Two invoices share both day and term, one shares the day alone and one the term
             // alone. A due date carried over from a neighbouring row by day or by term alone
             // would be wrong for one of them.
             insert_invoice(c, b.alef, QStringLiteral("t10"), jdate(1403, 3, 5), 100'000, 10);
             insert_invoice(c, b.alef, QStringLiteral("t30"), jdate(1403, 3, 5), 100'000, 30);
             insert_invoice(c, b.alef, QStringLiteral("t10-again"), jdate(1403, 3, 5), 100'000, 10);
             insert_invoice(c, b.alef, QStringLiteral("next-day"), jdate(1403, 3, 6), 100'000, 10);
             insert_invoice(c, b.alef, QStringLiteral("none"), jdate(1403, 3, 6), 100'000);
         },
         [](const PeriodOverview& r, const Database& db) {
             const SupplierSummary* alef = supplier(r, QStringLiteral("الف"));
             ASSERT_TRUE(alef);
             // The order is none, next-day, t10-again, t30, t10. The term of 30 crosses the
             // month's end: day 5 + 30 = 35, less the 31 days of month 3, gives 1403/04/04. An
             // invoice without a term shows a dash.
             EXPECT_EQ(invoice_column(db, r, *alef, &OverviewInvoiceRow::due_date),
                       QStringList({QStringLiteral("—"), jdate(1403, 3, 16), jdate(1403, 3, 15), jdate(1403, 4, 4),
                                    jdate(1403, 3, 15)}));
             // The three are next-day, t10-again and t10. The one due on 1403/04/04 falls after
             // the period, and the one without a term has no day to pass.
             EXPECT_EQ(alef->overdue_count, 3);  // due before the period's end and unpaid
         }},
        {"expenses sum by category and type text",
         [](Connection& c, const Books& b) {
             // One category appears here with two types, so its sum of 300 + 100 has to cross
             // types while the totals by type split it.
             insert_expense(c, b.bank, {.category = QStringLiteral("اجاره"), .amount = 300, .date = jdate(1403, 3, 2)});
             insert_expense(c, b.bank, {.category = QStringLiteral("حقوق"), .amount = 200, .date = jdate(1403, 3, 2),
                                        .type = QString()});
             insert_expense(c, b.bank, {.category = QStringLiteral("اجاره"), .amount = 100, .date = jdate(1403, 3, 3),
                                        .type = QStringLiteral("asset_purchase")});
             insert_expense(c, b.bank, {.category = QStringLiteral("آب"), .amount = 400, .date = jdate(1403, 3, 4),
                                        .type = QStringLiteral("asset_purchase")});
             insert_expense(c, b.bank, {.category = QStringLiteral("حقوق"), .amount = 900, .date = jdate(1403, 4, 1)});
         },
         [](const PeriodOverview& r, const Database&) {
             QStringList categories;
             for (const CountAmountRow& row : r.expense_categories)
                 categories << QStringLiteral("%1 %2 %3").arg(row.name).arg(row.count).arg(row.amount);
             // The first two categories both reach 400, and the one whose first expense is dated
             // 1403/03/02 goes before the one of 1403/03/04.
             EXPECT_EQ(categories, QStringList({"اجاره 2 400", "آب 1 400", "حقوق 1 200"}));
             EXPECT_EQ(r.expense_total, 1'000);
             EXPECT_EQ(r.pnl_expenses, 300);
             // The asset purchases give 100 + 400, and the expense without a type adds 200, so
             // that one is counted here and again as unclassified. The two totals, 300 and 700,
             // make up the whole 1,000.
             EXPECT_EQ(r.non_pnl_expenses, 700);
             EXPECT_EQ(r.unclassified_expenses, 200);
         }},
        {"sales and their claims count by the sale's day, the bounds in, the days beside them out",
         [](Connection& c, const Books&) {
             std::vector<qint64> sales;
             for (const QString& day : {jdate(1403, 2, 31), jdate(1403, 3, 1), jdate(1403, 3, 16), jdate(1403, 3, 31), jdate(1403, 4, 1)})
                 sales.push_back(insert_sale(c, {.date = day, .cash = 1'000, .insurance = 500, .returns = 100}));
             // The claims are entered last sale first, each leaving 300 open.
             for (auto it = sales.rbegin(); it != sales.rend(); ++it) insert_claim(c, *it, QStringLiteral("تأمین"), 500, {}, 200);
         },
         [](const PeriodOverview& r, const Database&) {
             EXPECT_EQ(r.counts.sales, 3);
             // Each sale comes to 1,000 + 500 - 100 = 1,400, and three lie inside the period. A
             // single sale let in from the day before or after would give 5,600.
             EXPECT_EQ(r.net_sales, 4'200);
             EXPECT_EQ(r.counts.receivables, 3);
             EXPECT_EQ(r.insurance_outstanding, 900);
             QStringList days;
             // Rows without sales are passed over, because the invoices that the test adds for
             // every case give 1403/03/15 a row of purchases.
             for (const OverviewDayRow& d : r.daily_rows)
                 if (d.sales) days << QStringLiteral("%1 %2").arg(d.date).arg(d.sales);
             EXPECT_EQ(days, QStringList({jdate(1403, 3, 1) + " 1400", jdate(1403, 3, 16) + " 1400", jdate(1403, 3, 31) + " 1400"}));
         }},
        {"categories of equal sums keep the order of their first expense by date and id, not as entered",
         [](Connection& c, const Books& b) {
             // All four categories sum to 500, one of them from 200 + 300, so the amount alone
             // decides nothing about their order.
             insert_expense(c, b.bank, {.category = QStringLiteral("حقوق"), .amount = 500, .date = jdate(1403, 3, 9)});
             insert_expense(c, b.bank, {.category = QStringLiteral("آب"), .amount = 500, .date = jdate(1403, 3, 4)});
             insert_expense(c, b.bank, {.category = QStringLiteral("برق"), .amount = 200, .date = jdate(1403, 3, 9)});
             insert_expense(c, b.bank, {.category = QStringLiteral("گاز"), .amount = 500, .date = jdate(1403, 3, 9)});
             insert_expense(c, b.bank, {.category = QStringLiteral("برق"), .amount = 300, .date = jdate(1403, 3, 2),
                                        .type = QStringLiteral("asset_purchase")});
         },
         [](const PeriodOverview& r, const Database&) {
             QStringList categories;
             for (const CountAmountRow& row : r.expense_categories) categories << row.name;
             // The category made of two expenses leads through its expense of 1403/03/02, though
             // that one was entered last. The next begins on 1403/03/04, and the other two share
             // 1403/03/09 and fall back on the lower id.
             EXPECT_EQ(categories, QStringList({"برق", "آب", "حقوق", "گاز"}));
         }},
        {"movements split in and out by day, transfers between accounts in neither",
         [](Connection& c, const Books& b) {
             insert_movement(c, b.bank, 500, jdate(1403, 3, 7));
             insert_movement(c, b.bank, -200, jdate(1403, 3, 7));
             insert_movement(c, b.bank, -1'000, jdate(1403, 3, 7), QStringLiteral("internal_transfer_out"));
             insert_movement(c, b.bank, 1'000, jdate(1403, 3, 8), QStringLiteral("internal_transfer_in"));
             insert_movement(c, b.bank, 700, jdate(1403, 4, 1));
         },
         [](const PeriodOverview& r, const Database&) {
             // Both transfers count as movements, while the one dated 1403/04/01 is outside: 5
             // entered, 4 counted.
             EXPECT_EQ(r.counts.transactions, 4);
             EXPECT_EQ(r.cash_inflow, 500);
             EXPECT_EQ(r.cash_outflow, 200);
             QStringList days;
             // The transfer's day is let through even with no cash in or out, so a row wrongly
             // made for 1403/03/08 would show up in the list and fail the comparison.
             for (const OverviewDayRow& d : r.daily_rows)
                 if (d.cash_inflow || d.cash_outflow || d.date == jdate(1403, 3, 8)) days << d.date;
             EXPECT_EQ(days, QStringList({jdate(1403, 3, 7)}));
         }},
    };
    return cases;
}

// Runs each case's check on a report made while most invoices lie inside the period, then on one
// made after the outside rows are added, and finally compares the two reports line by line. The
// case's own rows are entered once, so both reports see the same data inside the period.
TEST(OverviewReads, EachRowLandsInItsPlaceThroughEitherRead)
{
    for (const ReadCase& rc : read_cases()) {
        SCOPED_TRACE(rc.rule);
        auto db = shared_store(QStringLiteral("overview-cases"));
        const ReportService service(std::make_shared<ReportRepository>(db));
        Books books;
        {
            Connection c = db->connect();
            books = {.bank = insert_account_row(c, QStringLiteral("بانک")),
                     .alef = insert_company(c, QStringLiteral("الف")),
                     .be = insert_company(c, QStringLiteral("ب"))};
            // Enough invoices inside the period that its invoices are read in one pass.
            const qint64 steady = insert_company(c, QStringLiteral("ثابت"));
            for (int i = 0; i < 6; ++i) insert_invoice(c, steady, QStringLiteral("S-%1").arg(i), jdate(1403, 3, 15), 1'000);
            rc.add(c, books);
        }
        const QString from = jdate(1403, 3, 1), to = jdate(1403, 3, 31);
        const PeriodOverview wide = service.overview(from, to);
        rc.check(wide, *db);
        {
            Connection c = db->connect();
            const qint64 other = insert_company(c, QStringLiteral("دیگر"));
            // Invoices fall on the first of a month in 1400. Sales and expenses also move on a day
            // every twelve rows, so each has a day of its own: row 0 is 1400/01/01, row 12 is
            // 1400/01/02 and row 39 is 1400/04/04.
            for (int i = 0; i < 40; ++i) {
                const qint64 id = insert_invoice(c, other, QStringLiteral("O-%1").arg(i), jdate(1400, 1 + i % 12, 1), 5'000);
                // Paid inside the period for an invoice far outside it, so the second report would
                // show these sums if it chose payments by their own date.
                insert_invoice_payment(c, id, 5'000, 0, jdate(1403, 3, 7));
                const QString day = jdate(1400, 1 + i % 12, 1 + i / 12);
                insert_claim(c, insert_sale(c, {.date = day, .cash = 7'000, .insurance = 900}), QStringLiteral("تأمین"), 900);
                insert_expense(c, books.bank, {.category = QStringLiteral("دیگر"), .amount = 700, .date = day});
            }
        }
        const PeriodOverview narrow = service.overview(from, to);
        rc.check(narrow, *db);
        // Catches differences in suppliers, days or totals that the case's own check does not look
        // at.
        EXPECT_EQ(lines_of(*db, narrow), lines_of(*db, wide));
    }
}

}  // namespace

// A period holding every invoice reads them all whatever their ids: close
// together, or one far above and one below the rest, each with its payment.
TEST(OverviewReads, APeriodHoldingEveryInvoiceReadsThemWhereverTheirIdsLie)
{
    Database db = fresh_store(QStringLiteral("overview-spread-ids"));
    qint64 alef = 0;
    {
        Connection c = db.connect();
        alef = insert_company(c, QStringLiteral("الف"));
        for (int i = 0; i < 4; ++i) {
            // Each invoice has its own day, so their order in the report rests on the date and
            // stays the same when ids change later.
            const qint64 id = insert_invoice(c, alef, QStringLiteral("A-%1").arg(i), jdate(1403, 3, 2 + i), 1'000'000);
            insert_invoice_payment(c, id, 250'000 * (i + 1), 0, jdate(1403, 3, 20));
        }
    }
    const QString from = jdate(1403, 3, 1), to = jdate(1403, 3, 31);
    // Kept as text now, because the invoice lines come from the store and would show the new ids
    // if read after the change.
    const QStringList close_together = lines_of(db, db.reports().overview(from, to));
    ASSERT_EQ(db.reports().overview(from, to).counts.invoices, 4);
    {
        Connection c = db.connect();
        const qint64 first = *c.scalar_int(QStringLiteral("SELECT MIN(id) FROM purchase_invoices"));
        const qint64 last = *c.scalar_int(QStringLiteral("SELECT MAX(id) FROM purchase_invoices"));
        // The first and the last written again under ids far below and far above the rest.
        for (const auto& [from_id, to_id, number, day, paid] :
             {std::tuple{first, qint64(-40), "A-0", 2, 250'000}, std::tuple{last, qint64(5'000'000'000), "A-3", 5, 1'000'000}}) {
            // The payments go before their invoice, so none is left pointing at an invoice that no
            // longer exists.
            c.execute(QStringLiteral("DELETE FROM invoice_payments WHERE invoice_id = ?1"), from_id);
            c.execute(QStringLiteral("DELETE FROM purchase_invoices WHERE id = ?1"), from_id);
            // Written out in SQL so that the id can be chosen. The total repeats the 1,000,000 of
            // the first entry; another sum would change more than the id in the lines.
            c.execute(QStringLiteral("INSERT INTO purchase_invoices(id, company_id, invoice_number, invoice_date, total_amount,"
                                     " created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 1000000, ?5, ?5)"),
                      to_id, alef, QString::fromLatin1(number), jdate(1403, 3, day), QStringLiteral("2024-01-01T00:00:00"));
            insert_invoice_payment(c, to_id, paid, 0, jdate(1403, 3, 20));
        }
    }
    const PeriodOverview spread = db.reports().overview(from, to);
    EXPECT_EQ(spread.counts.invoices, 4);
    // The four payments are 250,000, 500,000, 750,000 and 1,000,000; losing the payment of either
    // moved invoice lowers the sum.
    EXPECT_EQ(spread.invoice_paid, 2'500'000);
    QStringList expected = close_together, got = lines_of(db, spread);
    // Only the two moved ids differ.
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (got[i] == expected[i]) continue;
        // A line that differs must be that of a moved invoice, known by the indent and the new id;
        // a changed supplier, day or total line fails here.
        EXPECT_TRUE(got[i].startsWith(QStringLiteral("  -40 ")) || got[i].startsWith(QStringLiteral("  5000000000 ")))
            << got[i].toStdString();
        // The two leading spaces make two empty fields, so the id is field 2 and the comparison
        // starts at the invoice number, field 3.
        EXPECT_EQ(got[i].section(QLatin1Char(' '), 3), expected[i].section(QLatin1Char(' '), 3)) << got[i].toStdString();
    }
}
