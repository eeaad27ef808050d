/*
 * Checks the accounting page's integrity badge, journal, trial balance and period list, and that
 * closing a period there blocks transfers made on the accounts page. Data is created through the
 * fixture's accounts and ledger services before the page is built. Dialogs opened by a page are
 * handed to the on_dialog hook, which fills in the form and returns its result, so the hook must
 * match the dialog that the next call opens.
 */
#include "money_ui_fixture.h"

#include "app/core/errors.h"
#include "app/core/local_dates.h"
#include "ui/money/account_dialogs.h"
#include "ui/money/accounting_page.h"
#include "ui/money/accounts_page.h"

#include "support/account_builders.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using AccountingPageTest = MoneyUiTest;

// The integrity check finishes through the event loop, so events are pumped until it is done.
// After ten seconds the wait simply ends, and the badge assertions that follow report the failure.
void wait_for_badge(const AccountingPage& page)
{
    QElapsedTimer waited;
    waited.start();
    while (page.integrity_pending() && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(AccountingPageTest, ShowsTheBalancedBadgeTheJournalAndTheTrialBalance)
{
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق"), 1'000));
    accounts->create_transfer(transfer_values(cash, accounts->create(bank_account(QStringLiteral("بانک"))), 300));
    AccountingPage page(ledger);
    wait_for_badge(page);
    EXPECT_EQ(page.badge()->text(), QStringLiteral("● دفتر کل متوازن است"));
    EXPECT_EQ(page.badge()->property("state").toString(), QStringLiteral("ok"));
    ASSERT_GT(page.journal_table()->rowCount(), 1);
    const QString id = page.journal_table()->item(0, 6)->text();
    const QString number = page.journal_table()->item(0, 5)->text();
    // The entry number is the id padded with zeros to eight digits: an id of ۳ reads ۰۰۰۰۰۰۰۳.
    EXPECT_EQ(number.size(), 8);
    EXPECT_TRUE(number.startsWith(QStringLiteral("۰۰۰۰")) && number.endsWith(id));
    page.tabs()->setCurrentIndex(1);
    ASSERT_GT(page.trial_table()->rowCount(), 0);
    // Accounts with zero in both amount columns are left out of the trial balance.
    for (int r = 0; r < page.trial_table()->rowCount(); ++r)
        EXPECT_FALSE(page.trial_table()->item(r, 1)->text() == "۰" && page.trial_table()->item(r, 2)->text() == "۰");

    page.show_entry(0, 0);
    EXPECT_EQ(dialogs_run, 1);
}

TEST_F(AccountingPageTest, ClosingAPeriodLocksItsMovementsOnTheAccountsPage)
{
    // Fixes today so the period form, whose dates the test leaves alone, starts from a known day.
    // The refused transfer further down shows that the closed range covers its date.
    pin_today(1404, 5, 20);
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق"), 1'000));
    const qint64 bank = accounts->create(bank_account(QStringLiteral("بانک")));
    AccountingPage page(ledger);
    // The first title is empty and must be refused with the form still open; the second completes
    // the same form. This gives exactly one warning followed by one success message.
    QStringList fills = {QString(), QStringLiteral("مرداد ۱۴۰۴")};
    on_dialog = [&](QDialog* d) {
        // The unchecked cast relies on close_period opening a ClosePeriodDialog.
        auto* form = static_cast<ClosePeriodDialog*>(d);
        for (const QString& title : fills) {
            form->title_edit()->setText(title);
            form->reason_edit()->setPlainText(QStringLiteral("بستن ماه"));
            form->accept();
            if (form->result() == QDialog::Accepted) break;
        }
        return form->result();
    };
    page.close_period();
    EXPECT_EQ(warnings, QStringList{"اطلاعات ناقص|عنوان، بازه تاریخ و توضیح بستن دوره الزامی است."});
    EXPECT_EQ(informations, QStringList{"دوره مالی|دوره مالی بسته و گردشهای آن قفل شد."});
    ASSERT_EQ(page.periods_table()->rowCount(), 1);
    EXPECT_EQ(page.periods_table()->item(0, 2)->text(), QStringLiteral("بسته"));

    // The service's own refusal is captured first, so the page can be checked for passing on that
    // exact text without the wording being repeated here.
    QString guard_text;
    try {
        accounts->create_transfer(transfer_values(cash, bank, 100));
    } catch (const ConstraintError& e) {
        guard_text = e.message();
    }
    // An empty text would mean the transfer went through, and the comparison below would prove
    // nothing.
    ASSERT_FALSE(guard_text.isEmpty());
    warnings.clear();
    AccountsPage accounts_page(accounts);
    // Replaces the hook, because the next dialog is an AccountTransferDialog and the old cast
    // would be wrong for it.
    on_dialog = [&](QDialog* d) {
        auto* form = static_cast<AccountTransferDialog*>(d);
        form->source_box()->setCurrentIndex(form->source_box()->findData(QVariant::fromValue<qint64>(cash)));
        form->destination_box()->setCurrentIndex(form->destination_box()->findData(QVariant::fromValue<qint64>(bank)));
        form->amount_edit()->setText(QStringLiteral("۱۰۰"));
        form->accept();
        return form->result();
    };
    accounts_page.add_transfer();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("انتقال وجه|") + guard_text});

    typed = {QStringLiteral("اصلاح سند")};
    page.reopen_period(ledger->periods().front().id);
    EXPECT_EQ(page.periods_table()->item(0, 2)->text(), QStringLiteral("باز"));
    // The row keeps the reason given when closing, not the text just typed for reopening.
    EXPECT_EQ(page.periods_table()->item(0, 1)->text(), QStringLiteral("بستن ماه"));
    auto* state = page.periods_table()->cellWidget(0, 0)->findChild<QPushButton*>();
    EXPECT_EQ(state->text(), QStringLiteral("باز است"));
    EXPECT_FALSE(state->isEnabled());
}

TEST_F(AccountingPageTest, AViewOnlyUserSeesThePeriodsWithoutClosingOrReopening)
{
    // Closed before the viewer signs in, so that there is a row whose command cell can be
    // inspected.
    ledger->close_period(QStringLiteral("فروردین"), QStringLiteral("۱۴۰۱/۰۱/۰۱"), QStringLiteral("۱۴۰۱/۰۱/۳۱"),
                         QStringLiteral("بستن"));
    sign_in(QStringLiteral("viewer"));
    AccountingPage page(ledger);
    EXPECT_TRUE(page.close_period_button()->isHidden());
    // A viewer's row has no command widget at all, unlike a reopened period, which keeps a
    // disabled button.
    EXPECT_EQ(page.periods_table()->cellWidget(0, 0), nullptr);
}

}  // namespace
