/*
 * Checks the list of insurance receivables and its receipt and history dialogs against a real
 * sales service. One sale with two insurance lines is created under a pinned clock; tests then
 * receive money, delete a receipt or filter the list, and compare table texts, stored amounts and
 * account balances. Dialogs opened by the list are answered by a callback given to answer_with
 * beforehand, while questions and warnings are collected as "title|text".
 */
#include "ui/sales/insurance_dialogs.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "support/account_builders.h"
#include "support/funded_accounts.h"
#include "ui/sales/sales_screens_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class InsuranceScreens : public SalesScreens {
protected:
    void SetUp() override
    {
        SalesScreens::SetUp();
        // Set after the base SetUp and cleared before the base TearDown. The day decides which
        // receivables count as overdue.
        set_clock_override([] { return QDateTime(JALALI().dateFromParts(1403, 6, 10), QTime(10, 0)); });
        DailySaleValues v = whole_day(QStringLiteral("1403/05/10"));
        // One line is due today and the other yesterday, on either side of the overdue limit. The
        // list goes by due date, so the second line appears as row 0 and the first as row 1.
        v.insurance_lines = {insurance_line(QStringLiteral("تامین اجتماعی"), 2'000'000, QStringLiteral("1403/06/10")),
                             insurance_line(QStringLiteral("آتیه"), 500'000, QStringLiteral("1403/06/09"))};
        sales->create(v);
    }
    void TearDown() override
    {
        set_clock_override({});
        SalesScreens::TearDown();
    }
    // Column 7 holds a widget with the row's buttons; index 1 is the one that records a receipt.
    QPushButton* action(InsuranceReceivablesDialog& d, int row, int button)
    {
        return d.table()->cellWidget(row, 7)->findChildren<QPushButton*>().at(button);
    }
};

// Part of a receivable received, then the receipt deleted: account and receivable are as before.
TEST_F(InsuranceScreens, ReceivingPartAndDeletingTheReceiptBringsBothBack)
{
    // run counts the dialogs opened so far: 0 is the receipt form, the next one the history.
    // Casting to a reference throws if another dialog appears, so a wrong order cannot pass
    // unnoticed.
    answer_with([&](QDialog& dialog, int run) {
        if (run == 0) {
            auto& form = dynamic_cast<InsuranceReceiptDialog&>(dialog);
            EXPECT_EQ(form.amount()->text(), QStringLiteral("۲٬۰۰۰٬۰۰۰ ریال"));  // the whole remainder
            form.amount()->setText(QStringLiteral("1500000"));
            choose_account(form.account(), books.bank_a);
            // The spaces around the note are there to be trimmed; the history shows the text
            // without them.
            form.notes()->setPlainText(QStringLiteral(" واریز ۱۲ "));
            form.accept();
            return form.result();
        }
        auto& history = dynamic_cast<InsuranceReceiptHistoryDialog&>(dialog);
        EXPECT_EQ(history.table()->rowCount(), 1);
        EXPECT_EQ(history.table()->item(0, 1)->text(), QStringLiteral("۱٬۵۰۰٬۰۰۰ ریال"));
        EXPECT_EQ(history.table()->item(0, 3)->text(), QStringLiteral("واریز ۱۲"));
        history.delete_receipt(history.rows().at(0));
        EXPECT_EQ(history.table()->rowCount(), 0);
        return int(QDialog::Rejected);
    });
    InsuranceReceivablesDialog list(sales, accounts);
    ASSERT_EQ(list.table()->rowCount(), 2);
    EXPECT_EQ(list.table()->item(1, 0)->text(), QStringLiteral("تامین اجتماعی"));  // later due date
    list.receive(list.rows().at(1));
    EXPECT_EQ(list.table()->item(1, 5)->text(), QStringLiteral("۵۰۰٬۰۰۰ ریال"));
    EXPECT_EQ(balance_of(*books.db, books.bank_a), 1'500'000);
    // 500,000 left of the 2,000,000 plus the untouched 500,000 makes 1,000,000.
    EXPECT_EQ(list.summary()->text(), QStringLiteral("تعداد مطالبات: ۲   •   مانده قابل وصول: ۱٬۰۰۰٬۰۰۰ ریال"));

    // The row is fetched again because its received amount has changed since the list was first
    // filled.
    list.history(list.rows().at(1));
    EXPECT_EQ(questions, QStringList{QStringLiteral("حذف وصول|این وصول حذف شود؟ مبلغ از حساب مقصد نیز کسر خواهد شد.")});
    EXPECT_EQ(balance_of(*books.db, books.bank_a), 0);
    EXPECT_EQ(list.rows().at(1).received_amount, 0);
    EXPECT_EQ(list.table()->item(1, 6)->text(), QStringLiteral("در انتظار وصول"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QStringLiteral("\n")).toStdString();
}

TEST_F(InsuranceScreens, StatesButtonsAndFiltersFollowTheReceipts)
{
    const InsuranceReceivable atiyeh = sales->list_receivables().at(0);
    sales->receive_insurance(atiyeh.id, {.amount = 500'000, .receipt_date = QStringLiteral("1403/06/01"), .account_id = books.cash});
    InsuranceReceivablesDialog list(sales, accounts);
    EXPECT_EQ(list.table()->item(0, 6)->text(), QStringLiteral("وصولشده"));
    EXPECT_EQ(list.table()->item(0, 5)->text(), QStringLiteral("۰ ریال"));
    EXPECT_EQ(action(list, 0, 1)->text(), QStringLiteral("تسویه شد"));
    EXPECT_FALSE(action(list, 0, 1)->isEnabled());
    EXPECT_EQ(list.table()->item(1, 6)->text(), QStringLiteral("در انتظار وصول"));  // due today
    EXPECT_EQ(action(list, 1, 1)->text(), QStringLiteral("ثبت وصول"));

    // The state filter and the search apply together. Index 2 keeps the settled receivable, so
    // searching for the other insurer, still unpaid, finds nothing.
    list.state_filter()->setCurrentIndex(2);
    list.search()->setText(QStringLiteral("آتیه"));
    ASSERT_EQ(list.table()->rowCount(), 1);
    EXPECT_EQ(list.summary()->text(), QStringLiteral("تعداد مطالبات: ۱   •   مانده قابل وصول: ۰ ریال"));
    list.search()->setText(QStringLiteral("تامین"));
    EXPECT_EQ(list.table()->rowCount(), 0);
}

TEST_F(InsuranceScreens, AnOverdueClaimAndTheFormsChecksAndTheStoresRefusal)
{
    set_account_active(*books.db, books.bank_b, false);
    set_account_active(*books.db, books.cash, false);
    InsuranceReceivablesDialog list(sales, accounts);
    EXPECT_EQ(list.table()->item(0, 6)->text(), QStringLiteral("سررسید گذشته"));  // due yesterday

    InsuranceReceiptDialog form(list.rows().at(0), accounts);
    EXPECT_EQ(chosen_account(form.account()), books.bank_a);  // the only bank or cash box left
    // Index 0 is the entry with no account, so the form stops with its own warning.
    form.account()->setCurrentIndex(0);
    form.accept();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("وصول بیمه|حساب مقصد وصول را انتخاب کنید.")});

    int opened = 0;
    answer_with([&](QDialog& dialog, int) {
        auto& f = dynamic_cast<InsuranceReceiptDialog&>(dialog);
        // The first run enters 900,000 against a remainder of 500,000: the form accepts it, the
        // store refuses, and the form opens again. The second run must reject to end that cycle.
        if (opened++ == 1) {
            EXPECT_EQ(f.amount()->text(), QStringLiteral("۹۰۰٬۰۰۰ ریال"));  // reopened as typed
            return int(QDialog::Rejected);
        }
        f.amount()->setText(QStringLiteral("900000"));
        f.accept();
        return f.result();
    });
    list.receive(list.rows().at(0));
    EXPECT_EQ(warnings.last(), QStringLiteral("وصول بیمه|مبلغ وصول از مانده مطالبه بیشتر است."));
    EXPECT_EQ(list.rows().at(0).received_amount, 0);
}

TEST_F(InsuranceScreens, AViewerSeesHistoriesButNoReceiveOrDelete)
{
    const InsuranceReceivable atiyeh = sales->list_receivables().at(0);
    sales->receive_insurance(atiyeh.id, {.amount = 100, .receipt_date = QStringLiteral("1403/06/01"), .account_id = books.cash});
    // A second service over the same repository, differing in its guard. The receipt above is
    // recorded through the fixture's own service, so the viewer has something to look at.
    auto viewer = std::make_shared<SalesService>(sales->repository(), guard_of(QStringLiteral("viewer")));
    InsuranceReceivablesDialog list(viewer, accounts);
    // This row still has its full amount to collect, so the single button is due to the viewer's
    // rights and not to a settled claim.
    EXPECT_EQ(list.table()->cellWidget(1, 7)->findChildren<QPushButton*>().size(), 1);
    InsuranceReceiptHistoryDialog history(atiyeh, viewer);
    ASSERT_EQ(history.table()->rowCount(), 1);
    EXPECT_EQ(history.table()->cellWidget(0, 4), nullptr);
}

}  // namespace
