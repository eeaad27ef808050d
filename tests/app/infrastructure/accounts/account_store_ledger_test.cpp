// Account operations on a file whose ledger is set up: every account has its
// own ledger account and closed periods refuse movements dated inside them.

#include "app/domain/records/account_records.h"
#include "app/infrastructure/withdrawals/withdrawal_store.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/records/withdrawal_records.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/account_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

const QString HAS_MOVEMENTS = QStringLiteral("این حساب دارای گردش مالی است و قابل حذف نیست؛ آن را غیرفعال کنید.");

// Supplies one account with an opening balance and one without. The two deletion tests depend on
// that difference, because only the opening balance produces a posting.
class AccountsWithLedger : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("accounts-ledger"));
        ledger = std::make_unique<AccountingRepository>(db);
        ledger->initialize();
        cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 100'000));
        bank = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    }

    qint64 ledger_accounts_of(qint64 account_id) const
    {
        // COUNT(*) yields a value even when no row matches, which is why the optional result can
        // be dereferenced directly.
        return db->read([&](Connection& c) {
            return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM ledger_accounts WHERE operational_account_id = ?"),
                                 account_id);
        });
    }

    // Covers the whole of 1403, a leap year whose last month has 30 days, so the 1403/06/01 used
    // below falls inside. Call it after creating any record that must already exist in that year,
    // since later writes there are refused.
    void close_year_1403() const
    {
        ledger->close_period(QStringLiteral("سال ۱۴۰۳"), QStringLiteral("1403/01/01"), QStringLiteral("1403/12/30"),
                             QStringLiteral("پایان سال"));
    }

    std::shared_ptr<Database> db;
    std::unique_ptr<AccountingRepository> ledger;
    qint64 cash = 0;
    qint64 bank = 0;
};

TEST_F(AccountsWithLedger, AccountWithoutPostingsGoesTogetherWithItsLedgerAccount)
{
    // Establishes that the ledger account existed, so the zero count after the deletion proves a
    // removal.
    ASSERT_EQ(ledger_accounts_of(bank), 1);
    db->accounts().delete_account(bank);
    EXPECT_FALSE(db->accounts().get_account(bank).has_value());
    EXPECT_EQ(ledger_accounts_of(bank), 0);
}

TEST_F(AccountsWithLedger, AccountWhoseOpeningBalanceWasPostedIsRefusedAndStays)
{
    // Deletion is refused here although the opening balance is the account's only movement;
    // without a ledger the same deletion succeeds, as the account store tests show.
    EXPECT_EQ(refusal_of([&] { db->accounts().delete_account(cash); }), HAS_MOVEMENTS);
    EXPECT_TRUE(db->accounts().get_account(cash).has_value());
    EXPECT_EQ(ledger_accounts_of(cash), 1);
    EXPECT_EQ(balance_of(*db, cash), 100'000);
}

TEST_F(AccountsWithLedger, ClosedPeriodRefusesATransferDatedInsideItAndLeavesNoRow)
{
    close_year_1403();
    try {
        db->accounts().create_account_transfer(transfer_values(cash, bank, 1'000, 10, QString(), QStringLiteral("1403/06/01")));
        FAIL() << "expected the closed period to refuse";
    } catch (const ConstraintError& e) {
        // Separates a refusal raised by a database trigger from other constraint failures such as
        // a duplicate name.
        EXPECT_TRUE(e.is_trigger());
    }
    // The refusal must undo the whole operation: neither the transfer row nor the money at the
    // destination may remain.
    EXPECT_EQ(count_rows(*db, QStringLiteral("account_transfers")), 0);
    EXPECT_EQ(balance_of(*db, bank), 0);
}

TEST_F(AccountsWithLedger, VoidingAWithdrawalInAClosedPeriodIsRefusedAndKeepsItActive)
{
    // The withdrawal has to be written while the period is still open; only its voiding is meant
    // to fail.
    const qint64 id = db->withdrawals().create_owner_withdrawal(
        withdrawal_values(QStringLiteral("علی"), cash, 1'000, QStringLiteral("1403/06/01")));
    close_year_1403();
    EXPECT_THROW(db->withdrawals().void_owner_withdrawal(id, QStringLiteral("اشتباه")), ConstraintError);
    EXPECT_EQ(db->withdrawals().get_owner_withdrawal(id)->status, QStringLiteral("active"));
    // 100'000 - 1'000: the withdrawal's movement survives the refused void.
    EXPECT_EQ(balance_of(*db, cash), 99'000);
}

TEST_F(AccountsWithLedger, ReconcilingInAClosedPeriodIsRefusedAndTheFlagStays)
{
    const qint64 id = db->accounts().create_account_transfer(
        transfer_values(cash, bank, 1'000, 0, QString(), QStringLiteral("1403/06/01")));
    // The bank opened at zero, so the incoming half of the transfer is its only movement.
    const qint64 incoming = movements_of(*db, bank).front().id;
    const qint64 entries = count_rows(*db, QStringLiteral("journal_entries"));
    db->accounts().set_transaction_reconciled(incoming, true, QStringLiteral("۷"));
    // Marking a movement as reconciled also writes to the journal, two entries here, which is why
    // a closed period has a say in it.
    EXPECT_EQ(count_rows(*db, QStringLiteral("journal_entries")), entries + 2);

    close_year_1403();
    try {
        db->accounts().set_transaction_reconciled(incoming, false);
        FAIL() << "expected the closed period to refuse";
    } catch (const ConstraintError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("گردش مربوط به دوره مالی بسته قابل ویرایش نیست."));
    }
    // The flag set before the closing is still there, so the failed unmarking changed nothing.
    EXPECT_TRUE(movements_of(*db, bank).front().is_reconciled);
    EXPECT_EQ(db->accounts().get_account_transfer(id)->status, QStringLiteral("active"));
}

}  // namespace
