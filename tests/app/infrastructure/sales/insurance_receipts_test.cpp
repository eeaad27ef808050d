/*
 * Exercises receiving money against an insurance claim through the sales store. The fixture
 * records one daily sale whose single insurance line becomes a claim of 2,000,000, and the tests
 * add and delete receipts against it by id. A receipt shows up in several places at once: the
 * claim's remaining amount and status, an account movement, the ledger, and a lock on the sale it
 * came from. The tests read those places back after the calls, and two of them also compare the
 * database file's bytes to show that refused calls wrote nothing. A receipt has to be deleted
 * before its sale can be edited or removed.
 */
#include "app/domain/records/sales_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/sales/sales_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/refusal.h"
#include "support/account_builders.h"
#include "support/funded_accounts.h"
#include "support/ledger_rows.h"
#include "support/sales_builders.h"

#include <gtest/gtest.h>

namespace {

const QString INSURANCE_RECEIPTS_INSURER = QStringLiteral("تامین اجتماعی");

class InsuranceReceipts : public ::testing::Test {
protected:
    // The claim has no create call of its own here: saving the sale makes it from the insurance
    // line, so its id can be read only afterwards. GoogleTest builds a new fixture for each test,
    // so receipts and edits made in one don't reach the next.
    void SetUp() override
    {
        b = make_sales_books(QStringLiteral("insurance-receipts"));
        DailySaleValues v = whole_day(QStringLiteral("1403/05/10"));
        v.insurance_lines = {insurance_line(INSURANCE_RECEIPTS_INSURER, 2'000'000, QStringLiteral("1403/08/01"))};
        // The list test searches for the first word of this note, so changing the text breaks that
        // search.
        v.insurance_lines[0].notes = QStringLiteral(" پرونده ۱۲ ");
        sale = sales().create_daily_sale(v);
        receivable = sales().list_daily_sale_insurance_lines(sale)[0].id;
    }

    SalesStore& sales() const { return b.db->sales(); }
    // Leaving out the account means bank_a, not "no account". A case that needs the account
    // missing has to build the values itself, as one refusal case does. The fixed date also
    // matters: the closed-period test closes the days around 1403/08/05.
    InsuranceReceiptValues receipt(qint64 amount, std::optional<qint64> account = std::nullopt) const
    {
        return {.amount = amount, .receipt_date = QStringLiteral("1403/08/05"), .account_id = account ? account : b.bank_a};
    }
    // Reads the list again on each call, so an expectation sees the state after the last write. It
    // takes the first row without checking for an empty list, so use it only while the fixture's
    // claim exists and sorts first.
    InsuranceReceivable stored() const { return sales().list_insurance_receivables()[0]; }

    SalesBooks b;
    qint64 sale = 0;
    qint64 receivable = 0;
};

TEST_F(InsuranceReceipts, ReceiptsFillTheReceivableAndDeletingOneReopensIt)
{
    // 1,500,000 of 2,000,000 leaves 500,000 and the claim stays open. The next receipt takes
    // exactly that, which leaves 0 and turns the status to received, so even 1 more is above what
    // remains.
    const qint64 first = sales().receive_insurance(receivable, receipt(1'500'000));
    EXPECT_EQ(stored().status, QStringLiteral("open"));
    EXPECT_EQ(stored().remaining_amount, 500'000);
    const qint64 second = sales().receive_insurance(receivable, receipt(500'000, b.cash));
    EXPECT_EQ(stored().status, QStringLiteral("received"));
    EXPECT_EQ(stored().remaining_amount, 0);
    EXPECT_EQ(refusal_of([&] { sales().receive_insurance(receivable, receipt(1)); }),
              QStringLiteral("مبلغ وصول از مانده مطالبه بیشتر است."));

    // Movements are looked up by source kind and receipt id, so the first receipt's movement
    // doesn't appear here. The date was given in Latin digits and is expected back in Persian
    // ones.
    const std::vector<MovementRow> moved = movements_for(*b.db, QStringLiteral("insurance_receipt"), second);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].account_id, b.cash);
    EXPECT_EQ(moved[0].amount, 500'000);
    EXPECT_EQ(moved[0].entry_kind, QStringLiteral("insurance_receipt"));
    EXPECT_EQ(moved[0].description, QStringLiteral("وصول بیمه تامین اجتماعی"));
    EXPECT_EQ(moved[0].transaction_date, QStringLiteral("۱۴۰۳/۰۸/۰۵"));
    // Two receipts in different accounts together cover the whole claim, so account 1200 must be
    // back at zero.
    b.db->read([&](Connection& c) { EXPECT_EQ(ledger_balance(c, QStringLiteral("1200")), 0); });

    const std::vector<InsuranceReceipt> listed = sales().list_insurance_receipts(receivable);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, second);  // same date: newest id first
    EXPECT_EQ(listed[0].account_name, QStringLiteral("صندوق"));

    sales().delete_insurance_receipt(second);
    sales().delete_insurance_receipt(second);  // gone already: no error
    EXPECT_EQ(stored().status, QStringLiteral("open"));
    // Had the repeated delete given the money back twice, this would read 1,000,000 and the cash
    // balance below would be -500,000.
    EXPECT_EQ(stored().remaining_amount, 500'000);
    EXPECT_TRUE(movements_for(*b.db, QStringLiteral("insurance_receipt"), second).empty());
    EXPECT_EQ(movements_for(*b.db, QStringLiteral("insurance_receipt"), first).size(), 1u);
    EXPECT_EQ(balance_of(*b.db, b.cash), 0);
    EXPECT_EQ(balance_of(*b.db, b.bank_a), 1'500'000);
    EXPECT_TRUE(ledger_ok(*b.db));
}

// The third case fixes the order: 2,000,001 is one above the remaining amount and terminal_a is
// not an accepted destination, yet the message is about the amount. The fourth case sends 10 to
// the same account and gets the account message.
TEST_F(InsuranceReceipts, ReceiveRefusesInItsOrder)
{
    const qint64 closed_bank = b.db->accounts().create_account(bank_account(QStringLiteral("بانک بسته")));
    set_account_active(*b.db, closed_bank, false);
    const struct {
        qint64 receivable;
        InsuranceReceiptValues values;
        QString message;
    } cases[] = {
        {receivable, receipt(0), QStringLiteral("مبلغ وصول باید بیشتر از صفر باشد.")},
        {9999, receipt(10), QStringLiteral("مطالبه بیمه پیدا نشد.")},
        {receivable, receipt(2'000'001, b.terminal_a), QStringLiteral("مبلغ وصول از مانده مطالبه بیشتر است.")},
        {receivable, receipt(10, b.terminal_a), QStringLiteral("حساب مقصد وصول معتبر نیست.")},
        {receivable, receipt(10, closed_bank), QStringLiteral("حساب مقصد وصول معتبر نیست.")},
        {receivable, {.amount = 10, .receipt_date = QStringLiteral("1403/08/05")}, QStringLiteral("حساب مقصد وصول معتبر نیست.")},
        {receivable, {.amount = 10, .receipt_date = QStringLiteral("x"), .account_id = b.bank_a}, QStringLiteral("تاریخ معتبر نیست.")},
    };
    // Taken after the closed account is created and deactivated, because those writes change the
    // file too.
    const QByteArray before = file_bytes(*b.db);
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of([&] { sales().receive_insurance(c.receivable, c.values); }), c.message) << c.message.toStdString();
    EXPECT_EQ(file_bytes(*b.db), before);
}

TEST_F(InsuranceReceipts, ASaleWithAnyReceiptCanBeNeitherEditedNorDeleted)
{
    // The smallest possible receipt, 1 of 2,000,000, is enough to lock the sale.
    const qint64 id = sales().receive_insurance(receivable, receipt(1));
    DailySaleValues notes_only = whole_day(QStringLiteral("1403/05/10"));
    // Insurer, amount and due date repeat the fixture's, so the refusal can't be blamed on a
    // changed claim figure.
    notes_only.insurance_lines = {insurance_line(INSURANCE_RECEIPTS_INSURER, 2'000'000, QStringLiteral("1403/08/01"))};
    notes_only.notes = QStringLiteral("فقط یادداشت");
    const QByteArray before = file_bytes(*b.db);
    EXPECT_EQ(refusal_of([&] { sales().update_daily_sale(sale, notes_only); }),
              QStringLiteral("این فروش دارای وصول بیمه است و تا زمان برگشت وصول قابل ویرایش نیست."));
    EXPECT_EQ(refusal_of([&] { sales().delete_daily_sale(sale); }),
              QStringLiteral("این فروش دارای وصول بیمه است و قابل حذف نیست."));
    EXPECT_EQ(file_bytes(*b.db), before);
    // A receipt row whose received sum was lost still locks the sale.
    b.db->write([&](Connection& c) { c.execute(QStringLiteral("UPDATE insurance_receivables SET received_amount = 0")); });
    EXPECT_EQ(refusal_of([&] { sales().delete_daily_sale(sale); }),
              QStringLiteral("این فروش دارای وصول بیمه است و قابل حذف نیست."));
    // Brings the received sum back in line with the receipt of 1 before that receipt is deleted
    // through the store.
    b.db->write([&](Connection& c) { c.execute(QStringLiteral("UPDATE insurance_receivables SET received_amount = 1")); });

    sales().delete_insurance_receipt(id);
    // The same values that were refused above now go through. The update has to come before the
    // delete, which leaves no sale to edit.
    sales().update_daily_sale(sale, notes_only);
    sales().delete_daily_sale(sale);
    EXPECT_TRUE(sales().list_insurance_receivables().empty());
    EXPECT_TRUE(ledger_ok(*b.db));
}

TEST_F(InsuranceReceipts, ListFiltersByStatusAndSearchAndOrdersByDueDate)
{
    DailySaleValues v = whole_day(QStringLiteral("1403/05/11"));
    // One claim falls due on the same day as the fixture's and the other a month earlier, so the
    // expected order is the earlier one, then the fixture's, then this first line.
    v.insurance_lines = {insurance_line(QStringLiteral("سلامت"), 100, QStringLiteral("1403/08/01")),
                         insurance_line(QStringLiteral("تکمیلی"), 100, QStringLiteral("1403/07/01"))};
    sales().create_daily_sale(v);
    // A receipt of 10 leaves the claim open, so a part-paid claim still counts under "open" and
    // not under "received".
    sales().receive_insurance(receivable, receipt(10));

    const std::vector<InsuranceReceivable> all = sales().list_insurance_receivables();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].insurer_name, QStringLiteral("تکمیلی"));
    EXPECT_EQ(all[1].id, receivable);  // equal due dates: creation order
    EXPECT_EQ(all[1].sale_date, QStringLiteral("۱۴۰۳/۰۵/۱۰"));
    EXPECT_EQ(sales().list_insurance_receivables(QString(), QStringLiteral("open")).size(), 3u);
    EXPECT_TRUE(sales().list_insurance_receivables(QString(), QStringLiteral("received")).empty());
    // The next three searches each match a different field: the sale date, the insurer's name and
    // the claim's notes.
    EXPECT_EQ(sales().list_insurance_receivables(QStringLiteral("۱۴۰۳/۰۵/۱۰")).size(), 1u);
    EXPECT_EQ(sales().list_insurance_receivables(QStringLiteral("سلامت")).size(), 1u);
    EXPECT_EQ(sales().list_insurance_receivables(QStringLiteral("پرونده")).size(), 1u);
    // The quote and the comment mark must be matched as plain text, which none of the claims
    // contains.
    EXPECT_TRUE(sales().list_insurance_receivables(QStringLiteral("%' --")).empty());
}

TEST_F(InsuranceReceipts, AReceiptInAClosedPeriodIsTheTriggersRefusal)
{
    // The receipt date 1403/08/05 lies inside this closed range, while the sale of 1403/05/10 lies
    // before it.
    close_period(*b.db, QStringLiteral("۱۴۰۳/۰۸/۰۱"), QStringLiteral("۱۴۰۳/۰۸/۳۰"));
    try {
        sales().receive_insurance(receivable, receipt(10));
        // Reached only if the call returns normally. Without it, the check inside the catch block
        // would be skipped in silence.
        ADD_FAILURE() << "expected the closed period to refuse";
    } catch (const ConstraintError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("دوره مالی این تاریخ بسته است."))) << e.message().toStdString();
    }
    // Neither the received sum nor a receipt row may remain, so the refused write is undone as a
    // whole.
    EXPECT_EQ(stored().received_amount, 0);
    EXPECT_TRUE(sales().list_insurance_receipts(receivable).empty());
}

}  // namespace
