/*
 * Checks that the figures kept for invoices and suppliers stay equal to the same figures worked
 * out afresh from the source rows. One test changes payments, cheques, plans and invoices, through
 * the stores and by plain SQL, and compares after each group of writes. The other drops a trigger
 * or spoils a kept row, closes the database, opens the same file again and expects the opening to
 * have put the figures right. Both lean on one helper that compares every kept table with its
 * source, so a failure is placed by the label passed to it.
 */
#include "app/domain/records/purchase_records.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/purchases/invoice_figures.h"
#include "app/infrastructure/purchases/invoice_overview_figures.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/check_builders.h"
#include "support/purchase_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Turns a result into one text per row, its columns joined by colons, so two queries can be
// compared as lists. Row order counts, so a query that may give several rows needs its own ORDER
// BY. A NULL column reads as empty text, the same as an empty string.
QStringList rows_of(const Database& db, const QString& query)
{
    return db.read([&](Connection& c) {
        QStringList rows;
        SQLite::Statement st = c.query(query);
        while (st.executeStep()) {
            QStringList row;
            for (int i = 0; i < st.getColumnCount(); ++i) row << QString::fromStdString(st.getColumn(i).getString());
            rows << row.join(QLatin1Char(':'));
        }
        return rows;
    });
}

// Compares four things: the settlement figures, the invoice columns copied beside them, the
// supplier sums and the overview figures. Because the ids are listed too, a kept row left behind
// or never made fails as well as a wrong amount. Supplier rows with zero count and zero sum are
// passed over, since the grouped query gives no row for a supplier that is owed nothing.
void expect_kept_figures_match_rows(const Database& db, const char* when)
{
    const QStringList kept = figures_through(db, store::invoice_figures_table());
    EXPECT_EQ(kept, figures_through(db, store::invoice_figures_from_rows_table())) << when;
    EXPECT_EQ(rows_of(db, QStringLiteral("SELECT invoice_id, company_id, status, total_amount"
                                         " FROM invoice_settlement_figures ORDER BY invoice_id")),
              rows_of(db, QStringLiteral("SELECT id, company_id, status, total_amount FROM purchase_invoices ORDER BY id")))
        << when;
    // Each supplier's count and sum of what its invoices owe, from the kept rows.
    EXPECT_EQ(rows_of(db, QStringLiteral("SELECT company_id, owing_count, owing FROM invoice_company_figures"
                                         " WHERE owing_count <> 0 OR owing <> 0 ORDER BY company_id")),
              rows_of(db, QStringLiteral("SELECT company_id, COUNT(*), SUM(total_amount - direct_paid - plan_paid)"
                                         " FROM invoice_settlement_figures WHERE total_amount - direct_paid - plan_paid > 0"
                                         " GROUP BY company_id ORDER BY company_id")))
        << when;
    // The overview's figures of each invoice: its date and term, discounts, latest settlement date.
    EXPECT_EQ(rows_of(db, QStringLiteral("SELECT invoice_id, invoice_date, due_days, discount_amount, payment_last,"
                                         " payment_odd, check_last, check_odd, plan_last, plan_odd"
                                         " FROM invoice_overview_figures ORDER BY invoice_id")),
              rows_of(db, store::invoice_overview_figures_from_rows() + QStringLiteral(" ORDER BY invoice_id")))
        << when;
}

InvoicePaymentValues cash(qint64 invoice, qint64 account, qint64 amount)
{
    return {.invoice_id = invoice,
            .account_id = account,
            .payment_method = "cash",
            .amount = amount,
            .payment_date = QStringLiteral("۱۴۰۳/۰۲/۰۱")};
}

// Starts with three invoices of one supplier, 24,000 in all. The members initialise in the order
// they are declared, so the path must come before the database, and the database before the
// account, supplier and invoices written to it. The path is kept so that a test can open the same
// file again.
class KeptInvoiceFiguresTest : public ::testing::Test {
protected:
    QString path = fresh_store_path(QStringLiteral("kept-figures"));
    std::shared_ptr<Database> db = std::make_shared<Database>(path);
    qint64 bank = add_account(*db, QStringLiteral("بانک ملت"), "bank", 90'000'000);
    qint64 company = add_company(*db, QStringLiteral("پخش البرز"));
    qint64 a = add_invoice(*db, company, "A", 10'000);
    qint64 b = add_invoice(*db, company, "B", 8'000);
    qint64 c = add_invoice(*db, company, "C", 6'000);

    // Writes straight to the tables, past the purchase and cheque stores, so the kept figures have
    // to follow from the database's own triggers.
    void run_sql(const QString& statement) const
    {
        db->write([&](Connection& con) { con.execute(statement); });
    }
};

TEST_F(KeptInvoiceFiguresTest, FollowEveryWriteEditAndDeleteOfPaymentsAndCheques)
{
    const qint64 paid = db->purchases().create_invoice_payment(cash(a, bank, 3'000));
    const qint64 other = db->purchases().create_invoice_payment(cash(b, bank, 1'000));
    expect_kept_figures_match_rows(*db, "payments");
    // An edit must replace the old 3,000 with 4,500, not add to it, and the delete must take B's
    // 1,000 back off.
    db->purchases().update_invoice_payment(paid, cash(a, bank, 4'500));
    db->purchases().delete_invoice_payment(other);
    expect_kept_figures_match_rows(*db, "payment edited and deleted");
    const qint64 other_company = add_company(*db, QStringLiteral("پخش هجرت"));
    // C's 6,000 has to leave the first supplier's sum and count and turn up in the second's, while
    // A's larger total adds 2,000 to what the first is owed.
    db->purchases().update_purchase_invoice(c, {.company_id = other_company,
                                                .invoice_number = "C",
                                                .invoice_date = QStringLiteral("۱۴۰۳/۰۱/۱۰"),
                                                .total_amount = 6'000});
    db->purchases().update_purchase_invoice(a, {.company_id = company,
                                                .invoice_number = "A",
                                                .invoice_date = QStringLiteral("۱۴۰۳/۰۱/۱۰"),
                                                .total_amount = 12'000});
    expect_kept_figures_match_rows(*db, "invoices moved to another supplier and a total changed");

    const qint64 legacy = add_legacy_check(*db, c, bank, "77", 2'000);
    add_legacy_check(*db, c, bank, "78", 1'000, QStringLiteral("cleared"));
    expect_kept_figures_match_rows(*db, "legacy cheques");
    run_sql(QStringLiteral("UPDATE invoice_checks SET status = 'cleared' WHERE id = %1").arg(legacy));
    // Amount and invoice change in one statement, so the old 2,000 must come off C and the new
    // 1,500 go on B.
    run_sql(QStringLiteral("UPDATE invoice_checks SET amount = 1500, invoice_id = %1 WHERE id = %2").arg(b).arg(legacy));
    expect_kept_figures_match_rows(*db, "legacy cheque cleared, moved and changed");

    // The cheques add up to 14,000, which is what the two invoices still owe: 12,000 - 4,500 =
    // 7,500 on A and 8,000 - 1,500 = 6,500 on B.
    const qint64 plan = db->checks().create_check_plan(
        plan_values(company, bank, {a, b}, {{"20", 6'000}, {"21", 5'000}, {"22", 3'000}}));
    expect_kept_figures_match_rows(*db, "plan");
    // One statement puts the three cheques into three different states, so the figures must follow
    // each changed row by its own state.
    run_sql(QStringLiteral("UPDATE planned_checks SET status = CASE check_number WHEN '20' THEN 'cleared'"
                           " WHEN '21' THEN 'delivered' ELSE 'returned' END WHERE plan_id = %1")
                .arg(plan));
    expect_kept_figures_match_rows(*db, "planned cheques' states");
    // A clearance on a day only leap years have is counted apart from the dates that sort as days.
    run_sql(QStringLiteral("UPDATE planned_checks SET clearance_date = '۱۴۰۳/۰۳/۰۵' WHERE check_number = '20'"));
    run_sql(QStringLiteral("UPDATE invoice_checks SET clearance_date = '۱۴۰۳/۱۲/۳۰' WHERE id = %1").arg(legacy));
    run_sql(QStringLiteral("UPDATE purchase_invoices SET due_days = 30 WHERE id = %1").arg(b));
    expect_kept_figures_match_rows(*db, "clearance dates and a term");
    // The cheque moved to B is its only legacy one, and its date is the leap day, so the latest
    // date stays empty and the odd count is 1. Joined, that reads ":1".
    EXPECT_EQ(rows_of(*db, QStringLiteral("SELECT check_last, check_odd FROM invoice_overview_figures WHERE invoice_id = %1")
                               .arg(b)),
              QStringList({QStringLiteral(":1")}));
    // Cheque 20 cleared on an ordinary day, so its date is kept as the latest, for exactly one
    // invoice, and nothing is counted as odd there.
    EXPECT_EQ(rows_of(*db, QStringLiteral("SELECT COUNT(*) FROM invoice_overview_figures"
                                          " WHERE plan_last = '۱۴۰۳/۰۳/۰۵' AND plan_odd = 0")),
              QStringList({QStringLiteral("1")}));
    // Only the allocation rows change here, not the cheque's own amount, so the figures have to
    // follow that table as well.
    run_sql(QStringLiteral("UPDATE planned_check_allocations SET amount = amount - 100"
                           " WHERE check_id = (SELECT id FROM planned_checks WHERE check_number = '21')"));
    // The payment goes from A to C, which now belongs to the other supplier, so both suppliers'
    // sums change along with the discount.
    run_sql(QStringLiteral("UPDATE invoice_payments SET invoice_id = %1, discount_amount = 50 WHERE id = %2").arg(c).arg(paid));
    expect_kept_figures_match_rows(*db, "allocation and payment moved");

    run_sql(QStringLiteral("DELETE FROM planned_checks WHERE check_number = '20'"));
    run_sql(QStringLiteral("DELETE FROM invoice_checks WHERE id = %1").arg(legacy));
    const qint64 spare = add_invoice(*db, company, "D", 700);
    db->purchases().create_invoice_payment(cash(spare, bank, 700));
    // The payment is deleted by SQL before its invoice is deleted through the store, so each
    // delete has to be followed separately.
    run_sql(QStringLiteral("DELETE FROM invoice_payments WHERE invoice_id = %1").arg(spare));
    db->purchases().delete_purchase_invoice(spare);
    expect_kept_figures_match_rows(*db, "deletes");
    // The -1 makes a missing result fail, where 0 would have passed for "no row left".
    EXPECT_EQ(db->read([&](Connection& con) {
                  return con.scalar_int(QStringLiteral("SELECT COUNT(*) FROM invoice_settlement_figures WHERE invoice_id = ?"),
                                        spare);
              }).value_or(-1),
              0);
}

// Each round does some damage, reopens the file and compares. The rounds share one database, so
// later ones also run on figures that an earlier opening rebuilt.
TEST_F(KeptInvoiceFiguresTest, OpeningRebuildsThemWhenATriggerOrTheNewestRowIsMissing)
{
    db->purchases().create_invoice_payment(cash(a, bank, 2'000));
    const QStringList expected = figures_through(*db, store::invoice_figures_from_rows_table());
    // A source table rebuilt by an older program loses its triggers; writes then go unseen.
    run_sql(QStringLiteral("DROP TRIGGER kept_figures_invoice_payments_insert"));
    run_sql(QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount, discount_percent,"
                           " discount_amount, payment_date, notes, created_at, updated_at)"
                           " VALUES (%1, %2, 'cash', 1000, 0, 0, '۱۴۰۳/۰۲/۰۱', '', '2024-01-01T00:00:00',"
                           " '2024-01-01T00:00:00')")
                .arg(b)
                .arg(bank));
    // Shows that the kept figures really have fallen behind. Without this, the match after
    // reopening would prove nothing.
    EXPECT_NE(figures_through(*db, store::invoice_figures_table()),
              figures_through(*db, store::invoice_figures_from_rows_table()));
    // The old connection is let go first. Assigning alone would open the new one while the old was
    // still open.
    db.reset();
    db = std::make_shared<Database>(path);
    expect_kept_figures_match_rows(*db, "after a lost trigger");
    // The rebuilt figures must differ from those taken before the unseen 1,000 on B, so the match
    // isn't between two stale results.
    EXPECT_NE(figures_through(*db, store::invoice_figures_table()), expected);

    // C was added last, so this is the newest invoice's row. The triggers are all in place this
    // time, so the missing row alone has to set off the rebuild.
    run_sql(QStringLiteral("DELETE FROM invoice_settlement_figures WHERE invoice_id = %1").arg(c));
    db.reset();
    db = std::make_shared<Database>(path);
    expect_kept_figures_match_rows(*db, "after a lost row");
    // Uses the insert trigger dropped in the first round, to show that opening made it again as
    // well as mending the figures.
    db->purchases().create_invoice_payment(cash(c, bank, 500));
    expect_kept_figures_match_rows(*db, "the trigger is back");

    run_sql(QStringLiteral("DROP TRIGGER kept_overview_payments_update"));
    run_sql(QStringLiteral("UPDATE invoice_payments SET discount_amount = 40, payment_date = '۱۴۰۳/۰۴/۰۹'"
                           " WHERE invoice_id = %1").arg(a));
    db.reset();
    db = std::make_shared<Database>(path);
    expect_kept_figures_match_rows(*db, "after a lost overview trigger");
    // Compares with fixed values too, so the edit made while the trigger was gone is known to have
    // arrived.
    EXPECT_EQ(rows_of(*db, QStringLiteral("SELECT discount_amount, payment_last FROM invoice_overview_figures WHERE invoice_id = %1")
                               .arg(a)),
              QStringList({QStringLiteral("40:۱۴۰۳/۰۴/۰۹")}));

    run_sql(QStringLiteral("DROP TRIGGER kept_company_figures_update"));
    db->purchases().create_invoice_payment(cash(a, bank, 700));
    db.reset();
    db = std::make_shared<Database>(path);
    expect_kept_figures_match_rows(*db, "after a lost supplier trigger");
    // No trigger or row is missing here. The sum is merely 1 too high, so the opening has to
    // notice a wrong value.
    run_sql(QStringLiteral("UPDATE invoice_company_figures SET owing = owing + 1"));
    db.reset();
    db = std::make_shared<Database>(path);
    expect_kept_figures_match_rows(*db, "after a supplier's sum went wrong");
    db->purchases().create_invoice_payment(cash(b, bank, 300));
    expect_kept_figures_match_rows(*db, "the supplier trigger is back");
}

}  // namespace
