/*
 * Drives a real ReportsPage over a small store and checks what its cards, notes, tables and
 * dialogs show. The fixture pins the clock, writes the books and builds the container; a test then
 * makes a page and waits until it is ready, because the reports are computed by a worker. From
 * there it changes filters, sorts tables or emits double clicks, and compares the widgets with
 * literal texts or with the page's current report. Modal dialogs are read through a timer started
 * beforehand, and warnings are caught through the UI seams. The clock override and the seams
 * outlast a page, so they are reset after each test.
 */
#include "ui/reports/reports_page.h"

#include "app/application/app_container.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/checks/check_details_dialog.h"
#include "ui/reports/report_dialogs.h"
#include "ui/reports/report_rows.h"
#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"
#include "ui/widgets/ui_seams.h"

#include "reports_page_books.h"
#include "support/catalog_builders.h"
#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"
#include "ui/reports/report_page_waits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <variant>

namespace {

// The date is converted once and captured by value, so each reading of the clock gives 10:00 on
// that Jalali day until the override is replaced or cleared.
void pin_today(int year, int month, int day)
{
    const QDate date = JALALI().dateFromParts(year, month, day);
    set_clock_override([date] { return QDateTime(date, QTime(10, 0)); });
}

QString field_text(QDateEdit* editor) { return local_date_text(editor->date()); }

// Runs `open` (which shows a modal dialog) and hands the dialog to `inspect` before closing it.
template <class Dialog>
bool inspect_modal(const std::function<void()>& open, const std::function<void(Dialog*)>& inspect)
{
    bool seen = false;
    // The timer has to be queued before open() runs, since open() blocks in the dialog's own event
    // loop and the timer fires inside that loop. Dialog must name the type that open() really
    // shows: with another type the cast gives null, nothing is inspected and seen stays false.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            seen = true;
            inspect(dialog);
            // Closing the dialog lets open() return. The callers copy texts out during inspect and
            // do not keep the dialog pointer.
            dialog->reject();
        }
    });
    open();
    return seen;
}

class ReportsPageTest : public ::testing::Test {
protected:
    // The clock is pinned before anything can ask for today, and the books are written before the
    // container is built over the same database. The connection is local, so it is gone before a
    // test makes its page.
    void SetUp() override
    {
        pin_today(1403, 3, 20);
        db = shared_store(QStringLiteral("reports-page"));
        Connection c = db->connect();
        books = write_reports_page_books(c);
        container = std::make_unique<AppContainer>(db, std::make_shared<const UserSession>(session_of("owner")));
    }

    void TearDown() override
    {
        set_clock_override({});
        reset_ui_seams();
    }

    // Members are destroyed in reverse order, so the container goes before this pointer to the
    // database it was built on.
    std::shared_ptr<Database> db;
    std::unique_ptr<AppContainer> container;
    ReportsPageBooks books;
};

TEST_F(ReportsPageTest, FrameTabsAndPresetsUnderTheDayOfTheFile)
{
    // Replaces the day set by SetUp. It must come before the page is made, as the page's first
    // date range starts from today: 1404/01/01 to 1404/01/10.
    pin_today(1404, 1, 10);
    ReportsPage page(*container);
    wait_until_ready(page);
    QStringList titles;
    for (int i = 0; i < page.tabs()->count(); ++i) titles << page.tabs()->tabText(i);
    EXPECT_EQ(titles, QStringList({"وضعیت مالی", "خرید و شرکتها", "گزارش چکها", "گزارش فروش", "گزارش بیمهها",
                                   "گزارش هزینهها", "وام و تسهیلات", "مالک و شرکا", "سود و زیان مدیریتی"}));
    EXPECT_EQ(field_text(page.from_edit()), QStringLiteral("۱۴۰۴/۰۱/۰۱"));
    EXPECT_EQ(field_text(page.to_edit()), QStringLiteral("۱۴۰۴/۰۱/۱۰"));
    EXPECT_FALSE(page.from_edit()->isEnabled());
    // Kept to compare pointers later. Holding it also keeps the old set alive, so a new set cannot
    // reuse its address and pass for the same one.
    const auto shown = page.current_report();
    ASSERT_TRUE(shown);

    page.preset_box()->setCurrentIndex(1);  // "ماه گذشته" across the leap Esfand of 1403
    EXPECT_EQ(field_text(page.from_edit()), QStringLiteral("۱۴۰۳/۱۲/۰۱"));
    EXPECT_EQ(field_text(page.to_edit()), QStringLiteral("۱۴۰۳/۱۲/۳۰"));
    page.preset_box()->setCurrentIndex(2);  // "امسال"
    EXPECT_EQ(field_text(page.from_edit()), QStringLiteral("۱۴۰۴/۰۱/۰۱"));
    EXPECT_EQ(field_text(page.to_edit()), QStringLiteral("۱۴۰۴/۰۱/۱۰"));
    EXPECT_FALSE(page.to_edit()->isEnabled());
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(page.current_report(), shown);  // a preset computes nothing
    EXPECT_EQ(page.financial_as_of()->text(), QStringLiteral("وضعیت تا پایان ۱۴۰۴/۰۱/۱۰"));

    // The custom range unlocks both date fields and keeps the dates the preset left there, here
    // those of this year up to today.
    page.preset_box()->setCurrentIndex(4);  // "بازه دلخواه"
    EXPECT_TRUE(page.from_edit()->isEnabled());
    EXPECT_TRUE(page.to_edit()->isEnabled());
    EXPECT_EQ(field_text(page.from_edit()), QStringLiteral("۱۴۰۴/۰۱/۰۱"));

    page.apply_button()->click();
    EXPECT_TRUE(page.busy());
    EXPECT_FALSE(page.filter_card()->isEnabled());  // while the worker computes
    wait_until_ready(page);
    EXPECT_TRUE(page.filter_card()->isEnabled());
    EXPECT_TRUE(page.from_edit()->isEnabled());
    // The applied range is the same as the first one, 1404/01/01 to 1404/01/10, so a different
    // pointer shows that applying computes again even when no date has changed.
    EXPECT_NE(page.current_report(), shown);
}

TEST_F(ReportsPageTest, AStartAfterTheEndWarnsAndLeavesTheTabsAsTheyWere)
{
    ReportsPage page(*container);
    wait_until_ready(page);
    const auto shown = page.current_report();
    QString warned;
    // The seam stands in for the message box, which would otherwise block the test. Title and text
    // are joined with a bar so that one comparison covers both.
    ui_seams().warning = [&](QWidget*, const QString& title, const QString& text) { warned = title + "|" + text; };
    page.preset_box()->setCurrentIndex(4);
    page.from_edit()->setDate(JALALI().dateFromParts(1403, 3, 15));
    page.to_edit()->setDate(JALALI().dateFromParts(1403, 3, 1));
    page.apply_button()->click();
    // Nothing should be running here. Were a computation started by mistake, this wait would let
    // it finish and the pointer check below would catch it.
    wait_until_ready(page);
    EXPECT_EQ(warned, QStringLiteral("گزارش|تاریخ شروع نمیتواند بعد از تاریخ پایان باشد."));
    EXPECT_EQ(page.current_report(), shown);
    EXPECT_EQ(page.financial_as_of()->text(), QStringLiteral("وضعیت تا پایان ۱۴۰۳/۰۳/۲۰"));
    EXPECT_EQ(page.suppliers_table()->row_count(), 2);
}

TEST_F(ReportsPageTest, FinancialPositionAndTheSupplierRanking)
{
    ReportsPage page(*container);
    wait_until_ready(page);
    EXPECT_EQ(page.financial_as_of()->text(), QStringLiteral("وضعیت تا پایان ۱۴۰۳/۰۳/۲۰"));
    QLabel* net = page.financial_card(QStringLiteral("net_financial_position"))->value;
    EXPECT_EQ(net->property("state").toString(), QStringLiteral("negative"));  // 1,000,000 held, more owed
    // An unset dynamic property reads back as an invalid QVariant, so this says the card carries
    // no state at all, not an empty one.
    EXPECT_FALSE(page.financial_card(QStringLiteral("liquid_assets"))->value->property("state").isValid());
    // The opening balance of 1,000,000 is the whole figure; the claim receipt and the cleared
    // cheque in the books are not expected to change it.
    EXPECT_EQ(page.financial_card(QStringLiteral("liquid_assets"))->value->text(), QStringLiteral("۱٬۰۰۰٬۰۰۰ ریال"));
    EXPECT_EQ(page.financial_table(0)->text_at(0, 3), QStringLiteral("۱۰۰.۰٪"));

    ReportTable* suppliers = page.suppliers_table();
    ASSERT_EQ(suppliers->row_count(), 2);
    EXPECT_EQ(suppliers->text_at(0, 1), QStringLiteral("پخش البرز"));
    // Purchases fell from 6,250,000 (A-0) to 5,000,000 (A-1): -1,250,000 / 6,250,000 is -20.0%.
    EXPECT_EQ(suppliers->text_at(0, 9), QStringLiteral("▼ ۲۰.۰٪"));
    // With no purchases in the previous period there is nothing to divide by, so words take the
    // place of a percentage.
    EXPECT_EQ(suppliers->text_at(1, 9), QStringLiteral("دوره قبل: بدون خرید"));
    EXPECT_EQ(page.purchase_overdue_note()->property("state").toString(), QStringLiteral("ok"));

    // After a re-sort the double click opens the supplier of the row under it.
    suppliers->sortByColumn(3, Qt::AscendingOrder);  // smallest purchase total first
    EXPECT_EQ(suppliers->text_at(0, 1), QStringLiteral("پخش بهار"));
    QString title, subtitle;
    QStringList invoices;  // read for the dialog when it opens
    EXPECT_TRUE(inspect_modal<PurchaseCompanyDialog>(
        [&] { Q_EMIT suppliers->doubleClicked(suppliers->model()->index(0, 5)); },
        [&](PurchaseCompanyDialog* d) {
            title = d->windowTitle();
            subtitle = d->subtitle()->text();
            for (int row = 0; row < d->table()->row_count(); ++row) invoices << d->table()->text_at(row, 0);
        }));
    // B-2 belongs to the same supplier but is dated 1403/01/02, outside the range, so the dialog
    // leaves it out.
    EXPECT_EQ(invoices, QStringList({QStringLiteral("B-1")}));
    EXPECT_EQ(title, QStringLiteral("جزئیات خرید از پخش بهار"));
    EXPECT_EQ(subtitle, QStringLiteral("۱ فاکتور • خرید ۳٬۰۰۰٬۰۰۰ ریال • مانده ۳٬۰۰۰٬۰۰۰ ریال"));

    // Unticking the box takes effect through the apply button. Both rows are checked afterwards
    // because they read the same, whichever order the table has after the refresh.
    page.compare_box()->setChecked(false);
    page.apply_button()->click();
    wait_until_ready(page);
    EXPECT_EQ(suppliers->text_at(0, 9), QStringLiteral("مقایسه غیرفعال"));
    EXPECT_EQ(suppliers->text_at(1, 9), QStringLiteral("مقایسه غیرفعال"));
    EXPECT_TRUE(page.current_report()->overview.comparison.empty());
    EXPECT_EQ(page.purchase_card(QStringLiteral("purchases"))->hint->text(), QStringLiteral("۲ فاکتور در بازه"));
}

// A shown page builds its other tabs in the pauses of the event loop, and
// they hold the reports without a visit; a visit finds the same widgets.
TEST_F(ReportsPageTest, HiddenTabsAreBuiltInThePausesWithTheReports)
{
    ReportsPage page(*container);
    // A tab counts as built once it has a ReportTable among its children. Looking for children
    // does not visit the tab, so the check itself cannot cause the building.
    const auto tables_of = [&](int tab) { return page.tabs()->widget(tab)->findChildren<ReportTable*>(); };
    QApplication::processEvents();
    EXPECT_TRUE(tables_of(8).isEmpty());  // not while hidden
    page.resize(1366, 768);
    page.show();
    wait_until_ready(page);
    // Waits about two seconds at most for the last tab. The loop below then checks the tabs before
    // it as well, while the current index is still 0.
    for (int i = 0; i < 200 && tables_of(8).isEmpty(); ++i) QTest::qWait(10);
    EXPECT_EQ(page.tabs()->currentIndex(), 0);
    for (int tab = 1; tab < page.tabs()->count(); ++tab) EXPECT_FALSE(tables_of(tab).isEmpty()) << tab;
    ASSERT_FALSE(tables_of(2).isEmpty());
    ReportTable* cheques = tables_of(2).front();
    ASSERT_GT(page.current_report()->check_report.period_rows.size(), 0u);
    EXPECT_EQ(std::size_t(cheques->row_count()), page.current_report()->check_report.period_rows.size());
    // The accessor must return the table built in the background, before the visit and after it; a
    // second table would leave this pointer stale.
    EXPECT_EQ(page.check_table(), cheques);
    page.tabs()->setCurrentIndex(2);
    EXPECT_EQ(page.check_table(), cheques);
    EXPECT_EQ(page.check_table()->text_at(0, 0), cheques->report_model()->row_at(0).cells[0].text);
}

// A hidden tab's widgets come in one pause and its reports in the next; a
// visit between the two finds the tab whole. A slow machine can run both
// pauses in one turn of the loop, so a fresh page is tried until one shows
// the tab between them.
TEST_F(ReportsPageTest, AVisitBetweenATabsTwoPausesFindsItFilled)
{
    bool seen_between = false;
    // Each attempt uses a new page, because a page whose tab is already filled cannot show the
    // state between the pauses again.
    for (int attempt = 0; attempt < 20 && !seen_between; ++attempt) {
        ReportsPage page(*container);
        const auto tables_of = [&](int tab) { return page.tabs()->widget(tab)->findChildren<ReportTable*>(); };
        page.resize(1366, 768);
        page.show();
        wait_until_ready(page);
        // WaitForMoreEvents sleeps until something arrives and then handles it, so the test can
        // look after each turn of the loop. A timed wait such as qWait could run through both
        // pauses before the check.
        for (int i = 0; i < 2000 && tables_of(2).isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_FALSE(tables_of(2).isEmpty());
        ReportTable* cheques = tables_of(2).front();
        if (cheques->row_count() != 0) continue;  // both pauses ran at once
        seen_between = true;
        page.tabs()->setCurrentIndex(2);
        // No events are processed between the visit and this check, so the four rows must have
        // been filled in by the tab change itself.
        EXPECT_EQ(cheques->row_count(), 4);
        EXPECT_EQ(page.check_table(), cheques);
        EXPECT_EQ(page.check_card(QStringLiteral("period_amount"))->hint->text(), QStringLiteral("۴ فقره"));
    }
    // Without this the test would pass when all twenty attempts were skipped and nothing had been
    // checked.
    EXPECT_TRUE(seen_between) << "no page showed the tab made and not yet filled";
}

// After a refresh the shown tab changes at once and the built hidden ones in
// the pauses that follow, the page shown or not; then no table keeps the
// earlier reports alive.
TEST_F(ReportsPageTest, ARefreshReachesTheHiddenTabsAndLetsTheEarlierReportsGo)
{
    ReportsPage page(*container);
    const auto tables_of = [&](int tab) { return page.tabs()->widget(tab)->findChildren<ReportTable*>(); };
    page.resize(1366, 768);
    page.show();
    wait_until_ready(page);
    for (int i = 0; i < 200 && tables_of(8).isEmpty(); ++i) QTest::qWait(10);
    ASSERT_FALSE(tables_of(2).isEmpty());
    ReportTable* cheques = tables_of(2).front();
    ASSERT_GT(cheques->row_count(), 0);

    // The same page and the same table go through both rounds, so the second also shows that a
    // hidden page still updates its built tabs.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        page.setVisible(shown);
        // A weak pointer does not keep the set alive. It expires when the last owner lets go,
        // which is what the test waits for.
        std::weak_ptr<const ReportSet> earlier = page.current_report();
        page.preset_box()->setCurrentIndex(page.preset_box()->findData(QStringLiteral("custom")));
        // The cheques fall due on days 1 to 4 of the month, so a start on day 1 takes in all four
        // and a start on day 3 leaves numbers 3 and 4.
        page.from_edit()->setDate(key_to_date({1403, 3, shown ? 1 : 3}));  // four cheques, then two
        page.to_edit()->setDate(key_to_date({1403, 3, 20}));
        page.refresh();
        wait_until_ready(page);
        // Being ready means the computation is over, not that the hidden tabs have moved to the
        // new set. That happens in later turns of the loop, so the row counts are read after this
        // wait.
        for (int i = 0; i < 200 && !earlier.expired(); ++i) QTest::qWait(10);
        EXPECT_TRUE(earlier.expired());
        EXPECT_EQ(cheques->row_count(), shown ? 4 : 2);
        EXPECT_EQ(std::size_t(cheques->row_count()), page.current_report()->check_report.period_rows.size());
    }
}

TEST_F(ReportsPageTest, SalesCashControlAndTheDayDialog)
{
    ReportsPage page(*container);
    wait_until_ready(page);
    // The morning shift took 1,000,000 in cash and closed with 900,000, which is the 100,000
    // short. The other sales close with what they took, so the surplus is 0.
    EXPECT_EQ(page.sales_cash_note()->text(),
              QStringLiteral("کنترل صندوق: کسری تجمیعی ۱۰۰٬۰۰۰ ریال • اضافه تجمیعی ۰ ریال • خالص اختلاف ") +
                  rials(-100'000));
    EXPECT_EQ(page.sales_cash_note()->property("state").toString(), QStringLiteral("warning"));
    EXPECT_EQ(page.sales_card(QStringLiteral("net_sales"))->hint->text(), QStringLiteral("دوره قبل فاقد داده است"));

    ReportTable* days = page.sales_daily_table();
    // Four sales make three rows, because both shifts of 03/10 fall into one day.
    ASSERT_EQ(days->row_count(), 3);
    EXPECT_EQ(days->text_at(0, 0), QStringLiteral("۱۴۰۳/۰۳/۱۴"));  // newest first
    // 03/10 has 1,500,000 against 300,000 on each of the other two days, so the first row is
    // certain although the others tie. By date that day was last, so the dialog has to follow the
    // sorted row.
    days->sortByColumn(7, Qt::DescendingOrder);                    // largest net sales first
    QString title, subtitle, first_kind;
    EXPECT_TRUE(inspect_modal<SalesDayReportDialog>(
        [&] { Q_EMIT days->doubleClicked(days->model()->index(0, 2)); },
        [&](SalesDayReportDialog* d) {
            title = d->windowTitle();
            subtitle = d->subtitle()->text();
            first_kind = d->table()->item(0, 0)->text();
        }));
    EXPECT_EQ(title, QStringLiteral("جزئیات فروش ۱۴۰۳/۰۳/۱۰"));
    EXPECT_EQ(subtitle, QStringLiteral("۲ ثبت • فروش خالص ۱٬۵۰۰٬۰۰۰ ریال • اختلاف صندوق ") + rials(-100'000));
    EXPECT_EQ(first_kind, QStringLiteral("شیفتی"));
}

TEST_F(ReportsPageTest, ChequesSortByStatusRankAndKeepTheirRows)
{
    ReportsPage page(*container);
    wait_until_ready(page);
    ReportTable* checks = page.check_table();
    ASSERT_EQ(checks->row_count(), 4);
    EXPECT_EQ(checks->text_at(0, 0), QStringLiteral("1"));  // by due date
    checks->sortByColumn(6, Qt::AscendingOrder);
    QStringList statuses;
    // The key of a row is its index in the report's unsorted rows. Reading the status through it
    // checks both the order and that a sorted row still leads to its own cheque.
    for (int row = 0; row < checks->row_count(); ++row)
        statuses << page.current_report()->check_report.period_rows[std::size_t(checks->key_at(row))].check.status;
    // This order is neither alphabetical nor the one the cheques were written in, so only a rank
    // for each status can give it.
    EXPECT_EQ(statuses, QStringList({"waiting", "delivered", "returned", "cleared"}));
    EXPECT_EQ(page.check_card(QStringLiteral("period_amount"))->hint->text(), QStringLiteral("۴ فقره"));
}

// The report keeps only what the cheque table shows; a row opens the details
// of the whole cheque, its delivery fields and notes among them.
TEST_F(ReportsPageTest, AChequeRowOpensTheWholeCheque)
{
    {
        // The inner block ends the connection before the page reads the store. Cheque 4 is the one
        // written with the status delivered.
        Connection c = db->connect();
        c.execute(QStringLiteral("UPDATE invoice_checks SET delivery_date = ?, recipient_name = ?, delivery_notes = ?"
                                 " WHERE check_number = '4'"),
                  jdate(1403, 3, 2), QStringLiteral("نماینده پخش"), QStringLiteral("تحویل حضوری"));
    }
    ReportsPage page(*container);
    wait_until_ready(page);
    ReportTable* checks = page.check_table();
    int row = 0;
    while (row < checks->row_count() && checks->text_at(row, 0) != QStringLiteral("4")) ++row;
    // When no row has the number, row ends up equal to the row count, and stopping here avoids a
    // double click on a row that does not exist.
    ASSERT_LT(row, checks->row_count());
    QStringList values;
    QString notes;
    EXPECT_TRUE(inspect_modal<CheckDetailsDialog>(
        [&] { Q_EMIT checks->doubleClicked(checks->model()->index(row, 1)); },
        [&](CheckDetailsDialog* d) {
            for (const QLabel* label : d->findChildren<QLabel*>(QStringLiteral("checkDetailValue"))) values << label->text();
            notes = d->notes_label()->text();
        }));
    EXPECT_TRUE(values.contains(QStringLiteral("تحویلگیرنده:  نماینده پخش"))) << values.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(values.contains(QStringLiteral("تاریخ تحویل:  ") + jdate(1403, 3, 2)));
    // The account is named with the word for bank in front, which the label already says, so the
    // value shows the name without it.
    EXPECT_TRUE(values.contains(QStringLiteral("بانک:  ملت")));
    EXPECT_EQ(notes, QStringLiteral("توضیحات: تحویل حضوری"));
}

// A sort reads each row's value without making its text: it is the cell's own.
TEST_F(ReportsPageTest, TheLargeTablesSortByTheValuesTheirCellsShow)
{
    ReportsPage page(*container);
    wait_until_ready(page);
    const PreparedTables prepared = prepare_tables(page.current_report());
    // The flag marks the tables that must have rows with these books, so that their loops cannot
    // pass by checking nothing. The others may be empty and are compared for whatever rows they
    // have.
    const std::tuple<const char*, const ReportRowView*, bool> views[] = {
        {"checks", &prepared.checks, true},         {"sales days", &prepared.sales_days, true},
        {"terminal days", &prepared.terminal_days, false}, {"upcoming", &prepared.upcoming, false},
        {"claims", &prepared.claims, true},         {"expenses", &prepared.expenses, false},
    };
    for (const auto& [name, view, filled] : views) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(view->source);
        if (filled) EXPECT_GT(view->source->size(), 0u);
        for (std::size_t row = 0; row < view->source->size(); ++row)
            for (int column = 0; column < 12; ++column) {
                ReportCell cell = view->source->cell(row, column);
                // A cell holding monostate has no sort value of its own and sorts by its text. The
                // source's short way to a sort value must give the same result, or the rows would
                // be ordered by something other than what they show.
                const ReportSortValue shown = std::holds_alternative<std::monostate>(cell.sort_value)
                                                  ? ReportSortValue(cell.text)
                                                  : cell.sort_value;
                EXPECT_TRUE(view->source->sort_value(row, column) == shown) << "row " << row << ", column " << column;
            }
    }
}

TEST_F(ReportsPageTest, InsuranceCardsClaimsAndTheClaimDialog)
{
    ReportsPage page(*container);
    wait_until_ready(page);
    EXPECT_EQ(page.insurance_card(QStringLiteral("registered_amount"))->value->text(), QStringLiteral("۳۰۰٬۰۰۰ ریال"));
    // The previous period had no claims: no change is shown.
    EXPECT_EQ(page.insurance_card(QStringLiteral("registered_amount"))->hint->text(), QStringLiteral("۲ مورد"));
    // The expected text is made from the report's own rate, so this checks that the card shows
    // that figure, not how the rate is calculated.
    EXPECT_EQ(page.insurance_card(QStringLiteral("collection_rate"))->value->text(),
              percent_text(page.current_report()->insurance_report.collection_rate));
    EXPECT_TRUE(page.insurance_insight_note()->text().startsWith(QStringLiteral("هنوز مطالبه تسویهشدهای وجود ندارد   •   ")));

    ReportTable* claims = page.insurance_table(QStringLiteral("claims"));
    ASSERT_EQ(claims->row_count(), 2);
    // 100,000 comes before 200,000, which puts the claim without a due date in row 0; its due date
    // and its delay are both dashes.
    claims->sortByColumn(3, Qt::AscendingOrder);  // by amount
    EXPECT_EQ(claims->text_at(0, 1), QStringLiteral("سلامت"));
    EXPECT_EQ(claims->text_at(0, 2), QStringLiteral("—"));
    EXPECT_EQ(claims->text_at(0, 7), QStringLiteral("—"));
    // Due on 03/15 with today at 03/20 gives five days.
    EXPECT_EQ(claims->text_at(1, 7), QStringLiteral("۵ روز"));
    claims->sortByColumn(2, Qt::AscendingOrder);  // no due date sorts as the latest
    EXPECT_EQ(claims->text_at(1, 1), QStringLiteral("سلامت"));

    QString title, info;
    // Starts at -1 so that a callback that never ran cannot be taken for a claim with no receipts.
    int receipts = -1;
    EXPECT_TRUE(inspect_modal<InsuranceClaimDialog>(
        [&] { Q_EMIT claims->doubleClicked(claims->model()->index(0, 4)); },
        [&](InsuranceClaimDialog* d) {
            title = d->windowTitle();
            info = d->info()->text();
            receipts = d->table()->row_count();
        }));
    EXPECT_EQ(title, QStringLiteral("جزئیات مطالبه تأمین اجتماعی"));
    EXPECT_EQ(info, QStringLiteral("مبلغ مطالبه: ۲۰۰٬۰۰۰ ریال   •   وصولشده: ۵۰٬۰۰۰ ریال   •   مانده: ۱۵۰٬۰۰۰ ریال"));
    EXPECT_EQ(receipts, 1);
}

TEST_F(ReportsPageTest, ExpenseWarningDetailAndAnAttachmentOutsideItsFolder)
{
    // The file really exists, so the warning expected at the end comes from where it lies and not
    // from its absence.
    const QString outside = make_temp_folder(QStringLiteral("elsewhere")) + QStringLiteral("/receipt.png");
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        Connection c = db->connect();
        insert_expense(c, books.bank, {.category = QStringLiteral("اجاره"), .amount = 400'000, .date = jdate(1403, 3, 8),
                                       .attachment_path = outside});
        insert_expense(c, books.bank, {.category = QStringLiteral("متفرقه"), .amount = 70'000, .date = jdate(1403, 3, 9),
                                       .type = QStringLiteral("unclassified")});
    }
    ReportsPage page(*container);
    wait_until_ready(page);
    EXPECT_EQ(page.expense_card(QStringLiteral("pnl_total"))->hint->text(), QStringLiteral("۲ رکورد"));
    // The page is never shown, so isVisible() would be false for any of its widgets. isHidden()
    // tells whether the note itself was hidden.
    EXPECT_FALSE(page.expense_warning_note()->isHidden());
    EXPECT_EQ(page.expense_warning_note()->text(),
              QStringLiteral("هشدار حسابداری: ۱ هزینه به مبلغ ۷۰٬۰۰۰ ریال هنوز نوع گردش مشخص ندارد و در هزینه مؤثر بر سود "
                             "منظور نشده است."));

    ReportTable* detail = page.expense_table(QStringLiteral("detail"));
    ASSERT_EQ(detail->row_count(), 2);
    EXPECT_EQ(detail->text_at(0, 0), QStringLiteral("۱۴۰۳/۰۳/۰۹"));  // latest first
    EXPECT_EQ(detail->text_at(1, 7), QStringLiteral("دارد"));
    QString title, warned;
    ui_seams().warning = [&](QWidget*, const QString& t, const QString& text) { warned = t + "|" + text; };
    // Reports success without opening anything. If the dialog did try to open the file, no warning
    // would be recorded and the last check would fail.
    ui_seams().open_url = [](const QUrl&) { return true; };
    EXPECT_TRUE(inspect_modal<reports::ExpenseReportDialog>(
        [&] { Q_EMIT detail->doubleClicked(detail->model()->index(1, 0)); },
        [&](reports::ExpenseReportDialog* d) {
            title = d->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text();
            // A failed ASSERT leaves only this lambda, so inspect_modal still rejects the dialog
            // and the test does not hang.
            ASSERT_TRUE(d->attachment_button());
            d->open_attachment();  // a file outside the attachments folder is not opened
        }));
    EXPECT_EQ(title, QStringLiteral("اجاره"));  // no description: the category
    EXPECT_EQ(warned, QStringLiteral("پیوست|فایل پیوست پیدا نشد."));
}

}  // namespace
