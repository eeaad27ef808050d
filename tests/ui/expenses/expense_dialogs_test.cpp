/*
 * Checks the expense dialogs by building them from plain structs and reading their fields, labels
 * and tables. The form takes accounts, categories and perhaps an old record, and hands back
 * trimmed values; the history, report and preview dialogs only display what they are given.
 * Incomplete input is refused in two ways: values() throws, which refusal_of turns into text,
 * while accept() shows the same text as a warning and keeps the form open. The file picker is
 * answered through ui_seams.
 */
#include "ui/expenses/attachment_preview_dialog.h"
#include "ui/expenses/expense_dialog.h"
#include "ui/expenses/expense_history_dialog.h"
#include "ui/expenses/expense_report_dialog.h"
#include "ui/widgets/form_widgets.h"

#include "app/core/errors.h"
#include "app/core/local_dates.h"
#include "support/refusal.h"
#include "ui/expenses/expense_screens.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Active unless told otherwise, so an inactive account stands out in the list below.
Account account_row(qint64 id, const QString& name, const QString& type, qint64 balance, bool active = true)
{
    return Account{.id = id, .name = name, .account_type = type, .is_active = active, .balance = balance};
}

// One active and one inactive category, enough to tell a filtered list from a full one.
const std::vector<ExpenseCategory> kCategories = {
    {.id = 1, .name = QStringLiteral("اجاره")},
    {.id = 2, .name = QStringLiteral("تعمیرات"), .is_active = false},
};
// Three accounts for three cases: one to pay from, an active card terminal that a new expense must
// not offer, and an inactive bank that appears only for a record already using it.
const std::vector<Account> kAccounts = {
    account_row(1, QStringLiteral("صندوق"), QStringLiteral("cash"), 1500000),
    account_row(2, QStringLiteral("کارتخوان"), QStringLiteral("pos"), 0),
    account_row(3, QStringLiteral("بانک قدیم"), QStringLiteral("bank"), 2000, false),
};

QStringList items_of(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

}  // namespace

TEST_F(ExpenseScreens, ExpenseFormChecksItsFieldsInOrderAndStaysOpen)
{
    // There is an active category but no account, so the first check fails although half of it is
    // met.
    ExpenseDialog empty({}, kCategories);
    EXPECT_EQ(refusal_of([&] { empty.values(); }), QStringLiteral("دستهبندی و حساب پرداخت را انتخاب کنید."));

    ExpenseDialog form(kAccounts, kCategories);
    EXPECT_EQ(items_of(form.category_box()), QStringList{QStringLiteral("اجاره")});
    // The terminal is active and still missing from the list, so the account's type is filtered as
    // well as its state.
    EXPECT_EQ(items_of(form.account_box()), QStringList{QStringLiteral("صندوق — مانده ۱٬۵۰۰٬۰۰۰ ریال")});
    EXPECT_EQ(refusal_of([&] { form.values(); }), QStringLiteral("مبلغ هزینه را وارد کنید."));
    // Persian digits are typed on purpose; the value read back below must be the number 25000.
    form.amount_field()->setText(QStringLiteral("۲۵۰۰۰"));
    // Chosen by its stored code, not its visible label. This type needs details, so the
    // placeholder changes and an empty field becomes the next refusal.
    form.type_box()->setCurrentIndex(form.type_box()->findData(QStringLiteral("asset_purchase")));
    EXPECT_EQ(form.details_field()->placeholderText(), QStringLiteral("نام دارایی، مارک یا مشخصات"));
    EXPECT_EQ(refusal_of([&] { form.values(); }), QStringLiteral("اطلاعات تکمیلی نوع گردش را وارد کنید."));
    // The same refusal as from values(), but now it has to reach the user as a warning and must
    // not escape as an exception.
    form.accept();
    EXPECT_EQ(warnings.last(), QStringLiteral("اطلاعات ناقص|اطلاعات تکمیلی نوع گردش را وارد کنید."));
    EXPECT_NE(form.result(), QDialog::Accepted);

    // Spaces around both texts have to be gone in the values, while the field itself may keep what
    // was typed.
    form.details_field()->setText(QStringLiteral("  یخچال  "));
    form.description_field()->setText(QStringLiteral(" خرید یخچال "));
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const ExpenseValues& values = form.values_or_raise();
    EXPECT_EQ(values.amount, 25000);
    EXPECT_EQ(values.account_id, 1);
    EXPECT_EQ(values.accounting_details, QStringLiteral("یخچال"));
    EXPECT_EQ(values.description, QStringLiteral("خرید یخچال"));
    // The date was never touched, so a new expense takes today's.
    EXPECT_EQ(values.expense_date, today_local_key_text());
    EXPECT_TRUE(values.attachment_source.isEmpty());
}

TEST_F(ExpenseScreens, EditingShowsTheRecordsOwnInactiveChoicesAndItsAttachment)
{
    // The record points to a category and an account that are both inactive. They have to be
    // listed for this form, marked as inactive, or saving an edit would silently move the expense
    // elsewhere.
    const Expense old{.id = 9,
                      .category_id = 2,
                      .account_id = 3,
                      .amount = 1200,
                      .expense_date = QStringLiteral("۱۴۰۲/۱۱/۰۳"),
                      .attachment_path = QStringLiteral("/data/attachments/abc.pdf"),
                      .accounting_type = QStringLiteral("owner_withdrawal"),
                      .accounting_details = QStringLiteral("شریک")};
    ExpenseDialog form(kAccounts, kCategories, old);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ویرایش هزینه"));
    EXPECT_EQ(form.category_box()->currentText(), QStringLiteral("تعمیرات (غیرفعال)"));
    EXPECT_EQ(form.account_box()->currentText(), QStringLiteral("بانک قدیم (غیرفعال) — مانده ۲٬۰۰۰ ریال"));
    // This type is labelled as belonging to old records, and is shown here because the record has
    // it.
    EXPECT_EQ(form.type_box()->currentText(), QStringLiteral("برداشت مالک یا شریک (رکورد قدیمی)"));
    EXPECT_EQ(form.amount_field()->text(), QStringLiteral("۱٬۲۰۰ ریال"));
    // Only the file's name is displayed, not the folder it is stored in.
    EXPECT_EQ(form.attachment_label()->text(), QStringLiteral("پیوست ثبتشده: abc.pdf"));
    ASSERT_TRUE(form.remove_attachment_button()->isEnabled());
    // Removal is just noted: the label announces it and the values carry a flag, so whoever saves
    // them has to act on it.
    form.remove_attachment();
    EXPECT_EQ(form.attachment_label()->text(), QStringLiteral("پیوست حذف میشود"));
    EXPECT_TRUE(form.values().remove_attachment);
    // The record's date comes back with its Persian digits, exactly as it was given.
    EXPECT_EQ(form.values().expense_date, QStringLiteral("۱۴۰۲/۱۱/۰۳"));

    // Answers the file picker with a fixed path and checks the caption and filter it was opened
    // with. The form is expected to pass the path on without changing it.
    ui_seams().open_file = [](QWidget*, const QString& caption, const QString&, const QString& filter) {
        EXPECT_EQ(caption, QStringLiteral("انتخاب تصویر فاکتور یا رسید"));
        EXPECT_EQ(filter, QStringLiteral("تصاویر و اسناد (*.png *.jpg *.jpeg *.webp *.pdf)"));
        return QStringLiteral("/home/user/scans/receipt.png");
    };
    ExpenseDialog fresh(kAccounts, kCategories);
    EXPECT_EQ(fresh.attachment_label()->text(), QStringLiteral("بدون پیوست"));
    EXPECT_FALSE(fresh.remove_attachment_button()->isEnabled());
    fresh.choose_attachment();
    EXPECT_EQ(fresh.attachment_label()->text(), QStringLiteral("فایل انتخابشده: receipt.png"));
    // An amount is needed before values() can be read at all, since it refuses a form without one.
    fresh.amount_field()->setText(QStringLiteral("100"));
    EXPECT_EQ(fresh.values().attachment_source, QStringLiteral("/home/user/scans/receipt.png"));
    // On a new form nothing is stored yet, so removing only forgets the chosen file. The label
    // returns to "no attachment" and does not announce a deletion as it did for the old record.
    fresh.remove_attachment();
    EXPECT_EQ(fresh.attachment_label()->text(), QStringLiteral("بدون پیوست"));
    EXPECT_TRUE(fresh.values().attachment_source.isEmpty());
}

TEST_F(ExpenseScreens, HistoryDescribesEachChange)
{
    // One row per case: voided without a reason, voided with one, restored with empty details,
    // created with no details, and an unknown action whose details are not JSON. The last must
    // still give a row and not stop the dialog.
    const std::vector<ExpenseHistoryEntry> rows = {
        {.id = 4, .action = QStringLiteral("voided"), .details = QStringLiteral("{\"reason\": \"\"}"),
         .created_at = QStringLiteral("2026-12-16T09:05:00")},
        {.id = 3, .action = QStringLiteral("voided"), .details = QStringLiteral("{\"reason\": \"ثبت دوباره\"}")},
        {.id = 2, .action = QStringLiteral("restored"), .details = QStringLiteral("{}")},
        {.id = 1, .action = QStringLiteral("created"), .details = QString()},
        {.id = 0, .action = QStringLiteral("merged"), .details = QStringLiteral("not json")},
    };
    ExpenseHistoryDialog dialog(rows);
    // Each entry is details, action and time. An empty reason becomes a dash, an unknown action
    // keeps its own code, and a missing time stays blank. A present time gets Persian digits and
    // two spaces in place of the T.
    const QStringList expected = {"—|ابطال|۲۰۲۶-۱۲-۱۶  ۰۹:۰۵:۰۰", "ثبت دوباره|ابطال|",
                                  "اثر مالی و اطلاعات هزینه بهروز شد.|بازگردانی|", "مشخصات اولیه ثبت شد.|ثبت هزینه|",
                                  "اثر مالی و اطلاعات هزینه بهروز شد.|merged|"};
    // Has to stop the test on a mismatch, because the row number is used as an index into the
    // expected list.
    ASSERT_EQ(dialog.table()->rowCount(), int(expected.size()));
    for (int row = 0; row < dialog.table()->rowCount(); ++row)
        EXPECT_EQ(dialog.table()->item(row, 0)->text() + "|" + dialog.table()->item(row, 1)->text() + "|" +
                      dialog.table()->item(row, 2)->text(),
                  expected[row]);
}

TEST_F(ExpenseScreens, ReportShowsTotalsAndGroupsWithTheirProfitMark)
{
    // The figures agree with each other: 4000 + 5000 = 9000 in money and 1 + 2 = 3 in count. No
    // categories are given, so that table must come out empty.
    ExpenseBreakdown report{.count = 3, .total = 9000, .pnl_total = 4000, .non_pnl_total = 5000};
    report.by_type = {{.accounting_type = QStringLiteral("asset_purchase"), .count = 1, .total = 5000,
                       .name = QStringLiteral("خرید دارایی")},
                      {.accounting_type = QStringLiteral("operating"), .count = 2, .total = 4000,
                       .name = QStringLiteral("هزینه عملیاتی"), .affects_profit = true}};
    report.by_account = {{.name = QStringLiteral("صندوق"), .count = 3, .total = 9000}};
    ExpenseReportDialog dialog(report, QStringLiteral("این ماه"));
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("تعداد: ۳   •   کل خروج پول: ۹٬۰۰۰ ریال   •   مؤثر بر سود و زیان: "
                                                       "۴٬۰۰۰ ریال   •   غیرهزینه: ۵٬۰۰۰ ریال"));
    // The first group does not set affects_profit, so it gets the mark for money that is not an
    // expense; the second sets it. Name, count and total are in columns 2, 1 and 0.
    EXPECT_EQ(dialog.type_table()->item(0, 2)->text(), QStringLiteral("خرید دارایی • غیرهزینه"));
    EXPECT_EQ(dialog.type_table()->item(1, 2)->text(), QStringLiteral("هزینه عملیاتی • مؤثر بر سود"));
    EXPECT_EQ(dialog.type_table()->item(1, 0)->text(), QStringLiteral("۴٬۰۰۰ ریال"));
    EXPECT_EQ(dialog.category_table()->rowCount(), 0);
    EXPECT_EQ(dialog.account_table()->item(0, 1)->text(), QStringLiteral("۳"));
}

TEST_F(ExpenseScreens, PreviewScalesAPictureAndNamesWhatItCannotShow)
{
    const QString dir = make_temp_folder(QStringLiteral("preview"));
    // 1560 is twice the expected width, so the picture is halved and its height must follow: 400
    // becomes 200. A fixed height or a stretched picture would fail.
    QImage wide(1560, 400, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    ASSERT_TRUE(wide.save(dir + QStringLiteral("/wide.png")));
    AttachmentPreviewDialog picture(dir + QStringLiteral("/wide.png"));
    EXPECT_EQ(picture.view()->pixmap().size(), QSize(780, 200));

    // The name ends in .png but the content is no image, so the choice must rest on whether the
    // picture loads, not on the extension. The view then holds a message and no picture.
    AttachmentPreviewDialog broken(file_in(dir, QStringLiteral("broken.png"), "not an image"));
    EXPECT_TRUE(broken.view()->pixmap().isNull());
    EXPECT_EQ(broken.view()->text(), QStringLiteral("این فایل تصویر قابل پیشنمایش نیست و با برنامه پیشفرض سیستم باز میشود."));
}
