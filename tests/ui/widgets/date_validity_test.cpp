// Every form that takes a date refuses to save while one of its dates is
// typed wrongly, with the date message, and never saves another date instead.
#include "ui/widgets/date_validity.h"

#include "app/application/services/account_service.h"
#include "app/application/services/expense_service.h"
#include "app/application/services/sales_invoice_service.h"
#include "app/application/services/sales_service.h"
#include "support/purchase_builders.h"
#include "support/qstring_printing.h"
#include "ui/checks/check_edit_dialog.h"
#include "ui/checks/check_status_dialog.h"
#include "ui/expenses/recurring_expense_dialog.h"
#include "ui/money/account_dialogs.h"
#include "ui/money/accounting_page.h"
#include "ui/money/loan_dialogs.h"
#include "ui/money/withdrawals_page.h"
#include "ui/purchases/invoice_due_filter_dialog.h"
#include "ui/purchases/purchase_books.h"
#include "ui/sales/insurance_dialogs.h"
#include "ui/sales/sales_dialog.h"
#include "ui/sales_invoices/sales_invoice_dialogs.h"
#include "ui/widgets/form_widgets.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The text is the same for every form here, while the title may be the form's own; the tests
// compare both joined by a bar.
const QString DATE_MESSAGE = QStringLiteral("تاریخ معتبر نیست.");

// The form's own save: its default button, as Enter presses it.
void press_form_save(QDialog& form)
{
    // Visibility counts as well as the default flag, so a form that was not shown finds no button
    // here and falls through to accept().
    for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible()) {
            button->click();
            return;
        }
    // Reached when no visible default button exists. accept() is virtual, so a dialog that
    // overrides it still runs its own checks.
    form.accept();
}

// The date fields a person can type into.
QList<QDateEdit*> typable_date_fields(QDialog& form)
{
    QList<QDateEdit*> fields;
    // isVisibleTo() asks whether the field would appear if the form were shown, so this also works
    // on a form that is still hidden. A disabled field is left out, as nobody could type into it.
    for (QDateEdit* field : form.findChildren<QDateEdit*>())
        if (field->isVisibleTo(&form) && field->isEnabled()) fields << field;
    return fields;
}

// Month 13 and day 40 exist in no year, so the entry cannot be read as another date. The closing
// Tab leaves the field and thereby ends the entry; the form's window must be active for that.
void type_wrong_date(QDateEdit* field)
{
    field->setFocus();
    field->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(field, QStringLiteral("1403/13/40"));
    QTest::keyClick(field, Qt::Key_Tab);
}

struct DatedForm {
    const char* name;
    // Each call builds a new form, so a test can take as many untouched copies as it needs.
    std::function<std::unique_ptr<QDialog>()> make;  // filled in so that only a date can fail
    QString title;                                   // of the date's warning
};

}  // namespace

TEST(DateValidity, EveryFormRefusesToSaveWhileADateIsTypedWrongly)
{
    // Owns the database and the services that the factories below refer to, so it has to outlive
    // the forms.
    PurchaseBooks books;
    AppContainer& app = *books.container;
    add_account(*books.db, QStringLiteral("صندوق"), QStringLiteral("cash"), 1'000'000);
    add_account(*books.db, QStringLiteral("بانک ملت"), QStringLiteral("bank"), 1'000'000);
    const std::vector<Account> accounts = app.account_service->list();
    const std::vector<ExpenseCategory> categories = app.expense_service->categories();
    // Two accounts are needed because a transfer has to go from one to another. A failure here
    // stops the test before a form complains about something other than its date.
    ASSERT_EQ(accounts.size(), 2u);
    ASSERT_FALSE(categories.empty());
    const ManagedCheck cheque{.check_number = QStringLiteral("۱۰۱"), .amount = 1'000, .due_date = QStringLiteral("۱۴۰۳/۰۵/۰۱"),
                              .status = QStringLiteral("waiting"), .bank_name = QStringLiteral("ملت")};
    // Stands in for the save callback and reports success, so the forms that take it finish
    // without writing to the store.
    const auto saves = [](const auto&) { return true; };
    // Picks the last entry. On an empty box the index is -1, which selects nothing.
    const auto pick = [](QComboBox* box) { box->setCurrentIndex(box->count() - 1); };

    // The factories capture the locals above by reference and are called only inside this test.
    const std::vector<DatedForm> forms = {
        {"cheque edit", [&] { return std::make_unique<CheckEditDialog>(cheque); }, INVALID_DATE_TITLE},
        {"cheque status", [&] { return std::make_unique<CheckStatusDialog>(cheque, QStringLiteral("cleared")); },
         INVALID_DATE_TITLE},
        {"recurring expense",
         [&] {
             auto form = std::make_unique<RecurringExpenseDialog>(accounts, categories);
             form->category_box()->setCurrentIndex(0);
             form->account_box()->setCurrentIndex(0);
             form->amount_field()->setText(QStringLiteral("5000"));
             form->description_field()->setText(QStringLiteral("اجاره"));
             form->details_field()->setText(QStringLiteral("ماهانه"));
             return form;
         },
         QStringLiteral("اطلاعات ناقص")},
        {"loan",
         [&] {
             auto form = std::make_unique<LoanDialog>(accounts, QStringList{}, saves);
             form->lender_edit()->setText(QStringLiteral("بانک"));
             pick(form->account_box());
             form->principal_edit()->setText(QStringLiteral("1000"));
             form->count_edit()->setText(QStringLiteral("2"));
             return form;
         },
         QStringLiteral("ثبت وام")},
        {"loan instalment payment",
         [&] {
             const LoanInstallment installment{.id = 1, .loan_id = 1, .installment_number = 1,
                                               .due_date = QStringLiteral("۱۴۰۳/۰۵/۰۱"), .principal_due = 500};
             auto form = std::make_unique<InstallmentPaymentDialog>(installment, accounts, std::nullopt, saves);
             pick(form->account_box());
             return form;
         },
         QStringLiteral("پرداخت قسط")},
        {"transfer",
         [&] {
             auto form = std::make_unique<AccountTransferDialog>(accounts, std::nullopt, saves);
             form->source_box()->setCurrentIndex(0);
             // The source is the first entry and the destination the last, which keeps them apart
             // when both boxes list the two accounts.
             form->destination_box()->setCurrentIndex(form->destination_box()->count() - 1);
             form->amount_edit()->setText(QStringLiteral("100"));
             return form;
         },
         INVALID_DATE_TITLE},
        {"withdrawal",
         [&] {
             auto form = std::make_unique<WithdrawalDialog>(accounts, std::nullopt, QStringList{}, saves);
             form->owner_edit()->setText(QStringLiteral("مالک"));
             pick(form->account_box());
             form->amount_edit()->setText(QStringLiteral("100"));
             return form;
         },
         INVALID_DATE_TITLE},
        {"closing a period",
         [&] {
             auto form = std::make_unique<ClosePeriodDialog>(saves);
             form->title_edit()->setText(QStringLiteral("تیر"));
             // The text box is found by its type, so this fills the first one in the form; a
             // second one added before it would receive the text instead.
             form->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("پایان ماه"));
             return form;
         },
         INVALID_DATE_TITLE},
        {"invoices due until a date",
         [&] {
             return std::make_unique<InvoiceDueFilterDialog>(
                 InvoiceDueFilterValues{.mode = QStringLiteral("date"), .date = QStringLiteral("۱۴۰۳/۰۵/۰۱")});
         },
         INVALID_DATE_TITLE},
        {"insurance receipt",
         [&] {
             const InsuranceReceivable receivable{.id = 1, .insurer_name = QStringLiteral("تامین"), .amount = 1'000};
             auto form = std::make_unique<InsuranceReceiptDialog>(receivable, app.account_service);
             pick(form->account());
             // Half of the 1,000 receivable, so the amount stays within what is owed.
             form->amount()->setText(QStringLiteral("500"));
             return form;
         },
         QStringLiteral("وصول بیمه")},
        {"daily sale", [&] { return std::make_unique<SalesDialog>(app.sales_service, app.account_service); },
         QStringLiteral("ثبت فروش")},
        {"sales invoice", [&] { return std::make_unique<SalesInvoiceEditorDialog>(app.sales_invoice_service, std::nullopt); },
         QStringLiteral("ذخیره فاکتور")},
        {"sales invoice receipt",
         [&] {
             auto form = std::make_unique<ReceiptDialog>(1'000);
             form->amount_field()->setText(QStringLiteral("500"));
             return form;
         },
         INVALID_DATE_TITLE},
    };
    for (const DatedForm& f : forms) {
        SCOPED_TRACE(f.name);
        // Serves only to count the fields. It is not shown, which the search for typable fields
        // allows for.
        const std::unique_ptr<QDialog> probe = f.make();
        const int count = int(typable_date_fields(*probe).size());
        // Without this a form whose date fields could not be reached would skip the loop and pass
        // untested.
        ASSERT_GT(count, 0);
        // One field is spoilt at a time on a fresh form, so each field has to be caught by itself
        // and not through another one.
        for (int field = 0; field < count; ++field) {
            SCOPED_TRACE(field);
            const std::unique_ptr<QDialog> form = f.make();
            form->show();
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            // Looked up again by position, because the fields counted above belong to the probe.
            QDateEdit* date = typable_date_fields(*form).at(field);
            type_wrong_date(date);
            // Created after the typing, so it holds only what the save itself reports.
            WarningLog log;
            press_form_save(*form);
            // value(0) gives an empty string when nothing was logged, so a missing warning fails
            // the comparison instead of reading past the end. For the loan form the expected entry
            // is its own title, a bar and the date message.
            EXPECT_EQ(log.shown.value(0), f.title + u'|' + DATE_MESSAGE);
            EXPECT_NE(form->result(), QDialog::Accepted);
            // The Tab after typing moved the focus away, so the form itself must have brought it
            // back to the wrong field.
            EXPECT_TRUE(date->hasFocus());
        }
        // The same form with its dates as given saves, or fails only on what the store says.
        const std::unique_ptr<QDialog> form = f.make();
        WarningLog log;
        // This form was not shown, so the save goes straight through accept().
        press_form_save(*form);
        // Other warnings are allowed here, so all entries are searched for the date message rather
        // than expecting an empty log.
        EXPECT_FALSE(log.shown.join(u'\n').contains(DATE_MESSAGE)) << log.shown.join(u'\n').toStdString();
    }
}

TEST(DateValidity, TheJournalFilterRefusesADateTypedWrongly)
{
    PurchaseBooks books;
    AccountingPage page(books.container->accounting_service);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The typed dates have to count for the filter, so it must not be set to all dates.
    page.all_dates_box()->setChecked(false);
    // The page is not a dialog with a default button, so the button is found by its caption; the
    // assertion below stops the test if the caption changes.
    QPushButton* apply = nullptr;
    for (QPushButton* button : page.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("اعمال فیلتر")) apply = button;
    ASSERT_NE(apply, nullptr);
    for (QDateEdit* date : page.findChildren<QDateEdit*>()) {
        SCOPED_TRACE(date->text().toStdString());
        type_wrong_date(date);
        WarningLog log;
        apply->click();
        // The whole list is compared, so a second warning for the same click would fail as well.
        EXPECT_EQ(log.shown, QStringList{INVALID_DATE_TITLE + u'|' + DATE_MESSAGE});
        EXPECT_TRUE(date->hasFocus());
        // Picking a day in the popup clears the mark. Otherwise this field would still be invalid
        // on the next pass, and the warning could come from it instead of the field under test.
        Q_EMIT date->calendarWidget()->clicked(date->date());
    }
}
