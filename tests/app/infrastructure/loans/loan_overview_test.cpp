#include "app/application/services/loan_service.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/loans/loan_store.h"
#include "app/infrastructure/repositories/loan_repository.h"

#include "support/account_builders.h"
#include "support/catalog_builders.h"
#include "support/loan_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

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
    const qint64 good_with = books.db->loans().create_loan(loan_values(
        books.db->accounts().list_accounts().front().id, 300, 0, 3));

    const std::vector<LoanOverview> rows = books.db->loans().list_loan_overview();
    ASSERT_EQ(rows.size(), 3u);
    for (const LoanOverview& row : rows) {
        if (row.loan.id == good_with) {
            EXPECT_EQ(row.installments.size(), 3u);
        } else if (row.loan.id == books.good) {
            EXPECT_TRUE(row.installments.empty() && row.schedule_error.isEmpty());
        } else {
            EXPECT_EQ(row.schedule_error, QStringLiteral("تاریخ اولین قسط معتبر نیست."));
        }
    }
    EXPECT_EQ(installment_rows(*books.db, books.good), 0);
    EXPECT_EQ(books.db->loans().list_loan_overview(QStringLiteral("C-17")).size(), 3u);
    EXPECT_TRUE(books.db->loans().list_loan_overview(QStringLiteral("هیچ")).empty());
}

TEST(LoanOverview, OpeningTheServiceBuildsTheMissingSchedulesAndLeavesTheUnreadableLoan)
{
    LoansWithoutSchedules books;
    LoanService service(std::make_shared<LoanRepository>(books.db), owner_guard());
    EXPECT_EQ(installment_rows(*books.db, books.good), 3);
    EXPECT_EQ(installment_rows(*books.db, books.broken), 0);
    EXPECT_EQ(books.db->loans().build_missing_schedules(), 0);
    for (const LoanOverview& row : service.overview()) {
        if (row.loan.id == books.good) EXPECT_EQ(row.installments.size(), 3u);
    }
}

}  // namespace
