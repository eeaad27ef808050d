/*
 * Checks the settlement dialog and the payment form it opens, down to the account balance behind
 * them. SettlementBooks supplies one supplier, one cash account with 5,000,000 and one unpaid
 * invoice of 1,000,000, and the expected figures are worked out from these. A runner made by pay()
 * fills in and accepts the payment form, so it has to be set before the button or method that
 * opens the form. Changes made in the database behind an open dialog need refresh_status for the
 * invoice and then refresh for the dialog.
 */
#include "ui/purchases/settlement_dialog.h"
#include "ui/purchases/payment_dialog.h"

#include "support/account_builders.h"
#include "support/purchase_builders.h"
#include "support/qstring_printing.h"
#include "support/sales_builders.h"
#include "ui/widgets/form_widgets.h"
#include "ui/purchases/purchase_books.h"
#include "ui/widgets/ui_seams.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {
// The tooltip shared by the three payment buttons once nothing of the invoice is free.
const QString kBlocked = QStringLiteral("تمام مانده فاکتور پرداخت شده یا به چکهای فعال اختصاص یافته است.");

// The base is constructed first, so the database is open when the body adds its rows. The ids are
// kept for the tests to use.
struct SettlementBooks : PurchaseBooks {
    explicit SettlementBooks(const QString& role = QStringLiteral("owner")) : PurchaseBooks(role)
    {
        company = add_company(*db, QStringLiteral("پخش البرز"));
        account = add_account(*db, QStringLiteral("صندوق"), QStringLiteral("cash"), 5'000'000);
        invoice = add_invoice(*db, company, QStringLiteral("INV-1"), 1'000'000);
    }
    qint64 company = 0;
    qint64 account = 0;
    qint64 invoice = 0;
};

// Fills the payment form with an amount and percent and accepts it.
DialogRunner pay(const QString& amount, const QString& percent = QStringLiteral("0"))
{
    // Captures by value: the runner is called long after pay() has returned, when references to
    // its arguments would be dangling.
    return [=](QDialog& dialog) {
        auto& form = dynamic_cast<PaymentDialog&>(dialog);
        form.amount_field()->setText(amount);
        form.percent_field()->setText(percent);
        // accept() runs the form's own checks, and result() then tells the dialog whether there is
        // something to save.
        form.accept();
        return form.result();
    };
}

QPushButton* cell_button(QTableWidget* table, int row, int column, const char* name)
{
    QWidget* cell = table->cellWidget(row, column);
    return cell ? cell->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}
}  // namespace

// Follows one invoice through a payment, a cheque for the rest and a change to the payment,
// checking that a cheque not yet paid out already uses up the balance.
TEST(SettlementDialog, PartialCashPaymentThenCommittedRemainderBlocksTheThreeWays)
{
    SettlementBooks books;
    SettlementDialog dialog(*books.container, books.invoice);
    dialog.set_dialog_runner(pay(QStringLiteral("400000")));
    dialog.open_method(QStringLiteral("cash"));

    EXPECT_EQ(dialog.card_value(0)->text(), QStringLiteral("۱٬۰۰۰٬۰۰۰ ریال"));
    EXPECT_EQ(dialog.card_value(1)->text(), QStringLiteral("۴۰۰٬۰۰۰ ریال"));
    EXPECT_EQ(dialog.card_value(2)->text(), QStringLiteral("۰ ریال"));
    // 1,000,000 - 400,000 paid leaves 600,000 free. The same 400,000 leaves the account below:
    // 5,000,000 - 400,000 = 4,600,000.
    EXPECT_EQ(dialog.card_value(3)->text(), QStringLiteral("۶۰۰٬۰۰۰ ریال"));
    EXPECT_EQ(dialog.card_value(4)->text(), QStringLiteral("پرداخت جزئی"));
    EXPECT_EQ(dialog.guide_title()->text(), QStringLiteral("ثبت تسویه جدید"));
    ASSERT_EQ(dialog.payments_table()->rowCount(), 1);
    EXPECT_EQ(dialog.payments_table()->item(0, 0)->text(), QStringLiteral("۴۰۰٬۰۰۰"));
    EXPECT_EQ(dialog.payments_table()->item(0, 2)->text(), QStringLiteral("نقدی"));
    EXPECT_EQ(balance_of(*books.db, books.account), 4'600'000);

    // The rest goes to an open cheque: nothing is free any more.
    add_legacy_check(*books.db, books.invoice, books.account, QStringLiteral("5501"), 600'000);
    // The cheque was added behind the dialog's back, so the status is derived first and the dialog
    // read again after it.
    books.refresh_status(books.invoice);
    dialog.refresh();
    // 600,000 - 600,000 promised by the cheque is 0, although the invoice is not fully paid yet.
    EXPECT_EQ(dialog.card_value(3)->text(), QStringLiteral("۰ ریال"));
    EXPECT_EQ(dialog.guide_title()->text(), QStringLiteral("مانده فاکتور تعهد شده است"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(dialog.method_button(i)->isEnabled());
        EXPECT_EQ(dialog.method_button(i)->toolTip(), kBlocked);
    }
    ASSERT_EQ(dialog.checks_table()->rowCount(), 1);
    EXPECT_EQ(dialog.checks_table()->item(0, 2)->text(), QStringLiteral("در انتظار تحویل"));

    // Payments stay editable: lower this one to 300,000.
    QPushButton* edit = cell_button(dialog.payments_table(), 0, 3, "accountEditButton");
    ASSERT_NE(edit, nullptr);
    // The new runner must be in place before the click, because the click opens the form at once.
    dialog.set_dialog_runner(pay(QStringLiteral("300000")));
    edit->click();
    // Lowering the payment is accepted with no free balance left, since its own 400,000 counts as
    // available while it is edited.
    EXPECT_EQ(dialog.card_value(1)->text(), QStringLiteral("۳۰۰٬۰۰۰ ریال"));
    EXPECT_NE(cell_button(dialog.payments_table(), 0, 3, "accountDeleteButton"), nullptr);
}

// Answers the same question first with no and then with yes, and checks that the money moves in
// the second case alone.
TEST(SettlementDialog, DeletingAPaymentReturnsItsMoneyAfterTheQuestion)
{
    SettlementBooks books;
    SettlementDialog dialog(*books.container, books.invoice);
    dialog.set_dialog_runner(pay(QStringLiteral("250000")));
    dialog.open_method(QStringLiteral("installment"));
    ASSERT_EQ(dialog.payments_table()->rowCount(), 1);
    EXPECT_EQ(dialog.payments_table()->item(0, 2)->text(), QStringLiteral("مرحلهای"));
    EXPECT_EQ(balance_of(*books.db, books.account), 4'750'000);

    QString asked;
    bool answer = false;
    // The handler reads answer by reference, so changing the variable later changes the reply
    // without setting a new handler.
    ui_seams().question = [&](QWidget*, const QString& title, const QString& text) {
        asked = title + "|" + text;
        return answer;
    };
    QPushButton* remove = cell_button(dialog.payments_table(), 0, 3, "accountDeleteButton");
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(asked, QStringLiteral("حذف پرداخت|پرداخت حذف و مبلغ آن به حساب برگردانده شود؟"));
    // After a no the payment is still listed.
    EXPECT_EQ(dialog.payments_table()->rowCount(), 1);

    answer = true;
    // The button is looked up again for the second click instead of reusing the earlier pointer.
    cell_button(dialog.payments_table(), 0, 3, "accountDeleteButton")->click();
    reset_ui_seams();
    EXPECT_EQ(dialog.payments_table()->rowCount(), 0);
    EXPECT_EQ(balance_of(*books.db, books.account), 5'000'000);
    EXPECT_EQ(count_rows(*books.db, QStringLiteral("invoice_payments")), 0);
    // One movement is left on the account. A delete that wrote a counter entry beside the
    // payment's own would leave at least two.
    EXPECT_EQ(movements_of(*books.db, books.account).size(), 1u);
    EXPECT_EQ(dialog.card_value(4)->text(), QStringLiteral("تسویهنشده"));
}

// Provokes two different refusals, a closed period and an amount that is too high, and expects
// both under the title of the operation.
TEST(SettlementDialog, RefusalsShowUnderTheOperationTitleAndTheDialogStays)
{
    SettlementBooks books;
    // The period is closed after the fixture has added its invoice, whose date lies inside it.
    close_period(*books.db, QStringLiteral("۱۴۰۳/۰۱/۰۱"), QStringLiteral("۱۴۰۳/۰۱/۳۱"));
    SettlementDialog dialog(*books.container, books.invoice);
    // The dialog has to be shown here, or the isVisible check below could not tell whether it
    // stayed open.
    dialog.show();
    WarningLog log;
    dialog.set_dialog_runner(pay(QStringLiteral("100000")));
    dialog.open_method(QStringLiteral("cash"));
    EXPECT_EQ(log.shown, QStringList{QStringLiteral("ثبت تسویه|فاکتور مربوط به دوره بسته قابل ویرایش نیست.")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.payments_table()->rowCount(), 0);
    EXPECT_EQ(balance_of(*books.db, books.account), 5'000'000);

    // The log keeps gathering, so it is emptied before the second refusal.
    log.shown.clear();
    // Dated in the second month, this invoice lies outside the closed period. Paying 2000 on a
    // total of 1000 therefore fails on the balance and not on the date.
    const qint64 open_invoice = add_invoice(*books.db, books.company, QStringLiteral("INV-2"), 1000, QStringLiteral("۱۴۰۳/۰۲/۱۰"));
    SettlementDialog other(*books.container, open_invoice);
    other.set_dialog_runner(pay(QStringLiteral("2000")));
    other.open_method(QStringLiteral("cash"));
    EXPECT_EQ(log.shown, QStringList{QStringLiteral("ثبت تسویه|مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است.")});
}

// For viewers the commands are hidden, not just disabled, while the figures stay readable.
TEST(SettlementDialog, ViewersSeeTheFiguresWithoutCommands)
{
    SettlementBooks books(QStringLiteral("viewer"));
    SettlementDialog dialog(*books.container, books.invoice);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(dialog.method_button(i)->isHidden());
    EXPECT_TRUE(dialog.edit_invoice_button()->isHidden());
    EXPECT_EQ(dialog.card_value(4)->text(), QStringLiteral("تسویهنشده"));
}

// Checks the form by itself, with no settlement dialog around it: the accounts offered, the
// proposed amount, how numbers are read and which input is refused.
TEST(PaymentDialog, ProposesTheFreeBalanceAndReadsDiscountsInAnyDigits)
{
    SettlementBooks books;
    add_account(*books.db, QStringLiteral("کارتخوان"), QStringLiteral("pos"), 0);
    add_account(*books.db, QStringLiteral("بسته"), QStringLiteral("bank"), 0, false);
    const PurchaseInvoice invoice = *books.container->invoice_service->get_invoice(books.invoice);
    PaymentDialog form(books.container->account_service, invoice);
    // Three accounts exist, but neither the pos account nor the one added with false is offered,
    // which leaves the fixture's cash account.
    EXPECT_EQ(form.account_box()->count(), 1);
    EXPECT_EQ(form.amount_field()->text(), QStringLiteral("۱٬۰۰۰٬۰۰۰ ریال"));
    // The same 2.5 in Latin, Persian and Arabic digits, with the Arabic decimal sign as well as
    // the dot.
    for (const QString& typed : {QStringLiteral("2٫5"), QStringLiteral("۲٫۵"), QStringLiteral("2.5"), QStringLiteral("٢٫٥")}) {
        form.percent_field()->setText(typed);
        EXPECT_DOUBLE_EQ(form.values().discount_percent, 2.5) << typed.toStdString();
    }
    EXPECT_TRUE(form.values().amount_is_settlement_total);
    EXPECT_EQ(form.values().payment_method, QStringLiteral("cash"));

    // Text that is no number gets its own message. An empty amount counts as a value out of range,
    // as do percentages just above 100 and below 0.
    const struct {
        const char* amount;
        const char* percent;
        const char* warning;
    } cases[] = {{"1000", "abc", "عدد نامعتبر|مبلغ و درصد تخفیف را بهصورت عدد وارد کنید."},
                 {"", "0", "مقدار نامعتبر|مبلغ باید بیشتر از صفر و تخفیف بین صفر تا صد باشد."},
                 {"1000", "100.5", "مقدار نامعتبر|مبلغ باید بیشتر از صفر و تخفیف بین صفر تا صد باشد."},
                 {"1000", "-1", "مقدار نامعتبر|مبلغ باید بیشتر از صفر و تخفیف بین صفر تا صد باشد."}};
    for (const auto& c : cases) {
        // A new log for each round, so each case must produce exactly its one warning.
        WarningLog log;
        form.amount_field()->setText(QString::fromUtf8(c.amount));
        form.percent_field()->setText(QString::fromUtf8(c.percent));
        form.accept();
        EXPECT_EQ(log.shown, QStringList{QString::fromUtf8(c.warning)});
    }
}

// Checks that an edited payment comes back the way it was entered: the amount before discount, the
// percent and the installment mode.
TEST(PaymentDialog, EditingOffersTheFreeBalancePlusThePaymentAndKeepsItsMode)
{
    SettlementBooks books;
    SettlementDialog dialog(*books.container, books.invoice);
    dialog.set_dialog_runner(pay(QStringLiteral("600000"), QStringLiteral("10")));
    dialog.open_method(QStringLiteral("installment"));
    const InvoicePayment payment = books.container->invoice_service->list_payments(books.invoice).front();
    // 10% of 600,000 is 60,000, so 540,000 is paid in money and the two together settle 600,000.
    EXPECT_EQ(payment.amount, 540'000);
    EXPECT_EQ(payment.discount_amount, 60'000);
    const PurchaseInvoice invoice = *books.container->invoice_service->get_invoice(books.invoice);
    // Cash is passed as the mode, but the stored payment decides: the form opens as an
    // installment.
    PaymentDialog form(books.container->account_service, invoice, payment, QStringLiteral("cash"));
    EXPECT_EQ(form.mode(), QStringLiteral("installment"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ویرایش پرداخت"));
    // The field shows 540,000 + 60,000, not the money part alone. Showing 540,000 would take the
    // discount off a second time on saving.
    EXPECT_EQ(form.amount_field()->text(), QStringLiteral("۶۰۰٬۰۰۰ ریال"));
    EXPECT_EQ(form.percent_field()->text(), QStringLiteral("۱۰"));
    // An installment is stored under the method "other".
    EXPECT_EQ(form.values().payment_method, QStringLiteral("other"));
    // The hint offers the 400,000 still free plus this payment's 600,000. indexOf gives -1 when
    // the text is not found.
    EXPECT_NE(form.findChild<QLabel*>(QStringLiteral("dialogHint"))->text().indexOf(QStringLiteral("۱٬۰۰۰٬۰۰۰ ریال")), -1);
}
