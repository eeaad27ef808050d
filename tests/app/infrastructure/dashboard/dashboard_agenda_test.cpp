/*
 * Tests the agenda list and the snapshot that DashboardAgendaRepository reads from a SQLite store.
 * Each test writes rows through one open connection, then builds the repository on the same
 * Database and compares the result with literal figures. The fixture supplies a bank account, a
 * company and one due day shared by many rows, which makes the order within a day visible. The
 * tests expect exact counts and sums, so a store must hold nothing but the fixture's rows when a
 * test starts.
 */
#include "app/domain/records/account_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/purchases/invoice_due_fields.h"
#include "app/infrastructure/repositories/dashboard_agenda_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

const QString STAMP = QStringLiteral("2026-01-01T08:00:00");

// Writes one sales invoice with its lines, given as (quantity, unit price) pairs, and returns its
// id. Status and due date are stored as passed, so a test can store a draft or a blank date. A
// received amount of zero leaves no receipt row.
qint64 sales_invoice(Connection& c, const QString& number, const QString& status, const QString& due_date,
                     qint64 discount, const std::vector<std::pair<double, qint64>>& lines, qint64 received = 0)
{
    c.execute(QStringLiteral("INSERT INTO sales_invoices(invoice_number, customer_name, invoice_date, due_date,"
                             " discount_amount, document_status, created_at, updated_at)"
                             " VALUES (?, 'داروخانه مهر', '۱۴۰۳/۰۱/۰۱', ?, ?, ?, ?, ?)"),
              number, due_date, discount, status, STAMP, STAMP);
    // Read before the items and the receipt go in, because each further insert on this connection
    // changes the last insert id.
    const qint64 id = c.last_insert_id();
    for (const auto& [quantity, price] : lines)
        c.execute(QStringLiteral("INSERT INTO sales_invoice_items(invoice_id, description, quantity, unit_price)"
                                 " VALUES (?, 'قلم', ?, ?)"),
                  id, quantity, price);
    if (received > 0)
        c.execute(QStringLiteral("INSERT INTO sales_invoice_receipts(invoice_id, receipt_date, amount, created_at)"
                                 " VALUES (?, '۱۴۰۳/۰۱/۰۲', ?, ?)"),
                  id, received, STAMP);
    return id;
}

// Keeps list order, so one comparison checks both which events came back and how they are sorted.
QStringList titles(const std::vector<AgendaEvent>& events)
{
    QStringList out;
    for (const AgendaEvent& e : events) out << e.title;
    return out;
}

class DashboardAgenda : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("dashboard-agenda"));
        c = std::make_unique<Connection>(db->connect());
        bank = insert_account_row(*c, QStringLiteral("بانک ملت"));
        company = insert_company(*c, QStringLiteral("پخش البرز"));
        // Comes from the application's own due-date function, so cheques given this day match, as
        // text, the due date of an invoice issued on 1403/01/10 for 30 days.
        day = invoice_due_fields(jdate(1403, 1, 10), 30).due_date;
    }

    std::shared_ptr<Database> db;
    std::unique_ptr<Connection> c;
    qint64 bank = 0;
    qint64 company = 0;
    QString day;
};

}  // namespace

// Cheque 200 is inserted before cheque 100 and both fall on the invoice's due day, so neither
// insertion order nor date can produce the expected list. The cleared cheque gives no event and
// only lowers the invoice: 5,000,000 - 500,000 = 4,500,000. The waiting and returned cheques leave
// that remainder untouched.
TEST_F(DashboardAgenda, OneDayOrdersReturnedChequeThenWaitingChequeThenPurchaseInvoice)
{
    const qint64 invoice = insert_invoice(*c, company, QStringLiteral("F-1"), jdate(1403, 1, 10), 5'000'000, 30);
    insert_invoice(*c, company, QStringLiteral("F-2"), jdate(1403, 1, 10), 1'000'000);  // no term: no event
    insert_legacy_check(*c, invoice, bank, {.number = QStringLiteral("200"), .amount = 1'000'000, .due_date = day});
    insert_legacy_check(*c, invoice, bank,
                        {.number = QStringLiteral("100"), .amount = 700'000, .due_date = day,
                         .status = QStringLiteral("returned")});
    insert_legacy_check(*c, invoice, bank,
                        {.number = QStringLiteral("300"), .amount = 500'000, .due_date = day,
                         .status = QStringLiteral("cleared"), .clearance_date = day});

    const auto events = DashboardAgendaRepository(db).list_events();
    EXPECT_EQ(titles(events), (QStringList{"سررسید چک 100", "سررسید چک 200", "سررسید فاکتور F-1"}));
    EXPECT_EQ(events[0].priority, 0);
    EXPECT_EQ(events[0].subtitle, QStringLiteral("پخش البرز"));
    EXPECT_EQ(events[0].page, 3);
    EXPECT_EQ(events[2].amount, 4'500'000);  // the cleared cheque paid part of it
    EXPECT_EQ(events[2].page_title, QStringLiteral("فاکتورهای خرید"));
    EXPECT_TRUE(events[2].event_key.isEmpty());
}

// For SF-1 the lines make 2 x 400,000 + 200,000 = 1,000,000; less the 100,000 discount and 300,000
// received, 600,000 remains. SF-4's discount exceeds its 900,000 of lines and SF-5 is fully
// received: a remainder of zero or below gives no event. SF-6 has only blanks for a due date, so
// it belongs to no day.
TEST_F(DashboardAgenda, ASalesInvoiceGivesItsRemainderAndDraftsCancelledOrCoveredOnesNone)
{
    sales_invoice(*c, QStringLiteral("SF-1"), QStringLiteral("final"), day, 100'000, {{2, 400'000}, {1, 200'000}},
                  300'000);
    sales_invoice(*c, QStringLiteral("SF-2"), QStringLiteral("draft"), day, 0, {{1, 900'000}});
    sales_invoice(*c, QStringLiteral("SF-3"), QStringLiteral("cancelled"), day, 0, {{1, 900'000}});
    sales_invoice(*c, QStringLiteral("SF-4"), QStringLiteral("final"), day, 2'000'000, {{1, 900'000}});
    sales_invoice(*c, QStringLiteral("SF-5"), QStringLiteral("final"), day, 0, {{1, 900'000}}, 900'000);
    sales_invoice(*c, QStringLiteral("SF-6"), QStringLiteral("final"), QStringLiteral("  "), 0, {{1, 900'000}});

    const auto events = DashboardAgendaRepository(db).list_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, QStringLiteral("وصول فاکتور فروش SF-1"));
    EXPECT_EQ(events[0].subtitle, QStringLiteral("داروخانه مهر"));
    EXPECT_EQ(events[0].kind, QStringLiteral("receivable"));
    EXPECT_EQ(events[0].amount, 600'000);
    EXPECT_EQ(events[0].page, 16);
    EXPECT_EQ(events[0].page_title, QStringLiteral("فاکتورهای فروش"));
}

TEST_F(DashboardAgenda, LoansClaimsAndTemplatesGiveKeyedEventsAndAnUnreadableDateIsSkipped)
{
    const qint64 loan = insert_loan(*c, QStringLiteral("بانک ملی"), jdate(1402, 12, 1), 3'000'000, 0, bank);
    // The event key carries this row id, not the instalment number or the loan id. The amount due
    // is 1,000,000 + 50,000 - 200,000 = 850,000.
    const qint64 due = insert_installment(*c, loan, 1, day, 1'000'000, 50'000, 200'000);
    insert_installment(*c, loan, 2, QStringLiteral("تاریخ خراب"), 1'000'000, 0);
    insert_installment(*c, loan, 3, day, 1'000'000, 0, 1'000'000);
    // Matching on the number alone is enough because the store holds a single loan.
    c->execute(QStringLiteral("UPDATE loan_installments SET status = 'paid' WHERE installment_number = 3"));
    const qint64 sale = insert_sale(*c, {.date = jdate(1403, 1, 5), .insurance = 900'000});
    const qint64 claim = insert_claim(*c, sale, QStringLiteral("تأمین اجتماعی"), 900'000, day, 100'000);
    // Claimed and received are equal, so no event appears; the claim above still has 900,000 -
    // 100,000 = 800,000 to collect.
    insert_claim(*c, sale, QStringLiteral("سلامت"), 500'000, day, 500'000);
    const qint64 rent = insert_recurring(*c, bank, QStringLiteral("اجاره"), 8'000'000, day);
    insert_recurring(*c, bank, QStringLiteral("آب"), 100'000, day, false);

    const auto events = DashboardAgendaRepository(db).list_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].title, QStringLiteral("قسط 1 وام بانک ملی"));
    EXPECT_EQ(events[0].subtitle, QStringLiteral("قسط پرداختنشده"));
    EXPECT_EQ(events[0].amount, 850'000);
    EXPECT_EQ(events[0].event_key, QStringLiteral("loan:%1").arg(due));
    EXPECT_EQ(events[1].title, QStringLiteral("اجاره"));  // priority 3 ties sort by title
    EXPECT_EQ(events[1].event_key, QStringLiteral("expense:%1").arg(rent));
    EXPECT_EQ(events[1].subtitle, QStringLiteral("اجاره • بانک ملت"));
    EXPECT_EQ(events[2].title, QStringLiteral("موعد دریافت از تأمین اجتماعی"));
    EXPECT_EQ(events[2].subtitle, QStringLiteral("فروش تاریخ ") + jdate(1403, 1, 5));
    EXPECT_EQ(events[2].amount, 800'000);
    EXPECT_EQ(events[2].event_key, QStringLiteral("insurance:%1").arg(claim));
}

// Today's net is (1,000,000 - 100,000) + (300,000 - 50,000) = 1,250,000. Debt is 2,000,000 +
// (3,000,000 - 1,000,000) = 4,000,000; an invoice without a term gives no agenda event but still
// counts as debt.
TEST_F(DashboardAgenda, TheSnapshotSumsTodaySalesAndDebtAndKeepsTheTenNewestMovements)
{
    const QString today = today_local_key_text();
    insert_sale(*c, {.date = today, .cash = 1'000'000, .discounts = 100'000});
    insert_sale(*c, {.date = today, .is_shift = true, .shift_name = QStringLiteral("عصر"), .pos = 300'000,
                     .returns = 50'000});
    insert_sale(*c, {.date = jdate(1403, 1, 1), .cash = 7'000'000});
    insert_invoice(*c, company, QStringLiteral("A"), jdate(1403, 1, 1), 2'000'000);
    const qint64 paid = insert_invoice(*c, company, QStringLiteral("B"), jdate(1403, 1, 1), 3'000'000);
    insert_invoice_payment(*c, paid, 1'000'000, 0, jdate(1403, 1, 2));
    // The amounts 1,000 to 12,000 add up to 78,000. The movement list keeps ten, from day 12 back
    // to day 3, while the balance covers all twelve.
    for (int d = 1; d <= 12; ++d) insert_movement(*c, bank, d * 1000, jdate(1403, 2, d));
    insert_movement(*c, insert_account_row(*c, QStringLiteral("پوز"), QStringLiteral("pos")), 5'000, jdate(1403, 1, 1));

    const DashboardSnapshot shot = DashboardAgendaRepository(db).snapshot();
    EXPECT_EQ(shot.today_sale, 1'250'000);
    EXPECT_EQ(shot.purchase_debt, 4'000'000);
    EXPECT_EQ(shot.total_balance, 78'000);  // the bank's twelve movements; a terminal holds no balance
    EXPECT_EQ(shot.total_balance, db->accounts().account_summary().total_balance);
    ASSERT_EQ(shot.movements.size(), 10u);
    EXPECT_EQ(shot.movements.front().transaction_date, jdate(1403, 2, 12));
    EXPECT_EQ(shot.movements.back().transaction_date, jdate(1403, 2, 3));
    // Starting at -1 keeps a missing entry for today from passing as a day with a zero sale.
    qint64 today_net = -1;
    for (const DashboardSaleDay& d : shot.sale_days)
        if (d.sale_date == today) today_net = d.net_sale;
    EXPECT_EQ(today_net, 900'000 + 250'000);
}
