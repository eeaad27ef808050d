/*
 * Checks the cheque store's writes and reads on a SQLite database: making a plan, changing
 * statuses, editing, deleting and listing, for planned cheques and legacy ones. The fixture makes
 * a bank account, a supplier and two invoices, and SetUp() pays part of the first, so a test
 * starts with 6,800,000 and 4,000,000 still to cover. A test then adds a plan or a legacy cheque,
 * acts through db->checks() and looks at the result in the tables, the invoice figures, the
 * account balance or the status history. Refusals are compared by their message.
 */
#include "app/domain/records/check_records.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/domain/records/purchase_records.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/check_builders.h"
#include "support/purchase_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <tuple>

#include <QStringList>

namespace {

using Allocation = std::tuple<QString, qint64, qint64>;  // cheque number, invoice id, amount

class ChequeStore : public ::testing::Test {
protected:
    // Declared first because the ids below are made by writing to it, and members are initialised
    // in this order.
    std::shared_ptr<Database> db = shared_store(QStringLiteral("purchases"));
    qint64 bank = add_account(*db, QStringLiteral("بانک ملت"), "bank", 20'000'000);
    qint64 supplier = add_company(*db, "S");
    // The older of the two by date; the plan tests count on its being filled before INV-2.
    qint64 i1 = add_invoice(*db, supplier, "INV-1", 10'000'000, QStringLiteral("۱۴۰۳/۰۱/۱۰"));
    qint64 i2 = add_invoice(*db, supplier, "INV-2", 4'000'000, QStringLiteral("۱۴۰۳/۰۲/۰۱"));

    void SetUp() override
    {
        // The 3,200,000 is the whole settlement, discount included: 6.25 percent of it, 200,000,
        // is discount and 3,000,000 leaves the bank. That gives the balance of 17,000,000 and the
        // 6,800,000 left on INV-1 that the tests expect.
        db->purchases().create_invoice_payment({.invoice_id = i1, .account_id = bank, .payment_method = "cash",
                                    .amount = 3'200'000, .discount_percent = 6.25, .payment_date = "1403/01/15",
                                    .amount_is_settlement_total = true});
    }
    qint64 standard_plan() const
    {
        // The sums must match: 6,000,000 + 4,800,000 and 6,800,000 + 4,000,000 are both
        // 10,800,000. The newer invoice is passed first, so the filling order has to come from the
        // dates.
        return db->checks().create_check_plan(plan_values(supplier, bank, {i2, i1}, {{"1001", 6'000'000}, {"1002", 4'800'000}}));
    }
    qint64 check_id(const QString& number) const
    {
        return db->read([&](Connection& c) {
            // A planned cheque with this number must exist, as the result is dereferenced without
            // a test.
            return *c.scalar_int(QStringLiteral("SELECT id FROM planned_checks WHERE check_number = ?"), number);
        });
    }
    std::vector<Allocation> allocations() const
    {
        return db->read([](Connection& c) {
            std::vector<Allocation> rows;
            SQLite::Statement st = c.query(QStringLiteral(
                "SELECT pc.check_number, a.invoice_id, a.amount FROM planned_check_allocations a"
                " JOIN planned_checks pc ON pc.id = a.check_id ORDER BY pc.id, a.invoice_id"));
            while (st.executeStep())
                rows.emplace_back(sql::text(st, "check_number"), sql::int64(st, "invoice_id"), sql::int64(st, "amount"));
            return rows;
        });
    }
    // Wants the tables empty, not merely unchanged, so it fits a test that has not created a plan
    // yet.
    void expect_no_plan_rows() const
    {
        for (const char* table : {"check_plans", "planned_checks", "planned_check_allocations", "check_status_history"})
            EXPECT_EQ(count_rows(*db, table), 0) << table;
    }
};

TEST_F(ChequeStore, PlanPoursChequesIntoTheOldestInvoiceFirst)
{
    standard_plan();
    EXPECT_EQ(count_rows(*db, "check_plans"), 1);
    // 1001 goes wholly to INV-1 and leaves 800,000 open there; 1002 closes that gap and puts its
    // other 4,000,000 on INV-2.
    const std::vector<Allocation> expected = {
        {"1001", i1, 6'000'000}, {"1002", i1, 800'000}, {"1002", i2, 4'000'000}};
    EXPECT_EQ(allocations(), expected);
    for (const QString number : {"1001", "1002"}) {
        const std::vector<CheckStatusChange> h = db->checks().list_check_status_history(check_id(number), "planned");
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].old_status, QString());
        EXPECT_EQ(h[0].new_status, "waiting");
        EXPECT_EQ(h[0].notes, QStringLiteral("ثبت برنامه چکی"));
        EXPECT_EQ(db->checks().get_managed_check(check_id(number), "planned")->status, "waiting");
    }
    for (const qint64 invoice : {i1, i2}) {
        const PurchaseInvoice inv = *db->purchases().get_purchase_invoice(invoice);
        EXPECT_EQ(inv.status, "check");
        EXPECT_EQ(inv.available_payment_amount, 0);
    }
    // Planning reserves the invoices but moves no money: the balance stays at what SetUp() left.
    EXPECT_EQ(account_balance(*db, bank), 17'000'000);
    // With nothing left to cover, neither invoice is offered for another plan.
    EXPECT_TRUE(db->checks().list_check_eligible_invoices(supplier).empty());
}

TEST_F(ChequeStore, GreedySplitTakesFourRowsForThreeCheques)
{
    const qint64 s = add_company(*db, "T");
    const qint64 a = add_invoice(*db, s, "A", 300, QStringLiteral("۱۴۰۲/۰۱/۰۱"));
    const qint64 b = add_invoice(*db, s, "B", 500, QStringLiteral("۱۴۰۲/۰۲/۰۱"));
    // B is named twice and counts once: 300 + 500 = 800, the sum of the cheques. x1 leaves 100
    // open on A, so x2 is split into 100 and 300, and x3 fills the last 200 of B.
    db->checks().create_check_plan(plan_values(s, bank, {b, a, b}, {{"x1", 200}, {"x2", 400}, {"x3", 200}}));
    const std::vector<Allocation> expected = {{"x1", a, 200}, {"x2", a, 100}, {"x2", b, 300}, {"x3", b, 200}};
    EXPECT_EQ(allocations(), expected);
}

TEST_F(ChequeStore, RefusedPlansLeaveNoRow)
{
    const qint64 cash = add_account(*db, "cash", "cash", 50'000'000);
    const qint64 closed_bank = add_account(*db, "old bank", "bank", 50'000'000, false);
    const qint64 other = add_company(*db, "O");
    const qint64 foreign = add_invoice(*db, other, "F", 100);
    const qint64 lone = add_invoice(*db, supplier, "L", 100);
    // A returned legacy cheque still holds its number on the account, so the planned " 1001 "
    // below is refused.
    const qint64 returned = add_legacy_check(*db, lone, bank, "1001", 100, "returned");
    (void)returned;
    // The amounts 6,800,001 and -1 add up to the 6,800,000 needed, so there the negative amount is
    // the reason and not the sum. Padded numbers such as "7 " are compared trimmed, and the
    // unknown invoice 9999 gets the same message as one of another company.
    const std::vector<std::pair<QString, CheckPlanValues>> cases = {
        {"جمع مبلغ چکها باید دقیقاً با مانده قابل تخصیص فاکتورها برابر باشد.",
         plan_values(supplier, bank, {i1, i2}, {{"1", 6'000'000}, {"2", 4'799'999}})},
        {"یک حساب بانکی فعال انتخاب کنید.", plan_values(supplier, cash, {i1}, {{"1", 6'800'000}})},
        {"یک حساب بانکی فعال انتخاب کنید.", plan_values(supplier, closed_bank, {i1}, {{"1", 6'800'000}})},
        {"همه فاکتورها باید متعلق به یک شرکت باشند.", plan_values(supplier, bank, {i1, foreign}, {{"1", 6'800'100}})},
        {"همه فاکتورها باید متعلق به یک شرکت باشند.", plan_values(supplier, bank, {i1, 9999}, {{"1", 6'800'000}})},
        {"شماره چک 1001 قبلاً برای این حساب ثبت شده است.", plan_values(supplier, bank, {i1}, {{" 1001 ", 6'800'000}})},
        {"شماره چک تکراری است.", plan_values(supplier, bank, {i1}, {{"7", 6'000'000}, {"7 ", 800'000}})},
        {"شماره، مبلغ و تاریخ سررسید همه چکها الزامی است.", plan_values(supplier, bank, {i1}, {{" ", 6'800'000}})},
        {"شماره، مبلغ و تاریخ سررسید همه چکها الزامی است.",
         plan_values(supplier, bank, {i1}, {{"8", 6'800'001}, {"9", -1}})},
        {"حداقل یک فاکتور و یک چک انتخاب کنید.", plan_values(supplier, bank, {}, {{"8", 1}})},
        {"حداقل یک فاکتور و یک چک انتخاب کنید.", plan_values(supplier, bank, {i1}, {})},
    };
    for (const auto& [message, values] : cases) {
        // The init capture gives the lambda a plain reference to the structured binding, which not
        // every compiler lets a lambda capture directly.
        EXPECT_EQ(refusal_of([&, &values = values] { db->checks().create_check_plan(values); }), message);
        // Looked at after each refusal, so a plan broken off halfway shows up with the case that
        // caused it.
        expect_no_plan_rows();
    }
    // The same number on another bank account is free.
    const qint64 second_bank = add_account(*db, "second", "bank", 0);
    // The second account holds nothing, yet the plan is accepted: money is asked for when a cheque
    // is cleared, not when it is planned.
    EXPECT_NO_THROW(db->checks().create_check_plan(plan_values(supplier, second_bank, {i1}, {{"1001", 6'800'000}})));
}

TEST_F(ChequeStore, ClearingMovesTheMoneyAndReturningGivesItBack)
{
    standard_plan();
    const qint64 id = check_id("1001");
    db->checks().update_planned_check_status(id, "delivered", {.delivery_date = "1403/03/01", .recipient_name = QStringLiteral("علی")});
    db->checks().update_planned_check_status(id, "cleared", {.clearance_date = "1403/05/01"});
    db->read([&](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM account_transactions WHERE reference_type ="
                                                      " 'planned_check' AND reference_id = ?"),
                                       id);
        // A failed ASSERT here leaves the lambda and not the test, so the checks after db->read()
        // still run.
        ASSERT_TRUE(st.executeStep());
        EXPECT_EQ(sql::int64(st, "amount"), -6'000'000);
        EXPECT_EQ(sql::text(st, "entry_kind"), "check_clearance");
        EXPECT_EQ(sql::text(st, "description"), QStringLiteral("وصول چک 1001"));
        EXPECT_EQ(sql::text(st, "transaction_date"), QStringLiteral("۱۴۰۳/۰۵/۰۱"));
        EXPECT_FALSE(st.executeStep());
    });
    EXPECT_EQ(account_balance(*db, bank), 11'000'000);
    PurchaseInvoice inv = *db->purchases().get_purchase_invoice(i1);
    // The 3,200,000 settled in SetUp() plus 6,000,000 from this cheque. The 800,000 still reserved
    // is the share of 1002.
    EXPECT_EQ(inv.paid_amount, 9'200'000);
    EXPECT_EQ(inv.reserved_check_amount, 800'000);

    // Returning undoes the clearing: the 6,000,000 is back in the account and open again on the
    // invoice, as 10,000,000 - 3,200,000 - 800,000. The clearance date goes, while the recipient
    // and delivery date stay.
    db->checks().update_planned_check_status(id, "returned", {.return_notes = " bounced "});
    EXPECT_EQ(account_balance(*db, bank), 17'000'000);
    inv = *db->purchases().get_purchase_invoice(i1);
    EXPECT_EQ(inv.paid_amount, 3'200'000);
    EXPECT_EQ(inv.reserved_check_amount, 800'000);
    EXPECT_EQ(inv.available_payment_amount, 6'000'000);
    const ManagedCheck m = *db->checks().get_managed_check(id, "planned");
    EXPECT_EQ(m.clearance_date, QString());
    EXPECT_EQ(m.return_notes, "bounced");
    EXPECT_EQ(m.recipient_name, QStringLiteral("علی"));
    EXPECT_EQ(m.delivery_date, QStringLiteral("۱۴۰۳/۰۳/۰۱"));

    // The newest entry comes first, so the one made with the plan stands last.
    const std::vector<CheckStatusChange> h = db->checks().list_check_status_history(id, "planned");
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].new_status, "returned");
    EXPECT_EQ(h[1].new_status, "cleared");
    EXPECT_EQ(h[1].event_date, QStringLiteral("۱۴۰۳/۰۵/۰۱"));
    EXPECT_EQ(h[2].new_status, "delivered");
    EXPECT_EQ(h[3].new_status, "waiting");

    db->checks().update_planned_check_status(id, "waiting", {.correction_notes = "again"});
    const ManagedCheck w = *db->checks().get_managed_check(id, "planned");
    // Joined, the four texts are empty only if each of them is: going back to waiting wipes the
    // delivery and return details.
    EXPECT_EQ(w.delivery_date + w.recipient_name + w.return_date + w.return_notes, QString());
}

TEST_F(ChequeStore, OnlyTheTableTransitionsAndEnoughMoneyAreAccepted)
{
    standard_plan();
    const qint64 id = check_id("1001");
    // A waiting cheque has to be delivered before it can be cleared.
    EXPECT_EQ(refusal_of([&] { db->checks().update_planned_check_status(id, "cleared"); }), "این تغییر وضعیت مجاز نیست.");
    EXPECT_EQ(refusal_of([&] { db->checks().update_planned_check_status(id, "waiting"); }), "وضعیت چک تغییری نکرده است.");
    EXPECT_EQ(refusal_of([&] { db->checks().update_planned_check_status(id, "lost"); }), "وضعیت چک معتبر نیست.");
    EXPECT_EQ(refusal_of([&] { db->checks().update_planned_check_status(9999, "delivered"); }), "چک پیدا نشد.");
    EXPECT_EQ(refusal_of([&] { db->checks().update_legacy_check_status(id, "delivered"); }), "چک پیدا نشد.");
    db->checks().update_planned_check_status(id, "delivered");
    // Leaves 17,000,000 - 11,000,001 = 5,999,999 in the account, one short of the cheque's
    // 6,000,000.
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date,"
                                 " created_at) VALUES (?, -11000001, 'other', '۱۴۰۳/۰۱/۰۱', 'x')"),
                  bank);
    });
    EXPECT_EQ(refusal_of([&] { db->checks().update_planned_check_status(id, "cleared"); }), "موجودی حساب برای وصول این چک کافی نیست.");
    EXPECT_EQ(db->checks().get_managed_check(id, "planned")->status, "delivered");
    // The two entries are waiting and delivered; the refused clearing added none.
    EXPECT_EQ(db->checks().list_check_status_history(id, "planned").size(), 2u);
}

TEST_F(ChequeStore, AReturnedChequeComesBackOnlyWhileItsInvoicesHaveRoom)
{
    standard_plan();
    const qint64 id = check_id("1001");
    // Returning frees 6,000,000 on INV-1, so the cheque can come back as long as nothing else has
    // taken that room.
    db->checks().update_planned_check_status(id, "returned");
    db->checks().update_planned_check_status(id, "waiting");
    db->checks().update_planned_check_status(id, "returned");
    // Paying 1 leaves 5,999,999 of room, one less than the cheque needs to become active again.
    db->purchases().create_invoice_payment({.invoice_id = i1, .account_id = bank, .payment_method = "cash", .amount = 1,
                                .payment_date = "1403/01/20"});
    EXPECT_EQ(refusal_of([&] { db->checks().update_planned_check_status(id, "delivered"); }), "مانده فاکتور برای فعال کردن دوباره این چک کافی نیست.");
    EXPECT_EQ(db->checks().get_managed_check(id, "planned")->status, "returned");
}

TEST_F(ChequeStore, ManagedListJoinsInvoicesAndSortsByStatusThenDueDate)
{
    standard_plan();
    const qint64 legacy = add_legacy_check(*db, i2, bank, "L-5", 1, "delivered", QStringLiteral("۱۴۰۲/۰۱/۰۱"));
    const std::vector<ManagedCheck> all = db->checks().list_managed_checks();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].check_number, "1001");
    EXPECT_EQ(all[1].check_number, "1002");
    EXPECT_EQ(all[2].id, legacy);  // delivered after every waiting cheque, however early it is due
    EXPECT_EQ(all[2].source, "legacy");
    EXPECT_EQ(all[1].invoice_count, 2);
    // Sorted before comparing, so the test does not depend on the order of the numbers inside the
    // text.
    QStringList numbers = all[1].invoice_numbers.split(QStringLiteral("، "));
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"INV-1", "INV-2"}));
    EXPECT_EQ(all[1].plan_notes, QStringLiteral("برنامه تیر"));
    EXPECT_EQ(all[1].account_name, QStringLiteral("بانک ملت"));
    EXPECT_EQ(all[2].invoice_numbers, "INV-2");
    // Case is ignored, and the search meets both L-5 and 1002, which lies partly on INV-2.
    EXPECT_EQ(db->checks().list_managed_checks("inv-2").size(), 2u);
    EXPECT_EQ(db->checks().list_managed_checks("", "delivered").size(), 1u);
    // The same id in the other store is another cheque.
    EXPECT_EQ(db->checks().get_managed_check(legacy, "legacy")->check_number, "L-5");
    EXPECT_EQ(db->checks().get_managed_check(legacy, "planned")->check_number, "1001");
    // An unknown id gives an empty result, not a refusal.
    EXPECT_FALSE(db->checks().get_managed_check(legacy + 50, "legacy").has_value());
    const std::vector<InvoiceCheckEntry> on_i1 = db->checks().list_invoice_checks(i1);
    ASSERT_EQ(on_i1.size(), 2u);
    for (const InvoiceCheckEntry& e : on_i1) {
        EXPECT_EQ(e.invoice_id, i1);
        if (e.check_number == "1002") {
            // amount is the cheque's share on this invoice, total_check_amount its full value.
            EXPECT_EQ(e.amount, 800'000);
            EXPECT_EQ(e.total_check_amount, 4'800'000);
            EXPECT_EQ(e.invoice_count, 2);
        }
    }
    const std::vector<CheckAllocation> split = db->checks().list_check_allocations(check_id("1002"), "planned");
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].invoice_number, "INV-1");
    EXPECT_EQ(split[1].amount, 4'000'000);
    // A legacy cheque is reported as a single allocation of its full amount.
    EXPECT_EQ(db->checks().list_check_allocations(legacy, "legacy").at(0).amount, 1);
}

TEST_F(ChequeStore, CapacityCountsEveryChequeButReturnedOnes)
{
    const qint64 inv = add_invoice(*db, supplier, "C", 100);
    db->purchases().create_invoice_payment({.invoice_id = inv, .account_id = bank, .payment_method = "cash", .amount = 20,
                                .payment_date = "1403/01/20"});
    db->write([&](Connection& c) {
        // Written straight to the table, to have a discount of exactly 5 beside the payment of 20.
        c.execute(QStringLiteral("UPDATE invoice_payments SET discount_amount = 5 WHERE invoice_id = ?"), inv);
    });
    const qint64 cleared = add_legacy_check(*db, inv, bank, "a", 30, "cleared");
    add_legacy_check(*db, inv, bank, "b", 40, "returned");
    db->read([&](Connection& c) {
        // 100 - 20 - 5 - 30 = 45, where the returned 40 does not count. Leaving out the cleared
        // cheque, as the next line does, gives its 30 back: 75.
        EXPECT_EQ(CheckStore::_invoice_check_capacity(c, inv), 45);
        EXPECT_EQ(CheckStore::_invoice_check_capacity(c, inv, cleared), 75);
    });
    const qint64 waiting = add_legacy_check(*db, inv, bank, "c", 50, "waiting");
    db->read([&](Connection& c) {
        // 45 - 50 would be -5, but the capacity stops at 0.
        EXPECT_EQ(CheckStore::_invoice_check_capacity(c, inv), 0);
        EXPECT_EQ(CheckStore::_invoice_check_capacity(c, inv, waiting), 45);
        EXPECT_EQ(refusal_of([&] { CheckStore::_invoice_check_capacity(c, 9999); }), "فاکتور پیدا نشد.");
    });
    db->checks().delete_invoice_check(waiting);
    EXPECT_EQ(invoice_status(*db, inv), "partial");
    // Deleting a cheque that is already gone passes quietly.
    EXPECT_NO_THROW(db->checks().delete_invoice_check(waiting));
}

TEST_F(ChequeStore, DetailEditsBelongToThePlanAndKeepNumbersUniquePerAccount)
{
    const qint64 s = add_company(*db, "T");
    const qint64 a = add_invoice(*db, s, "A", 300);
    db->checks().create_check_plan(plan_values(s, bank, {a}, {{"p1", 100}, {"p2", 100}, {"p3", 100}}));
    standard_plan();
    const qint64 p1 = check_id("p1");
    // Keeping its own number is no clash. The bank name and notes belong to the plan, so this edit
    // of p1 must show on p2 and p3 as well, with the outer spaces trimmed.
    db->checks().update_managed_check_details(p1, "planned", {.check_number = "p1", .due_date = "1403/06/01",
                                                     .bank_name = " تجارت ", .notes = " n "});
    for (const QString number : {"p1", "p2", "p3"}) {
        const ManagedCheck m = *db->checks().get_managed_check(check_id(number), "planned");
        EXPECT_EQ(m.bank_name, QStringLiteral("تجارت"));
        EXPECT_EQ(m.plan_notes, "n");
    }
    EXPECT_EQ(db->checks().get_managed_check(p1, "planned")->due_date, QStringLiteral("۱۴۰۳/۰۶/۰۱"));
    EXPECT_EQ(db->checks().list_check_status_history(p1, "planned").at(0).notes, QStringLiteral("ویرایش مشخصات چک"));
    // 1001 belongs to the standard plan on the same account, so the number has to be unique across
    // plans and not just within one.
    const CheckEditValues taken{.check_number = "1001", .due_date = "1403/06/01", .bank_name = "b"};
    EXPECT_EQ(refusal_of([&] { db->checks().update_managed_check_details(p1, "planned", taken); }), "این شماره چک قبلاً برای حساب انتخابشده ثبت شده است.");
    EXPECT_EQ(refusal_of([&] {
        db->checks().update_managed_check_details(p1, "planned", {.check_number = "p1", .due_date = "1403/06/01"});
    }), "شماره چک، بانک و تاریخ سررسید الزامی است.");
    EXPECT_EQ(refusal_of([&] {
        db->checks().update_managed_check_details(p1, "planned", {.check_number = "p1", .due_date = "x", .bank_name = "b"});
    }), "تاریخ معتبر نیست.");
    // taken also holds a number in use, so this message shows that a missing cheque is reported
    // ahead of the clash.
    EXPECT_EQ(refusal_of([&] { db->checks().update_managed_check_details(9999, "planned", taken); }), "چک پیدا نشد.");
    db->checks().update_planned_check_status(p1, "delivered");
    db->checks().update_planned_check_status(p1, "cleared");
    EXPECT_EQ(refusal_of([&] {
        db->checks().update_managed_check_details(p1, "planned", {.check_number = "z", .due_date = "1403/06/01", .bank_name = "b"});
    }), "مشخصات چک وصولشده قابل ویرایش نیست.");
}

TEST_F(ChequeStore, DeletingTheLastChequeRemovesThePlanAndKeepsHistory)
{
    standard_plan();
    const qint64 first = check_id("1001"), second = check_id("1002");
    db->checks().delete_planned_check(first);
    EXPECT_EQ(count_rows(*db, "check_plans"), 1);
    // 1001 lay wholly on INV-1, so deleting it frees its 6,000,000 there, while the plan lives on
    // with 1002.
    EXPECT_EQ(db->purchases().get_purchase_invoice(i1)->available_payment_amount, 6'000'000);
    db->checks().update_planned_check_status(second, "delivered");
    db->checks().update_planned_check_status(second, "cleared");
    EXPECT_EQ(refusal_of([&] { db->checks().delete_planned_check(second); }), "ابتدا وضعیت چک وصولشده را تغییر دهید، سپس آن را حذف کنید.");
    // A cleared cheque cannot be deleted; returning it first gives the money back and opens the
    // way.
    db->checks().update_planned_check_status(second, "returned");
    db->checks().delete_planned_check(second);
    EXPECT_EQ(count_rows(*db, "check_plans"), 0);
    EXPECT_EQ(count_rows(*db, "planned_check_allocations"), 0);
    // The history outlives the cheque: the entry from its creation remains and the deletion adds
    // none.
    EXPECT_EQ(db->checks().list_check_status_history(first, "planned").size(), 1u);
    // INV-1 still has the payment from SetUp(), while nothing is paid or reserved on INV-2.
    EXPECT_EQ(invoice_status(*db, i1), "partial");
    EXPECT_EQ(invoice_status(*db, i2), "unpaid");
    EXPECT_NO_THROW(db->checks().delete_planned_check(first));
    // The number is free again once its cheque is gone.
    EXPECT_NO_THROW(db->checks().create_check_plan(plan_values(supplier, bank, {i2}, {{"1002", 4'000'000}})));
}

TEST_F(ChequeStore, LegacyChequesMoveThroughTheSameStatuses)
{
    const qint64 legacy = add_legacy_check(*db, i2, bank, "L1", 1'000'000, "delivered");
    // No date is given, so the clearance date becomes the current local day.
    db->checks().update_legacy_check_status(legacy, "cleared");
    EXPECT_EQ(account_balance(*db, bank), 16'000'000);
    EXPECT_EQ(db->checks().get_invoice_check(legacy)->clearance_date, Database::today_local_key_text());
    EXPECT_EQ(invoice_status(*db, i2), "partial");
    db->checks().update_legacy_check_status(legacy, "returned");
    EXPECT_EQ(account_balance(*db, bank), 17'000'000);
    EXPECT_EQ(invoice_status(*db, i2), "unpaid");
    db->checks().update_managed_check_details(legacy, "legacy", {.check_number = "L2", .due_date = "1403/07/01",
                                                        .bank_name = "b"});
    EXPECT_EQ(db->checks().get_invoice_check(legacy)->check_number, "L2");
    // The three are cleared, returned and edited; the builder that added the cheque left no entry
    // of its own.
    EXPECT_EQ(db->checks().list_check_status_history(legacy, "legacy").size(), 3u);
}

}  // namespace
