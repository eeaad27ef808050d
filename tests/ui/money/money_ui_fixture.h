#pragma once
// A pharmacy file with the money services over it for one role, the prompts
// answered by the test, and every warning, question and opened file recorded.

#include "app/application/services/account_service.h"
#include "app/application/services/accounting_service.h"
#include "app/application/services/loan_service.h"
#include "app/application/services/withdrawal_service.h"
#include "app/infrastructure/sqlite_database.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QUrl>

#include "support/qstring_printing.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class MoneyUiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Services for the role over the one file; the file stays the same.
    void sign_in(const QString& role);
    // Pins "today" to a Jalali day.
    void pin_today(int year, int month, int day);

    std::shared_ptr<Database> db;
    std::shared_ptr<AccountService> accounts;
    std::shared_ptr<AccountingService> ledger;
    std::shared_ptr<LoanService> loans;
    std::shared_ptr<WithdrawalService> withdrawals;
    QString receipts_root;

    QStringList warnings;   // "title|text"
    QStringList informations;
    QStringList questions;
    bool answer_yes = true;
    std::deque<std::optional<QString>> typed;  // answers of text prompts, in order
    QStringList prompts;                       // "title|label"
    QList<QUrl> opened;
    QString picked_file;
    // Runs each modal dialog; by default the dialog is rejected unopened.
    std::function<int(QDialog*)> on_dialog;
    int dialogs_run = 0;
};
