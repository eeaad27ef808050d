/*
 * Follows account transfers through creation, edit, void, search and paging. A transfer is one row
 * plus two or three movements, and the tests read both sides: the stored transfer for its status
 * and texts, the movements for the money. The fixture starts with 2'000'000 in cash and an empty
 * bank account, so balances can be worked out by hand. Refused operations are checked by message
 * and by the rows or balances they must leave alone.
 */
#include "app/core/clock.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/records/account_records.h"
#include "app/domain/records/settings_records.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

const QString SHORT = QStringLiteral("موجودی حساب مبدأ برای مبلغ انتقال و کارمزد کافی نیست.");

class TransfersStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("transfers"));
        cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق اصلی"), 2'000'000));
        bank = db->accounts().create_account(bank_account(QStringLiteral("حساب جاری")));
    }
    // Only the void test replaces the clock, but the override would otherwise outlast it.
    void TearDown() override { set_clock_override({}); }

    // Collects the movements of one transfer from the two fixture accounts and sorts them by id,
    // which gives the order of writing. Movements on accounts that a test adds itself are not
    // seen. Only reference_id is compared, so a test that also creates other kinds of documents
    // would need to check reference_type too.
    std::vector<AccountTransaction> transfer_movements(qint64 transfer_id) const
    {
        std::vector<AccountTransaction> out;
        for (qint64 account : {cash, bank})
            for (const AccountTransaction& m : movements_of(*db, account))
                if (m.reference_id == transfer_id) out.push_back(m);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return out;
    }

    std::shared_ptr<Database> db;
    qint64 cash = 0;
    qint64 bank = 0;
};

TEST_F(TransfersStore, TransferWithFeeWritesOutInAndFeeMovements)
{
    const qint64 id =
        db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000'000, 5'000, QStringLiteral(" 12345 ")));
    const std::vector<AccountTransaction> moves = transfer_movements(id);
    ASSERT_EQ(moves.size(), 3u);
    // Listed in writing order: out, in, then the fee. The tracking number is trimmed and appended
    // to both transfer halves, but not to the fee.
    const struct {
        qint64 account;
        qint64 amount;
        const char* kind;
        QString description;
    } expected[] = {
        {cash, -1'000'000, "internal_transfer_out", QStringLiteral("انتقال وجه به حساب جاری؛ پیگیری 12345")},
        {bank, 1'000'000, "internal_transfer_in", QStringLiteral("دریافت انتقال از صندوق اصلی؛ پیگیری 12345")},
        {cash, -5'000, "transfer_fee", QStringLiteral("کارمزد انتقال وجه به حساب جاری")},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(moves[i].account_id, expected[i].account);
        EXPECT_EQ(moves[i].amount, expected[i].amount);
        EXPECT_EQ(moves[i].entry_kind, QString::fromLatin1(expected[i].kind));
        EXPECT_EQ(moves[i].description, expected[i].description);
        EXPECT_EQ(moves[i].reference_type, QStringLiteral("account_transfer"));
        EXPECT_EQ(moves[i].transaction_date, Database::today_local_key_text());
    }
    // 2'000'000 - 1'000'000 - 5'000. The source pays the fee, so the destination receives the full
    // amount.
    EXPECT_EQ(balance_of(*db, cash), 995'000);
    EXPECT_EQ(balance_of(*db, bank), 1'000'000);
    const AccountTransfer stored = *db->accounts().get_account_transfer(id);
    EXPECT_EQ(stored.tracking_number, QStringLiteral("12345"));
    EXPECT_EQ(stored.status, QStringLiteral("active"));
    EXPECT_EQ(stored.source_account_name, QStringLiteral("صندوق اصلی"));
    EXPECT_EQ(stored.destination_account_name, QStringLiteral("حساب جاری"));
}

TEST_F(TransfersStore, SourceMustHoldAmountPlusFeeAndARefusalLeavesNoRow)
{
    // Leaves 995'000 in cash, the figure on which the two attempts below turn.
    db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000'000, 5'000));
    const qint64 movements = count_rows(*db, QStringLiteral("account_transactions"));
    const qint64 audits = count_rows(*db, QStringLiteral("operation_audit_log"));
    // The amount alone would fit exactly; the fee of 1 takes it over the balance.
    EXPECT_EQ(refusal_of([&] { db->accounts().create_account_transfer(transfer_values(cash, bank, 995'000, 1)); }), SHORT);
    EXPECT_EQ(count_rows(*db, QStringLiteral("account_transfers")), 1);
    EXPECT_EQ(count_rows(*db, QStringLiteral("account_transactions")), movements);
    // A refused transfer may not leave an audit entry either, so the log is counted along with the
    // data rows.
    EXPECT_EQ(count_rows(*db, QStringLiteral("operation_audit_log")), audits);

    // 994'999 + 1 = 995'000: spending the balance down to exactly zero is allowed.
    db->accounts().create_account_transfer(transfer_values(cash, bank, 994'999, 1));
    EXPECT_EQ(balance_of(*db, cash), 0);
}

TEST_F(TransfersStore, ValidationRefusesInItsOrder)
{
    const qint64 pos = db->accounts().create_account(pos_account(QStringLiteral("کارتخوان"), bank));
    AccountValues off = cash_account(QStringLiteral("صندوق بسته"));
    off.is_active = false;
    const qint64 closed = db->accounts().create_account(off);
    // The first row breaks two rules, equal accounts and a zero amount, and the account rule must
    // answer. The fee at the qint64 maximum would overflow when added to the amount, so it has to
    // be refused before any sum is compared with the balance. An unknown account gets the same
    // message as an inactive one, and a shortage of money is the answer when the other checks
    // pass.
    const struct {
        AccountTransferValues values;
        QString message;
    } cases[] = {
        {transfer_values(cash, cash, 0), QStringLiteral("حساب مبدأ و مقصد نمیتوانند یکسان باشند.")},
        {transfer_values(cash, bank, 0), QStringLiteral("مبلغ انتقال یا کارمزد معتبر نیست.")},
        {transfer_values(cash, bank, 10, -1), QStringLiteral("مبلغ انتقال یا کارمزد معتبر نیست.")},
        {transfer_values(cash, bank, 10, std::numeric_limits<qint64>::max()),
         QStringLiteral("مبلغ انتقال یا کارمزد معتبر نیست.")},
        {transfer_values(cash, bank, 10, 0, QString(), QStringLiteral("1403/13/01")), QStringLiteral("تاریخ معتبر نیست.")},
        {transfer_values(cash, 9999, 10), QStringLiteral("حساب مبدأ و مقصد باید فعال باشند.")},
        {transfer_values(closed, bank, 10), QStringLiteral("حساب مبدأ و مقصد باید فعال باشند.")},
        {transfer_values(cash, pos, 10), QStringLiteral("انتقال وجه فقط بین صندوق و حساب بانکی انجام میشود.")},
        {transfer_values(bank, cash, 10), SHORT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of([&] { db->accounts().create_account_transfer(c.values); }), c.message) << c.message.toStdString();
    EXPECT_EQ(count_rows(*db, QStringLiteral("account_transfers")), 0);
}

TEST_F(TransfersStore, NoFeeWritesTwoMovementsAndBlankTrackingGivesNoSuffix)
{
    // A tracking number of blanks trims to nothing, so the descriptions must end without the
    // separator as well. With a fee of 0 there is no third movement.
    const qint64 id = db->accounts().create_account_transfer(transfer_values(cash, bank, 300, 0, QStringLiteral("   ")));
    const std::vector<AccountTransaction> moves = transfer_movements(id);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].description, QStringLiteral("انتقال وجه به حساب جاری"));
    EXPECT_EQ(moves[1].description, QStringLiteral("دریافت انتقال از صندوق اصلی"));
    EXPECT_EQ(db->accounts().get_account_transfer(id)->tracking_number, QString());
}

TEST_F(TransfersStore, DateIsStoredCanonical)
{
    // Latin digits without padding go in; Persian digits padded to two places come out, on the
    // transfer and on its movement alike. Text search and text ordering both rely on that single
    // form.
    const qint64 id = db->accounts().create_account_transfer(transfer_values(cash, bank, 300, 0, QString(), QStringLiteral("1403/1/5")));
    EXPECT_EQ(db->accounts().get_account_transfer(id)->transfer_date, QStringLiteral("۱۴۰۳/۰۱/۰۵"));
    EXPECT_EQ(transfer_movements(id).front().transaction_date, QStringLiteral("۱۴۰۳/۰۱/۰۵"));
}

TEST_F(TransfersStore, EditCountsWhatTheOldTransferTookAsAvailable)
{
    const qint64 small = db->accounts().create_account(cash_account(QStringLiteral("صندوق کوچک"), 150));
    const qint64 id = db->accounts().create_account_transfer(transfer_values(small, bank, 100));
    EXPECT_EQ(balance_of(*db, small), 50);
    // Only 50 is left, yet 150 passes because the 100 taken by the old version counts as given
    // back: 50 + 100 = 150.
    db->accounts().update_account_transfer(id, transfer_values(small, bank, 150));
    EXPECT_EQ(balance_of(*db, small), 0);
    // One more for the fee makes 151 against 150. The refusal must leave the previous version in
    // force, which the amount and the bank balance below confirm.
    EXPECT_EQ(refusal_of([&] { db->accounts().update_account_transfer(id, transfer_values(small, bank, 150, 1)); }), SHORT);
    EXPECT_EQ(db->accounts().get_account_transfer(id)->amount, 150);
    EXPECT_EQ(balance_of(*db, bank), 150);
}

TEST_F(TransfersStore, EditAndVoidTakeMoneyFromTheOldDestinationWithoutWeighingIt)
{
    const qint64 other = db->accounts().create_account(cash_account(QStringLiteral("صندوق دوم")));
    const qint64 id = db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000));
    // Empties the bank again, so the money of the first transfer is no longer there when that
    // transfer is redirected.
    const qint64 drain = db->accounts().create_account_transfer(transfer_values(bank, other, 1'000));
    db->accounts().update_account_transfer(id, transfer_values(cash, other, 1'000));
    // Redirecting takes 1'000 back from a bank that holds 0. The old destination may go negative,
    // because only the source of the new version is checked for funds.
    EXPECT_EQ(balance_of(*db, bank), -1'000);
    db->accounts().void_account_transfer(drain, QStringLiteral("اشتباه"));
    // Voiding the second transfer returns 1'000 to the bank, -1'000 + 1'000 = 0, and lowers the
    // other account from 2'000 to 1'000.
    EXPECT_EQ(balance_of(*db, bank), 0);
    EXPECT_EQ(balance_of(*db, other), 1'000);
}

TEST_F(TransfersStore, EditedMovementsComeBackUnreconciled)
{
    const qint64 id = db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000));
    // Index 1 is the incoming half, following the order of writing that transfer_movements keeps.
    const qint64 incoming = transfer_movements(id)[1].id;
    db->accounts().set_transaction_reconciled(incoming, true, QStringLiteral("۱۲"));
    db->accounts().update_account_transfer(id, transfer_values(cash, bank, 2'000));
    // A mark given to the old amount says nothing about the new one, so after an edit the
    // movements have to be reconciled again.
    for (const AccountTransaction& m : transfer_movements(id)) EXPECT_FALSE(m.is_reconciled);
}

TEST_F(TransfersStore, VoidNeedsAReasonRemovesMovementsAndHappensOnce)
{
    const qint64 id = db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000, 10));
    EXPECT_EQ(refusal_of([&] { db->accounts().void_account_transfer(id, QStringLiteral("  ")); }),
              QStringLiteral("دلیل ابطال انتقال الزامی است."));

    db->accounts().void_account_transfer(id, QStringLiteral("  ثبت تکراری "));
    // The transfer row stays with its status and reason; only the movements go, and the cash
    // balance returns to its start, fee included.
    EXPECT_TRUE(transfer_movements(id).empty());
    EXPECT_EQ(balance_of(*db, cash), 2'000'000);
    const AccountTransfer voided = *db->accounts().get_account_transfer(id);
    EXPECT_EQ(voided.status, QStringLiteral("voided"));
    EXPECT_EQ(voided.void_reason, QStringLiteral("ثبت تکراری"));
    EXPECT_FALSE(voided.voided_at.isEmpty());

    // Three days later, a second void that stamped its own time would be visible in voided_at.
    const QDateTime later = QDateTime::currentDateTime().addDays(3);
    set_clock_override([later] { return later; });
    // Voiding twice is quietly ignored: the first reason and time stay.
    db->accounts().void_account_transfer(id, QStringLiteral("دوباره"));
    const AccountTransfer again = *db->accounts().get_account_transfer(id);
    EXPECT_EQ(again.void_reason, QStringLiteral("ثبت تکراری"));
    EXPECT_EQ(again.voided_at, voided.voided_at);
    // An unknown id is ignored here too, while the update calls below refuse both a voided and an
    // unknown transfer.
    db->accounts().void_account_transfer(9999, QStringLiteral("نیست"));

    EXPECT_EQ(refusal_of([&] { db->accounts().update_account_transfer(id, transfer_values(cash, bank, 5)); }),
              QStringLiteral("انتقال ابطالشده قابل ویرایش نیست."));
    EXPECT_EQ(refusal_of([&] { db->accounts().update_account_transfer(9999, transfer_values(cash, bank, 5)); }),
              QStringLiteral("انتقال پیدا نشد."));
    // Voided transfers remain in the list.
    EXPECT_EQ(db->accounts().list_account_transfers().size(), 1u);
}

TEST_F(TransfersStore, UpdateWithoutAReceiptPathKeepsTheStoredOneAndAnEmptyPathRemovesIt)
{
    AccountTransferValues v = transfer_values(cash, bank, 1'000);
    v.attachment_path = QStringLiteral("/home/u/receipt.png");
    const qint64 id = db->accounts().create_account_transfer(v);
    // An unset path means the caller says nothing about the receipt, so the stored one is kept. An
    // empty string is a value and clears it; callers must not confuse the two.
    v.attachment_path.reset();
    db->accounts().update_account_transfer(id, v);
    EXPECT_EQ(db->accounts().get_account_transfer(id)->attachment_path, QStringLiteral("/home/u/receipt.png"));
    v.attachment_path = QString();
    db->accounts().update_account_transfer(id, v);
    EXPECT_EQ(db->accounts().get_account_transfer(id)->attachment_path, QString());
}

TEST_F(TransfersStore, SearchMatchesPlainAmountDigitsStoredDatesAndLiteralWildcards)
{
    AccountTransferValues v = transfer_values(cash, bank, 1'250'000, 0, QString(), QStringLiteral("1403/02/10"));
    v.notes = QStringLiteral("تسویه 100% نقدی");
    const qint64 id = db->accounts().create_account_transfer(v);
    const qint64 other = db->accounts().create_account_transfer(transfer_values(cash, bank, 7, 0, QStringLiteral("A_B")));
    const auto ids = [&](const QString& search) {
        std::vector<qint64> out;
        for (const AccountTransfer& t : db->accounts().list_account_transfers(search)) out.push_back(t.id);
        return out;
    };
    EXPECT_EQ(ids(QStringLiteral("1250000")), (std::vector<qint64>{id}));
    // Amounts are matched as plain Latin digits, so neither thousands separators nor Persian
    // digits find them.
    EXPECT_TRUE(ids(QStringLiteral("1,250,000")).empty());
    EXPECT_TRUE(ids(QStringLiteral("۱۲۵۰۰۰۰")).empty());
    EXPECT_EQ(ids(QStringLiteral("۱۴۰۳/۰۲")), (std::vector<qint64>{id}));
    // Dates work the other way round: they are stored in Persian digits, and Latin ones do not
    // match.
    EXPECT_TRUE(ids(QStringLiteral("1403/02")).empty());
    // Matches the literal "100%" in the notes. As a wildcard the sign would also match the other
    // transfer, whose amounts and names are searched the same way.
    EXPECT_EQ(ids(QStringLiteral("0%")), (std::vector<qint64>{id}));
    EXPECT_EQ(ids(QStringLiteral("_")), (std::vector<qint64>{other}));
    // The second transfer comes first: it has the later date and the higher id.
    EXPECT_EQ(ids(QStringLiteral("حساب جاری")), (std::vector<qint64>{other, id}));
}

TEST_F(TransfersStore, APageIsTheWholeListsSliceWithItsCount)
{
    const qint64 savings = db->accounts().create_account(bank_account(QStringLiteral("حساب پسانداز")));
    std::vector<qint64> made;
    // Two alternating dates create ties, every third transfer goes to the savings account, and one
    // is voided afterwards. A page query that orders or filters differently from the full list
    // would therefore show up.
    for (int i = 0; i < 7; ++i) {
        const QString date = i % 2 ? QStringLiteral("1403/02/10") : QStringLiteral("1403/02/11");
        made.push_back(db->accounts().create_account_transfer(
            transfer_values(cash, i % 3 ? bank : savings, 1'000 + i, 0, QStringLiteral("R-%1").arg(i), date)));
    }
    db->accounts().void_account_transfer(made[4], QStringLiteral("اشتباه"));
    for (const QString& search : {QString(), QStringLiteral("پسانداز"), QStringLiteral("R-"), QStringLiteral("هیچ")}) {
        const std::vector<AccountTransfer> whole = db->accounts().list_account_transfers(search);
        // With seven transfers and pages of three, offset 6 gives a last page of one row, 7 begins
        // exactly at the end and 20 lies past it.
        for (const qint64 offset : {0, 2, 3, 6, 7, 20}) {
            const AccountTransferPage page = db->accounts().list_account_transfers_page(search, offset, 3);
            // The total counts all matches, not the rows of the page, so it holds even where the
            // page is empty.
            EXPECT_EQ(page.total, qint64(whole.size())) << search.toStdString();
            const std::size_t first = std::min(whole.size(), std::size_t(offset));
            // Both bounds are clamped to the list size: for offset 6 of 7 rows, first is 6 and
            // last is 7, so one row is expected, and past the end none.
            const std::size_t last = std::min(whole.size(), first + 3);
            ASSERT_EQ(page.rows.size(), last - first) << search.toStdString() << " at " << offset;
            for (std::size_t r = 0; r < page.rows.size(); ++r) {
                const AccountTransfer& shown = page.rows[r];
                const AccountTransfer& listed = whole[first + r];
                EXPECT_EQ(shown.id, listed.id) << search.toStdString() << " at " << offset;
                EXPECT_EQ(shown.status, listed.status);
                EXPECT_EQ(shown.destination_account_name, listed.destination_account_name);
            }
        }
    }
}

TEST_F(TransfersStore, AuditLogNamesTheActor)
{
    // The actor has to be set before the operation, since the entry is written along with the
    // transfer.
    db->set_current_actor(QStringLiteral("maryam"));
    const qint64 id = db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000));
    const std::vector<OperationAuditEntry> log = db->list_operation_audit();
    ASSERT_FALSE(log.empty());
    // The log runs newest first, so the front entry belongs to the transfer just created.
    EXPECT_EQ(log.front().entity_type, QStringLiteral("account_transfers"));
    EXPECT_EQ(log.front().entity_id, id);
    EXPECT_EQ(log.front().action, QStringLiteral("created"));
    EXPECT_EQ(log.front().actor, QStringLiteral("maryam"));
}

}  // namespace
