/*
 * Tests two promises of the services behind the money pages. The first is that the can_manage and
 * can_change answers agree, role by role, with what the commands really allow, so a page does not
 * offer something that is then refused. The second is that a transfer's receipt lives as a copy in
 * the attachment store, which follows the transfer through replacement and removal while the
 * picked original stays untouched.
 */
#include "app/application/services/account_service.h"
#include "app/application/services/accounting_service.h"
#include "app/application/services/loan_service.h"
#include "app/application/services/withdrawal_service.h"
#include "app/core/errors.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/infrastructure/repositories/account_repository.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/repositories/loan_repository.h"
#include "app/infrastructure/repositories/withdrawal_repository.h"

#include "support/account_builders.h"
#include "support/catalog_builders.h"
#include "support/store_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MoneyPageServices, WhatThePagesOfferFollowsTheRightsTheCommandsCheck)
{
    auto db = shared_store(QStringLiteral("money-rights"));
    const qint64 bank = db->accounts().create_account(bank_account(QStringLiteral("بانک"), 500));
    const qint64 movement = movements_of(*db, bank).front().id;
    struct Case {
        QString role;
        bool accounts, ledger, loans, withdrawals;
    };
    // The accountant manages everything here except withdrawals, which only the owner may. The
    // viewer and the cashier manage none of the four areas.
    const Case cases[] = {
        {QStringLiteral("owner"), true, true, true, true},
        {QStringLiteral("accountant"), true, true, true, false},
        {QStringLiteral("viewer"), false, false, false, false},
        {QStringLiteral("cashier"), false, false, false, false},
    };
    int year = 1380;
    for (const Case& c : cases) {
        // Each role gets its own year, 1381 for the first up to 1384 for the last, so the periods
        // closed by different roles never cover the same dates.
        ++year;
        const AccountService accounts(std::make_shared<AccountRepository>(db), std::make_shared<AttachmentStorage>(),
                                      guard_of(c.role));
        const AccountingService ledger(std::make_shared<AccountingRepository>(db), guard_of(c.role));
        const LoanService loans(std::make_shared<LoanRepository>(db), guard_of(c.role));
        const WithdrawalService withdrawals(std::make_shared<WithdrawalRepository>(db), guard_of(c.role));
        EXPECT_EQ(accounts.can_manage(), c.accounts) << c.role.toStdString();
        EXPECT_EQ(ledger.can_change(), c.ledger) << c.role.toStdString();
        EXPECT_EQ(loans.can_manage(), c.loans) << c.role.toStdString();
        EXPECT_EQ(withdrawals.can_manage(), c.withdrawals) << c.role.toStdString();

        // Starts as true and turns false only on a PermissionError. Any other exception escapes
        // and fails the test, so a command that breaks for another reason is not mistaken for a
        // refusal.
        bool reconciled = true;
        try {
            // All roles work on the same movement, so the accountant marks one that the owner has
            // already reconciled. Repeating the mark must therefore not be an error.
            accounts.set_reconciled(movement, true, QStringLiteral("ردیف ۳"));
        } catch (const PermissionError&) {
            reconciled = false;
        }
        EXPECT_EQ(reconciled, c.accounts) << c.role.toStdString();
        bool closed = true;
        try {
            const qint64 period = ledger.close_period(QStringLiteral("دوره"), QString::number(year) + "/01/01",
                                                      QString::number(year) + "/01/02", QStringLiteral("بستن"));
            // Closing and reopening share one try block, so the flag stays true only if the role
            // may do both. Reopening at once also keeps a closed period from carrying over to the
            // next role.
            ledger.reopen_period(period, QStringLiteral("باز"));
        } catch (const PermissionError&) {
            closed = false;
        }
        EXPECT_EQ(closed, c.ledger) << c.role.toStdString();
    }
    // The viewer and the cashier came last and were refused, so the mark set by the permitted
    // roles has to be still there.
    EXPECT_TRUE(movements_of(*db, bank).front().is_reconciled);
}

TEST(MoneyPageServices, ATransferKeepsACopyOfItsReceiptInTheAttachmentStore)
{
    auto db = shared_store(QStringLiteral("money-receipts"));
    // The picked files and the store have separate temporary folders, both deleted when the test
    // ends. This separation lets the checks tell a copy from its original.
    QTemporaryDir outside;
    QTemporaryDir store_root;
    const auto storage = std::make_shared<AttachmentStorage>(store_root.path());
    const AccountService service(std::make_shared<AccountRepository>(db), storage, owner_guard());
    const qint64 cash = service.create(cash_account(QStringLiteral("صندوق"), 1'000));
    const qint64 bank = service.create(bank_account(QStringLiteral("بانک")));
    const auto picked = [&](const QString& name) {
        const QString path = QDir(outside.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("receipt");
        return path;
    };
    EXPECT_EQ(service.receipt_folder(), storage->root());

    AccountTransferValues values = transfer_values(cash, bank, 100);
    values.attachment_path = picked(QStringLiteral("first.png"));
    const qint64 id = service.create_transfer(values);
    const QString first_copy = service.get_transfer(id)->attachment_path;
    // The copy must lie directly in the storage root. Both sides are made absolute so that a
    // difference in how the path is written does not matter.
    EXPECT_TRUE(QFileInfo(first_copy).absolutePath() == QFileInfo(storage->root()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(first_copy));

    values.attachment_path = first_copy;  // the form hands back the stored path unchanged
    // The path already belongs to the store, so it has to be recognised as the current receipt and
    // kept. Treating it as a new pick would change the path, and deleting it as the old receipt
    // would lose the file.
    service.update_transfer(id, values);
    EXPECT_EQ(service.get_transfer(id)->attachment_path, first_copy);

    values.attachment_path = picked(QStringLiteral("second.pdf"));
    service.update_transfer(id, values);
    const QString second_copy = service.get_transfer(id)->attachment_path;
    EXPECT_NE(second_copy, first_copy);
    EXPECT_TRUE(second_copy.endsWith(QStringLiteral(".pdf")));
    // Once the new copy has taken over, nothing refers to the first one, so it must be gone from
    // disk.
    EXPECT_FALSE(QFileInfo::exists(first_copy));

    // For transfers an empty path means that the receipt is removed. The stored copy is deleted,
    // but the user's own second.pdf has to survive.
    values.attachment_path = QString();
    service.update_transfer(id, values);
    EXPECT_TRUE(service.get_transfer(id)->attachment_path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(second_copy));
    EXPECT_TRUE(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("second.pdf"))));
}

}  // namespace
