#include "ui/expenses/expenses_page.h"

#include "app/core/local_dates.h"
#include "ui/expenses/attachment_preview_dialog.h"
#include "ui/expenses/category_manager_dialog.h"
#include "ui/expenses/expense_dialog.h"
#include "ui/expenses/expense_report_dialog.h"
#include "ui/expenses/recurring_expenses_dialog.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"

#include "ui/expenses/expense_screens.h"
#include "ui/shell/app_startup.h"
#include "ui/support/ui_look.h"

#include <QApplication>
#include <QFontMetrics>

#include <QLabel>
#include <QLineEdit>

namespace {

int expense_row_of(QTableWidget* table, int column, const QString& text)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, column) && table->item(row, column)->text() == text) return row;
    return -1;
}

QStringList combo_texts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

}  // namespace

TEST_F(ExpenseScreens, SummaryCoversEveryFilteredRowAndCountsVoidedOnlyAsMoneyOut)
{
    for (int i = 1; i <= 23; ++i) add_expense(1000, QStringLiteral("قبض %1").arg(i));
    ExpenseValues asset = expense_values(rent, bank, 5000, QStringLiteral("۱۴۰۳/۰۲/۱۱"), QStringLiteral("یخچال"));
    asset.accounting_type = QStringLiteral("asset_purchase");
    asset.accounting_details = QStringLiteral("یخچال دارویی");
    service->create(asset);
    service->remove(add_expense(700, QStringLiteral("اشتباه")), QStringLiteral("تکراری"));

    ExpensesPage page(service, accounts);
    EXPECT_EQ(page.total_label()->text(),
              QStringLiteral("تعداد: ۲۴   •   جمع خروج پول: ۲۸٬۰۰۰ ریال   •   مؤثر بر سود و زیان: ۲۳٬۰۰۰ ریال"));
    EXPECT_EQ(page.table()->rowCount(), 20);
    page.status_filter()->setCurrentIndex(page.status_filter()->findData(QStringLiteral("all")));
    EXPECT_EQ(page.total_label()->text(),
              QStringLiteral("تعداد: ۲۵   •   جمع خروج پول: ۲۸٬۷۰۰ ریال   •   مؤثر بر سود و زیان: ۲۳٬۰۰۰ ریال"));

    page.pagination()->next()->click();
    EXPECT_EQ(page.table()->rowCount(), 5);
    // Typing narrows the list at each keystroke; the pager falls back to the last page left.
    page.search_field()->setText(QStringLiteral("یخچال"));
    EXPECT_EQ(page.pagination()->current_page(), 1);
    ASSERT_EQ(page.table()->rowCount(), 1);
    EXPECT_EQ(page.table()->item(0, 2)->text(), QStringLiteral("خرید دارایی"));
    EXPECT_EQ(page.table()->item(0, 7)->text(), QStringLiteral("۵٬۰۰۰ ریال"));
    EXPECT_EQ(page.total_label()->text(),
              QStringLiteral("تعداد: ۱   •   جمع خروج پول: ۵٬۰۰۰ ریال   •   مؤثر بر سود و زیان: ۰ ریال"));
}

TEST_F(ExpenseScreens, RowCommandsFollowTheStatusTheAttachmentAndTheRight)
{
    const QString picks = make_temp_folder(QStringLiteral("picks"));
    ExpenseValues with_scan = expense_values(rent, cash, 300, QStringLiteral("۱۴۰۳/۰۲/۱۲"), QStringLiteral("با رسید"));
    with_scan.attachment_source = file_in(picks, QStringLiteral("scan.pdf"));
    service->remove(service->create(with_scan), QStringLiteral("اشتباه"));
    add_expense(200, QString());

    ExpensesPage page(service, accounts);
    page.status_filter()->setCurrentIndex(page.status_filter()->findData(QStringLiteral("all")));
    ASSERT_EQ(page.table()->rowCount(), 2);
    const int voided = expense_row_of(page.table(), 1, QStringLiteral("ابطالشده"));
    const int active = expense_row_of(page.table(), 1, QStringLiteral("فعال"));
    EXPECT_EQ(cell_buttons(page.table(), voided, 0), (QStringList{"☷", "↶", "▣"}));
    EXPECT_EQ(cell_buttons(page.table(), active, 0), (QStringList{"☷", "✎", "⌫"}));
    EXPECT_EQ(page.table()->item(active, 5)->text(), QStringLiteral("—"));
    EXPECT_TRUE(page.new_button()->isVisibleTo(&page));

    ExpensesPage viewing(service_as(QStringLiteral("viewer")), accounts);
    viewing.status_filter()->setCurrentIndex(viewing.status_filter()->findData(QStringLiteral("all")));
    EXPECT_EQ(cell_buttons(viewing.table(), expense_row_of(viewing.table(), 1, QStringLiteral("ابطالشده")), 0),
              (QStringList{"☷", "▣"}));
    EXPECT_FALSE(viewing.new_button()->isVisibleTo(&viewing));
    EXPECT_FALSE(viewing.categories_button()->isVisibleTo(&viewing));
}

TEST_F(ExpenseScreens, DueTemplatesShowOnTheButtonAndConfirmingOneLowersTheCount)
{
    const QString today = today_local_key_text();
    service->create_recurring(recurring_values(rent, cash, QStringLiteral("monthly"), 1, today));
    service->create_recurring(recurring_values(rent, cash, QStringLiteral("weekly"), 1, add_days_local(today, -3)));
    service->create_recurring(recurring_values(rent, cash, QStringLiteral("monthly"), 1, add_days_local(today, 5)));
    ExpensesPage page(service, accounts);
    EXPECT_EQ(page.recurring_button()->text(), QStringLiteral("↻  هزینههای تکرارشونده  (۲ سررسیده)"));

    ModalDriver driver({[](QWidget* modal) {
        auto* dialog = qobject_cast<RecurringExpensesDialog*>(modal);
        ASSERT_TRUE(dialog);
        dialog->generate(0);
        dialog->accept();
    }});
    page.open_recurring();
    EXPECT_EQ(driver.unexpected(), 0);
    EXPECT_EQ(page.recurring_button()->text(), QStringLiteral("↻  هزینههای تکرارشونده  (۱ سررسیده)"));
    EXPECT_EQ(page.table()->rowCount(), 1);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ExpenseScreens, ALikelyDuplicateAsksAndNoCreatesNothing)
{
    add_expense(4000);
    ExpensesPage page(service, accounts);
    answer = false;
    EXPECT_TRUE(page.save_new_expense(expense_values(rent, cash, 4000)));
    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "هزینه تکراری|هزینهای با همین تاریخ، مبلغ، حساب و شرح قبلاً ثبت شده است. دوباره ثبت شود؟")});
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 1);
    answer = true;
    EXPECT_TRUE(page.save_new_expense(expense_values(rent, cash, 4000)));
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 2);
    EXPECT_EQ(page.table()->rowCount(), 2);

    questions.clear();
    answer = false;
    const Expense first = page.shown_rows().back();
    EXPECT_TRUE(page.save_edited_expense(first.id, expense_values(rent, cash, 4000)));
    EXPECT_EQ(questions, QStringList{QStringLiteral("هزینه تکراری|هزینهای با همین مشخصات وجود دارد. ویرایش ادامه پیدا کند؟")});
}

TEST_F(ExpenseScreens, TheFormStaysOpenOnAnEmptyAmountAndOnARefusedSave)
{
    ExpensesPage page(service, accounts);
    bool open_after_empty = false;
    bool open_after_refusal = false;
    ModalDriver driver({[&](QWidget* modal) {
        auto* dialog = qobject_cast<ExpenseDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ثبت هزینه جدید"));
        dialog->accept();
        open_after_empty = dialog->isVisible() && dialog->result() != QDialog::Accepted;
        dialog->amount_field()->setText(QStringLiteral("60000000"));
        dialog->accept();
        open_after_refusal = dialog->isVisible();
        dialog->reject();
    }});
    page.new_expense();
    EXPECT_TRUE(open_after_empty);
    EXPECT_TRUE(open_after_refusal);
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("اطلاعات ناقص|مبلغ هزینه را وارد کنید."),
                                     QStringLiteral("ثبت هزینه|موجودی حساب برای ثبت این هزینه کافی نیست.")}));
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 0);
}

TEST_F(ExpenseScreens, VoidAsksForAReasonAndRestoreFollowsTheStoreRules)
{
    const qint64 id = add_expense(900);
    ExpensesPage page(service, accounts);
    const Expense shown = page.shown_rows().front();

    typed = QStringLiteral("   ");
    page.delete_expense(shown);
    typed.reset();
    page.delete_expense(shown);
    EXPECT_TRUE(questions.isEmpty());
    typed = QStringLiteral("ثبت اشتباه");
    page.delete_expense(shown);
    EXPECT_EQ(prompts.last(), QStringLiteral("ابطال هزینه|دلیل ابطال:|"));
    EXPECT_EQ(questions, QStringList{QStringLiteral("ابطال هزینه|هزینه ابطال و مبلغ آن به حساب برگردانده شود؟")});
    EXPECT_EQ(db->expenses().get_expense(id)->status, QStringLiteral("voided"));
    EXPECT_EQ(db->expenses().get_expense(id)->void_reason, QStringLiteral("ثبت اشتباه"));
    EXPECT_EQ(page.table()->rowCount(), 0);

    service->set_category_active(rent, false);
    page.restore_expense(*db->expenses().get_expense(id));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("بازگردانی هزینه|برای بازگردانی، دستهبندی هزینه باید فعال باشد.")});
    service->set_category_active(rent, true);
    page.restore_expense(*db->expenses().get_expense(id));
    EXPECT_EQ(questions.last(), QStringLiteral("بازگردانی هزینه|هزینه دوباره فعال و مبلغ آن از حساب کسر شود؟"));
    EXPECT_EQ(db->expenses().get_expense(id)->status, QStringLiteral("active"));
    EXPECT_EQ(page.table()->rowCount(), 1);
}

TEST_F(ExpenseScreens, TheCategoryFilterIsRebuiltOnlyWhenTheManagerIsClosedWithItsButton)
{
    ExpensesPage page(service, accounts);
    page.category_filter()->setCurrentIndex(page.category_filter()->findData(rent));
    const QStringList before = combo_texts(page.category_filter());
    typed = QStringLiteral("اجاره ملک");
    {
        ModalDriver driver({[&](QWidget* modal) {
            auto* dialog = qobject_cast<CategoryManagerDialog*>(modal);
            ASSERT_TRUE(dialog);
            dialog->edit_category(expense_row_of(dialog->table(), 2, QStringLiteral("اجاره")));
            dialog->toggle_category(expense_row_of(dialog->table(), 2, QStringLiteral("سایر")));
            dialog->reject();  // the window's own close control
        }});
        page.manage_categories();
    }
    EXPECT_EQ(combo_texts(page.category_filter()), before);
    {
        ModalDriver driver({[&](QWidget* modal) { QMetaObject::invokeMethod(modal, "accept"); }});
        page.manage_categories();
    }
    const QStringList after = combo_texts(page.category_filter());
    EXPECT_FALSE(after.contains(QStringLiteral("سایر")));
    EXPECT_TRUE(after.contains(QStringLiteral("اجاره ملک")));
    EXPECT_EQ(page.category_filter()->currentData().toLongLong(), rent);
}

TEST_F(ExpenseScreens, AttachmentsOpenOnlyFromTheFolderAndPicturesArePreviewed)
{
    ExpensesPage page(service, accounts);
    const QString outside = file_in(make_temp_folder(QStringLiteral("elsewhere")), QStringLiteral("bill.pdf"));
    page.open_attachment(folder + QStringLiteral("/missing.pdf"));
    page.open_attachment(outside);
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("پیوست|فایل پیوست پیدا نشد."), QStringLiteral("پیوست|فایل پیوست پیدا نشد.")}));
    EXPECT_TRUE(opened.isEmpty());

    const QString pdf = file_in(folder, QStringLiteral("0123456789abcdef0123456789abcdef.pdf"));
    page.open_attachment(pdf);
    EXPECT_EQ(opened, QStringList{pdf});

    QString preview_title;
    ModalDriver driver({[&](QWidget* modal) {
        preview_title = qobject_cast<AttachmentPreviewDialog*>(modal) ? modal->windowTitle() : QString();
        QMetaObject::invokeMethod(modal, "accept");
    }});
    page.open_attachment(file_in(folder, QStringLiteral("fedcba9876543210fedcba9876543210.png")));
    EXPECT_EQ(preview_title, QStringLiteral("پیشنمایش پیوست"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ExpenseScreens, TheReportFollowsThePeriodFilterAlone)
{
    add_expense(1000, QStringLiteral("قدیمی"), QStringLiteral("۱۳۹۹/۰۱/۰۵"));
    add_expense(2500, QStringLiteral("امسال"), today_local_key_text());
    ExpensesPage page(service, accounts);
    page.search_field()->setText(QStringLiteral("هیچ"));
    page.period_filter()->setCurrentIndex(page.period_filter()->findData(QStringLiteral("year")));
    QString heading_summary;
    ModalDriver driver({[&](QWidget* modal) {
        auto* dialog = qobject_cast<ExpenseReportDialog*>(modal);
        ASSERT_TRUE(dialog);
        heading_summary = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text() + QStringLiteral("|") +
                          dialog->summary()->text();
        dialog->accept();
    }});
    page.open_report();
    EXPECT_EQ(heading_summary,
              QStringLiteral("گزارش هزینهها — این سال|تعداد: ۱   •   کل خروج پول: ۲٬۵۰۰ ریال   •   مؤثر بر سود و زیان: "
                             "۲٬۵۰۰ ریال   •   غیرهزینه: ۰ ریال"));
}

// The page as wide as it is on the smallest screen beside the sidebar: the
// search field shows its whole hint, and the filters still fit beside it.
TEST_F(ExpenseScreens, AtTheSmallestScreenTheSearchHintShowsWhole)
{
    apply_application_look(*qApp);
    ExpensesPage page(service, accounts);
    page.resize(1366 - 230, 700);
    page.show();
    QApplication::processEvents();
    QLineEdit* search = page.search_field();
    const QFontMetrics metrics(search->font());
    EXPECT_GE(search->width(), metrics.horizontalAdvance(search->placeholderText()) + 24);
    EXPECT_LE(page.minimumSizeHint().width(), page.width());
    EXPECT_TRUE(in_sight(search));
    page.hide();
}
