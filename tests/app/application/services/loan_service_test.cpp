/*
 * Runs one loan from creation to removal with two services over the same repository. The
 * accountant creates, pays and deletes, while the viewer only reads, so each read shows both that
 * the role may look and that the change has reached the store.
 */
#include "app/application/services/loan_service.h"

#include "app/infrastructure/repositories/loan_repository.h"
#include "support/funded_accounts.h"
#include "support/loan_builders.h"

#include "support/catalog_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

TEST(LoanService, AViewOnlyRoleReadsWhatTheAccountantChanges)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("loan-service"));
    const qint64 bank = insert_account(*db, QStringLiteral("بانک"), QStringLiteral("bank"), 10000);
    const auto repository = std::make_shared<LoanRepository>(db);
    const LoanService viewer(repository, guard_of(QStringLiteral("viewer")));
    const LoanService accountant(repository, guard_of(QStringLiteral("accountant")));

    const qint64 loan = accountant.create(loan_values(bank));
    const qint64 first = viewer.list_installments(loan)[0].id;
    const qint64 payment = accountant.pay_installment(first, payment_values(bank, 10, 0));
    EXPECT_EQ(viewer.list_payments(first).size(), 1u);
    EXPECT_EQ(viewer.list().size(), 1u);
    // The payment is taken back before the loan is removed, so the loan has no payment left when
    // it goes.
    accountant.delete_payment(payment);
    accountant.remove(loan);
    EXPECT_TRUE(viewer.list().empty());
}
