// Loans and expenses as the ledger's triggers see them: the store writes only
// movements and payments, and the journal follows by itself.

#include "app/domain/records/expense_records.h"
#include "app/infrastructure/loans/loan_store.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/domain/records/ledger_records.h"
#include "app/domain/records/loan_records.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/expense_builders.h"
#include "support/funded_accounts.h"
#include "support/ledger_rows.h"
#include "support/loan_builders.h"

#include <gtest/gtest.h>

namespace {

// Fixture with one fresh ledger, a bank account opened with 5000000 and a seeded expense category.
// Tests write through the loan and expense stores, then read back the journal entry mirroring the
// resulting movement, so no test inserts a journal line by hand.
class MoneyInTheLedger : public ::testing::Test {
protected:
    void SetUp() override
    {
        s = fresh_ledger(QStringLiteral("expense-ledger"));
        bank = insert_account(*s.database, QStringLiteral("بانک ملت"), QStringLiteral("bank"), 5000000);
        // Seeding has to come before the lookup, since index 0 of an empty list would be
        // undefined. Which category is picked does not matter here: the tests vary the accounting
        // type instead.
        s.database->expenses().seed_expense_categories();
        category = s.database->expenses().list_expense_categories()[0].id;
    }
    // The lines of the posted mirror of the one movement a record owns.
    QStringList mirror_lines(const QString& reference_type, qint64 reference_id)
    {
        // The path is record, movement, entry: the reference pair finds the movement's id, and
        // that id finds the posted entry. The dereference requires the movement to exist. A
        // movement without a posted entry gives an empty list, which then fails the caller's
        // comparison.
        return s.database->read([&](Connection& c) {
            const qint64 movement = *c.scalar_int(QStringLiteral("SELECT id FROM account_transactions "
                                                                 "WHERE reference_type = ? AND reference_id = ?"),
                                                  reference_type, reference_id);
            const std::optional<qint64> entry = posted_entry_id(c, QStringLiteral("account_transaction"), movement);
            return entry ? entry_lines(c, *entry) : QStringList();
        });
    }
    static QStringList amounts_only(const QStringList& lines)
    {
        // Sections 0 to 2 are account code, debit and credit. Dropping whatever follows lets a
        // test compare amounts alone, so "5400:34:0:text" becomes "5400:34:0".
        QStringList out;
        for (const QString& line : lines) out << line.section(QLatin1Char(':'), 0, 2);
        return out;
    }
    FreshLedger s;
    qint64 bank = 0;
    qint64 category = 0;
};

}  // namespace

TEST_F(MoneyInTheLedger, AnInstalmentPaymentPostsItsMovementAndAccruesItsInterest)
{
    const qint64 loan = s.database->loans().create_loan(loan_values(bank));
    // Taking the loan already posts a balanced pair of lines, before any instalment is paid.
    EXPECT_EQ(amounts_only(mirror_lines(QStringLiteral("loan"), loan)).size(), 2);
    const qint64 first = s.database->loans().list_loan_installments(loan)[0].id;
    const qint64 payment = s.database->loans().pay_loan_installment(first, payment_values(bank, 333334, 34));

    const QStringList paid = amounts_only(mirror_lines(QStringLiteral("loan_installment"), payment));
    // The movement carries principal and interest in one sum, 333334 + 34 = 333368, debited to
    // 2200 in full.
    EXPECT_TRUE(paid.contains(QStringLiteral("2200:333368:0"))) << paid.join(QLatin1Char(' ')).toStdString();
    // The interest has an entry of its own, found by the payment's id and not by the movement's.
    // It credits 2200 with 34, so the two entries together lower 2200 by 333368 - 34 = 333334, the
    // principal alone.
    const QStringList accrual = s.database->read([&](Connection& c) {
        const std::optional<qint64> entry = posted_entry_id(c, QStringLiteral("loan_interest_reclass"), payment);
        return entry ? amounts_only(entry_lines(c, *entry)) : QStringList();
    });
    EXPECT_EQ(accrual, (QStringList{QStringLiteral("5400:34:0"), QStringLiteral("2200:0:34")}));
}

TEST_F(MoneyInTheLedger, AnExpenseIsPostedAgainstTheCounterAccountOfItsType)
{
    const struct {
        const char* type;
        const char* counter_line;
    } cases[] = {
        {"asset_purchase", "1300:4000:0"},
        {"tax_settlement", "2300:4000:0"},
        {"operating", "5100:4000:0"},
    };
    // The expenses share one account, yet each mirror is looked up by its own expense id, so
    // earlier rounds cannot satisfy a later one. Only the debit line is checked, as that is the
    // side the type decides.
    for (const auto& test : cases) {
        ExpenseValues values = expense_values(category, bank, 4000);
        values.accounting_type = QString::fromLatin1(test.type);
        const qint64 id = s.database->expenses().create_expense(values);
        const QStringList lines = amounts_only(mirror_lines(QStringLiteral("expense"), id));
        EXPECT_TRUE(lines.contains(QString::fromLatin1(test.counter_line)))
            << test.type << ": " << lines.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(MoneyInTheLedger, VoidingAnExpenseReversesItsPostingAndRestoringPostsItAgain)
{
    const qint64 id = s.database->expenses().create_expense(expense_values(category, bank, 4000));
    // Full lines are kept here, not just amounts, so the restored posting must match in the
    // trailing fields too.
    const QStringList posted = mirror_lines(QStringLiteral("expense"), id);
    s.database->expenses().delete_expense(id, QStringLiteral("اشتباه"));
    EXPECT_EQ(count_rows(*s.database, QStringLiteral("account_transactions")), 1);
    s.database->expenses().restore_expense(id);
    // The helper searches for the movement again by reference, so this holds even if restoring
    // gives the movement a new id.
    EXPECT_EQ(mirror_lines(QStringLiteral("expense"), id), posted);
    const LedgerIntegrityReport report = s.repository->integrity_report();
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.unmigrated_transactions, 0);
}

TEST_F(MoneyInTheLedger, AConfirmationDatedInAClosedPeriodIsRefusedWholeAndTheTemplateStays)
{
    // The template is created while the period is still open and falls due on its last day, which
    // also shows that the closing date belongs to the closed range.
    const qint64 id = s.database->expenses().create_recurring_expense(
        recurring_values(category, bank, QStringLiteral("monthly"), 1, QStringLiteral("۱۴۰۳/۰۶/۳۱")));
    s.repository->close_period(QStringLiteral("شهریور"), QStringLiteral("۱۴۰۳/۰۶/۰۱"), QStringLiteral("۱۴۰۳/۰۶/۳۱"),
                               QStringLiteral("بستن ماه"));
    try {
        s.database->expenses().post_recurring_expense(id);
        FAIL() << "expected the closed period to refuse the movement";
    } catch (const ConstraintError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("دوره مالی این تاریخ بسته است."))) << e.message().toStdString();
    }
    // The refusal must undo the whole confirmation: no expense row, the same due date and no
    // generated date. A template that had advanced anyway would silently skip this occurrence.
    EXPECT_EQ(count_rows(*s.database, QStringLiteral("expenses")), 0);
    EXPECT_EQ(s.database->expenses().list_recurring_expenses()[0].next_due_date, QStringLiteral("۱۴۰۳/۰۶/۳۱"));
    EXPECT_EQ(s.database->expenses().list_recurring_expenses()[0].last_generated_date, QString());
}

TEST_F(MoneyInTheLedger, DeletingALoanWithoutPaymentsTakesItsPostingBack)
{
    const qint64 loan = s.database->loans().create_loan(loan_values(bank));
    // The movement's id is taken before the deletion, because a lookup through the loan's
    // reference might find nothing afterwards.
    const qint64 movement = s.database->read([&](Connection& c) {
        return *c.scalar_int(QStringLiteral("SELECT id FROM account_transactions WHERE reference_type = 'loan' "
                                            "AND reference_id = ?"),
                             loan);
    });
    // Reads the journal anew on each call, so the same question can be asked before and after the
    // loan is deleted.
    const auto posted = [&] {
        return s.database->read([&](Connection& c) {
            return posted_entry_id(c, QStringLiteral("account_transaction"), movement).has_value();
        });
    };
    EXPECT_TRUE(posted());
    s.database->loans().delete_loan(loan);
    EXPECT_FALSE(posted());
    EXPECT_EQ(count_rows(*s.database, QStringLiteral("loan_installments")), 0);
    EXPECT_TRUE(s.repository->integrity_report().ok);
}
