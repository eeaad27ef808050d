/*
 * Exercises the loans page, its instalment dialog and the loan form. Loans are created through the
 * service with chosen due dates, and the tests read the status column, summary cards, alert and
 * row buttons built from them. The alert and the table follow the search text, so the tests narrow
 * the list to bring a particular loan to the front. Dates matter throughout: where a status
 * depends on today, today is pinned before any loan is created.
 */
#include "money_ui_fixture.h"

#include "app/infrastructure/loans/loan_store.h"
#include "ui/money/loan_dialogs.h"
#include "ui/money/loans_page.h"

#include "support/account_builders.h"
#include "support/loan_builders.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

using LoansPageTest = MoneyUiTest;

// Reads column 6 without a null check, so each row must have a lender item; -1 means the lender
// isn't listed.
int row_of_lender(const QTableWidget* t, const QString& lender)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 6)->text() == lender) return r;
    return -1;
}

TEST_F(LoansPageTest, InstalmentsDueTodayAreNearAndYesterdaysOverdueAndAPaidLoanIsSettled)
{
    // The 31st is the last day of this month, so the dates below fall on yesterday and today
    // without crossing a month boundary.
    pin_today(1403, 6, 31);
    const qint64 bank = accounts->create(bank_account(QStringLiteral("بانک"), 0));
    LoanValues due = loan_values(bank, 300, 0, 2, QStringLiteral("۱۴۰۳/۰۶/۳۰"));  // yesterday, then next month
    due.lender = QStringLiteral("بانک ملت");
    loans->create(due);
    LoanValues today = loan_values(bank, 200, 0, 1, QStringLiteral("۱۴۰۳/۰۶/۳۱"));
    today.lender = QStringLiteral("صندوق قرضالحسنه");
    loans->create(today);
    // A principal of 100 and interest of 10 in one instalment; paying exactly those two amounts
    // settles the loan.
    LoanValues paid = loan_values(bank, 100, 10, 1, QStringLiteral("۱۴۰۳/۰۶/۳۱"));
    paid.lender = QStringLiteral("آقای کریمی");
    const qint64 paid_id = loans->create(paid);
    loans->pay_installment(loans->list_installments(paid_id).front().id, payment_values(bank, 100, 10));

    LoansPage page(loans, accounts);
    const QTableWidget* t = page.table();
    EXPECT_EQ(t->item(row_of_lender(t, "آقای کریمی"), 7)->text(), QStringLiteral("تسویهشده"));
    EXPECT_EQ(t->item(row_of_lender(t, "بانک ملت"), 7)->text(), QStringLiteral("فعال"));
    EXPECT_EQ(page.active_value()->text(), QStringLiteral("۲"));
    // 300 + 200 + 100 = 600: the settled loan still counts towards the principal total, though not
    // towards the two active loans.
    EXPECT_EQ(page.principal_value()->text(), QStringLiteral("۶۰۰ ریال"));
    // An overdue instalment takes over the alert. The one due today is not mentioned until the
    // search hides the overdue loan.
    EXPECT_EQ(page.alert_text()->property("level").toString(), QStringLiteral("danger"));
    EXPECT_EQ(page.alert_text()->text(), QStringLiteral("⚠ شما ۱ قسط عقبافتاده دارید. برای ثبت پرداخت، روی دکمه «اقساط» همان وام کلیک کنید."));

    // Opens the instalment dialog for one lender and collects its status column. The lender must
    // exist, otherwise the dialog would be given a default Loan.
    const auto statuses = [&](const QString& lender) {
        Loan loan;
        for (const Loan& l : loans->list())
            if (l.lender == lender) loan = l;
        InstallmentsDialog dialog(loan, loans, accounts->list());
        QStringList out;
        for (int r = 0; r < dialog.table()->rowCount(); ++r) out << dialog.table()->item(r, 6)->text();
        return out;
    };
    EXPECT_EQ(statuses("بانک ملت"), (QStringList{"عقبافتاده", "در انتظار"}));
    EXPECT_EQ(statuses("صندوق قرضالحسنه"), QStringList{"نزدیک سررسید"});
    EXPECT_EQ(statuses("آقای کریمی"), QStringList{"پرداختشده"});

    // The alert is worked out from the loans the search leaves. Only the one due today remains, so
    // the message changes from overdue to a reminder for the next seven days.
    page.search()->setText(QStringLiteral("قرض"));
    EXPECT_EQ(page.alert_text()->text(), QStringLiteral("یادآوری سررسید: ۱ قسط در ۷ روز آینده باید پرداخت شود."));
    page.search()->setText(QStringLiteral("هیچکس"));
    EXPECT_FALSE(page.empty_state()->isHidden());
    EXPECT_TRUE(page.table()->isHidden());
}

TEST_F(LoansPageTest, ALoanWithAnUnreadableFirstDueDateShowsItsErrorOnItsOwnRow)
{
    const qint64 bank = accounts->create(bank_account(QStringLiteral("بانک"), 0));
    const qint64 broken = loans->create(loan_values(bank, 500, 0, 2));
    loans->create(loan_values(bank, 700, 0, 2));
    // Leaves a loan with no instalments and a first due date that can't be parsed. Its error must
    // stay in its own status cell and not keep the page from loading.
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM loan_installments WHERE loan_id = ?"), broken);
        c.execute(QStringLiteral("UPDATE loans SET first_due_date = 'بعداً' WHERE id = ?"), broken);
    });
    LoansPage page(loans, accounts);
    QStringList states;
    for (int r = 0; r < page.table()->rowCount(); ++r) states << page.table()->item(r, 7)->text();
    EXPECT_TRUE(states.contains(QStringLiteral("تاریخ اولین قسط معتبر نیست.")));
    EXPECT_TRUE(states.contains(QStringLiteral("فعال")));
    // 500 + 700 = 1,200, so the broken loan is still part of the total.
    EXPECT_EQ(page.principal_value()->text(), QStringLiteral("۱٬۲۰۰ ریال"));
}

// A refresh keeps the rows' buttons; each must still act on the loan its row shows now.
TEST_F(LoansPageTest, RowButtonsActOnTheLoanTheirRowShowsAfterTheListChanges)
{
    const qint64 bank = accounts->create(bank_account(QStringLiteral("بانک"), 0));
    for (const char* lender : {"بانک ملت", "بانک ملی", "صندوق محله"}) {
        LoanValues v = loan_values(bank, 100, 0, 1);
        v.lender = QString::fromUtf8(lender);
        loans->create(v);
    }
    LoansPage page(loans, accounts);
    ASSERT_EQ(page.table()->rowCount(), 3);
    // The list goes from three rows to one, back to three and to one again, so row 0 has stood for
    // different lenders. A button that remembered the loan it was first built for would now act on
    // the wrong one.
    page.search()->setText(QStringLiteral("صندوق"));
    ASSERT_EQ(page.table()->rowCount(), 1);
    page.search()->clear();
    ASSERT_EQ(page.table()->rowCount(), 3);
    page.search()->setText(QStringLiteral("ملی"));
    ASSERT_EQ(page.table()->rowCount(), 1);

    QString shown_lender;
    // The checked cast lets the hook ignore other dialogs. The title is copied while the dialog is
    // open, and rejecting it changes nothing.
    on_dialog = [&](QDialog* d) {
        if (auto* dialog = qobject_cast<InstallmentsDialog*>(d))
            shown_lender = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text();
        return int(QDialog::Rejected);
    };
    QWidget* actions = page.table()->cellWidget(0, 8);
    ASSERT_NE(actions, nullptr);
    for (QPushButton* b : actions->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("اقساط")) b->click();
    EXPECT_EQ(shown_lender, QStringLiteral("اقساط وام بانک ملی"));

    // Must be set before the click, because deleting asks for confirmation.
    answer_yes = true;
    actions->findChild<QPushButton*>(QStringLiteral("accountDeleteButton"))->click();
    QStringList left;
    for (const Loan& loan : loans->list()) left << loan.lender;
    // Sorted so the comparison doesn't depend on the order in which the service lists loans.
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("بانک ملت"), QStringLiteral("صندوق محله")}));
    // The search text is still in place, so the page shows no rows although two loans remain.
    EXPECT_EQ(page.table()->rowCount(), 0);
}

TEST_F(LoansPageTest, TheLoanFormChecksItsFieldsInOrder)
{
    accounts->create(bank_account(QStringLiteral("بانک"), 0));
    struct Case {
        QString lender;
        bool account;
        QString principal, interest, count;
        QString warning;
    };
    // Each case spoils a single field and keeps the others valid, so the one expected warning
    // identifies the rule that fired.
    const Case cases[] = {
        {"", true, "۱۰", "۰", "۱", "نام وامدهنده را وارد کنید."},
        {"بانک", false, "۱۰", "۰", "۱", "حساب مقصد واریز وام را انتخاب کنید."},
        {"بانک", true, "۰", "۰", "۱", "مبلغ اصل وام باید بیشتر از صفر باشد."},
        {"بانک", true, "۱۰", "۰", "", "تعداد اقساط باید حداقل یک باشد."},
    };
    for (const Case& c : cases) {
        warnings.clear();
        LoanDialog form(accounts->list(), {}, [](const LoanValues&) { return true; });
        form.lender_edit()->setText(c.lender);
        // Index 0 stands for no account chosen; index 1 is the bank account created above.
        form.account_box()->setCurrentIndex(c.account ? 1 : 0);
        form.principal_edit()->setText(c.principal);
        form.interest_edit()->setText(c.interest);
        form.count_edit()->setText(c.count);
        form.accept();
        EXPECT_EQ(warnings, QStringList{QStringLiteral("ثبت وام|") + c.warning}) << c.warning.toStdString();
    }
    LoanDialog form(accounts->list(), {}, {});
    form.lender_edit()->setText("بانک");
    form.account_box()->setCurrentIndex(1);
    form.principal_edit()->setText("۱۰");
    form.count_edit()->setText("۲");
    // One day before the receipt date is the nearest date that breaks the rule; the remaining
    // required fields are filled so that no earlier check answers first.
    form.first_due_edit()->setDate(form.received_edit()->date().addDays(-1));
    warnings.clear();
    form.accept();
    EXPECT_EQ(warnings, QStringList{"ثبت وام|تاریخ اولین قسط نمیتواند قبل از تاریخ دریافت وام باشد."});
}

}  // namespace
