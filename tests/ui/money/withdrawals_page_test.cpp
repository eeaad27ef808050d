/*
 * Drives the withdrawals page and its form over a real store, checking the month filter, the
 * totals and what happens to refused input. Rows are written through the services first, and the
 * page is then read through its widgets. The form test works through the fixture's on_dialog hook,
 * so the form is filled and accepted without a modal loop.
 */
#include "money_ui_fixture.h"

#include "ui/money/withdrawals_page.h"

#include "support/account_builders.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

using WithdrawalsPageTest = MoneyUiTest;

TEST_F(WithdrawalsPageTest, TheMonthOfALeapEsfandRunsToItsThirtiethAndTheTotalsLeaveVoidedRowsOut)
{
    // 1403 is a leap year, so its twelfth month has a 30th day; a range ending on the 29th would
    // lose the first row below.
    pin_today(1403, 12, 30);
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق"), 10'000));
    withdrawals->create(withdrawal_values(QStringLiteral("رضا"), cash, 100, QStringLiteral("۱۴۰۳/۱۲/۳۰")));
    // The blanks around the name test the grouping: this 50 joins the 100 above under one person,
    // making 150.
    withdrawals->create(withdrawal_values(QStringLiteral(" رضا "), cash, 50, QStringLiteral("۱۴۰۳/۱۲/۰۱")));
    withdrawals->create(withdrawal_values(QStringLiteral("علی"), cash, 70, QStringLiteral("۱۴۰۳/۱۲/۱۵")));
    withdrawals->create(withdrawal_values(QStringLiteral("علی"), cash, 900, QStringLiteral("۱۴۰۳/۱۱/۳۰")));
    const qint64 voided = withdrawals->create(withdrawal_values(QStringLiteral("علی"), cash, 999, QStringLiteral("۱۴۰۳/۱۲/۲۰")));
    withdrawals->void_withdrawal(voided, QStringLiteral("اشتباه"));

    WithdrawalsPage page(withdrawals, accounts);
    // Voided rows have to be listed too, so the test can show them in the table and still missing
    // from the totals.
    page.status_box()->setCurrentIndex(page.status_box()->findData(QStringLiteral("all")));
    page.period_box()->setCurrentIndex(page.period_box()->findData(QStringLiteral("month")));
    ASSERT_TRUE(page.date_range().has_value());
    EXPECT_EQ(page.date_range()->to, (LocalDateKey{1403, 12, 30}));
    // Three active rows and the voided one; the row of month 11 lies outside the range.
    EXPECT_EQ(page.table()->rowCount(), 4);
    // 100 + 50 + 70 = 220. The voided 999 is listed but not added.
    EXPECT_EQ(page.totals_label()->text(),
              QStringLiteral("جمع برداشتهای فعال: ۲۲۰ ریال\nتفکیک اشخاص: رضا: ۱۵۰ ریال   •   علی: ۷۰ ریال"));
    int voided_row = -1;
    for (int r = 0; r < page.table()->rowCount(); ++r)
        if (page.table()->item(r, 1)->text() == QStringLiteral("ابطالشده")) voided_row = r;
    ASSERT_GE(voided_row, 0);
    // A voided row has no action widget in its first cell.
    EXPECT_EQ(page.table()->cellWidget(voided_row, 0), nullptr);
    EXPECT_TRUE(page.from_edit()->isHidden());
    page.period_box()->setCurrentIndex(page.period_box()->findData(QStringLiteral("custom")));
    EXPECT_FALSE(page.from_edit()->isHidden());
    EXPECT_EQ(page.owner_names(), (QStringList{QStringLiteral("رضا"), QStringLiteral("علی")}));
}

TEST_F(WithdrawalsPageTest, TheFormNamesWhatIsMissingAndARefusedSaveKeepsItOpen)
{
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق"), 100));
    WithdrawalsPage page(withdrawals, accounts);
    // Starts at -1, so the check for Rejected fails if the dialog is never run.
    int result = -1;
    on_dialog = [&](QDialog* d) {
        auto* form = static_cast<WithdrawalDialog*>(d);
        form->amount_edit()->setText(QStringLiteral("۵۰"));
        // The owner is still empty here, which gives the first of the two expected warnings.
        form->accept();
        form->owner_edit()->setText(QStringLiteral("رضا"));
        form->amount_edit()->setText(QStringLiteral("۵۰۰"));
        form->accept();  // more than the balance: the store refuses
        result = form->result();
        return result;
    };
    page.add();
    EXPECT_EQ(warnings, (QStringList{"اطلاعات ناقص|نام، حساب و مبلغ برداشت را تکمیل کنید.",
                                     "ثبت برداشت|موجودی حساب برای این برداشت کافی نیست."}));
    // A dialog's result stays Rejected until an accept goes through, so this shows that both
    // attempts left the form open.
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_TRUE(withdrawals->list(QString(), QStringLiteral("all")).empty());

    withdrawals->create(withdrawal_values(QStringLiteral("رضا"), cash, 40));
    page.refresh();
    typed = {QStringLiteral("   ")};
    page.void_row(withdrawals->list().front());
    EXPECT_EQ(withdrawals->list().size(), 1u);  // a reason of blanks does nothing
}

}  // namespace
