/*
 * Drives the purchase store against an SQLite database and checks payments, cheques, invoice
 * status, search and list order. The fixture tests start from one bank account, one supplier and
 * one invoice of 10,000,000, call the store, then compare its answers with account balances and
 * with the rows left in the tables. Refusals are matched by their exact Persian text, so rewording
 * a message in the store breaks a test here. Some states are set up with direct SQL, after which
 * the store is asked to read or edit them. The last test stands outside the fixture because it
 * builds a separate store for each book of entries.
 */
#include "app/domain/records/purchase_records.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/purchases/invoice_figures.h"
#include "support/check_builders.h"
#include "support/purchase_builders.h"
#include "support/store_rows.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// GoogleTest builds a new fixture object for each test, so the members below are set up afresh and
// a test may change them, as one does with m_openings.
class PurchaseStoreTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration. The database must stay first, and
    // the company must stay above the invoice, whose initialiser uses its id.
    std::shared_ptr<Database> db = shared_store(QStringLiteral("purchases"));
    qint64 bank = add_account(*db, QStringLiteral("بانک ملت"), "bank", 20'000'000);
    qint64 company = add_company(*db, QStringLiteral("پخش البرز"));
    qint64 invoice = add_invoice(*db, company, "INV-1", 10'000'000);

    // The amount is the whole share of the invoice to settle, discount included, because
    // amount_is_settlement_total is set. With 3,200,000 at 6.25 percent the discount is 200,000
    // and the cash 3,000,000. An account of 0 stands for the fixture's bank.
    InvoicePaymentValues payment(qint64 amount, double percent = 0, qint64 account = 0) const
    {
        return {.invoice_id = invoice,
                .account_id = account ? account : bank,
                .payment_method = "cash",
                .amount = amount,
                .discount_percent = percent,
                .payment_date = QStringLiteral("۱۴۰۳/۰۱/۲۰"),
                .amount_is_settlement_total = true};
    }
    // Number of account_transactions rows that come from opening balances. The bank's 20,000,000
    // makes one; a test that opens another account with money must raise this before it calls
    // expect_refused.
    qint64 m_openings = 1;
    // A refusal has to leave nothing behind, so the row counts are checked along with the message.
    // It expects no payment at all in the table, so it must run before a test stores its first
    // accepted payment.
    void expect_refused(const InvoicePaymentValues& v, const QString& message) const
    {
        EXPECT_EQ(refusal_of([&] { db->purchases().create_invoice_payment(v); }), message);
        EXPECT_EQ(count_rows(*db, "invoice_payments"), 0);
        EXPECT_EQ(count_rows(*db, "account_transactions"), m_openings);
    }
};

TEST_F(PurchaseStoreTest, PaymentWithDiscountSettlesItsShareAndMovesOnlyTheCash)
{
    // The invoice is credited with the full 3,200,000, leaving 6,800,000, while the bank pays out
    // just the cash: 20,000,000 - 3,000,000 = 17,000,000.
    const qint64 id = db->purchases().create_invoice_payment(payment(3'200'000, 6.25));
    const InvoicePayment p = db->purchases().get_invoice_payment(id).value();
    EXPECT_EQ(p.amount, 3'000'000);
    EXPECT_EQ(p.discount_amount, 200'000);
    db->read([&](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM account_transactions WHERE reference_id = ?"
                                                      " AND reference_type = 'invoice_payment'"),
                                       id);
        // ASSERT_TRUE returns from this lambda alone, not from the test. It keeps the column reads
        // below from running on a statement that has no row.
        ASSERT_TRUE(st.executeStep());
        EXPECT_EQ(sql::int64(st, "amount"), -3'000'000);
        EXPECT_EQ(sql::text(st, "entry_kind"), QStringLiteral("invoice_payment"));
        EXPECT_EQ(sql::text(st, "description"), QStringLiteral("پرداخت فاکتور خرید"));
        EXPECT_EQ(sql::text(st, "transaction_date"), QStringLiteral("۱۴۰۳/۰۱/۲۰"));
        // A second step without a row proves that the payment wrote exactly one movement, with no
        // separate one for the discount.
        EXPECT_FALSE(st.executeStep());
    });
    const PurchaseInvoice inv = db->purchases().get_purchase_invoice(invoice).value();
    EXPECT_EQ(inv.paid_amount, 3'200'000);
    EXPECT_EQ(inv.remaining_amount, 6'800'000);
    EXPECT_EQ(inv.available_payment_amount, 6'800'000);
    EXPECT_EQ(inv.status, QStringLiteral("partial"));
    EXPECT_EQ(inv.company_name, QStringLiteral("پخش البرز"));
    EXPECT_EQ(account_balance(*db, bank), 17'000'000);
}

TEST_F(PurchaseStoreTest, RefusedPaymentsLeaveNoRow)
{
    const qint64 pos = add_account(*db, "pos", "pos", 0);
    const qint64 inactive_pos = add_account(*db, "pos2", "pos", 0, false);
    const qint64 short_cash = add_account(*db, "cash", "cash", 999'999);
    // The two pos accounts open at 0 and add no movement; the cash box opens at 999,999 and adds
    // one, which makes two with the bank's.
    m_openings = 2;
    expect_refused(payment(10'000'001), QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است."));
    // A discount of 100 percent takes the whole 600 and leaves no cash to pay. It is refused with
    // the same message as an amount above the balance.
    expect_refused(payment(600, 100), QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است."));
    expect_refused(payment(1000, 0, pos), QStringLiteral("پرداخت فاکتور فقط از حساب بانکی یا صندوق قابل ثبت است."));
    // This account is both inactive and of a kind that cannot pay, and the answer names the
    // inactivity, so that check comes before the one on the kind. An unknown account id gets the
    // same answer.
    expect_refused(payment(1000, 0, inactive_pos), QStringLiteral("حساب انتخابشده فعال نیست."));
    expect_refused(payment(1000, 0, 9999), QStringLiteral("حساب انتخابشده فعال نیست."));
    InvoicePaymentValues missing = payment(1000);
    missing.invoice_id = 9999;
    expect_refused(missing, QStringLiteral("فاکتور پیدا نشد."));
    // The cash box holds 999,999: exactly that is accepted, one rial more is not.
    EXPECT_EQ(refusal_of([&] { db->purchases().create_invoice_payment(payment(1'000'000, 0, short_cash)); }), QStringLiteral("موجودی حساب انتخابشده برای این پرداخت کافی نیست."));
    EXPECT_EQ(count_rows(*db, "invoice_payments"), 0);
    db->purchases().create_invoice_payment(payment(999'999, 0, short_cash));
    EXPECT_EQ(account_balance(*db, short_cash), 0);
}

TEST_F(PurchaseStoreTest, PaymentUpToTheFreeBalanceLeavesReservedChequesAlone)
{
    // An open cheque is not yet a payment: remaining_amount still includes it, but
    // available_payment_amount leaves it out, 10,000,000 - 4,000,000 = 6,000,000.
    add_legacy_check(*db, invoice, bank, "77", 4'000'000);
    EXPECT_EQ(db->purchases().get_purchase_invoice(invoice)->available_payment_amount, 6'000'000);
    expect_refused(payment(6'000'001), QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است."));
    db->purchases().create_invoice_payment(payment(6'000'000));
    const PurchaseInvoice inv = *db->purchases().get_purchase_invoice(invoice);
    // With 6,000,000 paid, the rest is exactly what the cheque covers. The status is therefore
    // "check" and not "partial", and nothing more can be paid in cash.
    EXPECT_EQ(inv.status, QStringLiteral("check"));
    EXPECT_EQ(inv.remaining_amount, 4'000'000);
    EXPECT_EQ(inv.available_payment_amount, 0);
}

TEST_F(PurchaseStoreTest, DeletingThePaymentRestoresBalanceAndStatus)
{
    const qint64 id = db->purchases().create_invoice_payment(payment(10'000'000));
    EXPECT_EQ(invoice_status(*db, invoice), QStringLiteral("settled"));
    db->purchases().delete_invoice_payment(id);
    EXPECT_EQ(account_balance(*db, bank), 20'000'000);
    EXPECT_EQ(invoice_status(*db, invoice), QStringLiteral("unpaid"));
    // The single row left is the bank's opening balance, so the movement was removed and not
    // offset by a second one.
    EXPECT_EQ(count_rows(*db, "account_transactions"), 1);
    // Deleting a payment that is already gone does nothing and raises nothing.
    EXPECT_NO_THROW(db->purchases().delete_invoice_payment(id));
}

TEST_F(PurchaseStoreTest, EditCountsThePaymentsOwnMoneyOnItsAccountOnly)
{
    const qint64 other = add_account(*db, "صندوق", "cash", 100);
    const qint64 small = db->purchases().create_invoice_payment(payment(500));
    // Brings the bank down to 100 without going through the store: 20,000,000 - 500 - 19,999,400 =
    // 100.
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date,"
                                 " created_at) VALUES (?, -19999400, 'other', '۱۴۰۳/۰۱/۰۱', 'x')"),
                  bank);
    });
    ASSERT_EQ(account_balance(*db, bank), 100);
    // The old 500 is handed back before the new amount is checked, so 100 + 500 = 600 just
    // suffices. Checked against the bare balance of 100, this edit would be refused.
    db->purchases().update_invoice_payment(small, payment(600));
    EXPECT_EQ(account_balance(*db, bank), 0);
    // When the payment moves to another account, its own 600 lies in the bank and does not help
    // the cash box, which holds 100. So 101 is refused and 100 passes.
    EXPECT_EQ(refusal_of([&] { db->purchases().update_invoice_payment(small, payment(101, 0, other)); }), QStringLiteral("موجودی حساب انتخابشده برای این پرداخت کافی نیست."));
    db->purchases().update_invoice_payment(small, payment(100, 0, other));
    // The bank gets its 600 back once the payment is on the other account. The listed account name
    // follows the move too.
    EXPECT_EQ(account_balance(*db, bank), 600);
    EXPECT_EQ(account_balance(*db, other), 0);
    EXPECT_EQ(db->purchases().list_invoice_payments(invoice).at(0).account_name, QStringLiteral("صندوق"));
}

TEST_F(PurchaseStoreTest, ResavingAPaymentOnASettledInvoiceIsAccepted)
{
    const qint64 id = db->purchases().create_invoice_payment(payment(10'000'000));
    // The invoice has nothing left to pay at this point, so the edit passes only if the payment's
    // own 10,000,000 is first added back to the balance.
    EXPECT_NO_THROW(db->purchases().update_invoice_payment(id, payment(10'000'000)));
    EXPECT_EQ(account_balance(*db, bank), 10'000'000);
    // Editing an unknown payment is refused, whereas deleting one is silently accepted.
    EXPECT_EQ(refusal_of([&] { db->purchases().update_invoice_payment(9999, payment(1)); }), QStringLiteral("پرداخت پیدا نشد."));
}

TEST_F(PurchaseStoreTest, EditingAnOlderPaymentWithoutMovementWritesTheMovement)
{
    // Writes a payment row alone, without the account movement the store would add. The bank
    // therefore still stands at 20,000,000.
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount,"
                                 " payment_date, created_at, updated_at) VALUES (?, ?, 'cash', 1000, '۱۴۰۳/۰۱/۱۱',"
                                 " 'x', 'x')"),
                  invoice, bank);
    });
    const qint64 id = db->purchases().list_invoice_payments(invoice).at(0).id;
    db->purchases().update_invoice_payment(id, payment(2000));
    // An edit that merely updated an existing movement would find none and leave the balance at
    // 20,000,000. The missing movement has to be inserted, and for the new 2,000, not for the old
    // 1,000.
    EXPECT_EQ(account_balance(*db, bank), 20'000'000 - 2000);
}

TEST_F(PurchaseStoreTest, InvoiceNumbersAreUniquePerSupplierExactly)
{
    // The number is trimmed but keeps its case, so "inv-1" does not clash with the fixture's
    // "INV-1". The date is typed in Latin digits and stored in Persian ones.
    const qint64 lower = db->purchases().create_purchase_invoice(
        {.company_id = company, .invoice_number = "  inv-1 ", .invoice_date = "1403/01/05", .total_amount = 5});
    EXPECT_EQ(db->purchases().get_purchase_invoice(lower)->invoice_number, QStringLiteral("inv-1"));
    EXPECT_EQ(db->purchases().get_purchase_invoice(lower)->invoice_date, QStringLiteral("۱۴۰۳/۰۱/۰۵"));
    // Caught by hand and not with EXPECT_THROW, because the exception itself is examined: it has
    // to report a uniqueness failure and not some other constraint.
    try {
        db->purchases().create_purchase_invoice(
            {.company_id = company, .invoice_number = "INV-1", .invoice_date = "1403/01/05", .total_amount = 5});
        ADD_FAILURE();
    } catch (const ConstraintError& e) {
        EXPECT_TRUE(e.is_unique());
    }
    const qint64 other = add_company(*db, "دیگری");
    EXPECT_NO_THROW(db->purchases().create_purchase_invoice(
        {.company_id = other, .invoice_number = "INV-1", .invoice_date = "1403/01/05", .total_amount = 5}));
}

TEST_F(PurchaseStoreTest, ConsignmentAndStatusFollowTheRule)
{
    db->purchases().set_invoice_consignment(invoice, true);
    EXPECT_EQ(invoice_status(*db, invoice), QStringLiteral("consignment"));
    // The "partial" filter also returns a consignment invoice, although its status is
    // "consignment" and nothing has been paid on it.
    EXPECT_EQ(db->purchases().list_purchase_invoices(std::nullopt, "", "partial").size(), 1u);
    db->purchases().set_invoice_consignment(invoice, false);
    // Taking the mark off derives the status again from the payments. There are none yet, so it
    // falls back to "unpaid".
    EXPECT_EQ(invoice_status(*db, invoice), QStringLiteral("unpaid"));
    db->purchases().create_invoice_payment(payment(10'000'000));
    EXPECT_EQ(refusal_of([&] { db->purchases().set_invoice_consignment(invoice, true); }), QStringLiteral("فاکتور تسویهشده را نمیتوان امانی کرد."));
    // An unknown invoice id is ignored without an error.
    EXPECT_NO_THROW(db->purchases().set_invoice_consignment(9999, true));
}

TEST_F(PurchaseStoreTest, EditingTheTotalRederivesTheStatus)
{
    db->purchases().create_invoice_payment(payment(6'000'000));
    // The total drops below the 6,000,000 already paid. The edit is accepted, the invoice becomes
    // settled, and the remaining amount stops at 0 instead of going to -1,000,000.
    PurchaseInvoiceValues v{.company_id = company, .invoice_number = "INV-1", .invoice_date = "۱۴۰۳/۰۱/۱۰",
                            .total_amount = 5'000'000};
    db->purchases().update_purchase_invoice(invoice, v);
    PurchaseInvoice inv = *db->purchases().get_purchase_invoice(invoice);
    EXPECT_EQ(inv.status, QStringLiteral("settled"));
    EXPECT_EQ(inv.remaining_amount, 0);
    EXPECT_EQ(inv.available_payment_amount, 0);
    // Raising the total to 7,000,000 leaves 1,000,000 open, so a settled invoice goes back to
    // "partial".
    v.total_amount = 7'000'000;
    db->purchases().update_purchase_invoice(invoice, v);
    EXPECT_EQ(invoice_status(*db, invoice), QStringLiteral("partial"));
}

TEST_F(PurchaseStoreTest, ChequeFiguresCountByStatus)
{
    const qint64 small = add_invoice(*db, company, "S", 1000);
    const qint64 check = add_legacy_check(*db, small, bank, "5", 400);
    PurchaseInvoice inv = *db->purchases().get_purchase_invoice(small);
    // While the cheque is open, its 400 is reserved but not paid: the remaining amount stays 1,000
    // and 600 is free for cash.
    EXPECT_EQ(inv.paid_amount, 0);
    EXPECT_EQ(inv.reserved_check_amount, 400);
    EXPECT_EQ(inv.remaining_amount, 1000);
    EXPECT_EQ(inv.available_payment_amount, 600);
    EXPECT_EQ(inv.status, QStringLiteral("check"));
    // Both cases run on the same cheque, one after the other. A returned cheque frees its 400
    // again; a cleared one turns it into paid money, so 600 stays free but the status becomes
    // "partial".
    for (const auto& [status, paid, free, derived] :
         {std::tuple{"returned", 0, 1000, "unpaid"}, std::tuple{"cleared", 400, 600, "partial"}}) {
        db->write([&, status = status](Connection& c) {
            c.execute(QStringLiteral("UPDATE invoice_checks SET status = ? WHERE id = ?"), status, check);
            // The direct UPDATE goes past the store's own status handling, so the invoice's status
            // is derived again here, within the same write.
            PurchaseStore::_refresh_invoice_status(c, small);
        });
        inv = *db->purchases().get_purchase_invoice(small);
        EXPECT_EQ(inv.paid_amount, paid) << status;
        EXPECT_EQ(inv.reserved_check_amount, 0) << status;
        EXPECT_EQ(inv.available_payment_amount, free) << status;
        EXPECT_EQ(inv.status, QString::fromUtf8(derived)) << status;
    }
}

// The list reads the kept figures; a single read and the rows themselves sum them.
TEST_F(PurchaseStoreTest, TheWholeListAndASingleInvoiceWorkOutTheSameFigures)
{
    db->purchases().create_invoice_payment(payment(3'000'000, 2));
    const qint64 legacy = add_invoice(*db, company, "L", 5'000);
    // One legacy cheque per state, worth 100, 200, 300 and 400 in this order, so that a state
    // counted wrongly shows in the sum.
    const char* statuses[] = {"waiting", "delivered", "cleared", "returned"};
    for (int i = 0; i < 4; ++i) {
        const qint64 check = add_legacy_check(*db, legacy, bank, QString::number(10 + i), 100 * (i + 1));
        db->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE invoice_checks SET status = ? WHERE id = ?"), statuses[i], check);
        });
    }
    const qint64 planned_a = add_invoice(*db, company, "P1", 700);
    const qint64 planned_b = add_invoice(*db, company, "P2", 900);
    // The four cheques add up to 1,600, which is the total of the two invoices, 700 + 900.
    const qint64 plan = db->checks().create_check_plan(plan_values(company, bank, {planned_a, planned_b},
                                                          {{"20", 500}, {"21", 400}, {"22", 300}, {"23", 400}}));
    db->write([&](Connection& c) {
        // Leaves one planned cheque in each state as well; number 20 keeps the state it was
        // created with.
        c.execute(QStringLiteral("UPDATE planned_checks SET status = CASE check_number WHEN '21' THEN 'delivered'"
                                 " WHEN '22' THEN 'cleared' WHEN '23' THEN 'returned' ELSE status END WHERE plan_id = ?"),
                  plan);
    });
    add_invoice(*db, company, "FREE", 1'234);

    const auto figures = [&](const QString& table) { return figures_through(*db, table); };
    // Each row comes back as one text, so comparing the two lists compares all the figures and
    // their order at once.
    const QStringList scanned = figures(store::invoice_figures_table());
    EXPECT_EQ(scanned, figures(store::invoice_figures_from_rows_table()));
    // The fixture's invoice, L, P1, P2 and FREE. The last has no payment or cheque and must still
    // appear.
    EXPECT_EQ(scanned.size(), 5);
    // The legacy invoice: 300 cleared, 100 + 200 still open in two cheques.
    EXPECT_TRUE(scanned.contains(QStringLiteral("%1:300:300:4700:4400:2").arg(legacy))) << scanned.join(QLatin1Char(' ')).toStdString();

    for (const PurchaseInvoice& listed : db->purchases().list_purchase_invoices()) {
        const PurchaseInvoice single = *db->purchases().get_purchase_invoice(listed.id);
        EXPECT_EQ(listed.paid_amount, single.paid_amount) << listed.invoice_number.toStdString();
        EXPECT_EQ(listed.reserved_check_amount, single.reserved_check_amount) << listed.invoice_number.toStdString();
        EXPECT_EQ(listed.remaining_amount, single.remaining_amount) << listed.invoice_number.toStdString();
        EXPECT_EQ(listed.available_payment_amount, single.available_payment_amount) << listed.invoice_number.toStdString();
    }
}

TEST_F(PurchaseStoreTest, DeleteRefusedWhileAnythingPaysTheInvoice)
{
    const qint64 lone = add_invoice(*db, company, "L", 500);
    // A returned cheque pays nothing, yet its row is enough to block the deletion.
    add_legacy_check(*db, lone, bank, "9", 100, "returned");
    EXPECT_EQ(refusal_of([&] { db->purchases().delete_purchase_invoice(lone); }), QStringLiteral("این فاکتور پرداخت یا چک ثبتشده دارد و قابل حذف نیست."));
    db->purchases().delete_purchase_invoice(invoice);
    EXPECT_FALSE(db->purchases().get_purchase_invoice(invoice).has_value());
}

TEST_F(PurchaseStoreTest, DueFieldsFollowTheCalendarDay)
{
    // The month has 31 days, so thirty days after the first is the 31st. The clock is set to 10:00
    // on that day, and the invoice must count as due in 0 days.
    set_clock_override([] { return QDateTime(JALALI().dateFromParts(1403, 1, 31), QTime(10, 0)); });
    const qint64 due = add_invoice(*db, company, "D", 100, QStringLiteral("۱۴۰۳/۰۱/۰۱"), 30);
    const std::vector<PurchaseInvoice> rows = db->purchases().list_purchase_invoices();
    // The override is global, so it is taken off right after the one call that needs it; otherwise
    // later tests in the process would run on this date.
    set_clock_override({});
    for (const PurchaseInvoice& r : rows) {
        if (r.id == due) {
            EXPECT_EQ(r.due_date, QStringLiteral("۱۴۰۳/۰۱/۳۱"));
            EXPECT_EQ(r.days_until_due, 0);
        } else {
            EXPECT_EQ(r.due_date, QString());
            EXPECT_FALSE(r.days_until_due.has_value());
        }
    }
    // The count of days is filled in by the list alone; a single read leaves it empty even for an
    // invoice that has a due date.
    EXPECT_FALSE(db->purchases().get_purchase_invoice(due)->days_until_due.has_value());
}

TEST_F(PurchaseStoreTest, SearchNormalisesDigitsSeparatorsAndUsesTheStoresWords)
{
    add_invoice(*db, company, "B-7", 1234, QStringLiteral("۱۴۰۲/۱۲/۰۱"));
    // Two invoices are searched. Either digit script matches, thousands separators are dropped
    // from "1,234", and a search of nothing but separators finds both invoices. Status wording and
    // the no-deadline label are searchable, and "%" is an ordinary character that neither invoice
    // contains.
    const std::pair<const char*, size_t> cases[] = {
        {"1403/01", 1}, {"۱۴۰۳/۰۱", 1}, {"1,234", 1}, {"10٬000٬000", 1}, {" , ", 2}, {"inv-1", 1},
        {"تسویهنشده", 2}, {"پرداخت جزئی", 0}, {"بدون مهلت", 2}, {"%", 0}, {"البرز", 2},
    };
    for (const auto& [search, expected] : cases)
        EXPECT_EQ(db->purchases().list_purchase_invoices(std::nullopt, QString::fromUtf8(search)).size(), expected) << search;
    const std::vector<PurchaseInvoice> all = db->purchases().list_purchase_invoices(company);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].invoice_number, QStringLiteral("INV-1"));  // newest date first
}

}  // namespace

// The list runs newest date first, then the higher id, whether the book was
// entered day by day or some invoices were entered late.
TEST(PurchaseListOrderTest, NewestDateFirstThenTheLaterInvoiceWhateverTheOrderOfEntry)
{
    // The books cover entry in date order with repeated days, entry out of order, an older year
    // entered between newer dates, and a single invoice.
    const std::vector<std::vector<const char*>> entries = {
        {"۱۴۰۳/۰۱/۱۰", "۱۴۰۳/۰۱/۱۰", "۱۴۰۳/۰۲/۰۱", "۱۴۰۳/۰۲/۰۳", "۱۴۰۳/۰۲/۰۳"},
        {"۱۴۰۳/۰۲/۰۳", "۱۴۰۳/۰۱/۱۰", "۱۴۰۳/۰۲/۰۱", "۱۴۰۳/۰۱/۱۰", "۱۴۰۳/۰۲/۰۳"},
        {"۱۴۰۳/۰۱/۱۰", "۱۴۰۳/۰۲/۰۱", "۱۴۰۲/۱۲/۲۹", "۱۴۰۳/۰۲/۰۳"},
        {"۱۴۰۳/۰۱/۱۰"},
    };
    for (std::size_t at = 0; at < entries.size(); ++at) {
        // A store of its own for each book, since invoices of an earlier book would otherwise
        // appear in the list.
        const std::shared_ptr<Database> db = shared_store(QStringLiteral("purchase-order-%1").arg(at));
        const qint64 company = add_company(*db, QStringLiteral("پخش البرز"));
        std::vector<std::pair<QString, qint64>> entered;  // date, id
        for (const char* date : entries[at]) {
            const QString text = QString::fromUtf8(date);
            entered.emplace_back(text, add_invoice(*db, company, QStringLiteral("INV-%1").arg(entered.size()), 1'000, text));
        }
        // Dates are zero-padded Persian digits, whose code points rise with their value, so
        // comparing texts compares days. The pair then falls back to the id, and std::greater
        // turns both around.
        std::sort(entered.begin(), entered.end(), std::greater<>());
        std::vector<qint64> expected, listed;
        for (const auto& [date, id] : entered) expected.push_back(id);
        for (const PurchaseInvoice& row : db->purchases().list_purchase_invoices()) listed.push_back(row.id);
        EXPECT_EQ(listed, expected) << "entries " << at;
    }
}
