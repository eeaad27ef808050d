/*
 * Takes the cheque plan wizard through its steps: 0 picks invoices, 1 splits their total into
 * cheques with numbers and due dates, 2 reviews and saves. The fixture's three invoices add up to
 * 6,001, which does not divide evenly by 2, 3 or 4, so the handling of remainders shows. go_next()
 * stays on a step while one of its checks fails, and save() can still be refused by the store
 * after all of them pass.
 */
#include "ui/checks/check_plan_dialog.h"

#include "app/application/services/company_service.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "ui/checks/cheque_screen_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

class ChequePlanWizard : public ChequeScreenTest {
protected:
    qint64 bank = add_account(*db, QStringLiteral("ملت مرکزی"), QStringLiteral("bank"), 50'000);
    qint64 supplier = add_company(*db, QStringLiteral("پخش البرز"));
    qint64 a = add_invoice(*db, supplier, QStringLiteral("F-1"), 1'000);
    qint64 b = add_invoice(*db, supplier, QStringLiteral("F-2"), 2'000);
    qint64 c = add_invoice(*db, supplier, QStringLiteral("F-3"), 3'001);

    // Parses the text of the amount fields, so the tests compare what the user sees.
    std::vector<qint64> amounts(const CheckPlanDialog& w)
    {
        std::vector<qint64> out;
        for (int r = 0; r < w.split_table()->rowCount(); ++r) out.push_back(parse_number(w.amount_field(r)->text()));
        return out;
    }
    // Needs a wizard that is still on step 0, because go_next() is called just once.
    void select_all_and_continue(CheckPlanDialog& w)
    {
        for (qint64 id : {a, b, c}) w.set_invoice_selected(id, true);
        w.go_next();
    }
};

TEST_F(ChequePlanWizard, EqualSplitLockAndIntervalDueDates)
{
    CheckPlanDialog w(*container, std::nullopt);
    EXPECT_EQ(w.invoice_table()->rowCount(), 3);
    select_all_and_continue(w);
    EXPECT_EQ(w.step(), 1);
    EXPECT_EQ(w.invoice_summary()->text(), "۳ فاکتور انتخاب شده   •   مبلغ قابل برنامهریزی: ۶٬۰۰۱ ریال");

    // 6,001 over 4 cheques is 1,500 each with 1 left over, which goes to the last row.
    w.count_box()->setValue(4);
    EXPECT_EQ(w.split_title()->text(), "تقسیم ۶٬۰۰۱ ریال بین ۴ چک");
    EXPECT_EQ(amounts(w), (std::vector<qint64>{1'500, 1'500, 1'500, 1'501}));
    // Entering an amount locks its row and splits the rest over the free rows: 6,001 - 2,000 =
    // 4,001, which is 1,333 three times with the remaining 2 added to the last.
    w.enter_amount(0, 2'000);
    EXPECT_TRUE(w.lock_button(0)->isChecked());
    EXPECT_EQ(w.lock_button(0)->text(), "قفل");
    EXPECT_EQ(amounts(w), (std::vector<qint64>{2'000, 1'333, 1'333, 1'335}));
    EXPECT_EQ(w.split_summary()->text(), "جمع فاکتورها: ۶٬۰۰۱   •   جمع چکها: ۶٬۰۰۱   •   اختلاف: ۰ ریال");

    w.enter_amount(1, 5'000);  // the locks now exceed the total
    // Free rows stop at 0 instead of going negative. The difference is invoices minus cheques:
    // 6,001 - 7,000 = -999.
    EXPECT_EQ(amounts(w), (std::vector<qint64>{2'000, 5'000, 0, 0}));
    EXPECT_EQ(w.split_summary()->text(), "جمع فاکتورها: ۶٬۰۰۱   •   جمع چکها: ۷٬۰۰۰   •   اختلاف: -۹۹۹ ریال");
    // An equal split also drops the locks, which is why the first two rows return to 1,500.
    w.equal_split();
    EXPECT_FALSE(w.lock_button(0)->isChecked());
    EXPECT_EQ(amounts(w), (std::vector<qint64>{1'500, 1'500, 1'500, 1'501}));

    w.count_box()->setValue(3);
    w.interval_box()->setValue(30);
    // Row r falls due r + 1 intervals from today: 30, 60 and 90 days.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(w.due_field(r)->date(), local_today().addDays(30 * (r + 1)));
    // A date set by hand lasts only until the interval changes, which works out the field again.
    w.due_field(0)->setDate(local_today());
    w.interval_box()->setValue(10);
    EXPECT_EQ(w.due_field(0)->date(), local_today().addDays(10));
}

TEST_F(ChequePlanWizard, StepChecksWarnInOrderAndTheStoreRefusalKeepsTheLastStep)
{
    CheckPlanDialog w(*container, std::nullopt);
    // Obstacles are removed one at a time, so each warning shows which check comes next: invoices,
    // account and bank, missing numbers, repeated numbers, then the sum.
    w.go_next();
    EXPECT_EQ(last_shown(), "انتخاب فاکتور|حداقل یک فاکتور انتخاب کنید.");
    EXPECT_EQ(w.step(), 0);
    EXPECT_TRUE(w.back_button()->isHidden());

    select_all_and_continue(w);
    w.count_box()->setValue(2);
    w.go_next();
    EXPECT_EQ(last_shown(), "اطلاعات ناقص|حساب پرداخت و نام بانک چک را وارد کنید.");
    w.bank_field()->setText(QStringLiteral("  ملت "));
    w.go_next();
    EXPECT_EQ(last_shown(), "اطلاعات ناقص|شماره همه چکها را وارد کنید.");
    // The leading space must not hide the repeat; both numbers count as 12.
    w.number_field(0)->setText(QStringLiteral(" 12"));
    w.number_field(1)->setText(QStringLiteral("12"));
    w.go_next();
    EXPECT_EQ(last_shown(), "شماره چک|شماره چکها نباید تکراری باشد.");
    w.number_field(1)->setText(QStringLiteral("13"));
    w.enter_amount(0, 10);
    // With both rows locked, no free row can absorb the difference, so the cheques stay at 20
    // against 6,001.
    w.lock_button(1)->setChecked(true);
    w.enter_amount(1, 10);
    w.go_next();
    EXPECT_EQ(last_shown(), "اختلاف مبلغ|جمع چکها باید دقیقاً برابر جمع مانده فاکتورها باشد.");
    EXPECT_EQ(w.step(), 1);
    w.equal_split();
    w.go_next();
    ASSERT_EQ(w.step(), 2);
    // The dialog is not shown in this test, so isVisible() would be false for both buttons.
    // isVisibleTo() tells whether each would appear along with the dialog.
    EXPECT_TRUE(w.save_button()->isVisibleTo(&w));
    EXPECT_FALSE(w.next_button()->isVisibleTo(&w));
    EXPECT_EQ(w.review_line()->text(), "شرکت پخش البرز  •  ۳ فاکتور  •  جمع ۶٬۰۰۱ ریال");
    EXPECT_EQ(w.review_table()->item(1, 2)->text(), "۳٬۰۰۱");

    const CheckPlanValues v = w.values();
    EXPECT_EQ(v.bank_name, "ملت");
    EXPECT_EQ(v.invoice_ids, (std::vector<qint64>{a, b, c}));
    EXPECT_EQ(v.checks.at(0).check_number, "12");

    // Number 12 is taken on this account meanwhile: the store refuses, the wizard stays.
    const qint64 other = add_invoice(*db, supplier, QStringLiteral("F-9"), 100);
    // This goes straight through the service to the same account. The wizard has already passed
    // its own steps, so the clash comes to light only at save().
    container->check_service->create_plan(plan_values(supplier, bank, {other}, {{QStringLiteral("12"), 100}}));
    w.save();
    EXPECT_EQ(last_shown(), "ثبت برنامه چکی|شماره چک 12 قبلاً برای این حساب ثبت شده است.");
    EXPECT_EQ(w.step(), 2);
    EXPECT_EQ(w.result(), QDialog::Rejected);

    w.go_back();
    w.number_field(0)->setText(QStringLiteral("14"));
    w.go_next();
    w.save();
    EXPECT_EQ(last_shown(), "ثبت شد|برنامه پرداخت چکی با موفقیت ثبت شد.");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // One cheque comes from the direct plan and two from the wizard; the refused save added none.
    EXPECT_EQ(container->check_service->list().size(), 3u);
}

TEST_F(ChequePlanWizard, OpensOnTheGivenInvoiceOnlyWhileItsSupplierIsActive)
{
    const qint64 first = add_company(*db, QStringLiteral("آرین"));
    {
        CheckPlanDialog w(*container, b);
        EXPECT_EQ(w.supplier_combo()->currentData().toLongLong(), supplier);
        EXPECT_EQ(w.invoice_summary()->text(), "۱ فاکتور انتخاب شده   •   مبلغ قابل برنامهریزی: ۲٬۰۰۰ ریال");
        w.search_field()->setText(QStringLiteral("F-3"));  // hides the ticked invoice
        EXPECT_EQ(w.invoice_table()->rowCount(), 1);
        // A ticked invoice that the search hides also drops out of the count and the total.
        EXPECT_EQ(w.invoice_summary()->text(), "۰ فاکتور انتخاب شده   •   مبلغ قابل برنامهریزی: ۰ ریال");
    }
    // With its supplier inactive, the requested invoice is ignored: the wizard opens on the other
    // company with nothing ticked.
    container->company_service->set_active(supplier, false);
    CheckPlanDialog w(*container, b);
    EXPECT_EQ(w.supplier_combo()->currentData().toLongLong(), first);
    EXPECT_EQ(w.invoice_summary()->text(), "۰ فاکتور انتخاب شده   •   مبلغ قابل برنامهریزی: ۰ ریال");
}

}  // namespace

TEST_F(ChequePlanWizard, ADueDateTypedWronglyKeepsTheSplitStep)
{
    CheckPlanDialog w(*container, std::nullopt);
    // Keyboard input and the focus check at the end need a window that is really active.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    select_all_and_continue(w);
    w.count_box()->setValue(2);
    w.bank_field()->setText(QStringLiteral("ملت"));
    w.number_field(0)->setText(QStringLiteral("21"));
    w.number_field(1)->setText(QStringLiteral("22"));
    // Bank, numbers and amounts are all valid now, which leaves the date as the only reason to
    // refuse.
    w.equal_split();
    QDateEdit* due = w.due_field(1);
    due->setFocus();
    // Typing begins in the selected section, so the year is selected before the whole date is
    // keyed in. Month 13 and day 40 do not exist.
    due->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(due, QStringLiteral("1403/13/40"));
    QTest::keyClick(due, Qt::Key_Tab);
    w.go_next();
    EXPECT_EQ(last_shown(), "تاریخ نامعتبر|تاریخ معتبر نیست.");
    EXPECT_EQ(w.step(), 1);
    EXPECT_TRUE(due->hasFocus());
}
