// Every money page and dialog rendered in the packaged typeface under the
// application sheet, saved as PNGs for review (KALVENTORA_MONEY_SHOTS names
// the folder; a temporary one otherwise).
#include "money_ui_fixture.h"

#include "ui/widgets/form_alignment.h"
#include "ui/money/account_dialogs.h"
#include "ui/money/account_lists.h"
#include "ui/money/accounting_page.h"
#include "ui/money/accounts_page.h"
#include "ui/money/loan_dialogs.h"
#include "ui/money/loans_page.h"
#include "ui/money/withdrawals_page.h"
#include "ui/styles/styles.h"

#include "support/account_builders.h"
#include "support/loan_builders.h"
#include "support/test_environment.h"
#include "ui/support/ui_look.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using MoneyScreenshot = MoneyUiTest;

// Every text button in a table cell has the room its text and the sheet's padding ask for.
void expect_cell_buttons_whole(QWidget& screen, const QString& name)
{
    // findChildren walks the whole widget tree, so tables inside tabs or nested panels are reached
    // without being named. A screen without a table passes with nothing measured.
    for (const QTableWidget* table : screen.findChildren<QTableWidget*>()) {
        for (const QPushButton* button : table->findChildren<QPushButton*>()) {
            const QString look = button->objectName();
            // A hidden button may not have been laid out yet, so its size would prove nothing.
            // Buttons with another object name are left out, as the margins below are meant for
            // these two looks.
            if (!button->isVisible() || (look != QLatin1String("secondaryButton") && look != QLatin1String("primaryButton")))
                continue;
            // One screen can hold many such buttons, so a failed check prints the picture's name
            // and the button's text.
            SCOPED_TRACE(QString(name + QStringLiteral(": ") + button->text()).toStdString());
            const QFontMetrics metrics(button->font());
            // The width is measured in the button's own font: a text 60 pixels wide needs a button
            // of at least 84. The size hint checks below add whatever the style itself asks for.
            EXPECT_GE(button->width(), metrics.horizontalAdvance(button->text()) + 24);
            EXPECT_GE(button->height(), metrics.height() + 4);
            EXPECT_GE(button->height(), button->sizeHint().height());
            EXPECT_GE(button->width(), button->sizeHint().width());
        }
    }
}

// Sets the font and sheet first, then the clock, then the rows, and builds the widgets last, so
// each one is laid out in the final look over finished data.
TEST_F(MoneyScreenshot, SavesEveryPageAndDialog)
{
    const QString family = load_packaged_font();
    // Stops here when another family was loaded, since widths measured in a fallback font would
    // say nothing about the real screens.
    ASSERT_TRUE(family.startsWith(QStringLiteral("Vazirmatn")));
    qApp->setStyleSheet(app_style_sheet(family));
    const QString folder = qEnvironmentVariableIsSet("KALVENTORA_MONEY_SHOTS")
                               ? qEnvironmentVariable("KALVENTORA_MONEY_SHOTS")
                               : make_temp_folder(QStringLiteral("money-shots"));
    QDir().mkpath(folder);
    QStringList saved;
    // Shows, measures, saves and hides one widget. The asked size grows where the layout needs
    // more: 660x300 against a minimum hint of 700x280 gives 700x300.
    const auto shoot = [&](QWidget* w, const QString& name, QSize size) {
        w->resize(size.expandedTo(w->minimumSizeHint()));
        w->show();
        // Layout and style work is partly done through queued events, so they run before the
        // buttons are measured and the picture is taken.
        QApplication::processEvents();
        expect_cell_buttons_whole(*w, name);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        // A path is noted only after a successful save, so a failed write shows up in the count at
        // the end.
        if (w->grab().save(path)) saved << path;
        w->hide();
    };

    // Pinned before the first row is written, so code that asks for today gets the same day on
    // each run. It is one day after the loan's date below.
    pin_today(1403, 6, 31);
    AccountValues bank_values = bank_account(QStringLiteral("حساب جاری ملت"), 48'500'000);
    bank_values.bank_name = QStringLiteral("ملت");
    bank_values.account_number = QStringLiteral("0123456789");
    const qint64 bank = accounts->create(bank_values);
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق اصلی داروخانه"), 12'000'000));
    // The card terminal refers to the bank account by id, so the bank account has to exist first.
    AccountValues pos = pos_account(QStringLiteral("کارتخوان پیشخوان"), bank);
    pos.bank_name = QStringLiteral("ملت");
    pos.terminal_number = QStringLiteral("55123");
    accounts->create(pos);
    // The cash account opens with 12,000,000, enough for this transfer of 2,500,000 and the
    // withdrawal of 1,500,000 after it; a withdrawal above the balance is refused.
    AccountTransferValues t = transfer_values(cash, bank, 2'500'000, 12'000, QStringLiteral("889912"));
    accounts->create_transfer(t);
    withdrawals->create(withdrawal_values(QStringLiteral("دکتر رضایی"), cash, 1'500'000));
    withdrawals->create(withdrawal_values(QStringLiteral("مهندس کاظمی"), bank, 800'000));
    LoanValues loan = loan_values(bank, 120'000'000, 18'000'000, 12, QStringLiteral("۱۴۰۳/۰۶/۳۰"));
    loan.notes = QStringLiteral("تسهیلات سرمایه در گردش");
    const qint64 loan_id = loans->create(loan);
    const std::vector<LoanInstallment> installments = loans->list_installments(loan_id);
    // Pays the second installment and leaves the first alone, so the payment form can open on an
    // untouched one and the history dialog has a payment to show.
    loans->pay_installment(installments[1].id, payment_values(bank, 5'000'000, 0, QStringLiteral("رسید ۱۲")));
    // Gives the periods tab a closed month to list, months before the pinned day.
    ledger->close_period(QStringLiteral("فروردین ۱۴۰۳"), QStringLiteral("۱۴۰۳/۰۱/۰۱"), QStringLiteral("۱۴۰۳/۰۱/۳۱"),
                         QStringLiteral("بستن ماه"));

    // The pages are built anew for each size, so the second round starts without the first one's
    // state. The width in the name keeps the files apart, as in accounts-page-1366.png.
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        AccountsPage accounts_page(accounts);
        shoot(&accounts_page, QStringLiteral("accounts-page") + suffix, size);
        WithdrawalsPage withdrawals_page(withdrawals, accounts);
        shoot(&withdrawals_page, QStringLiteral("withdrawals-page") + suffix, size);
        AccountingPage accounting_page(ledger);
        // The page reports its integrity check as pending after construction, so events are pumped
        // until it is done. The limit of 500 rounds keeps a check that never ends from hanging the
        // test.
        for (int i = 0; i < 500 && accounting_page.integrity_pending(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shoot(&accounting_page, QStringLiteral("accounting-page") + suffix, size);
        // The same page object is shot again on its third tab, under a name of its own.
        accounting_page.tabs()->setCurrentIndex(2);
        shoot(&accounting_page, QStringLiteral("accounting-periods") + suffix, size);
        LoansPage loans_page(loans, accounts);
        shoot(&loans_page, QStringLiteral("loans-page") + suffix, size);
    }
    std::optional<Account> bank_row = accounts->get(bank);
    AccountDialog account_form(bank_row, accounts->list(), {});
    shoot(&account_form, QStringLiteral("account-dialog"), {680, 420});
    AccountTransferDialog transfer_form(accounts->list(), std::nullopt, {});
    shoot(&transfer_form, QStringLiteral("transfer-dialog"), {720, 420});
    TransferHistoryDialog history(accounts);
    shoot(&history, QStringLiteral("transfer-history"), {1080, 620});
    FinancialMovementsDialog movements(accounts);
    shoot(&movements, QStringLiteral("movements-dialog"), {980, 620});
    ReconciliationDialog reconcile(accounts);
    shoot(&reconcile, QStringLiteral("reconciliation-dialog"), {1050, 650});
    WithdrawalDialog withdrawal_form(accounts->list(), std::nullopt, {}, {});
    shoot(&withdrawal_form, QStringLiteral("withdrawal-dialog"), {660, 300});
    ClosePeriodDialog close_form({});
    shoot(&close_form, QStringLiteral("close-period-dialog"), {620, 380});
    // Needs at least one ledger entry from the rows above, for front() as well as for the
    // dereference.
    JournalDetailsDialog details(*ledger->entry(ledger->entries().front().id));
    shoot(&details, QStringLiteral("journal-details"), {820, 470});
    LoanDialog loan_form(accounts->list(), {}, {});
    shoot(&loan_form, QStringLiteral("loan-dialog"), {760, 620});
    InstallmentsDialog installments_dialog(loans->list().front(), loans, accounts->list());
    shoot(&installments_dialog, QStringLiteral("installments-dialog"), {1050, 650});
    // The list read before the payment still serves here, because the payment went to the second
    // installment and not to this one.
    InstallmentPaymentDialog pay_form(installments.front(), accounts->list(), std::nullopt, {});
    shoot(&pay_form, QStringLiteral("installment-payment-dialog"), {560, 360});
    // Listed again, since the earlier copy of this installment was read before its payment.
    LoanPaymentHistoryDialog pay_history(loans->list_installments(loan_id)[1], loans, accounts->list());
    shoot(&pay_history, QStringLiteral("payment-history-dialog"), {900, 480});
    // The sheet belongs to the whole application and would otherwise change the look and sizes in
    // tests that run later.
    qApp->setStyleSheet(QString());
    // Five pictures for each of the two sizes make 10, and the twelve dialogs bring them to 22. A
    // new shot has to raise this number.
    EXPECT_EQ(saved.size(), 22);
}

}  // namespace
