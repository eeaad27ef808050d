/*
 * Runs the account store against a database and checks what it writes as well as what it refuses.
 * An opening balance is kept both as a column and as a movement, and balances, summaries and lists
 * are read back through the store after each change. Refusals are compared by their exact user
 * message, often followed by a row count to show that nothing was left behind. Tests that look at
 * dates or times pin the clock first.
 */
#include "app/core/clock.h"
#include "app/infrastructure/withdrawals/withdrawal_store.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/records/account_records.h"
#include "app/domain/records/settings_records.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// This day is 1404/01/01 in the Jalali calendar, the date the opening movements are expected to
// carry.
const QString FIXED_NOW = QStringLiteral("2025-03-21T09:30:00");

class AccountsStore : public ::testing::Test {
protected:
    void SetUp() override { db = shared_store(QStringLiteral("accounts")); }
    // The override is set through a free function and outlives the fixture, so it is emptied here;
    // otherwise a pinned time could reach later tests in the same process.
    void TearDown() override { set_clock_override({}); }

    // The time is parsed once and captured by value, so the clock stands still until the next
    // call.
    static void pin_clock(const QString& iso)
    {
        const QDateTime at = QDateTime::fromString(iso, Qt::ISODate);
        set_clock_override([at] { return at; });
    }

    std::shared_ptr<Database> db;
};

TEST_F(AccountsStore, OpeningBalanceIsOneOpeningMovementDatedTheDayItWasWritten)
{
    pin_clock(FIXED_NOW);
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق اصلی"), 2'000'000));
    const std::vector<AccountTransaction> moves = movements_of(*db, cash);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].entry_kind, QStringLiteral("opening"));
    EXPECT_EQ(moves[0].amount, 2'000'000);
    EXPECT_EQ(moves[0].description, QStringLiteral("موجودی اولیه"));
    // An opening movement comes from the account itself and not from a document, so it has no
    // reference to one.
    EXPECT_FALSE(moves[0].reference_type.has_value());
    EXPECT_FALSE(moves[0].reference_id.has_value());
    EXPECT_EQ(moves[0].transaction_date, QStringLiteral("۱۴۰۴/۰۱/۰۱"));
    EXPECT_EQ(moves[0].created_at, FIXED_NOW);
    EXPECT_EQ(db->accounts().list_accounts().front().balance, 2'000'000);

    // A zero opening balance writes no movement at all, rather than a movement of 0.
    const qint64 empty = db->accounts().create_account(cash_account(QStringLiteral("صندوق دوم")));
    EXPECT_TRUE(movements_of(*db, empty).empty());
    EXPECT_EQ(balance_of(*db, empty), 0);
}

TEST_F(AccountsStore, OpeningMovementFollowsTheColumnInPlaceAndKeepsItsDateAndFlag)
{
    pin_clock(FIXED_NOW);
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 2'000'000));
    const qint64 opening_id = movements_of(*db, cash).front().id;
    db->accounts().set_transaction_reconciled(opening_id, true, QStringLiteral("ردیف ۱"));

    // Twenty days pass before the edit, so a movement that was deleted and written anew would show
    // a different date as well as a different id.
    pin_clock(QStringLiteral("2025-04-10T12:00:00"));
    AccountValues values = cash_account(QStringLiteral("صندوق"), 3'500'000);
    db->accounts().update_account(cash, values);
    std::vector<AccountTransaction> moves = movements_of(*db, cash);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].id, opening_id);
    EXPECT_EQ(moves[0].amount, 3'500'000);
    EXPECT_EQ(moves[0].transaction_date, QStringLiteral("۱۴۰۴/۰۱/۰۱"));
    EXPECT_TRUE(moves[0].is_reconciled);
    EXPECT_EQ(db->accounts().get_account(cash)->opening_balance, 3'500'000);

    // Setting the balance to zero removes the movement, and its original date goes with it. When
    // 700 is entered next, a new movement appears under the pinned day, 1404/01/21.
    values.opening_balance = 0;
    db->accounts().update_account(cash, values);
    EXPECT_TRUE(movements_of(*db, cash).empty());

    values.opening_balance = 700;
    db->accounts().update_account(cash, values);
    moves = movements_of(*db, cash);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].amount, 700);
    EXPECT_EQ(moves[0].transaction_date, QStringLiteral("۱۴۰۴/۰۱/۲۱"));
}

TEST_F(AccountsStore, NegativeOpeningBalanceCountsNegativelyInTheTotal)
{
    db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 1'000));
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک"), -5'000));
    EXPECT_EQ(movements_of(*db, bank).front().amount, -5'000);
    EXPECT_EQ(balance_of(*db, bank), -5'000);
    // 1'000 - 5'000 = -4'000; an overdrawn bank account lowers the total instead of being skipped.
    EXPECT_EQ(db->accounts().account_summary().total_balance, -4'000);
}

TEST_F(AccountsStore, TerminalNeedsAnActiveLinkedBankAccountAndNoOpeningBalance)
{
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک فعال")));
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق")));
    AccountValues inactive = bank_account(QStringLiteral("بانک غیرفعال"));
    inactive.is_active = false;
    // An inactive account of the right kind, to show that being a bank account is not enough to be
    // linked.
    const qint64 sleeping = db->accounts().create_account(inactive);

    const QString link_required = QStringLiteral("حساب بانکی متصل به کارتخوان را انتخاب کنید.");
    const QString link_invalid = QStringLiteral("حساب مقصد کارتخوان باید یک حساب بانکی فعال باشد.");
    AccountValues no_link = pos_account(QStringLiteral("کارتخوان ۱"), 0);
    no_link.linked_bank_account_id.reset();
    AccountValues with_balance = pos_account(QStringLiteral("کارتخوان ۱"), bank);
    with_balance.opening_balance = 10;
    // One row for each way to be refused: no link, a link to a cash account, to an inactive bank,
    // to an id that does not exist, and a valid link combined with a balance. The three bad links
    // share one message.
    const struct {
        AccountValues values;
        QString message;
    } cases[] = {
        {no_link, link_required},
        {pos_account(QStringLiteral("کارتخوان ۱"), cash), link_invalid},
        {pos_account(QStringLiteral("کارتخوان ۱"), sleeping), link_invalid},
        {pos_account(QStringLiteral("کارتخوان ۱"), 9999), link_invalid},
        {with_balance, QStringLiteral("کارتخوان موجودی مستقل ندارد؛ موجودی را روی حساب بانکی ثبت کنید.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of([&] { db->accounts().create_account(c.values); }), c.message) << c.message.toStdString();
    // The three accounts made above are the only ones, so none of the five refused terminals was
    // stored.
    EXPECT_EQ(count_rows(*db, QStringLiteral("accounts")), 3);

    const qint64 pos = db->accounts().create_account(pos_account(QStringLiteral("کارتخوان ۱"), bank));
    const std::vector<Account> listed = db->accounts().list_accounts(QString(), QStringLiteral("pos"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, pos);
    EXPECT_EQ(listed[0].balance, 0);
    EXPECT_EQ(listed[0].linked_bank_account_name, QStringLiteral("بانک فعال"));
    const AccountSummary summary = db->accounts().account_summary();
    EXPECT_EQ(summary.pos_count, 1);
    // Two bank accounts exist, but the inactive one is not counted.
    EXPECT_EQ(summary.bank_count, 1);
    EXPECT_EQ(summary.cash_count, 1);
}

TEST_F(AccountsStore, SummaryCountsOnlyActiveAccountsAndTotalsOnlyCashAndBank)
{
    EXPECT_EQ(db->accounts().account_summary().total_balance, 0);
    EXPECT_EQ(db->accounts().account_summary().cash_count + db->accounts().account_summary().bank_count + db->accounts().account_summary().pos_count, 0);

    db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 300));
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک"), 1'000));
    db->accounts().create_account(pos_account(QStringLiteral("کارتخوان"), bank));
    AccountValues closed = cash_account(QStringLiteral("صندوق قدیمی"), 50'000);
    closed.is_active = false;
    db->accounts().create_account(closed);

    const AccountSummary s = db->accounts().account_summary();
    // 300 + 1'000; the closed cash box would have added 50'000.
    EXPECT_EQ(s.total_balance, 1'300);
    EXPECT_EQ(s.cash_count, 1);
    EXPECT_EQ(s.bank_count, 1);
    EXPECT_EQ(s.pos_count, 1);
}

TEST_F(AccountsStore, DuplicateNameIgnoringLatinCaseIsTheEnginesUniquenessErrorAndWritesNothing)
{
    db->accounts().create_account(cash_account(QStringLiteral("Main Cash")));
    try {
        // The opening balance matters here: the first account has none, so any movement row found
        // below could only have leaked from this refused one.
        db->accounts().create_account(cash_account(QStringLiteral("MAIN cash"), 5'000));
        FAIL() << "expected a uniqueness error";
    } catch (const ConstraintError& e) {
        // Unlike the validation refusals, a duplicate name surfaces as the database's own
        // constraint error, which callers have to recognise through is_unique().
        EXPECT_TRUE(e.is_unique());
    }
    EXPECT_EQ(count_rows(*db, QStringLiteral("accounts")), 1);
    EXPECT_EQ(count_rows(*db, QStringLiteral("account_transactions")), 0);
}

TEST_F(AccountsStore, KindIsFixedOnceTheAccountHasHistory)
{
    const QString fixed = QStringLiteral("نوع حساب دارای سابقه قابل تغییر نیست؛ مورد جدیدی تعریف کنید.");
    const qint64 with_opening = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 100));
    // The name and balance stay the same, so the changed kind is the only possible cause of the
    // refusal.
    EXPECT_EQ(refusal_of([&] { db->accounts().update_account(with_opening, bank_account(QStringLiteral("صندوق"), 100)); }), fixed);

    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    const qint64 pos = db->accounts().create_account(pos_account(QStringLiteral("کارتخوان"), bank));
    // A terminal has no movements of its own here, so a sale line must count as history too.
    add_terminal_sale_line(*db, pos, std::nullopt);
    EXPECT_EQ(refusal_of([&] { db->accounts().update_account(pos, bank_account(QStringLiteral("کارتخوان"))); }), fixed);

    // With no opening balance and no sales there is no history, and the kind may still change.
    const qint64 fresh = db->accounts().create_account(cash_account(QStringLiteral("تازه")));
    db->accounts().update_account(fresh, bank_account(QStringLiteral("تازه")));
    EXPECT_EQ(db->accounts().get_account(fresh)->account_type, QStringLiteral("bank"));

    EXPECT_EQ(refusal_of([&] { db->accounts().update_account(9999, cash_account(QStringLiteral("x"))); }),
              QStringLiteral("حساب یا کارتخوان پیدا نشد."));
}

TEST_F(AccountsStore, BankAccountWithAnActiveTerminalCannotBeRetypedOrDeactivated)
{
    const QString blocked = QStringLiteral("ابتدا کارتخوانهای متصل به این حساب بانکی را منتقل یا غیرفعال کنید.");
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    const qint64 pos = db->accounts().create_account(pos_account(QStringLiteral("کارتخوان"), bank));
    AccountValues off = bank_account(QStringLiteral("بانک"));
    off.is_active = false;
    // Deactivating the bank and turning it into a cash account are blocked alike, since either
    // would leave the active terminal without a valid target.
    EXPECT_EQ(refusal_of([&] { db->accounts().update_account(bank, off); }), blocked);
    EXPECT_EQ(refusal_of([&] { db->accounts().update_account(bank, cash_account(QStringLiteral("بانک"))); }), blocked);

    // The order is the rule: once the terminal is inactive, the same edit of the bank that was
    // refused above goes through.
    AccountValues pos_off = pos_account(QStringLiteral("کارتخوان"), bank);
    pos_off.is_active = false;
    db->accounts().update_account(pos, pos_off);
    db->accounts().update_account(bank, off);
    EXPECT_FALSE(db->accounts().get_account(bank)->is_active);
    EXPECT_EQ(db->accounts().account_summary().bank_count, 0);
}

TEST_F(AccountsStore, TerminalCannotBeLinkedToItself)
{
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    // The account is an active bank account until this edit, so a check that looked only at the
    // stored row would accept the link.
    AccountValues self = pos_account(QStringLiteral("بانک"), bank);
    EXPECT_EQ(refusal_of([&] { db->accounts().update_account(bank, self); }),
              QStringLiteral("حساب مقصد کارتخوان باید یک حساب بانکی فعال باشد."));
    EXPECT_EQ(db->accounts().get_account(bank)->account_type, QStringLiteral("bank"));
}

TEST_F(AccountsStore, DeleteRefusesLinkedTerminalsSaleLinesAndMovements)
{
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    AccountValues sleeping = pos_account(QStringLiteral("کارتخوان خاموش"), bank);
    sleeping.is_active = false;
    const qint64 pos = db->accounts().create_account(pos_account(QStringLiteral("کارتخوان"), bank));
    // An inactive terminal no longer stops its bank from being deactivated, but it still stops the
    // deletion because the link remains.
    db->accounts().update_account(pos, sleeping);
    EXPECT_EQ(refusal_of([&] { db->accounts().delete_account(bank); }),
              QStringLiteral("این حساب بانکی به کارتخوان متصل است و قابل حذف نیست."));

    add_terminal_sale_line(*db, pos, bank);
    EXPECT_EQ(refusal_of([&] { db->accounts().delete_account(pos); }),
              QStringLiteral("این کارتخوان سابقه فروش دارد؛ آن را غیرفعال کنید."));

    // The opening movement alone would not block the deletion, as the next test shows; the
    // withdrawal is what does.
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 1'000));
    db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 100));
    EXPECT_EQ(refusal_of([&] { db->accounts().delete_account(cash); }),
              QStringLiteral("این حساب دارای گردش مالی است و قابل حذف نیست؛ آن را غیرفعال کنید."));
}

TEST_F(AccountsStore, DeleteTakesTheOpeningMovementAlong)
{
    // No ledger is set up in this fixture. With one, the posted opening balance makes the same
    // deletion fail.
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 1'000));
    db->accounts().delete_account(cash);
    EXPECT_FALSE(db->accounts().get_account(cash).has_value());
    EXPECT_EQ(count_rows(*db, QStringLiteral("account_transactions")), 0);
}

TEST_F(AccountsStore, DeleteOfAnAccountThatAVoidedDocumentNamesIsAUserErrorNotAnEngineError)
{
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 1'000));
    const qint64 id = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 100));
    // Voiding brings the balance back to 1'000, so neither balance nor active documents explain
    // the refusal. The voided withdrawal still names the account, and the user must get the usual
    // message instead of a raw constraint error.
    db->withdrawals().void_owner_withdrawal(id, QStringLiteral("اشتباه"));
    EXPECT_EQ(refusal_of([&] { db->accounts().delete_account(cash); }),
              QStringLiteral("این حساب دارای گردش مالی است و قابل حذف نیست؛ آن را غیرفعال کنید."));
    EXPECT_TRUE(db->accounts().get_account(cash).has_value());
    EXPECT_EQ(balance_of(*db, cash), 1'000);
}

TEST_F(AccountsStore, ListSearchesNamesBanksNumbersAndTheLinkedBankAndOrdersActiveFirst)
{
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("حساب جاری ملت")));
    const qint64 pos = db->accounts().create_account(pos_account(QStringLiteral("کارتخوان پیشخوان"), bank));
    // The name holds both LIKE wildcards and an apostrophe, to prove that search text is matched
    // literally and cannot break the query.
    AccountValues old_cash = cash_account(QStringLiteral("صندوق 50%_'قدیمی"));
    old_cash.is_active = false;
    const qint64 old = db->accounts().create_account(old_cash);
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق اصلی")));

    const auto ids = [&](const QString& search, const QString& type = QString()) {
        std::vector<qint64> out;
        for (const Account& a : db->accounts().list_accounts(search, type)) out.push_back(a.id);
        return out;
    };
    // A search of blanks counts as no search. The inactive account comes last although its id is
    // higher than two of the others; the active ones run from newest to oldest.
    EXPECT_EQ(ids(QStringLiteral("   ")), (std::vector<qint64>{cash, pos, bank, old}));
    // The terminal is found through the name of its linked bank; its own name does not contain the
    // word.
    EXPECT_EQ(ids(QStringLiteral("جاری")), (std::vector<qint64>{pos, bank}));
    EXPECT_EQ(ids(QStringLiteral("جاری"), QStringLiteral("bank")), (std::vector<qint64>{bank}));
    EXPECT_EQ(ids(QStringLiteral("T-77")), (std::vector<qint64>{pos}));
    EXPECT_EQ(ids(QStringLiteral("50%_'")), (std::vector<qint64>{old}));
    // As a wildcard this would return all four accounts; taken literally it fits only the one with
    // a percent sign in its name.
    EXPECT_EQ(ids(QStringLiteral("%")), (std::vector<qint64>{old}));
    EXPECT_EQ(ids(QStringLiteral("_")), (std::vector<qint64>{old}));
    EXPECT_EQ(count_rows(*db, QStringLiteral("accounts")), 4);
}

TEST_F(AccountsStore, GetGivesNoneForAnUnknownId)
{
    EXPECT_FALSE(db->accounts().get_account(42).has_value());
}

TEST_F(AccountsStore, MovementListMatchesTheStoredKindWordNotItsLabelAndRunsNewestFirst)
{
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 10'000));
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000, 0, QString(), QStringLiteral("1403/01/10")));
    db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 500, QStringLiteral("1403/01/05")));

    const std::vector<AccountTransaction> all = db->accounts().list_financial_movements(QStringLiteral("  "));
    // One opening movement, two from the transfer and one from the withdrawal; the bank opened at
    // zero and adds none.
    ASSERT_EQ(all.size(), 4u);
    for (size_t i = 1; i < all.size(); ++i) {
        // Dates are stored as zero-padded text, so comparing strings compares days. The two halves
        // of the transfer share a date, and there the higher id comes first.
        const bool ordered = all[i - 1].transaction_date > all[i].transaction_date
                             || (all[i - 1].transaction_date == all[i].transaction_date && all[i - 1].id > all[i].id);
        EXPECT_TRUE(ordered) << i;
    }
    // The search matches part of the stored kind, so this finds both the outgoing and the incoming
    // half. The Persian label on the next line is display text and finds nothing.
    EXPECT_EQ(db->accounts().list_financial_movements(QStringLiteral("internal_transfer")).size(), 2u);
    EXPECT_TRUE(db->accounts().list_financial_movements(QStringLiteral("انتقال وجه (خروج)")).empty());
    EXPECT_EQ(db->accounts().list_financial_movements(QStringLiteral("owner_withdrawal")).size(), 1u);
    EXPECT_EQ(db->accounts().list_financial_movements(QStringLiteral("۱۴۰۳/۰۱/۰۵")).size(), 1u);
    EXPECT_EQ(db->accounts().list_financial_movements(QStringLiteral("بانک")).front().account_name, QStringLiteral("بانک"));
    EXPECT_TRUE(db->accounts().list_financial_movements(QStringLiteral("%%")).empty());
}

TEST_F(AccountsStore, ReconcilingStoresTheTrimmedNoteAndTimeAndUnmarkingClearsThem)
{
    pin_clock(FIXED_NOW);
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک"), 5'000));
    const qint64 movement = movements_of(*db, bank).front().id;

    db->accounts().set_transaction_reconciled(movement, true, QStringLiteral("  ردیف ۱۲  "));
    AccountTransaction m = movements_of(*db, bank).front();
    EXPECT_TRUE(m.is_reconciled);
    EXPECT_EQ(m.reconciliation_note, QStringLiteral("ردیف ۱۲"));
    EXPECT_EQ(m.reconciled_at, FIXED_NOW);
    // With true as second argument the list leaves out reconciled movements; without it the marked
    // movement is still there.
    EXPECT_TRUE(db->accounts().list_reconciliation_movements(bank, true).empty());
    EXPECT_EQ(db->accounts().list_reconciliation_movements(bank).size(), 1u);

    // A note passed while unmarking is dropped, not stored.
    db->accounts().set_transaction_reconciled(movement, false, QStringLiteral("ignored"));
    m = movements_of(*db, bank).front();
    EXPECT_FALSE(m.is_reconciled);
    EXPECT_EQ(m.reconciliation_note, QString());
    EXPECT_EQ(m.reconciled_at, QString());
    EXPECT_EQ(db->accounts().list_reconciliation_movements(bank, true).size(), 1u);

    // Marking again must take the new time; the earlier one may not come back.
    pin_clock(QStringLiteral("2025-03-22T08:00:00"));
    db->accounts().set_transaction_reconciled(movement, true);
    EXPECT_EQ(movements_of(*db, bank).front().reconciled_at, QStringLiteral("2025-03-22T08:00:00"));

    EXPECT_EQ(refusal_of([&] { db->accounts().set_transaction_reconciled(9999, true); }), QStringLiteral("گردش مالی پیدا نشد."));
    // An unknown account gives an empty list, whereas an unknown movement above is refused with a
    // message.
    EXPECT_TRUE(db->accounts().list_reconciliation_movements(9999).empty());
}

TEST_F(AccountsStore, OperationAuditGivesTheNewestRowsAndAtLeastOne)
{
    const qint64 cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 10'000));
    const qint64 first = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("علی"), cash, 1));
    const qint64 second = db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("رضا"), cash, 2));
    // A limit of 0 is raised to 1, so the newest entry still comes back.
    const std::vector<OperationAuditEntry> newest = db->list_operation_audit(0);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].entity_id, second);
    const std::vector<OperationAuditEntry> all = db->list_operation_audit();
    // Creating the cash account left no entry here; the two rows belong to the withdrawals, newest
    // first.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].entity_id, first);
    EXPECT_EQ(all[1].entity_type, QStringLiteral("owner_withdrawals"));
}

}  // namespace
