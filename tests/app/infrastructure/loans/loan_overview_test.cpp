/*
 * Checks the reading that returns loans together with their instalments in one call. It has to
 * agree with the one-loan list and with the paid sums of the loan list, and it must not write: a
 * loan whose schedule is missing comes back with no instalments, and one with an unreadable first
 * due date carries an error text instead of failing the whole list. Building missing schedules
 * belongs to the opening of the loan service, which the last test covers. The first and last tests
 * share a store whose schedules were wiped, and count rows by SQL to see whether anything was
 * written.
 */
#include "app/application/services/loan_service.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/loans/loan_store.h"
#include "app/infrastructure/repositories/loan_repository.h"

#include "support/account_builders.h"
#include "support/catalog_builders.h"
#include "support/loan_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Counts the stored rows directly. Asking list_loan_installments instead would spoil the check,
// since it builds a missing schedule itself. COUNT(*) gives a row even when nothing matches, so
// the value can be dereferenced.
qint64 installment_rows(const Database& db, qint64 loan_id)
{
    return db.read([&](Connection& c) {
        return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM loan_installments WHERE loan_id = ?"), loan_id);
    });
}

// Two loans whose schedules were lost; one of them with a first due date no calendar can read.
struct LoansWithoutSchedules {
    std::shared_ptr<Database> db = shared_store(QStringLiteral("loan-overview"));
    qint64 good = 0;
    qint64 broken = 0;

    // The loans are made through the store, with valid values and full schedules, and damaged
    // afterwards by SQL, because create_loan would refuse such a first due date.
    LoansWithoutSchedules()
    {
        const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک"), 0));
        good = db->loans().create_loan(loan_values(bank, 900, 30, 3));
        broken = db->loans().create_loan(loan_values(bank, 600, 0, 2));
        db->write([&](Connection& c) {
            c.execute(QStringLiteral("DELETE FROM loan_installments"));
            c.execute(QStringLiteral("UPDATE loans SET first_due_date = '۱۴۰۳/۱۳/۴۰' WHERE id = ?"), broken);
        });
    }
};

TEST(LoanOverview, ReadsEveryLoanWithItsScheduleAndNamesAnUnreadableFirstDueDateWithoutWriting)
{
    LoansWithoutSchedules books;
    // Made after the fixture wiped the schedules, so this loan still has its three instalments.
    const qint64 good_with = books.db->loans().create_loan(loan_values(
        books.db->accounts().list_accounts().front().id, 300, 0, 3));

    const std::vector<LoanOverview> rows = books.db->loans().list_loan_overview();
    ASSERT_EQ(rows.size(), 3u);
    // Tells the rows apart by loan id, so the test does not depend on the order of the list.
    for (const LoanOverview& row : rows) {
        if (row.loan.id == good_with) {
            EXPECT_EQ(row.installments.size(), 3u);
        } else if (row.loan.id == books.good) {
            // A missing schedule alone is no error: the date is readable and the schedule can
            // still be built later.
            EXPECT_TRUE(row.installments.empty() && row.schedule_error.isEmpty());
        } else {
            EXPECT_EQ(row.schedule_error, QStringLiteral("تاریخ اولین قسط معتبر نیست."));
        }
    }
    // The overview has just been read, and the loan still has no stored instalments.
    EXPECT_EQ(installment_rows(*books.db, books.good), 0);
    // All three loans carry the contract number that loan_values gives them, so the search keeps
    // them all, the two without a schedule included.
    EXPECT_EQ(books.db->loans().list_loan_overview(QStringLiteral("C-17")).size(), 3u);
    EXPECT_TRUE(books.db->loans().list_loan_overview(QStringLiteral("هیچ")).empty());
}

// Puts every compared field into one string per instalment, so a mismatch shows which field
// differs. Each arg call fills the lowest marker left, so the calls must follow the order of the
// fields; the three texts go in together, so a percent sign in one is not taken for a marker.
QStringList installment_fields(const std::vector<LoanInstallment>& rows)
{
    QStringList out;
    for (const LoanInstallment& i : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11")
                   .arg(i.id)
                   .arg(i.loan_id)
                   .arg(i.installment_number)
                   .arg(i.due_date)
                   .arg(i.principal_due)
                   .arg(i.interest_due)
                   .arg(i.paid_principal)
                   .arg(i.paid_interest)
                   .arg(i.status, i.paid_at, i.notes);
    return out;
}

// The overview reads every instalment in one pass: each loan must still get
// its own, by number, as the one loan's list gives them, with what it was paid.
TEST(LoanOverview, GivesEachLoanItsInstalmentsByNumberAndItsPaidSums)
{
    auto db = shared_store(QStringLiteral("loan-overview-order"));
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک"), 50000000));
    const qint64 first = db->loans().create_loan(loan_values(bank, 900, 30, 3));
    LoanValues other = loan_values(bank, 1200, 0, 4);
    other.lender = QStringLiteral("صندوق قرضالحسنه");
    other.contract_number = QStringLiteral("Q-9");
    const qint64 second = db->loans().create_loan(other);
    const std::vector<LoanInstallment> due = db->loans().list_loan_installments(first);
    // 900 and 30 over three instalments make 300 and 10 each, so this pays the first one in full;
    // the next payment covers 100 of the third. Together they give the 400 and 10 expected below.
    db->loans().pay_loan_installment(due[0].id, payment_values(bank, 300, 10, QStringLiteral("نقد")));
    db->loans().pay_loan_installment(due[2].id, payment_values(bank, 100, 0, QString(), QStringLiteral("۱۴۰۳/۰۷/۰۵")));
    // Ids that no longer follow the numbers, as after an edit by hand.
    db->write([&](Connection& c) {
        // Swaps numbers 1 and 4 by way of 99. Without the spare number, both rows would be
        // numbered 1 after one update, and the next could not tell them apart. Afterwards reading
        // by id no longer gives the order by number.
        c.execute(QStringLiteral("UPDATE loan_installments SET installment_number = 99 WHERE loan_id = ? AND installment_number = 1"), second);
        c.execute(QStringLiteral("UPDATE loan_installments SET installment_number = 1 WHERE loan_id = ? AND installment_number = 4"), second);
        c.execute(QStringLiteral("UPDATE loan_installments SET installment_number = 4 WHERE loan_id = ? AND installment_number = 99"), second);
    });

    std::map<qint64, std::pair<qint64, qint64>> paid;
    for (const Loan& loan : db->loans().list_loans()) paid[loan.id] = {loan.paid_principal, loan.paid_interest};
    const std::vector<LoanOverview> rows = db->loans().list_loan_overview();
    ASSERT_EQ(rows.size(), 2u);
    for (const LoanOverview& row : rows) {
        EXPECT_EQ(installment_fields(row.installments), installment_fields(db->loans().list_loan_installments(row.loan.id)));
        EXPECT_EQ(std::make_pair(row.loan.paid_principal, row.loan.paid_interest), paid[row.loan.id]);
    }
    EXPECT_EQ(paid[first], std::make_pair(qint64(400), qint64(10)));
    // Three instalments of the first loan and four of the second: none lost, none given twice.
    EXPECT_EQ(rows[0].installments.size() + rows[1].installments.size(), 7u);

    const std::vector<LoanOverview> found = db->loans().list_loan_overview(QStringLiteral("Q-9"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].loan.id, second);
    // A search that leaves one loan must still give it its full schedule, in order of number.
    EXPECT_EQ(installment_fields(found[0].installments), installment_fields(db->loans().list_loan_installments(second)));
}

// Creating the service is what builds the schedules. The loan with the unreadable date must
// neither stop that nor receive any rows.
TEST(LoanOverview, OpeningTheServiceBuildsTheMissingSchedulesAndLeavesTheUnreadableLoan)
{
    LoansWithoutSchedules books;
    LoanService service(std::make_shared<LoanRepository>(books.db), owner_guard());
    EXPECT_EQ(installment_rows(*books.db, books.good), 3);
    EXPECT_EQ(installment_rows(*books.db, books.broken), 0);
    // Nothing is left to build, and the unreadable loan is not counted as built.
    EXPECT_EQ(books.db->loans().build_missing_schedules(), 0);
    for (const LoanOverview& row : service.overview()) {
        if (row.loan.id == books.good) {
            EXPECT_EQ(row.installments.size(), 3u);
        }
    }
}

}  // namespace
