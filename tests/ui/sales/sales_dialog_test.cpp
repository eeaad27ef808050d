/*
 * Fills the daily-sale form through its own widgets, calls accept() directly and checks the
 * outcome in the dialog's result, in the warnings the fixture records, and in the rows the store
 * returns. The tests that store something take result_values() after an accepted run and hand it
 * to create or update themselves. values() reads the same form without closing it and throws
 * UserError when a check fails. Nothing here waits for a user, because the fixture replaces the
 * warning box with a function that only records.
 */
#include "ui/sales/sales_dialog.h"

#include "app/core/errors.h"
#include "support/account_builders.h"
#include "support/funded_accounts.h"
#include "ui/sales/sales_screens_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using SalesDialogForm = SalesScreens;

const QString INSURER = QStringLiteral("تامین اجتماعی");

// The sale the store's own test posts, typed into the form field by field.
void type_worked_sale(SalesDialog& d, const SalesBooks& b)
{
    set_jalali_date(d.date(), QStringLiteral("1403/05/10"));
    d.cash()->setText(QStringLiteral("1000000"));
    // Only the terminal is chosen; the destination bank is left for the form to fill in from it.
    choose_account(d.pos_entries()[0].terminal, b.terminal_a);
    d.pos_entries()[0].amount->setText(QStringLiteral("2000000"));
    // A new form has one card entry, so the second must be added before index 1 is used.
    d.add_pos_button()->click();
    choose_account(d.pos_entries()[1].terminal, b.terminal_b);
    d.pos_entries()[1].amount->setText(QStringLiteral("500000"));
    d.insurance_entries()[0].amount->setText(QStringLiteral("700000"));
    d.insurance_entries()[0].insurer->setText(INSURER);
    set_jalali_date(d.insurance_entries()[0].due_date, QStringLiteral("1403/07/10"));
    d.discounts()->setText(QStringLiteral("50000"));
    d.returns()->setText(QStringLiteral("300000"));
    // Paying the return from the cash box gives that account two movements, one in and one out.
    choose_account(d.return_account(), b.cash);
    // The blanks around the note are deliberate: the stored note is expected without them.
    d.notes()->setText(QStringLiteral("  روز شلوغ "));
}

TEST_F(SalesDialogForm, TheWorkedSaleTypedOnScreenStoresTheStoresRows)
{
    SalesDialog d(sales, accounts);
    EXPECT_EQ(chosen_account(d.cash_box()), books.cash);  // the only cash box
    type_worked_sale(d, books);
    EXPECT_EQ(d.pos_entries()[0].destination->currentText(), QStringLiteral("بانک ملت"));  // the terminal's bank
    // 2,000,000 + 500,000 = 2,500,000, shown with Persian digits and separators.
    EXPECT_EQ(d.pos_total()->text(), QStringLiteral("جمع کارتخوانها: ۲٬۵۰۰٬۰۰۰ ریال"));
    EXPECT_EQ(d.insurance_total()->text(), QStringLiteral("جمع بیمهها: ۷۰۰٬۰۰۰ ریال"));
    d.accept();
    // This has to be an ASSERT, since the next line dereferences result_values(). The recorded
    // warnings are printed to show which check refused the form.
    ASSERT_EQ(d.result(), QDialog::Accepted) << warnings.join(QStringLiteral("\n")).toStdString();
    const qint64 id = sales->create(*d.result_values());

    const DailySale s = sales->list().at(0);
    // The date went in as 1403/05/10 with Latin digits and is stored with Persian ones.
    EXPECT_EQ(s.sale_date, QStringLiteral("۱۴۰۳/۰۵/۱۰"));
    EXPECT_EQ(s.cash_sales, 1'000'000);
    EXPECT_EQ(s.pos_sales, 2'500'000);
    EXPECT_EQ(s.insurance_sales, 700'000);
    EXPECT_EQ(s.discounts, 50'000);
    EXPECT_EQ(s.returns_amount, 300'000);
    // The sale row carries the name and due date of its single insurance line.
    EXPECT_EQ(s.insurance_name, INSURER);
    EXPECT_EQ(s.insurance_due_date, QStringLiteral("۱۴۰۳/۰۷/۱۰"));
    EXPECT_EQ(s.notes, QStringLiteral("روز شلوغ"));
    const std::vector<MovementRow> moves = movements_for(*books.db, QStringLiteral("daily_sale"), id);
    // Cash, two card lines and the return make four movements. The insurance amount and the
    // discount move no account, so neither appears among them.
    ASSERT_EQ(moves.size(), 4u);
    const qint64 expected[][2] = {{books.cash, 1'000'000}, {books.bank_a, 2'000'000}, {books.bank_b, 500'000},
                                  {books.cash, -300'000}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(moves[i].account_id, expected[i][0]) << i;
        EXPECT_EQ(moves[i].amount, expected[i][1]) << i;
    }
    // 1,000,000 received less 300,000 returned leaves 700,000.
    EXPECT_EQ(balance_of(*books.db, books.cash), 700'000);
    const std::vector<DailySalePosLine> lines = sales->list_pos_lines(id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].destination_account_id, books.bank_b);
    const std::vector<InsuranceReceivable> owed = sales->list_insurance_lines(id);
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].amount, 700'000);
    EXPECT_EQ(owed[0].due_date, QStringLiteral("۱۴۰۳/۰۷/۱۰"));
}

// The checks run in their order; the first failure is shown under "ثبت فروش" and the form stays open.
TEST_F(SalesDialogForm, ChecksShowTheFirstFailingFieldAndKeepTheFormOpen)
{
    // A terminal with no bank linked to it, so choosing it leaves the destination empty and the
    // third case reaches the bank check.
    const qint64 lone_terminal = insert_account(*books.db, QStringLiteral("کارتخوان بیبانک"), QStringLiteral("pos"));
    const struct {
        std::function<void(SalesDialog&)> fill;
        QString message;
    } cases[] = {
        {[](SalesDialog& d) {
             d.cash()->setText(QStringLiteral("1000"));
             // Index 0 is the placeholder. It has to be set by hand, because the form selects the
             // only cash box by itself. The card amount typed next also lacks a terminal, yet the
             // cash message is the one expected, which fixes the order of the two checks.
             d.cash_box()->setCurrentIndex(0);
             d.pos_entries()[0].amount->setText(QStringLiteral("5"));
         },
         QStringLiteral("برای فروش نقدی، صندوق مقصد را انتخاب کنید.")},
        {[](SalesDialog& d) { d.pos_entries()[0].amount->setText(QStringLiteral("5")); },
         QStringLiteral("برای هر مبلغ کارتخوان، دستگاه مربوط را انتخاب کنید.")},
        {[&](SalesDialog& d) {
             choose_account(d.pos_entries()[0].terminal, lone_terminal);
             d.pos_entries()[0].amount->setText(QStringLiteral("5"));
         },
         QStringLiteral("برای هر مبلغ کارتخوان، حساب بانکی مقصد را انتخاب کنید.")},
        {[](SalesDialog& d) { d.returns()->setText(QStringLiteral("10")); d.return_account()->setCurrentIndex(0); },
         QStringLiteral("حساب پرداختکننده برگشت وجه را انتخاب کنید.")},
        {[](SalesDialog& d) {
             // The cash amount matters here: an untouched form in shift mode is refused with the
             // message about needing at least one shift, and the missing name would not be
             // reported.
             d.select_entry_mode(true);
             d.cash()->setText(QStringLiteral("1000"));
         },
         QStringLiteral("نام شیفت را وارد کنید.")},
    };
    for (const auto& c : cases) {
        // The fixture's list keeps growing, so without this the comparison with a single entry
        // would fail from the second case on.
        warnings.clear();
        SalesDialog d(sales, accounts);
        c.fill(d);
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // The fixture joins title and text with "|". Comparing the whole list also proves that one
        // warning was shown and no later check added another.
        EXPECT_EQ(warnings, QStringList{QStringLiteral("ثبت فروش|") + c.message});
        EXPECT_THROW(d.values(), UserError);
    }
}

// The two halves of an incomplete insurance line are treated differently: a missing name is
// replaced by a general one, while a missing amount is sent as zero and the line is kept.
TEST_F(SalesDialogForm, InsuranceLinesWithoutNameOrAmountAreSentAsTheStoreExpects)
{
    SalesDialog d(sales, accounts);
    d.insurance_entries()[0].amount->setText(QStringLiteral("400000"));
    d.add_insurance_button()->click();
    // Named but left without an amount, so it adds nothing to the total: 400,000 + 0 = 400,000.
    d.insurance_entries()[1].insurer->setText(QStringLiteral("  آتیه "));
    const DailySaleValues v = d.values();
    ASSERT_EQ(v.insurance_lines.size(), 2u);
    EXPECT_EQ(v.insurance_lines[0].insurer_name, QStringLiteral("بیمه"));
    EXPECT_EQ(v.insurance_lines[1].insurer_name, QStringLiteral("آتیه"));
    EXPECT_EQ(v.insurance_lines[1].amount, 0);
    EXPECT_EQ(v.insurance_sales, 400'000);
}

TEST_F(SalesDialogForm, OnlyLaterEntriesCanBeRemovedAndTheTotalFollowsAtOnce)
{
    SalesDialog d(sales, accounts);
    // The first entry has no remove button, so the form cannot be emptied of card entries through
    // these buttons.
    EXPECT_EQ(d.pos_entries()[0].remove, nullptr);
    d.pos_entries()[0].amount->setText(QStringLiteral("1000"));
    d.add_pos_button()->click();
    d.pos_entries()[1].amount->setText(QStringLiteral("2000"));
    EXPECT_EQ(d.pos_total()->text(), QStringLiteral("جمع کارتخوانها: ۳٬۰۰۰ ریال"));
    ASSERT_NE(d.pos_entries()[1].remove, nullptr);
    // Removing the second entry takes its 2,000 off the total, from 3,000 back to 1,000, with no
    // further input.
    d.pos_entries()[1].remove->click();
    EXPECT_EQ(d.pos_entries().size(), 1u);
    EXPECT_EQ(d.pos_total()->text(), QStringLiteral("جمع کارتخوانها: ۱٬۰۰۰ ریال"));
}

// A record that holds a card-terminal and insurance total without lines opens
// with one line of each, marked for checking; saving stores them as lines.
TEST_F(SalesDialogForm, AnOlderRecordWithoutLinesOpensWithOneLineOfEach)
{
    const qint64 id = sales->create(whole_day(QStringLiteral("1403/05/10"), 100, books.cash));
    // Writing the columns directly leaves a card total of 600 with no line behind it, which is the
    // state this test needs. The sale was created with cash alone.
    books.db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE daily_sales SET pos_sales = 600, pos_account_id = ?, notes = 'قدیمی' WHERE id = ?"),
                  books.terminal_b, id);
    });
    SalesDialog d(sales, accounts, sales->list().at(0));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("ویرایش فروش روزانه"));
    EXPECT_FALSE(d.whole_day_button()->isEnabled());
    EXPECT_EQ(d.save_button()->text(), QStringLiteral("ذخیره تغییرات"));
    ASSERT_EQ(d.pos_entries().size(), 1u);
    // The note on the opened line tells the user that its account was not taken from a stored
    // line.
    EXPECT_EQ(d.pos_entries()[0].notes, QStringLiteral("ثبت قدیمی؛ حساب را مشخص کنید"));
    EXPECT_EQ(chosen_account(d.pos_entries()[0].terminal), books.terminal_b);
    // The record names the terminal only; the bank comes from the terminal's own link.
    EXPECT_EQ(chosen_account(d.pos_entries()[0].destination), books.bank_b);
    // The insurance total is zero, so no line is made up for it. A new form, by contrast, starts
    // with one insurance entry.
    EXPECT_TRUE(d.insurance_entries().empty());
    EXPECT_EQ(d.notes()->text(), QStringLiteral("قدیمی"));
    EXPECT_EQ(d.date()->date(), d.quick_date()->date());

    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    // The record's own date is kept through the edit.
    EXPECT_EQ(d.result_values()->sale_date, QStringLiteral("۱۴۰۳/۰۵/۱۰"));
    // After the update the 600 exists as a stored line, so the total and its lines agree.
    sales->update(id, *d.result_values());
    const std::vector<DailySalePosLine> lines = sales->list_pos_lines(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].amount, 600);
    EXPECT_EQ(sales->list().at(0).notes, QStringLiteral("قدیمی"));
}

TEST_F(SalesDialogForm, ADeactivatedCashBoxShowsThePlaceholderAndIsAskedFor)
{
    const qint64 id = sales->create(whole_day(QStringLiteral("1403/05/10"), 100, books.cash));
    // Switched off after the sale was stored, so the record still points at a box that can no
    // longer be chosen.
    set_account_active(*books.db, books.cash, false);
    SalesDialog d(sales, accounts, sales->list().at(0));
    EXPECT_EQ(d.cash_box()->currentIndex(), 0);
    EXPECT_EQ(d.cash_box()->currentText(), QStringLiteral("صندوق نقدی"));
    // The cash amount of 100 is still in the form, so saving needs a box and is refused until the
    // user picks one.
    d.accept();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ثبت فروش|برای فروش نقدی، صندوق مقصد را انتخاب کنید.")});
    EXPECT_EQ(sales->list().at(0).id, id);
}

}  // namespace
