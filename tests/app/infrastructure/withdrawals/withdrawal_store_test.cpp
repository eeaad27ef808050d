/*
 * Checks owner withdrawals through the store together with the account movements they cause. The
 * fixture gives the tests a cash account holding 1,000, and they create, edit, void and list
 * withdrawals against it. After a change they look at both sides, the withdrawal row and the
 * account's balance or movements, because the two must agree. Refusals are compared by their exact
 * message, and the tables of cases also fix which check speaks first.
 */
#include "app/domain/records/withdrawal_records.h"
#include "app/infrastructure/withdrawals/withdrawal_store.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// One message serves an unknown account, a closed one and a card terminal's account, so a case
// that expects it doesn't tell which of these was met.
const QString INVALID_ACCOUNT = QStringLiteral("حساب برداشت معتبر نیست.");

// SetUp runs before each test. Several tests count or list all withdrawals, so they rely on
// shared_store() handing over a store that has none.
class WithdrawalsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("withdrawals"));
        cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 1'000));
    }

    std::shared_ptr<Database> db;
    qint64 cash = 0;
};

TEST_F(WithdrawalsStore, WithdrawalOfTheWholeBalanceWritesOneOwnerWithdrawalMovement)
{
    // The limit is inclusive: 1,000 out of 1,000 passes, while the next test has 1,001 refused.
    // The spaces around the name are there to be trimmed, both in the row and in the movement's
    // description.
    const qint64 id = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("  علی رضایی "), cash, 1'000));
    EXPECT_EQ(balance_of(*db, cash), 0);
    // The opening amount is a movement too and stands before this one, so the withdrawal is taken
    // from the back.
    const AccountTransaction m = movements_of(*db, cash).back();
    EXPECT_EQ(m.entry_kind, QStringLiteral("owner_withdrawal"));
    EXPECT_EQ(m.amount, -1'000);
    EXPECT_EQ(m.description, QStringLiteral("برداشت علی رضایی"));
    EXPECT_EQ(m.reference_type, QStringLiteral("owner_withdrawal"));
    EXPECT_EQ(m.reference_id, id);
    const OwnerWithdrawal w = *db->withdrawals().get_owner_withdrawal(id);
    EXPECT_EQ(w.owner_name, QStringLiteral("علی رضایی"));
    EXPECT_EQ(w.status, QStringLiteral("active"));
    EXPECT_EQ(w.account_name, QStringLiteral("صندوق"));
}

TEST_F(WithdrawalsStore, CreateRefusesInItsOrder)
{
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    const qint64 pos = db->accounts().create_account(pos_account(QStringLiteral("کارتخوان"), bank));
    // The closed account holds 5,000, so a withdrawal of 10 can be refused only for its being
    // inactive, not for lack of money.
    AccountValues off = cash_account(QStringLiteral("صندوق بسته"), 5'000);
    off.is_active = false;
    const qint64 closed = db->accounts().create_account(off);
    // The first case has both a blank name and an amount of 0 and expects the message about the
    // name, which fixes the order of those two checks. The last asks for one more than the 1,000
    // in the account.
    const struct {
        WithdrawalValues values;
        QString message;
    } cases[] = {
        {withdrawal_values(QStringLiteral("   "), cash, 0), QStringLiteral("نام مالک یا شریک الزامی است.")},
        {withdrawal_values(QStringLiteral("علی"), cash, 0), QStringLiteral("مبلغ برداشت معتبر نیست.")},
        {withdrawal_values(QStringLiteral("علی"), cash, 10, QStringLiteral("x")), QStringLiteral("تاریخ معتبر نیست.")},
        {withdrawal_values(QStringLiteral("علی"), 9999, 10), INVALID_ACCOUNT},
        {withdrawal_values(QStringLiteral("علی"), closed, 10), INVALID_ACCOUNT},
        {withdrawal_values(QStringLiteral("علی"), pos, 10), INVALID_ACCOUNT},
        {withdrawal_values(QStringLiteral("علی"), cash, 1'001), QStringLiteral("موجودی حساب برای این برداشت کافی نیست.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of([&] { db->withdrawals().create_owner_withdrawal(c.values); }), c.message) << c.message.toStdString();
    // A refusal at any stage must leave no withdrawal row behind.
    EXPECT_EQ(count_rows(*db, QStringLiteral("owner_withdrawals")), 0);
}

TEST_F(WithdrawalsStore, EditCountsTheOldAmountAsAvailableAndRefusesWhenShort)
{
    const qint64 id = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 100));
    db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("رضا"), cash, 850));
    // After 100 and 850 the account holds 50. The edit gives its old 100 back first, so 150 is
    // available: 150 just fits and leaves 0, and 151 is refused.
    db->withdrawals().update_owner_withdrawal(id, withdrawal_values(QStringLiteral("علی"), cash, 150));
    EXPECT_EQ(balance_of(*db, cash), 0);
    EXPECT_EQ(refusal_of([&] { db->withdrawals().update_owner_withdrawal(id, withdrawal_values(QStringLiteral("علی"), cash, 151)); }),
              QStringLiteral("موجودی حساب برای ویرایش کافی نیست."));
    // The refused edit must not have given the old amount back or changed the row.
    EXPECT_EQ(db->withdrawals().get_owner_withdrawal(id)->amount, 150);
    EXPECT_EQ(balance_of(*db, cash), 0);
}

TEST_F(WithdrawalsStore, UpdateRefusals)
{
    const qint64 id = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 100));
    // Unlike creation, an edit answers a blank name and a zero amount with one shared message. The
    // date "1403/00/01" has the right shape but no such month.
    const struct {
        qint64 id;
        WithdrawalValues values;
        QString message;
    } cases[] = {
        {id, withdrawal_values(QStringLiteral(" "), cash, 10), QStringLiteral("نام و مبلغ برداشت را وارد کنید.")},
        {id, withdrawal_values(QStringLiteral("علی"), cash, 0), QStringLiteral("نام و مبلغ برداشت را وارد کنید.")},
        {id, withdrawal_values(QStringLiteral("علی"), cash, 10, QStringLiteral("1403/00/01")),
         QStringLiteral("تاریخ معتبر نیست.")},
        {9999, withdrawal_values(QStringLiteral("علی"), cash, 10), QStringLiteral("برداشت پیدا نشد.")},
        {id, withdrawal_values(QStringLiteral("علی"), 9999, 10), INVALID_ACCOUNT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of([&] { db->withdrawals().update_owner_withdrawal(c.id, c.values); }), c.message) << c.message.toStdString();
    // 1,000 less the first 100: none of the refused edits touched the movement.
    EXPECT_EQ(balance_of(*db, cash), 900);
}

TEST_F(WithdrawalsStore, EditOnAnAccountDeactivatedSinceIsRefusedEvenUnchanged)
{
    const qint64 id = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 100));
    // Name and opening amount repeat those of SetUp, so the update changes only the active flag.
    AccountValues off = cash_account(QStringLiteral("صندوق"), 1'000);
    off.is_active = false;
    db->accounts().update_account(cash, off);
    EXPECT_EQ(refusal_of([&] { db->withdrawals().update_owner_withdrawal(id, withdrawal_values(QStringLiteral("علی"), cash, 100)); }),
              INVALID_ACCOUNT);
    // The two are the opening amount and the withdrawal; the refused edit neither removed nor
    // added one.
    EXPECT_EQ(movements_of(*db, cash).size(), 2u);
}

TEST_F(WithdrawalsStore, VoidRemovesTheMovementKeepsTheRowAndBlocksEdits)
{
    const qint64 id = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 400));
    EXPECT_EQ(refusal_of([&] { db->withdrawals().void_owner_withdrawal(id, QStringLiteral("   ")); }),
              QStringLiteral("دلیل ابطال الزامی است."));
    // The blank reason was refused before anything changed, so the 400 is still out of the
    // account.
    EXPECT_EQ(balance_of(*db, cash), 600);

    db->withdrawals().void_owner_withdrawal(id, QStringLiteral(" اشتباه ثبت شد "));
    EXPECT_EQ(balance_of(*db, cash), 1'000);
    const OwnerWithdrawal w = *db->withdrawals().get_owner_withdrawal(id);
    EXPECT_EQ(w.status, QStringLiteral("voided"));
    EXPECT_EQ(w.void_reason, QStringLiteral("اشتباه ثبت شد"));
    // Voiding again raises no error but changes nothing: the first reason stays.
    db->withdrawals().void_owner_withdrawal(id, QStringLiteral("دوباره"));
    EXPECT_EQ(db->withdrawals().get_owner_withdrawal(id)->void_reason, QStringLiteral("اشتباه ثبت شد"));
    // An unknown id is passed over in silence here, whereas an edit of one is refused.
    db->withdrawals().void_owner_withdrawal(9999, QStringLiteral("نیست"));
    EXPECT_EQ(refusal_of([&] { db->withdrawals().update_owner_withdrawal(id, withdrawal_values(QStringLiteral("علی"), cash, 10)); }),
              QStringLiteral("برداشت ابطالشده قابل ویرایش نیست."));
}

TEST_F(WithdrawalsStore, ListFiltersByStatusAndSearchNewestDateFirst)
{
    const qint64 early = db->withdrawals().create_owner_withdrawal(
        withdrawal_values(QStringLiteral("علی"), cash, 10, QStringLiteral("1403/01/01")));
    WithdrawalValues v = withdrawal_values(QStringLiteral("رضا"), cash, 20, QStringLiteral("1403/02/01"));
    v.notes = QStringLiteral("سهم 10%");
    // This row is created before the one dated 1403/01/15, so order of creation and order of date
    // differ and the lists below can show that the date decides.
    const qint64 late = db->withdrawals().create_owner_withdrawal(v);
    const qint64 gone = db->withdrawals().create_owner_withdrawal(
        withdrawal_values(QStringLiteral("مریم"), cash, 30, QStringLiteral("1403/01/15")));
    db->withdrawals().void_owner_withdrawal(gone, QStringLiteral("اشتباه"));

    // Keeps the ids in the order the list gives them, so the comparisons check the sorting as well
    // as the filter.
    const auto ids = [&](const QString& search, const QString& status) {
        std::vector<qint64> out;
        for (const OwnerWithdrawal& w : db->withdrawals().list_owner_withdrawals(search, status)) out.push_back(w.id);
        return out;
    };
    EXPECT_EQ(ids(QString(), QStringLiteral("active")), (std::vector<qint64>{late, early}));
    EXPECT_EQ(ids(QString(), QStringLiteral("voided")), (std::vector<qint64>{gone}));
    EXPECT_EQ(ids(QString(), QStringLiteral("all")), (std::vector<qint64>{late, gone, early}));
    // The search also looks at the account's name, which all three share.
    EXPECT_EQ(ids(QStringLiteral("صندوق"), QStringLiteral("all")).size(), 3u);
    // Persian digits in the search find dates written with Latin ones; the two rows of the first
    // month match.
    EXPECT_EQ(ids(QStringLiteral("۱۴۰۳/۰۱"), QStringLiteral("all")), (std::vector<qint64>{gone, early}));
    // Found in the notes "10%". Taken as a wildcard, the percent sign would let every row with a 0
    // in its date through.
    EXPECT_EQ(ids(QStringLiteral("0%"), QStringLiteral("all")), (std::vector<qint64>{late}));
    EXPECT_TRUE(ids(QStringLiteral("'"), QStringLiteral("all")).empty());
    // Without arguments the list holds the active withdrawals alone, so the voided one is left
    // out.
    EXPECT_EQ(db->withdrawals().list_owner_withdrawals().size(), 2u);
}

}  // namespace
