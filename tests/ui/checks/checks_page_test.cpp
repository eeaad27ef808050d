/*
 * Checks the cheque list page and its calendar against stored plans: sorting, paging, summary
 * cards, filters, row menus, status changes and deletion. The tests write their data through
 * check_service first and build the page afterwards, so it loads what is already there. Due dates
 * are mostly offsets from today, which keeps the overdue and seven-day groups stable whenever the
 * tests run. Where an action opens a dialog, the test sets run_dialog in ui_seams() beforehand to
 * save that dialog without a modal loop.
 */
#include "ui/checks/checks_page.h"

#include "app/application/services/account_service.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "ui/checks/check_calendar_dialog.h"
#include "ui/checks/check_status_dialog.h"
#include "ui/checks/cheque_screen_fixture.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

// Negative offsets lie in the past, and 0 is today.
QString due_in(qint64 days) { return local_key_text(add_days_key(today_local_key(), days)); }

// Keeps the menu's order, so comparing the result checks the order too. The suffix lets one list
// cover both the texts and the enabled state.
QStringList menu_entries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out.append(a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return out;
}

class ChequesPageTest : public ChequeScreenTest {
protected:
    qint64 bank = add_account(*db, QStringLiteral("ملت"), QStringLiteral("bank"), 100'000);
    qint64 supplier = add_company(*db, QStringLiteral("پخش البرز"));

    // One plan of cheques as (number, amount, days until due).
    void plan(const std::vector<std::tuple<QString, qint64, qint64>>& cheques, const QString& invoice_number)
    {
        // The invoice is sized to the sum of the cheques, so the plan covers it in full.
        qint64 total = 0;
        for (const auto& c : cheques) total += std::get<1>(c);
        const qint64 invoice = add_invoice(*db, supplier, invoice_number, total);
        CheckPlanValues v = plan_values(supplier, bank, {invoice}, {});
        for (const auto& [number, amount, days] : cheques)
            v.checks.push_back({.check_number = number, .due_date = due_in(days), .amount = amount});
        container->check_service->create_plan(v);
    }
    // Returns 0 when no cheque has the number; if several do, the first in list order wins.
    qint64 id_of(const QString& number)
    {
        for (const ManagedCheck& c : container->check_service->list())
            if (c.check_number == number) return c.id;
        return 0;
    }
};

TEST_F(ChequesPageTest, SortRunsOverTheWholeListThenPages)
{
    std::vector<std::tuple<QString, qint64, qint64>> cheques;
    // Amounts run from 10 to 450, and with 20 rows to a page they fill pages of 20, 20 and 5.
    for (int i = 1; i <= 45; ++i) cheques.emplace_back(QString::number(i), i * 10, i);
    plan(cheques, QStringLiteral("F-1"));
    ChecksPage page(*container);
    EXPECT_EQ(page.table()->rowCount(), 20);
    page.sort_by(CheckColumn::amount, Qt::DescendingOrder);
    EXPECT_EQ(page.shown_rows().front().check.amount, 450);
    EXPECT_EQ(page.table()->item(0, 3)->text(), "۴۵۰");
    // In descending order page 2 starts at the 21st amount: 450 - 20 * 10 = 250.
    page.pager()->next()->click();
    EXPECT_EQ(page.shown_rows().front().check.amount, 250);
    page.pager()->next()->click();
    ASSERT_EQ(page.shown_rows().size(), 5u);
    EXPECT_EQ(page.shown_rows().back().check.amount, 10);
    // Sorting keeps the current page. In ascending order page 3 holds 410 to 450, so its last row
    // changes from 10 to 450.
    page.sort_by(CheckColumn::amount, Qt::AscendingOrder);
    EXPECT_EQ(page.pager()->current_page(), 3);
    EXPECT_EQ(page.shown_rows().back().check.amount, 450);
}

TEST_F(ChequesPageTest, StatusCardsCountEveryChequeDueCardsOpenOnesFiltersNarrowTheTable)
{
    plan({{"A", 100, 0}, {"B", 200, 7}, {"C", 400, 20}, {"D", 800, -1}}, QStringLiteral("F-1"));
    // D was due yesterday but is returned, so the open and overdue cards must leave it out while
    // the returned card counts it.
    container->check_service->update_status(id_of("D"), "returned", CheckStatusDetails{.return_notes = "x"});
    ChecksPage page(*container);
    page.due_combo()->setCurrentIndex(3);  // up to 7 days
    // A is due in 0 days and B in 7, so both ends of the range are included.
    EXPECT_EQ(page.table()->rowCount(), 2);
    // The cards ignore the filter set above: waiting still adds 100 + 200 + 400 = 700 while the
    // table shows two rows.
    EXPECT_EQ(page.card_value("waiting")->text(), "۳ فقره  •  ۷۰۰ ریال");
    EXPECT_EQ(page.card_value("returned")->text(), "۱ فقره  •  ۸۰۰ ریال");
    EXPECT_EQ(page.card_value("open")->text(), "۳ فقره  •  ۷۰۰ ریال");
    EXPECT_EQ(page.card_value("week")->text(), "۲ فقره  •  ۳۰۰ ریال");
    EXPECT_EQ(page.card_value("overdue")->text(), "۰ فقره  •  ۰ ریال");

    page.due_combo()->setCurrentIndex(1);  // overdue: the returned cheque, whatever its status
    ASSERT_EQ(page.table()->rowCount(), 1);
    auto* badge = page.table()->cellWidget(0, 2)->findChild<QLabel*>();
    // The returned status outranks the date in the badge's urgency, while the tooltip still counts
    // the day that has passed.
    EXPECT_EQ(badge->property("urgency").toString(), "closed");
    EXPECT_EQ(badge->toolTip(), "۱ روز از سررسید گذشته است");
    page.search_field()->setText(QStringLiteral("nothing-like-it"));
    EXPECT_EQ(page.table()->rowCount(), 0);
}

TEST_F(ChequesPageTest, ClearingADeliveredChequeTakesTheMoneyAndTheMenuFollowsTheStatus)
{
    plan({{"A", 500, 3}}, QStringLiteral("F-1"));
    container->check_service->update_status(id_of("A"), "delivered", CheckStatusDetails{.recipient_name = "رضایی"});
    ChecksPage page(*container);
    // The temporary unique_ptr keeps the menu alive until the end of the expression, by which time
    // menu_entries has copied the texts.
    EXPECT_EQ(menu_entries(std::unique_ptr<QMenu>(page.build_row_menu(0)).get()),
              (QStringList{"مشاهده جزئیات", "چاپ روی چک", "ویرایش مشخصات", "تغییر به در انتظار تحویل", "تغییر به وصولشده",
                           "تغییر به برگشتی", "حذف چک"}));
    // Takes the place of the modal dialog. The reference cast throws if another type of dialog
    // arrives, and the dialog's own result is handed back to the caller.
    ui_seams().run_dialog = [](QDialog* d) {
        dynamic_cast<CheckStatusDialog&>(*d).save();
        return d->result();
    };
    page.change_status(0, QStringLiteral("cleared"));
    // 100,000 - 500 = 99,500, checked in the store and then in the account service's list.
    EXPECT_EQ(account_balance(*db, bank), 99'500);
    bool found = false;
    for (const Account& a : container->account_service->list())
        if (a.id == bank) found = a.balance == 99'500;
    EXPECT_TRUE(found);
    EXPECT_EQ(page.card_value("cleared")->text(), "۱ فقره  •  ۵۰۰ ریال");
    // Once cleared, the cheque can no longer be printed, edited or deleted; the one status entry
    // left undoes the clearing and records a return.
    EXPECT_EQ(menu_entries(std::unique_ptr<QMenu>(page.build_row_menu(0)).get()),
              (QStringList{"مشاهده جزئیات", "چاپ روی چک (off)", "ویرایش مشخصات (off)", "ابطال وصول و ثبت برگشت",
                           "حذف چک (off)"}));

    // This second container uses the same store, so the viewer sees the same cheque but gets fewer
    // actions.
    auto viewer = container_for(QStringLiteral("viewer"));
    ChecksPage read_only(*viewer);
    EXPECT_TRUE(read_only.new_plan_button()->isHidden());
    // Printing a cheque needs the cheques right, as its templates do.
    EXPECT_EQ(menu_entries(std::unique_ptr<QMenu>(read_only.build_row_menu(0)).get()), (QStringList{"مشاهده جزئیات"}));
}

TEST_F(ChequesPageTest, AReturnedChequeThatNoLongerFitsIsRefusedAndDeleteAsksFirst)
{
    plan({{"A", 500, 3}}, QStringLiteral("F-1"));
    container->check_service->update_status(id_of("A"), "returned", CheckStatusDetails{.return_notes = "x"});
    // Returning A frees its 500, so F-1 can be planned again. B then takes all of it, which leaves
    // nothing for A.
    const qint64 invoice = container->check_service->eligible_invoices(supplier).front().id;
    container->check_service->create_plan(plan_values(supplier, bank, {invoice}, {{"B", 500}}));
    ChecksPage page(*container);
    // The row order is not assumed. at() throws if A is not listed, so the search cannot run past
    // the end.
    int row = 0;
    while (page.shown_rows().at(std::size_t(row)).check.check_number != "A") ++row;
    ui_seams().run_dialog = [](QDialog* d) {
        auto& status = dynamic_cast<CheckStatusDialog&>(*d);
        // Going back to waiting needs a reason; without the note the dialog would refuse before
        // the invoice balance came into question.
        status.notes_field()->setPlainText(QStringLiteral("اشتباه"));
        status.save();
        return d->result();
    };
    page.change_status(row, QStringLiteral("waiting"));
    EXPECT_EQ(last_shown(), "تغییر وضعیت|مانده فاکتور برای فعال کردن دوباره این چک کافی نیست.");

    // The question is recorded for either answer, but the list shrinks from 2 to 1 only after the
    // yes.
    answer_yes = false;
    page.delete_check(row);
    EXPECT_EQ(last_shown(), "حذف چک|این چک از برنامه حذف شود؟");
    EXPECT_EQ(container->check_service->list().size(), 2u);
    answer_yes = true;
    page.delete_check(row);
    EXPECT_EQ(container->check_service->list().size(), 1u);
}

TEST_F(ChequesPageTest, InvoiceFilterListsAChequeOverTwoInvoicesOnce)
{
    const qint64 first = add_invoice(*db, supplier, QStringLiteral("F-1"), 300);
    const qint64 second = add_invoice(*db, supplier, QStringLiteral("F-2"), 200);
    container->check_service->create_plan(plan_values(supplier, bank, {first, second}, {{"A", 500}}));
    plan({{"Z", 50, 3}}, QStringLiteral("F-3"));
    ChecksPage page(*container);
    // This search would hide cheque A, so filter_by_invoice() has to clear it before A can appear.
    page.search_field()->setText(QStringLiteral("Z"));
    page.filter_by_invoice(second);
    EXPECT_TRUE(page.search_field()->text().isEmpty());
    EXPECT_EQ(page.invoice_filter_button()->text(), "×  فاکتور F-2؛ نمایش همه چکها");
    // A pays two invoices but must give one row, and that row names both.
    ASSERT_EQ(page.table()->rowCount(), 1);
    EXPECT_EQ(page.shown_rows()[0].check.invoice_count, 2);
    EXPECT_TRUE(page.table()->item(0, 6)->text().contains("F-1"));
    EXPECT_TRUE(page.table()->item(0, 6)->text().contains("F-2"));
    page.clear_invoice_filter();
    EXPECT_TRUE(page.invoice_filter_button()->isHidden());
    EXPECT_EQ(page.table()->rowCount(), 2);
}

TEST_F(ChequesPageTest, CalendarTurnsMonthsAcrossTheYearAndCountsEveryChequeOfADay)
{
    plan({{"A", 100, 0}, {"B", 200, 0}}, QStringLiteral("F-1"));
    // B is returned but still counts in the calendar, so today shows 2.
    container->check_service->update_status(id_of("B"), "returned", CheckStatusDetails{.return_notes = "x"});
    CheckCalendarDialog calendar(container->check_service);
    const LocalDateKey today = today_local_key();
    QPushButton* day = calendar.day_button(today.day);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->text().split('\n').value(1), "۲ چک");
    EXPECT_EQ(day->property("urgency").toString(), "today");
    // Both cheques are due today, so another day's button is disabled. Day 2 is used when today is
    // the 1st.
    EXPECT_FALSE(calendar.day_button(today.day == 1 ? 2 : 1)->isEnabled());
    // Stepping back from month 1 must change the year as well. 1403 is a leap year in the Solar
    // Hijri calendar, so its last month has a day 30.
    calendar.show_month(1404, 1);
    calendar.previous_month();
    EXPECT_EQ(calendar.month_title()->text(), "اسفند ۱۴۰۳");
    EXPECT_EQ(calendar.day_button(30)->text(), "۳۰");
    calendar.next_month();
    EXPECT_EQ(calendar.shown_year(), 1404);
    EXPECT_EQ(calendar.shown_month(), 1);
}

}  // namespace
