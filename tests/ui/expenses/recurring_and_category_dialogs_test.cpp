/*
 * Exercises the recurring-expense list, its edit form and the category manager through the service
 * supplied by the ExpenseScreens fixture. Each test first puts templates or categories into a
 * known state, then calls the dialog's own methods and reads back table cells, buttons and stored
 * rows. Questions, prompts and warnings end up in fixture lists as text joined with "|", title
 * first, so one comparison covers both caption and message. The fixture's answer and typed values
 * decide how those questions and prompts are met, so they must be set before the call that asks.
 */
#include "ui/expenses/category_manager_dialog.h"
#include "ui/expenses/recurring_expense_dialog.h"
#include "ui/expenses/recurring_expenses_dialog.h"
#include "ui/widgets/form_widgets.h"

#include "app/core/local_dates.h"
#include "support/refusal.h"
#include "ui/expenses/expense_screens.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Finds a row by its visible text, so the tests don't depend on how the table is sorted. Cells
// without an item are skipped, the first match wins, and -1 means no match. QTableWidget has no
// item at row -1, so the text must be present before the result is used to read cells.
int template_row_of(QTableWidget* table, int column, const QString& text)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, column) && table->item(row, column)->text() == text) return row;
    return -1;
}

}  // namespace

TEST_F(ExpenseScreens, TemplateRowsShowTheirDueStateAndCommands)
{
    // The date is read once so that all three due dates are counted from the same day.
    const QString today = today_local_key_text();
    // Hands back the new template's id, which the stopped template needs for its
    // set_recurring_active call.
    const auto add = [&](const QString& description, const QString& due) {
        // A weekly frequency with interval 2 must read "every 2 weeks" in column 3, and 125000
        // must appear in column 4 with Persian digits and grouping.
        RecurringExpenseValues values = recurring_values(rent, cash, QStringLiteral("weekly"), 2, due, 125000);
        values.description = description;
        return service->create_recurring(values);
    };
    // A template due today already counts as due; the boundary lies between today and tomorrow.
    add(QStringLiteral("امروز"), today);
    add(QStringLiteral("فردا"), add_days_local(today, 1));
    // Nine days late but inactive: this row shows that being stopped takes precedence over being
    // due.
    service->set_recurring_active(add(QStringLiteral("متوقف"), add_days_local(today, -9)), false);
    // Created after the three templates, so the rows it loads at construction already include
    // them.
    RecurringExpensesDialog dialog(service, accounts->list());
    QTableWidget* table = dialog.table();

    const int due = template_row_of(table, 8, QStringLiteral("امروز"));
    EXPECT_EQ(table->item(due, 1)->text(), QStringLiteral("سررسیده"));
    EXPECT_EQ(table->item(due, 3)->text(), QStringLiteral("هر ۲ هفته"));
    EXPECT_EQ(table->item(due, 4)->text(), QStringLiteral("۱۲۵٬۰۰۰ ریال"));
    EXPECT_EQ(table->item(due, 5)->text(), QStringLiteral("هزینه عملیاتی"));
    EXPECT_EQ(cell_buttons(table, due, 0), (QStringList{"✎", "توقف", "ثبت هزینه"}));
    // The object name selects the button's style. The command is primary on a due row and
    // secondary on one that isn't due yet, though both rows offer it.
    EXPECT_EQ(cell_button(table, due, 0, QStringLiteral("ثبت هزینه"))->objectName(), QStringLiteral("primaryButton"));

    const int later = template_row_of(table, 8, QStringLiteral("فردا"));
    EXPECT_EQ(table->item(later, 1)->text(), QStringLiteral("فعال"));
    EXPECT_EQ(cell_button(table, later, 0, QStringLiteral("ثبت هزینه"))->objectName(), QStringLiteral("secondaryButton"));

    const int stopped = template_row_of(table, 8, QStringLiteral("متوقف"));
    EXPECT_EQ(table->item(stopped, 1)->text(), QStringLiteral("متوقف"));
    // A stopped template can be edited or activated, but it offers no command to record an
    // expense.
    EXPECT_EQ(cell_buttons(table, stopped, 0), (QStringList{"✎", "فعال"}));

    // A viewer gets the same rows with no buttons in them. The add button is checked with
    // isVisibleTo because the dialog is never shown, and isVisible would be false for any child of
    // it.
    RecurringExpensesDialog viewing(service_as(QStringLiteral("viewer")), accounts->list());
    EXPECT_EQ(cell_buttons(viewing.table(), 0, 0), QStringList());
    EXPECT_FALSE(viewing.add_button()->isVisibleTo(&viewing));
}

// Recording a due template asks first and then posts. The test covers both ways this can end
// without an expense: the service refuses after a yes, and the user says no.
TEST_F(ExpenseScreens, ARefusedConfirmationLeavesTheTemplateDue)
{
    const QString due = add_days_local(today_local_key_text(), -2);
    service->create_recurring(recurring_values(rent, bank, QStringLiteral("monthly"), 1, due, 30000000));
    RecurringExpensesDialog dialog(service, accounts->list());
    // The argument is a table row, and the single template sits in row 0.
    dialog.generate(0);
    EXPECT_EQ(questions, QStringList{QStringLiteral("ثبت هزینه|هزینه ۳۰٬۰۰۰٬۰۰۰ ریال با تاریخ ") + due +
                                     QStringLiteral(" ثبت و از حساب کسر شود؟")});
    // This warning can appear only after the question was accepted, so the refusal comes from the
    // attempt to post and not from the dialog's own question.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ثبت هزینه|موجودی حساب برای ثبت این هزینه کافی نیست.")});
    // A failed posting must not move the schedule on: the due date is still the one from two days
    // ago, and the next check finds no expense row.
    EXPECT_EQ(dialog.table()->item(0, 2)->text(), due);
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 0);

    // From here the question is answered no. The template is moved to the cash account first, and
    // the count must still be zero after the second attempt.
    answer = false;
    service->update_recurring(service->recurring().front().id,
                              recurring_values(rent, cash, QStringLiteral("monthly"), 1, due, 30000000));
    dialog.generate(0);
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 0);
}

// Covers two layers of checking: the form's own rules, raised by values() and turned into a
// warning by accept(), and a refusal by the service while the form is still open.
TEST_F(ExpenseScreens, TemplateFormChecksAndAnInactiveCategoryIsRefusedWithTheFormOpen)
{
    RecurringExpenseDialog form(accounts->list(), service->categories(false));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("هزینه تکرارشونده جدید"));
    form.amount_field()->setText(QStringLiteral("5000"));
    // Only the amount has been typed. Filling in the description alone gets past this message
    // below, so the category and account boxes already start with a usable choice.
    EXPECT_EQ(refusal_of([&] { form.values(); }), QStringLiteral("دستهبندی، حساب، مبلغ و شرح را تکمیل کنید."));
    form.description_field()->setText(QStringLiteral("اجاره"));
    // This type asks for extra details, so a form that is otherwise complete is refused with a
    // different message.
    form.type_box()->setCurrentIndex(form.type_box()->findData(QStringLiteral("tax_expense")));
    EXPECT_EQ(refusal_of([&] { form.values(); }), QStringLiteral("اطلاعات تکمیلی نوع گردش را وارد کنید."));
    // accept() reports the same refusal as a warning instead of letting it escape, and the dialog
    // must not end as accepted.
    form.accept();
    EXPECT_EQ(warnings.last(), QStringLiteral("اطلاعات ناقص|اطلاعات تکمیلی نوع گردش را وارد کنید."));
    EXPECT_NE(form.result(), QDialog::Accepted);

    const qint64 id = service->create_recurring(recurring_values(rent, cash, QStringLiteral("weekly"), 3,
                                                                 QStringLiteral("۱۴۰۴/۰۳/۰۵")));
    // Deactivated only after the template was created, which leaves a stored template pointing at
    // an inactive category.
    service->set_category_active(rent, false);
    // Drops the warning from the first form so that the exact list comparison at the end sees only
    // what the edit produced.
    warnings.clear();
    RecurringExpensesDialog list(service, accounts->list());
    bool still_open = false;
    // The step has to be registered before edit_recurring, which opens the form as a modal and
    // returns once it is closed. An ASSERT inside the lambda leaves only the lambda, so still_open
    // starts as false and the check after the call fails if the step stops early.
    ModalDriver driver({[&](QWidget* modal) {
        auto* edit = qobject_cast<RecurringExpenseDialog*>(modal);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("ویرایش هزینه تکرارشونده"));
        // The form still lists the template's own category, marked inactive, so opening an old
        // template doesn't silently switch it to another one.
        EXPECT_EQ(edit->category_box()->currentText(), QStringLiteral("اجاره (غیرفعال)"));
        EXPECT_EQ(edit->frequency_box()->currentData().toString(), QStringLiteral("weekly"));
        EXPECT_EQ(edit->interval_box()->value(), 3);
        EXPECT_EQ(local_date_text(edit->due_field()->date()), QStringLiteral("۱۴۰۴/۰۳/۰۵"));
        // Saving is refused, so visibility is read straight after accept() and before reject(),
        // which is what finally closes the form.
        edit->accept();
        still_open = edit->isVisible();
        edit->reject();
    }});
    list.edit_recurring(0);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ویرایش هزینه تکرارشونده|دستهبندی فعال نیست.")});
    EXPECT_EQ(service->recurring().front().id, id);
}

// Follows one category through an edit that changes nothing, a refused duplicate and a
// deactivation that moves its row.
TEST_F(ExpenseScreens, CategoryManagerRenamesAddsAndTogglesThroughItsRules)
{
    CategoryManagerDialog dialog(service);
    QTableWidget* table = dialog.table();
    const int rent_row = template_row_of(table, 2, QStringLiteral("اجاره"));
    // Uses the table row as an index into the service's list, which holds only while the table
    // shows categories in the order categories(true) returns them. The timestamp then reveals
    // whether an edit wrote anything.
    const QString stamp = service->categories(true)[std::size_t(rent_row)].updated_at;

    // Surrounding spaces are trimmed, so this equals the current name and must not count as a
    // rename. The second edit runs with no typed answer, and neither may change the timestamp.
    typed = QStringLiteral(" اجاره ");
    dialog.edit_category(rent_row);
    typed.reset();
    dialog.edit_category(rent_row);
    EXPECT_EQ(prompts.first(), QStringLiteral("ویرایش دستهبندی|نام دستهبندی:|اجاره"));
    EXPECT_EQ(service->categories(true)[std::size_t(rent_row)].updated_at, stamp);

    typed = QStringLiteral("سایر");
    dialog.add_category();
    EXPECT_EQ(prompts.last(), QStringLiteral("افزودن دستهبندی|نام دستهبندی جدید:|"));
    // Comparing the whole list also shows that the two edits above raised no warning.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("دستهبندی|این دستهبندی قبلاً ثبت شده است.")});

    // Deactivating sends the category to the last row, so its old index is stale and the row has
    // to be looked up again.
    dialog.toggle_category(rent_row);
    const int moved = template_row_of(table, 2, QStringLiteral("اجاره"));
    EXPECT_EQ(moved, table->rowCount() - 1);
    EXPECT_EQ(table->item(moved, 1)->text(), QStringLiteral("غیرفعال"));
    EXPECT_EQ(cell_buttons(table, moved, 0), (QStringList{"✎", "○"}));
    EXPECT_EQ(cell_button(table, moved, 0, QStringLiteral("○"))->objectName(), QStringLiteral("categoryInactiveButton"));
    EXPECT_EQ(cell_button(table, 0, 0, QStringLiteral("●"))->toolTip(), QStringLiteral("غیرفعالکردن دسته"));
}
