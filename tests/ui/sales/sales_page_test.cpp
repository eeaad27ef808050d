/*
 * Stores sales through the service, builds the page over them and reads its table, pager and
 * totals line back. Whole days take one table row, while a shift day takes a header row followed
 * by its shifts, so row numbers in the checks depend on both kinds. Sales must be stored before
 * the page is built, because the tests do not ask it to reload. Where a command opens a dialog or
 * asks a question, the answer is set beforehand through the fixture.
 */
#include "ui/sales/sales_page.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "ui/widgets/list_tools.h"
#include "ui/sales/sales_dialog.h"
#include "ui/sales/sales_screens_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

using SalesPageList = SalesScreens;

// Pads month and day to two digits, so day(4, 5) gives 1403/04/05.
QString day(int month, int d) { return QStringLiteral("1403/%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')); }

// Twenty whole days in month 4 and five shift days of three shifts in month 5 (the newest, so page one).
void store_month_of_sales(SalesService& sales, const SalesBooks& b)
{
    // Twenty days of 1,000 give 20,000 in cash.
    for (int d = 1; d <= 20; ++d) sales.create(whole_day(day(4, d), 1'000, b.cash));
    // Five days of three shifts at 100 give 1,500, which brings the cash total to 21,500 over 35
    // records.
    for (int d = 1; d <= 5; ++d) {
        std::vector<DailySaleValues> shifts;
        for (const char* name : {"صبح", "عصر", "شب"}) {
            DailySaleValues s = shift_of(day(5, d), QString::fromUtf8(name));
            s.cash_sales = 100;
            s.cash_account_id = b.cash;
            s.operator_name = QStringLiteral("رضا");
            shifts.push_back(s);
        }
        // One batch for each day, with the shifts in the order morning, evening, night.
        sales.create_many(shifts);
    }
}

TEST_F(SalesPageList, EmptyBooksShowNoRowsNoPagerAndZeroTotals)
{
    SalesPage page(sales, accounts);
    EXPECT_EQ(page.table()->rowCount(), 0);
    EXPECT_TRUE(page.pager()->isHidden());
    EXPECT_EQ(page.totals()->text(), QStringLiteral("نقدی: ۰   •   کارتخوان: ۰   •   بیمه: ۰   •   تخفیف: ۰   •   "
                                                    "برگشت: ۰   •   فروش خالص: ۰ ریال"));
}

// A shift day is one paged entry; the totals cover every kept record, not one page.
TEST_F(SalesPageList, ShiftDaysCountAsOneEntryAndTotalsCoverEveryKeptRecord)
{
    store_month_of_sales(*sales, books);
    SalesPage page(sales, accounts);
    // Twenty whole days and five shift days make 25 entries, although 35 records are stored.
    EXPECT_EQ(page.pager()->total_items(), 25);
    EXPECT_EQ(page.pager()->page_count(), 2);
    // Page one holds 20 entries: five shift days of 1 + 3 rows make 20 rows, and 15 whole days
    // bring it to 35. The other five whole days are on page two.
    ASSERT_EQ(page.table()->rowCount(), 35);
    EXPECT_EQ(page.table()->item(0, 1)->text(), QStringLiteral("▦  روز شیفتی  •  ۳ شیفت"));
    // The header row sums its shifts: 3 × 100 = 300.
    EXPECT_EQ(page.table()->item(0, 2)->text(), QStringLiteral("۳۰۰ ریال"));
    EXPECT_TRUE(page.table()->isRowHidden(1));
    // The night shift was stored last in its batch and is listed first.
    EXPECT_EQ(page.table()->item(1, 1)->text(), QStringLiteral("↳  شیفت زیرمجموعه: شب"));
    // Sorting rows one by one would part the shifts from their header, so it stays off while a
    // page holds a group.
    EXPECT_FALSE(page.table()->isSortingEnabled());
    const QString all_totals = QStringLiteral("نقدی: ۲۱٬۵۰۰   •   کارتخوان: ۰   •   بیمه: ۰   •   تخفیف: ۰   •   "
                                              "برگشت: ۰   •   فروش خالص: ۲۱٬۵۰۰ ریال");
    EXPECT_EQ(page.totals()->text(), all_totals);

    // The same call opens a closed group and closes an open one; the second call below hides the
    // rows again.
    page.toggle_shift_group(0, page.toggle_button(0));
    EXPECT_FALSE(page.table()->isRowHidden(1));
    EXPECT_EQ(page.table()->rowHeight(1), 42);
    EXPECT_EQ(page.table()->rowHeight(0), 48);
    page.toggle_shift_group(0, page.toggle_button(0));
    EXPECT_TRUE(page.table()->isRowHidden(3));
    EXPECT_EQ(page.toggle_button(0)->toolTip(), QStringLiteral("نمایش ۳ شیفت زیرمجموعه"));

    page.pager()->next()->click();
    EXPECT_EQ(page.table()->rowCount(), 5);
    // Turning the page changes the rows but not the totals.
    EXPECT_EQ(page.totals()->text(), all_totals);
    EXPECT_TRUE(page.table()->isSortingEnabled());  // whole days only
}

TEST_F(SalesPageList, SearchAndFiltersKeepTheirRecordsAndTheTotalsFollow)
{
    store_month_of_sales(*sales, books);
    DailySaleValues night = shift_of(day(5, 6), QStringLiteral("شب"));
    // Both shifts carry no cash, so this sixth shift day adds an entry without changing the sums.
    sales->create_many({night, shift_of(day(5, 6), QStringLiteral("صبح ویژه"))});
    SalesPage page(sales, accounts);

    page.search()->setText(QStringLiteral("ویژه"));
    // One of the day's two shifts matches, so the table shows the header and that shift, and the
    // header counts only what was kept.
    ASSERT_EQ(page.table()->rowCount(), 2);
    EXPECT_EQ(page.table()->item(0, 1)->text(), QStringLiteral("▦  روز شیفتی  •  ۱ شیفت"));

    // Cleared first, so the counts below depend on the kind filter alone.
    page.search()->clear();
    page.kind_filter()->setCurrentIndex(1);  // whole days only
    EXPECT_EQ(page.pager()->total_items(), 20);
    EXPECT_TRUE(page.totals()->text().startsWith(QStringLiteral("نقدی: ۲۰٬۰۰۰   •")));
    // Index 2 keeps shift days: five from the stored month and the one added above, still 1,500 in
    // cash.
    page.kind_filter()->setCurrentIndex(2);
    EXPECT_EQ(page.pager()->total_items(), 6);
    EXPECT_TRUE(page.totals()->text().startsWith(QStringLiteral("نقدی: ۱٬۵۰۰   •")));
}

TEST_F(SalesPageList, PeriodFiltersCompareWithTodaysJalaliDate)
{
    // Fixes today at 1403/04/05, a day that has one sale and lies in the month of the twenty whole
    // days.
    set_clock_override([] { return QDateTime(JALALI().dateFromParts(1403, 4, 5), QTime(10, 0)); });
    store_month_of_sales(*sales, books);
    SalesPage page(sales, accounts);
    page.period_filter()->setCurrentIndex(1);
    EXPECT_EQ(page.pager()->total_items(), 1);
    EXPECT_EQ(page.table()->item(0, 0)->text(), QStringLiteral("۱۴۰۳/۰۴/۰۵"));
    // Index 2 keeps the current Jalali month, so the five shift days of month 5 drop out and
    // twenty entries remain.
    page.period_filter()->setCurrentIndex(2);
    EXPECT_EQ(page.pager()->total_items(), 20);
    // The override outlives the page, so it is cleared here; the fixture's TearDown only resets
    // the UI seams.
    set_clock_override({});
}

TEST_F(SalesPageList, AmountColumnsSortByValue)
{
    // The amounts tell the two orders apart: as text they would come out 10,000, 800, 9,000, and
    // by value 800, 9,000, 10,000.
    for (const auto& [d, cash] : {std::pair{1, 9'000}, {2, 10'000}, {3, 800}})
        sales->create(whole_day(day(4, d), cash, books.cash));
    SalesPage page(sales, accounts);
    ASSERT_TRUE(page.table()->isSortingEnabled());
    page.table()->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(page.table()->item(0, 2)->text(), QStringLiteral("۸۰۰ ریال"));
    EXPECT_EQ(page.table()->item(1, 2)->text(), QStringLiteral("۹٬۰۰۰ ریال"));
    EXPECT_EQ(page.table()->item(2, 2)->text(), QStringLiteral("۱۰٬۰۰۰ ریال"));
}

TEST_F(SalesPageList, AddingAShiftToADayClearsTheFiltersAndOpensThatDay)
{
    store_month_of_sales(*sales, books);
    // Set before the command runs, because the page opens its dialog inside add_shift_to_day. The
    // reference cast throws if some other dialog turns up.
    answer_with([&](QDialog& dialog, int) {
        auto& d = dynamic_cast<SalesDialog&>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("افزودن شیفت به فروش ۱۴۰۳/۰۵/۰۳"));
        EXPECT_TRUE(d.shift_mode());
        d.shift_name()->setEditText(QStringLiteral("اضافه"));
        d.accept();
        return d.result();
    });
    SalesPage page(sales, accounts);
    // A filter is set on purpose, to show that the command puts it back to index 0.
    page.kind_filter()->setCurrentIndex(2);
    page.add_shift_to_day(QStringLiteral("۱۴۰۳/۰۵/۰۳"));
    EXPECT_EQ(page.kind_filter()->currentIndex(), 0);
    EXPECT_EQ(sales->list().size(), 36u);
    // 5/5 (rows 0-3), 5/4 (4-7), then 5/3 with four shifts, open
    EXPECT_EQ(page.table()->item(8, 1)->text(), QStringLiteral("▦  روز شیفتی  •  ۴ شیفت"));
    EXPECT_FALSE(page.table()->isRowHidden(9));
    // Row 5 is a shift of 5/4, which stays closed: only the day that received the shift is opened.
    EXPECT_TRUE(page.table()->isRowHidden(5));
}

TEST_F(SalesPageList, DeletingTheLastShiftsOfADayRemovesItsGroupAfterTheQuestion)
{
    sales->create_many({shift_of(day(5, 1), QStringLiteral("صبح"))});
    sales->create(whole_day(day(4, 1)));
    SalesPage page(sales, accounts);
    // Row 0 is the group header, row 1 its one shift and row 2 the whole day, so record_at(1)
    // below is the shift.
    ASSERT_EQ(page.table()->rowCount(), 3);
    // The first attempt answers no and must leave both records in place.
    answer = false;
    page.delete_sale(*page.record_at(1));
    EXPECT_EQ(sales->list().size(), 2u);
    answer = true;
    page.delete_sale(*page.record_at(1));
    EXPECT_EQ(questions.last(), QStringLiteral("حذف فروش|این ثبت فروش و تمام گردشهای مرتبط حذف شود؟"));
    // The header goes with its last shift, and the whole day moves up to row 0.
    ASSERT_EQ(page.table()->rowCount(), 1);
    EXPECT_EQ(page.table()->item(0, 1)->text(), QStringLiteral("روزانه"));
}

// An edit the engine refuses (a closed period) shows the trigger's text under the
// command's title, opens the form again with what was typed, and stores nothing.
TEST_F(SalesPageList, AClosedPeriodRefusalReopensTheEditWithTheTypedValues)
{
    sales->create(whole_day(day(4, 1), 1'000, books.cash));
    // Closed after the sale is stored, so the edit is what gets refused.
    close_period(*books.db, day(4, 1), day(4, 30));
    QString cash_on_reopen;
    answer_with([&](QDialog& dialog, int run) {
        auto& d = dynamic_cast<SalesDialog&>(dialog);
        // Runs are counted from 0, so 1 is the form opened again after the refusal. Rejecting it
        // ends the command, which would otherwise have another answer to save.
        if (run == 1) {
            cash_on_reopen = d.cash()->text();
            return int(QDialog::Rejected);
        }
        d.cash()->setText(QStringLiteral("5000"));
        d.accept();
        return d.result();
    });
    SalesPage page(sales, accounts);
    page.edit_sale(*page.record_at(0));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("ویرایش فروش|فروش مربوط به دوره بسته قابل ویرایش نیست."))) << warnings[0].toStdString();
    // The typed 5000 comes back in the form's own format, while the stored sale keeps its 1,000.
    EXPECT_EQ(cash_on_reopen, QStringLiteral("۵٬۰۰۰ ریال"));
    EXPECT_EQ(sales->list().at(0).cash_sales, 1'000);
}

TEST_F(SalesPageList, AViewerSeesThePageWithoutWriteCommands)
{
    sales->create_many({shift_of(day(5, 1), QStringLiteral("صبح"))});
    sales->create(whole_day(day(4, 1)));
    // Shares the repository with the owner's service, so the same sales are visible and only the
    // guard differs.
    auto viewer = std::make_shared<SalesService>(sales->repository(), guard_of(QStringLiteral("viewer")));
    SalesPage page(viewer, accounts);
    EXPECT_TRUE(page.new_button()->isHidden());
    EXPECT_FALSE(page.receivables_button()->isHidden());
    ASSERT_EQ(page.table()->rowCount(), 3);
    // Column 8 holds the row's buttons. Row 2 is the whole day, where a viewer gets none.
    EXPECT_TRUE(page.table()->cellWidget(2, 8)->findChildren<QPushButton*>().isEmpty());
    EXPECT_EQ(page.table()->cellWidget(0, 8)->findChildren<QPushButton*>().size(), 1);  // the group toggle only
}

}  // namespace
