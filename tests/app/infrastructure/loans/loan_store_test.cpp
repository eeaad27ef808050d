/*
 * Tests the loan store against a real database: recording loans, paying their instalments, editing
 * and deleting payments, deleting loans, and listing. Recording a loan writes its schedule and one
 * incoming account movement; a payment writes one outgoing movement and sets the instalment's
 * status, paid date and notes, which edits and deletes must work out again. The tests act through
 * the store and then read back instalments, movements and balances, so the three are checked
 * against one another. The refusal tests run tables of single faults, compare the exact message,
 * and then check that nothing was changed.
 */
#include "app/domain/records/loan_records.h"
#include "app/infrastructure/loans/loan_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/funded_accounts.h"
#include "support/loan_builders.h"
#include "support/account_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <map>

#include <functional>

namespace {

// Gives each test its own fixture with one active bank account holding 5,000,000. Recording the
// default loan (1,000,000 principal, 100 interest, three instalments) raises that to 6,000,000.
class LoanStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("loans"));
        bank = insert_account(*db, QStringLiteral("بانک ملت"), QStringLiteral("bank"), 5000000);
    }
    std::shared_ptr<Database> db;
    qint64 bank = 0;
};

}  // namespace

// 1,000,000 over three is 333,333 with 1 left over, and 100 is 33 with 1 left over; both leftovers
// go to the first instalment, so the sums stay exact. The first due date is the 31st, but months 7
// and 8 of the Persian calendar have 30 days, so the later ones fall on the 30th.
TEST_F(LoanStoreTest, ScheduleGivesTheRemainderToTheFirstInstalmentsAndCountsMonthsFromTheFirstDueDate)
{
    const qint64 loan = db->loans().create_loan(loan_values(bank));
    const std::vector<LoanInstallment> rows = db->loans().list_loan_installments(loan);
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        qint64 principal, interest;
        const char* due;
    } expected[] = {{333334, 34, "۱۴۰۳/۰۶/۳۱"}, {333333, 33, "۱۴۰۳/۰۷/۳۰"}, {333333, 33, "۱۴۰۳/۰۸/۳۰"}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k].installment_number, k + 1);
        EXPECT_EQ(rows[k].principal_due, expected[k].principal);
        EXPECT_EQ(rows[k].interest_due, expected[k].interest);
        EXPECT_EQ(rows[k].due_date, QString::fromUtf8(expected[k].due));
        EXPECT_EQ(rows[k].status, QStringLiteral("pending"));
    }
    const std::vector<MovementRow> received = movements_for(*db, QStringLiteral("loan"), loan);
    ASSERT_EQ(received.size(), 1u);
    // The account receives the principal alone; the interest of 100 is not part of the movement.
    // It is dated by the day the loan was received, not by the first due date.
    EXPECT_EQ(received[0].amount, 1000000);
    EXPECT_EQ(received[0].entry_kind, QStringLiteral("loan_received"));
    EXPECT_EQ(received[0].description, QStringLiteral("دریافت وام"));
    EXPECT_EQ(received[0].transaction_date, QStringLiteral("۱۴۰۳/۰۵/۳۱"));
}

// Each due date is counted from the first one, not from the one before it. The 31st becomes the
// 30th in month 7, but month 1 of the next year has 31 days and gets the 31st back; stepping from
// the previous date would have lost it.
TEST_F(LoanStoreTest, AClampedDayIsNotCarriedOnToLaterMonths)
{
    const qint64 loan = db->loans().create_loan(loan_values(bank, 800, 0, 8));
    const std::vector<LoanInstallment> rows = db->loans().list_loan_installments(loan);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1].due_date, QStringLiteral("۱۴۰۳/۰۷/۳۰"));
    EXPECT_EQ(rows[7].due_date, QStringLiteral("۱۴۰۴/۰۱/۳۱"));
    EXPECT_EQ(rows[7].interest_due, 0);
}

// Every case takes valid values and breaks one rule, so the message can come from that rule alone.
TEST_F(LoanStoreTest, RecordingALoanRefusesEachBrokenRuleWithItsMessage)
{
    const qint64 pos = insert_account(*db, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
    const qint64 closed = insert_account(*db, QStringLiteral("صندوق قدیم"), QStringLiteral("cash"));
    // Closed after it was made, since the test needs an account that exists but is inactive. It
    // gives the same message as an account id that does not exist.
    set_account_active(*db, closed, false);
    const struct {
        // A std::function rather than a plain function pointer, because two of the changes capture
        // the account ids made above.
        std::function<void(LoanValues&)> change;
        const char* message;
    } cases[] = {
        {[](LoanValues& v) { v.lender = QStringLiteral("  "); }, "نام وامدهنده الزامی است."},
        {[](LoanValues& v) { v.principal_amount = 0; }, "مبلغ اصل وام باید بیشتر از صفر باشد."},
        {[](LoanValues& v) { v.interest_amount = -1; }, "سود و کارمزد نمیتواند منفی باشد."},
        {[](LoanValues& v) { v.installment_count = 0; }, "تعداد اقساط باید حداقل یک باشد."},
        {[](LoanValues& v) { v.first_due_date = QStringLiteral(" "); }, "تاریخ اولین قسط الزامی است."},
        {[](LoanValues& v) { v.first_due_date = QStringLiteral("۱۴۰۳/۰۷/۳۱"); }, "تاریخ معتبر نیست."},
        {[](LoanValues& v) { v.received_date.clear(); }, "تاریخ دریافت وام الزامی است."},
        {[](LoanValues& v) { v.received_date = QStringLiteral("1403/13/01"); }, "تاریخ معتبر نیست."},
        {[](LoanValues& v) { v.received_date = QStringLiteral("۱۴۰۳/۰۷/۰۱"); },
         "تاریخ اولین قسط نمیتواند قبل از دریافت وام باشد."},
        {[&](LoanValues& v) { v.destination_account_id = closed; }, "حساب مقصد فعال نیست."},
        {[](LoanValues& v) { v.destination_account_id = 999; }, "حساب مقصد فعال نیست."},
        {[&](LoanValues& v) { v.destination_account_id = pos; }, "وام فقط میتواند به حساب بانکی یا صندوق واریز شود."},
    };
    for (const auto& test : cases) {
        // Fresh values for each case; otherwise the first fault would stay in and answer for all
        // the later ones.
        LoanValues values = loan_values(bank);
        test.change(values);
        EXPECT_EQ(refusal_of([&] { db->loans().create_loan(values); }), QString::fromUtf8(test.message));
    }
    EXPECT_EQ(count_rows(*db, QStringLiteral("loans")), 0);

    // The edge of the date rule: a first instalment due on the very day the loan is received is
    // accepted, while one due earlier is refused.
    LoanValues same_day = loan_values(bank);
    same_day.first_due_date = same_day.received_date;
    EXPECT_GT(db->loans().create_loan(same_day), 0);
}

TEST_F(LoanStoreTest, PayingTheWholeInstalmentMarksItPaidAndWritesOneMovement)
{
    const qint64 loan = db->loans().create_loan(loan_values(bank));
    const qint64 first = db->loans().list_loan_installments(loan)[0].id;
    // Exactly the first instalment's due amounts, 333,334 and 34. The spaces around the note are
    // there to be trimmed, as the check on notes shows.
    const qint64 payment = db->loans().pay_loan_installment(first, payment_values(bank, 333334, 34, QStringLiteral(" قسط اول ")));

    const LoanInstallment paid = db->loans().list_loan_installments(loan)[0];
    EXPECT_EQ(paid.status, QStringLiteral("paid"));
    EXPECT_EQ(paid.paid_at, QStringLiteral("۱۴۰۳/۰۶/۳۱"));
    EXPECT_EQ(paid.notes, QStringLiteral("قسط اول"));
    const std::vector<MovementRow> moved = movements_for(*db, QStringLiteral("loan_installment"), payment);
    ASSERT_EQ(moved.size(), 1u);
    // Principal and interest leave the account as one movement: -(333,334 + 34) = -333,368.
    EXPECT_EQ(moved[0].amount, -333368);
    EXPECT_EQ(moved[0].entry_kind, QStringLiteral("loan_installment"));
    EXPECT_EQ(moved[0].description, QStringLiteral("پرداخت قسط شماره 1"));

    const Loan listed = db->loans().list_loans()[0];
    EXPECT_EQ(listed.paid_principal, 333334);
    EXPECT_EQ(listed.paid_interest, 34);
    EXPECT_EQ(listed.destination_account, QStringLiteral("بانک ملت"));
}

// Each listed loan carries the sums of its own payments only, after edits and deletes.
TEST_F(LoanStoreTest, EachListedLoanSumsOnlyItsOwnPayments)
{
    const qint64 a = db->loans().create_loan(loan_values(bank));
    const qint64 b = db->loans().create_loan(loan_values(bank));
    const qint64 unpaid = db->loans().create_loan(loan_values(bank));
    const std::vector<LoanInstallment> a_rows = db->loans().list_loan_installments(a);
    db->loans().pay_loan_installment(a_rows[0].id, payment_values(bank, 1000, 10));
    // A second payment on the same instalment; this is the one edited below, so the edit must
    // leave the first payment's 1000 and 10 alone.
    const qint64 edited = db->loans().pay_loan_installment(a_rows[0].id, payment_values(bank, 2000, 20));
    db->loans().pay_loan_installment(a_rows[1].id, payment_values(bank, 3000, 0));
    const qint64 dropped = db->loans().pay_loan_installment(db->loans().list_loan_installments(b)[0].id,
                                                            payment_values(bank, 500, 5));
    db->loans().pay_loan_installment(db->loans().list_loan_installments(b)[2].id, payment_values(bank, 700, 7));
    db->loans().update_loan_payment(edited, payment_values(bank, 2500, 24));
    db->loans().delete_loan_payment(dropped);

    std::map<qint64, std::pair<qint64, qint64>> paid;
    for (const Loan& loan : db->loans().list_loans()) paid[loan.id] = {loan.paid_principal, loan.paid_interest};
    // Loan a: 1000 + 2500 + 3000 = 6500 principal and 10 + 24 + 0 = 34 interest, with the edited
    // amounts in place of 2000 and 20. Loan b keeps 700 and 7 once its other payment is deleted,
    // and the loan never paid shows zeros.
    EXPECT_EQ(paid[a], std::make_pair(qint64(6500), qint64(34)));
    EXPECT_EQ(paid[b], std::make_pair(qint64(700), qint64(7)));
    EXPECT_EQ(paid[unpaid], std::make_pair(qint64(0), qint64(0)));
}

// The whole principal of 333,333 is paid but none of the 33 interest. Both parts must be covered
// before an instalment is paid, so it stays partial and has no paid date.
TEST_F(LoanStoreTest, PayingLessLeavesTheInstalmentPartial)
{
    const qint64 loan = db->loans().create_loan(loan_values(bank));
    const qint64 second = db->loans().list_loan_installments(loan)[1].id;
    db->loans().pay_loan_installment(second, payment_values(bank, 333333, 0));
    const LoanInstallment partial = db->loans().list_loan_installments(loan)[1];
    EXPECT_EQ(partial.status, QStringLiteral("partial"));
    EXPECT_EQ(partial.paid_at, QString());
    EXPECT_EQ(partial.paid_principal, 333333);
}

// Runs each refusal a payment can meet here, then checks that no payment was stored and the
// instalment is still pending. The amounts sit one past a limit where there is one: 333,335
// against 333,334, 35 against 34, and 101 from an account that holds 100.
TEST_F(LoanStoreTest, PaymentRefusalsLeaveNothingBehind)
{
    const qint64 poor = insert_account(*db, QStringLiteral("صندوق"), QStringLiteral("cash"), 100);
    const qint64 pos = insert_account(*db, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
    // Given plenty of money, so that being closed is what refuses the payment and not the balance.
    const qint64 closed = insert_account(*db, QStringLiteral("بسته"), QStringLiteral("bank"), 900000);
    set_account_active(*db, closed, false);
    const qint64 loan = db->loans().create_loan(loan_values(bank));
    const qint64 first = db->loans().list_loan_installments(loan)[0].id;
    // A loan without interest. Paying 1 of interest on it is refused although 300 of principal is
    // open, so the two parts are limited separately and not by their total.
    const qint64 free_loan = db->loans().create_loan(loan_values(bank, 300, 0, 1));
    const qint64 free_first = db->loans().list_loan_installments(free_loan)[0].id;
    LoanPaymentValues no_account = payment_values(bank, 10, 0);
    no_account.account_id.reset();
    // The pair (-1, 5) adds up to a positive 4 and is still refused: a negative part is not made
    // good by the other one.
    const struct {
        qint64 installment;
        LoanPaymentValues values;
        const char* message;
    } cases[] = {
        {first, payment_values(bank, 0, 0), "مبلغ پرداخت قسط معتبر نیست."},
        {first, payment_values(bank, -1, 5), "مبلغ پرداخت قسط معتبر نیست."},
        {999, payment_values(bank, 10, 0), "قسط پیدا نشد."},
        {first, payment_values(bank, 333335, 0), "مبلغ پرداخت از مانده این قسط بیشتر است."},
        {first, payment_values(bank, 0, 35), "مبلغ پرداخت از مانده این قسط بیشتر است."},
        {free_first, payment_values(bank, 0, 1), "مبلغ پرداخت از مانده این قسط بیشتر است."},
        {first, no_account, "حساب پرداختکننده را انتخاب کنید."},
        {first, payment_values(closed, 10, 0), "حساب پرداختکننده فعال نیست."},
        {first, payment_values(pos, 10, 0), "قسط فقط از حساب بانکی یا صندوق قابل پرداخت است."},
        {first, payment_values(poor, 100, 1), "موجودی حساب برای پرداخت این قسط کافی نیست."},
    };
    for (const auto& test : cases)
        EXPECT_EQ(refusal_of([&] { db->loans().pay_loan_installment(test.installment, test.values); }),
                  QString::fromUtf8(test.message));
    EXPECT_EQ(count_rows(*db, QStringLiteral("loan_payments")), 0);
    EXPECT_EQ(db->loans().list_loan_installments(loan)[0].status, QStringLiteral("pending"));
    // The same instalment and account accept exactly 100, so a payment may take the balance down
    // to zero, and the refusals above left nothing that blocks it.
    EXPECT_GT(db->loans().pay_loan_installment(first, payment_values(poor, 100, 0)), 0);
}

// The payment took all 1000 of the cash account. Saving it again with the same amount must work,
// so the balance has to be weighed as if the old movement were not there: 1000 available, not 0.
TEST_F(LoanStoreTest, EditingAPaymentWeighsTheBalanceWithoutItsOldMovement)
{
    const qint64 cash = insert_account(*db, QStringLiteral("صندوق"), QStringLiteral("cash"), 1000);
    const qint64 loan = db->loans().create_loan(loan_values(bank, 3000, 0, 3));
    const qint64 first = db->loans().list_loan_installments(loan)[0].id;
    const qint64 payment = db->loans().pay_loan_installment(first, payment_values(cash, 1000, 0));
    EXPECT_EQ(balance_of(*db, cash), 0);

    db->loans().update_loan_payment(payment, payment_values(cash, 1000, 0, QStringLiteral("ویرایش"), QStringLiteral("۱۴۰۳/۰۷/۰۱")));
    EXPECT_EQ(balance_of(*db, cash), 0);
    // An edit leaves a single movement for the payment, under the new date; a second one would
    // have shown as a balance of -1000.
    const std::vector<MovementRow> moved = movements_for(*db, QStringLiteral("loan_installment"), payment);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].transaction_date, QStringLiteral("۱۴۰۳/۰۷/۰۱"));
    const LoanInstallment inst = db->loans().list_loan_installments(loan)[0];
    EXPECT_EQ(inst.status, QStringLiteral("paid"));
    EXPECT_EQ(inst.paid_at, QStringLiteral("۱۴۰۳/۰۷/۰۱"));
    EXPECT_EQ(inst.notes, QStringLiteral("ویرایش"));

    // Lowering the payment to 400 gives 600 back to the account and takes the instalment from paid
    // to partial, which must also clear its paid date.
    db->loans().update_loan_payment(payment, payment_values(cash, 400, 0));
    EXPECT_EQ(db->loans().list_loan_installments(loan)[0].status, QStringLiteral("partial"));
    EXPECT_EQ(db->loans().list_loan_installments(loan)[0].paid_at, QString());
    EXPECT_EQ(balance_of(*db, cash), 600);
}

// The old payment has to be set aside while an edit is weighed, so a refusal part of the way
// through must put everything back: the movement, the balance and the stored amount.
TEST_F(LoanStoreTest, EditRefusalsUndoTheWholeOperation)
{
    const qint64 cash = insert_account(*db, QStringLiteral("صندوق"), QStringLiteral("cash"), 500);
    const qint64 pos = insert_account(*db, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
    const qint64 loan = db->loans().create_loan(loan_values(bank, 3000, 30, 3));
    const qint64 first = db->loans().list_loan_installments(loan)[0].id;
    // Pays 500 of the 1000 due and empties the cash account. Without this payment there is room
    // for 1000 of principal and 500 of cash, so 1001 fails on the instalment, while 501 passes
    // that limit and fails on the balance.
    const qint64 payment = db->loans().pay_loan_installment(first, payment_values(cash, 500, 0));
    LoanPaymentValues no_account = payment_values(cash, 10, 0);
    no_account.account_id.reset();
    const struct {
        qint64 payment;
        LoanPaymentValues values;
        const char* message;
    } cases[] = {
        {payment, payment_values(cash, 0, 0), "مبلغ پرداخت قسط معتبر نیست."},
        {payment, no_account, "حساب پرداختکننده را انتخاب کنید."},
        {999, payment_values(cash, 10, 0), "پرداخت قسط پیدا نشد."},
        {payment, payment_values(cash, 1001, 0), "مبلغ ویرایششده از مانده قسط بیشتر است."},
        {payment, payment_values(pos, 10, 0), "حساب پرداختکننده معتبر و فعال نیست."},
        {payment, payment_values(cash, 501, 0), "موجودی حساب برای پرداخت ویرایششده کافی نیست."},
    };
    for (const auto& test : cases)
        EXPECT_EQ(refusal_of([&] { db->loans().update_loan_payment(test.payment, test.values); }),
                  QString::fromUtf8(test.message));
    EXPECT_EQ(movements_for(*db, QStringLiteral("loan_installment"), payment).size(), 1u);
    // Zero means the old movement of -500 is still counted; had it been taken out and not
    // restored, the account would show 500.
    EXPECT_EQ(balance_of(*db, cash), 0);
    EXPECT_EQ(db->loans().list_loan_payments(first)[0].principal_amount, 500);
}

// Two payments make up the first instalment: 1000 + 332,334 = 333,334 principal, and 34 interest
// from the second. Deleting them one by one takes the status back from paid to partial to pending.
TEST_F(LoanStoreTest, DeletingTheOnlyPaymentMakesTheInstalmentPendingAgain)
{
    const qint64 loan = db->loans().create_loan(loan_values(bank));
    const qint64 first = db->loans().list_loan_installments(loan)[0].id;
    const qint64 early = db->loans().pay_loan_installment(first, payment_values(bank, 1000, 0, QStringLiteral("یک")));
    const qint64 late = db->loans().pay_loan_installment(first, payment_values(bank, 332334, 34, QStringLiteral("دو")));
    EXPECT_EQ(db->loans().list_loan_installments(loan)[0].status, QStringLiteral("paid"));

    db->loans().delete_loan_payment(late);
    LoanInstallment inst = db->loans().list_loan_installments(loan)[0];
    EXPECT_EQ(inst.status, QStringLiteral("partial"));
    EXPECT_EQ(inst.paid_principal, 1000);
    EXPECT_EQ(inst.paid_at, QString());
    // The note follows the payments that remain: with the later one gone, the instalment shows the
    // earlier one's note again, and with none left it is empty.
    EXPECT_EQ(inst.notes, QStringLiteral("یک"));
    EXPECT_TRUE(movements_for(*db, QStringLiteral("loan_installment"), late).empty());

    db->loans().delete_loan_payment(early);
    inst = db->loans().list_loan_installments(loan)[0];
    EXPECT_EQ(inst.status, QStringLiteral("pending"));
    EXPECT_EQ(inst.paid_principal, 0);
    EXPECT_EQ(inst.notes, QString());
    // The opening balance plus the loan received, so neither payment leaves a trace in the
    // account.
    EXPECT_EQ(balance_of(*db, bank), 5000000 + 1000000);
    // A payment that is already gone is refused, unlike a loan id that does not exist, which
    // delete_loan lets pass.
    EXPECT_EQ(refusal_of([&] { db->loans().delete_loan_payment(early); }), QStringLiteral("پرداخت قسط پیدا نشد."));
}

TEST_F(LoanStoreTest, ALoanWithPaymentsCannotBeDeletedOneWithoutGoesWithItsMovementAndSchedule)
{
    const qint64 paid_loan = db->loans().create_loan(loan_values(bank));
    // As little as 10 paid on one instalment is enough to keep the whole loan from being deleted.
    db->loans().pay_loan_installment(db->loans().list_loan_installments(paid_loan)[0].id, payment_values(bank, 10, 0));
    EXPECT_EQ(refusal_of([&] { db->loans().delete_loan(paid_loan); }),
              QStringLiteral("این وام دارای سابقه پرداخت است و برای حفظ سابقه حسابداری قابل حذف نیست."));

    const qint64 plain = db->loans().create_loan(loan_values(bank));
    db->loans().delete_loan(plain);
    EXPECT_TRUE(movements_for(*db, QStringLiteral("loan"), plain).empty());
    // The three rows left belong to the loan with a payment; the deleted loan's own three went
    // with it.
    EXPECT_EQ(count_rows(*db, QStringLiteral("loan_installments")), 3);
    EXPECT_NO_THROW(db->loans().delete_loan(999));
}

// Covers the order of the list and the search on lender and contract number.
TEST_F(LoanStoreTest, ListingSearchesLenderAndContractNewestFirst)
{
    LoanValues older = loan_values(bank);
    older.lender = QStringLiteral("Tejarat Bank");
    older.contract_number = QStringLiteral("T-1");
    older.received_date = QStringLiteral("۱۴۰۲/۰۱/۰۱");
    const qint64 first = db->loans().create_loan(older);
    const qint64 second = db->loans().create_loan(loan_values(bank));
    std::vector<Loan> all = db->loans().list_loans();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, second);
    EXPECT_EQ(all[1].id, first);
    // The search text is trimmed and compared without regard to case, so " tejarat " finds
    // "Tejarat".
    EXPECT_EQ(db->loans().list_loans(QStringLiteral(" tejarat "))[0].id, first);
    EXPECT_EQ(db->loans().list_loans(QStringLiteral("C-17"))[0].id, second);
    // A percent sign is searched for as plain text. As a LIKE wildcard it would match both loans.
    EXPECT_TRUE(db->loans().list_loans(QStringLiteral("%")).empty());
}

// Loans stored without a schedule get one the first time their instalments are listed.
TEST_F(LoanStoreTest, OlderLoansGetTheirScheduleWhenFirstListed)
{
    // Writes the loan row by plain SQL, going round create_loan, which would have built the
    // schedule and refused the bad date. The id is read inside the same write, before another
    // insert can change it.
    const auto insert_bare_loan = [&](const QString& first_due) {
        return db->write([&](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO loans(lender, received_date, principal_amount, interest_amount, "
                                     "installment_count, first_due_date, destination_account_id, created_at, "
                                     "updated_at) VALUES ('قدیمی', '۱۴۰۲/۰۱/۰۱', 1000, 10, 2, ?, ?, '', '')"),
                      first_due, bank);
            return c.last_insert_id();
        });
    };
    const qint64 old_loan = insert_bare_loan(QStringLiteral("۱۴۰۲/۰۲/۰۱"));
    const std::vector<LoanInstallment> rows = db->loans().list_loan_installments(old_loan);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].due_date, QStringLiteral("۱۴۰۲/۰۳/۰۱"));
    // 10 of interest over two instalments is 5 each, with no remainder to place.
    EXPECT_EQ(rows[0].interest_due, 5);
    // A loan that does not exist gives an empty list, not a refusal.
    EXPECT_TRUE(db->loans().list_loan_installments(999).empty());

    // A first due date that cannot be read makes listing that loan's instalments fail with a
    // message, while list_loans still returns both loans.
    const qint64 broken = insert_bare_loan(QStringLiteral("garbage"));
    EXPECT_EQ(refusal_of([&] { db->loans().list_loan_installments(broken); }), QStringLiteral("تاریخ اولین قسط معتبر نیست."));
    EXPECT_EQ(db->loans().list_loans().size(), 2u);
}
