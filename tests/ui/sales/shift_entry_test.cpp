/*
 * Covers entering a day shift by shift: the form holds the shift being typed, a list beside it
 * holds those already added, and a save takes both together. Some tests drive the dialog alone,
 * others go through the page's new_sale(), which opens it, stores the batch and opens it again
 * when the store refuses. The dialog must be in shift mode before a shift is added. Expected texts
 * follow the net of a shift, which is its sales less its returns.
 */
#include "ui/sales/sales_dialog.h"
#include "ui/sales/sales_page.h"

#include "support/account_builders.h"
#include "ui/sales/sales_screens_fixture.h"
#include "ui/shell/app_startup.h"
#include "ui/support/ui_look.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

using ShiftEntry = SalesScreens;

// An empty returns argument leaves that field untouched, so a shift without returns needs no
// return account.
void type_shift(SalesDialog& d, const QString& name, const QString& cash, const QString& returns = QString())
{
    d.shift_name()->setEditText(name);
    d.cash()->setText(cash);
    if (!returns.isEmpty()) d.returns()->setText(returns);
}

TEST_F(ShiftEntry, ThreeShiftsEnteredOnThePageBecomeOneBatchAndTheirDayOpens)
{
    answer_with([&](QDialog& dialog, int) {
        auto& d = dynamic_cast<SalesDialog&>(dialog);
        set_jalali_date(d.date(), QStringLiteral("1403/05/10"));
        d.shift_button()->click();
        type_shift(d, QStringLiteral("صبح"), QStringLiteral("1000"));
        d.add_shift_button()->click();
        // Once a shift is listed the form can no longer switch to a whole day.
        EXPECT_FALSE(d.whole_day_button()->isEnabled());
        EXPECT_EQ(chosen_account(d.cash_box()), books.cash);  // kept for the next shift
        type_shift(d, QStringLiteral("عصر"), QStringLiteral("2000"), QStringLiteral("500"));
        // A returned amount is refused without an account to pay it from.
        choose_account(d.return_account(), books.cash);
        d.add_shift_button()->click();
        // Cash is 1,000 + 2,000 = 3,000; the 500 returned lowers only the net, to 2,500.
        EXPECT_EQ(d.shift_summary()->text(),
                  QStringLiteral("۲ شیفت  •  نقدی ۳٬۰۰۰  •  کارتخوان ۰  •  بیمه ۰  •  جمع خالص ۲٬۵۰۰ ریال"));
        // The second shift's own net: 2,000 − 500 = 1,500.
        EXPECT_EQ(d.shift_table()->item(1, 5)->text(), QStringLiteral("۱٬۵۰۰"));
        type_shift(d, QStringLiteral("شب"), QStringLiteral("3000"));  // left in the form: saved with the rest
        d.accept();
        return d.result();
    });
    SalesPage page(sales, accounts);
    page.new_sale();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QStringLiteral("\n")).toStdString();
    const std::vector<DailySale> rows = sales->list();
    ASSERT_EQ(rows.size(), 3u);
    for (const DailySale& s : rows) {
        EXPECT_TRUE(s.is_shift);
        EXPECT_EQ(s.sale_date, QStringLiteral("۱۴۰۳/۰۵/۱۰"));
        EXPECT_EQ(s.created_at, rows[0].created_at);  // one batch, one time stamp
    }
    // The batch is listed last shift first, so the night shift that was still in the form leads.
    EXPECT_EQ(rows[0].shift_name, QStringLiteral("شب"));
    // One header row and three shifts.
    ASSERT_EQ(page.table()->rowCount(), 4);
    EXPECT_FALSE(page.table()->isRowHidden(1));  // the new day's group is open
    EXPECT_EQ(page.toggle_button(0)->toolTip(), QStringLiteral("جمعکردن شیفتهای زیرمجموعه"));
}

TEST_F(ShiftEntry, ANameListedTwiceIsRefusedWhenAddingAndAtTheFinalSave)
{
    SalesDialog d(sales, accounts);
    d.select_entry_mode(true);
    type_shift(d, QStringLiteral("Morning"), QStringLiteral("1"));
    d.add_current_shift();
    // Differs from the listed name only in case and surrounding blanks, which do not make it a new
    // name.
    type_shift(d, QStringLiteral(" morning "), QStringLiteral("2"));
    d.add_current_shift();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("شیفت تکراری|شیفتی با این نام قبلاً در لیست روز وجود دارد.")});
    // The refused shift is not added, but it stays in the form. The save below therefore tries to
    // include it and meets the same clash, reported under its own title.
    EXPECT_EQ(d.pending_shifts().size(), 1u);
    d.accept();
    EXPECT_EQ(warnings.last(), QStringLiteral("ثبت فروش|نام شیفت واردشده با یکی از شیفتهای لیست تکراری است."));
    EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST_F(ShiftEntry, FinalSaveNeedsAShiftAndTakesTheFormsOwnAndTheLatestDate)
{
    SalesDialog empty(sales, accounts);
    empty.select_entry_mode(true);
    // With nothing listed and nothing typed there is no shift to save.
    empty.accept();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ثبت فروش|حداقل یک شیفت را ثبت کنید.")});

    SalesDialog d(sales, accounts);
    d.select_entry_mode(true);
    type_shift(d, QStringLiteral("صبح"), QStringLiteral("1"));
    d.add_current_shift();
    type_shift(d, QStringLiteral("عصر"), QStringLiteral("2"));
    d.add_current_shift();
    // Changed after both shifts were listed, and still applied to each of them: the date belongs
    // to the day, not to the shift.
    set_jalali_date(d.quick_date(), QStringLiteral("1403/06/01"));
    d.accept();
    ASSERT_EQ(d.shift_values().size(), 2u);
    for (const DailySaleValues& v : d.shift_values()) EXPECT_EQ(v.sale_date, QStringLiteral("۱۴۰۳/۰۶/۰۱"));
    // For a batch, result_values() gives the first shift, while shift_values() gives the whole
    // list.
    EXPECT_EQ(d.result_values()->shift_name, QStringLiteral("صبح"));
}

TEST_F(ShiftEntry, MovingBackDroppingAndStartingOverKeepTheFormSafe)
{
    SalesDialog d(sales, accounts);
    d.select_entry_mode(true);
    EXPECT_FALSE(d.current_shift_has_data());  // chosen accounts and zero amounts are no data
    d.start_new_shift();
    // An empty form has nothing to lose, so starting over asks no question.
    EXPECT_TRUE(questions.isEmpty());

    type_shift(d, QStringLiteral("صبح"), QStringLiteral("1000"));
    d.add_current_shift();
    // One typed field is enough to count as data, and moving a listed shift back would overwrite
    // it, so the next call is refused.
    d.operator_name()->setEditText(QStringLiteral("رضا"));
    d.edit_pending_shift(0);
    EXPECT_EQ(informations, QStringList{QStringLiteral("فرم در حال ویرایش|ابتدا اطلاعات واردشده را به لیست اضافه کنید یا فیلدهای فرم را پاک کنید.")});
    EXPECT_EQ(d.pending_shifts().size(), 1u);

    // Answering no must leave the typed operator in the form.
    answer = false;
    d.start_new_shift();
    EXPECT_EQ(questions, QStringList{QStringLiteral("ثبت شیفت جدید|اطلاعات واردشده در فرم پاک شود و شیفت جدید شروع شود؟")});
    EXPECT_TRUE(d.current_shift_has_data());
    answer = true;
    d.start_new_shift();
    EXPECT_FALSE(d.current_shift_has_data());

    // With the form empty the shift may move back: it leaves the list and fills the form, so it is
    // never in both places.
    d.edit_pending_shift(0);
    EXPECT_TRUE(d.pending_shifts().empty());
    EXPECT_EQ(d.shift_name()->currentText(), QStringLiteral("صبح"));
    EXPECT_EQ(d.cash()->text(), QStringLiteral("۱٬۰۰۰ ریال"));
    EXPECT_FALSE(d.whole_day_button()->isEnabled());  // moving the last shift back keeps the lock

    // Puts the shift back on the list, so that there is one to delete.
    d.add_current_shift();
    d.delete_pending_shift(5);  // outside the list: nothing
    d.delete_pending_shift(0);
    // With neither a listed shift nor a typed one left, the choice of a whole day is open again.
    EXPECT_TRUE(d.whole_day_button()->isEnabled());
    EXPECT_EQ(d.shift_summary()->text(), QStringLiteral("هنوز شیفتی به لیست روز اضافه نشده است."));
    EXPECT_TRUE(d.new_shift_button()->isHidden());
}

// A batch the store refuses comes back under the save's title, and the same
// dialog opens again with every listed shift.
TEST_F(ShiftEntry, ARefusedBatchReopensTheDialogWithTheDayStillListed)
{
    // Occupies the evening shift of the same day, so the second of the three shifts typed below
    // clashes with a stored one.
    sales->create_many({shift_of(QStringLiteral("1403/05/10"), QStringLiteral("عصر"))});
    std::size_t listed_on_reopen = 0;
    answer_with([&](QDialog& dialog, int run) {
        auto& d = dynamic_cast<SalesDialog&>(dialog);
        // The second opening only counts the listed shifts and then rejects, which ends the page's
        // loop.
        if (run == 1) {
            listed_on_reopen = d.pending_shifts().size();
            return int(QDialog::Rejected);
        }
        set_jalali_date(d.date(), QStringLiteral("1403/05/10"));
        d.select_entry_mode(true);
        for (const char* name : {"صبح", "عصر", "شب"}) {
            type_shift(d, QString::fromUtf8(name), QStringLiteral("100"));
            d.add_current_shift();
        }
        d.accept();
        return d.result();
    });
    SalesPage page(sales, accounts);
    page.new_sale();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ثبت فروش|یکی از شیفتهای این روز قبلاً ثبت شده است.")});
    // The dialog was opened once to enter the day and once after the refusal.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(listed_on_reopen, 3u);
    // Only the shift stored beforehand remains: the morning and night shifts did not clash, yet
    // they were not kept either, so a batch is stored whole or not at all.
    EXPECT_EQ(sales->list().size(), 1u);
}

}  // namespace

// On the smallest screen the add button and the line that counts the kept
// shifts stay in sight below the scrolling form, and the line follows each add.
TEST_F(ShiftEntry, AtTheSmallestScreenAddingAShiftAndTheDaysTallyStayInSight)
{
    // Heights and visibility depend on font and style sheet, so the application's own look is
    // applied before the dialog is built.
    apply_application_look(*qApp);
    SalesDialog d(sales, accounts);
    d.select_entry_mode(true);
    d.show();
    QApplication::processEvents();
    // Includes the window frame, so the title bar counts toward the 768 pixels. The checks after
    // it mean nothing if the window is taller than that.
    ASSERT_LE(d.frameGeometry().height(), 768);
    EXPECT_TRUE(in_sight(d.add_shift_button()));
    EXPECT_TRUE(in_sight(d.shift_summary()));
    type_shift(d, QStringLiteral("صبح"), QStringLiteral("1000"));
    d.add_shift_button()->click();
    // The click changes the list and the summary text; the layout has to settle before visibility
    // is checked again.
    QApplication::processEvents();
    EXPECT_TRUE(in_sight(d.shift_summary()));
    EXPECT_TRUE(d.shift_summary()->text().startsWith(QStringLiteral("۱ شیفت"))) << d.shift_summary()->text().toStdString();
    EXPECT_TRUE(d.shift_summary()->text().endsWith(QStringLiteral("جمع خالص ۱٬۰۰۰ ریال")));
    d.hide();
}
