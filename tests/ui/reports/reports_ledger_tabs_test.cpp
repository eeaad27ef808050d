/*
 * Feeds hand-built reports straight into the page's fill functions and compares the cards, notes
 * and tables with texts worked out from the amounts given here. The fixture first lets the page's
 * own refresh finish, since a result arriving later could replace what a test filled in. Tables
 * are read back in shown order, while a row's key gives its index in the report, so the two
 * together reveal the sorting. Other tests compare rows prepared ahead with those the page sorts
 * itself, open the detail dialogs, measure the tab bar and save pictures.
 */
#include "ui/reports/reports_page.h"

#include "app/application/app_container.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/reports/report_dialogs.h"
#include "ui/reports/report_rows.h"
#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"
#include "ui/widgets/ui_seams.h"

#include "support/catalog_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"
#include "ui/shell/app_startup.h"
#include "ui/reports/report_page_waits.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTableWidget>

#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// Reads from the top row down as sorted at the moment, so comparing the list also checks the
// order.
QStringList column_of(ReportTable* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->row_count(); ++row) texts << table->text_at(row, column);
    return texts;
}

// The row is a position on screen, not an index into the report; after a sort the same number can
// name another row.
QStringList row_of(ReportTable* table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->report_model()->columnCount(); ++column) texts << table->text_at(row, column);
    return texts;
}

// A loss whose figures fit together: sales of 2,000,000 less expenses of 2,500,000 give -500,000,
// and the ratio is 125%. The one expense row holds 2,000,000, so its share is 80% of the expenses
// but would be 100% of net sales, which shows the divisor used.
ProfitLossReport loss_report()
{
    ProfitLossReport r;
    r.net_sales = 2'000'000;
    r.sales_returns = 100'000;
    r.sales_discounts = 50'000;
    r.total_pnl_expenses = 2'500'000;
    r.managerial_result_before_cogs = -500'000;
    r.revenue_rows = {{QStringLiteral("فروش نقدی"), 2'100'000}, {QStringLiteral("مرجوعی"), -100'000}};
    r.expense_type_rows = {{QStringLiteral("operating"), QStringLiteral("هزینه عملیاتی"), 2, 2'000'000}};
    // Each entry holds the current amount, the previous one and the change in percent. From
    // 2,000,000 to 2,500,000 is 25%; a previous amount of zero has no percentage, hence the empty
    // value.
    r.comparison = {{QStringLiteral("net_sales"), 2'000'000, 0, std::nullopt},
                    {QStringLiteral("total_pnl_expenses"), 2'500'000, 2'000'000, 25.0}};
    r.expense_ratio = 125.0;
    return r;
}

// Principal and interest add up to 11,000,000, the total that loan_row() counts from; change them
// together.
Loan loan_of(const QString& lender, const QString& contract)
{
    Loan l;
    l.lender = lender;
    l.contract_number = contract;
    l.received_date = QStringLiteral("۱۴۰۳/۰۱/۱۵");
    l.principal_amount = 10'000'000;
    l.interest_amount = 1'000'000;
    l.destination_account = QStringLiteral("بانک ملت");
    return l;
}

// Derives the paid amount and progress from what remains: with 2,000,000 left, 9,000,000 is paid
// and progress is 9/11, or 81.8%.
LoanReportRow loan_row(const QString& lender, const QString& contract, qint64 remaining, const QString& next_due)
{
    LoanReportRow row;
    row.loan = loan_of(lender, contract);
    row.remaining = remaining;
    row.paid_total_as_of = 11'000'000 - remaining;
    row.progress = 100.0 * double(row.paid_total_as_of) / 11'000'000.0;
    row.next_due_date = next_due;
    row.status_label = QStringLiteral("فعال");
    return row;
}

class ReportsLedgerTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("reports-ledger-tabs"));
        container = std::make_unique<AppContainer>(db, std::make_shared<const UserSession>(session_of("owner")));
        page = std::make_unique<ReportsPage>(*container);
        // A fatal failure inside the helper leaves only the helper, but GoogleTest then skips the
        // test body, so no test runs on a page that is still busy.
        wait_until_ready(*page);
    }
    void TearDown() override
    {
        // The page goes first, while the container it was built on still exists.
        page.reset();
        reset_ui_seams();
    }

    std::shared_ptr<Database> db;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<ReportsPage> page;
};

TEST_F(ReportsLedgerTabsTest, ALossReadsAsADeficitInTheNegativeLook)
{
    page->fill_profit_loss(loss_report());
    QLabel* equation = page->profit_equation();
    // The equation gives the deficit as a plain 500,000, because its wording already says the
    // result is negative; the card below keeps the minus sign.
    EXPECT_EQ(equation->text(),
              QStringLiteral("فروش خالص ۲٬۰۰۰٬۰۰۰ \u2212 هزینههای مؤثر ۲٬۵۰۰٬۰۰۰ = کسری مدیریتی ۵۰۰٬۰۰۰ ریال، قبل از محاسبه "
                             "بهای کالای فروشرفته. مرجوعی ۱۰۰٬۰۰۰ ریال و تخفیف ثبتشده فروش ۵۰٬۰۰۰ ریال است."));
    EXPECT_EQ(equation->property("state").toString(), QStringLiteral("negative"));
    InsuranceSummaryCard* result = page->profit_card(QStringLiteral("managerial_result_before_cogs"));
    EXPECT_EQ(result->value->property("state").toString(), QStringLiteral("negative"));
    EXPECT_EQ(result->value->text(), QStringLiteral("-۵۰۰٬۰۰۰ ریال"));
    // The previous net sales were zero, so the hint says there is no earlier data instead of
    // showing a percentage.
    EXPECT_EQ(page->profit_card(QStringLiteral("net_sales"))->hint->text(), QStringLiteral("بدون داده در دوره قبل"));
    EXPECT_EQ(page->profit_card(QStringLiteral("total_pnl_expenses"))->hint->text(),
              QStringLiteral("۱۲۵.۰٪ از فروش خالص • ▲ ۲۵.۰٪"));
    // isHidden() tells whether the label itself was hidden. isVisible() would be false for every
    // label here, as the page is never shown in this test.
    EXPECT_TRUE(page->profit_warning()->isHidden());

    ReportTable* revenue = page->profit_table(QStringLiteral("revenue"));
    // Two revenue rows were given; the third is the net sales total that the fill adds.
    ASSERT_EQ(revenue->row_count(), 3);
    // Shares are taken of net sales: -100,000 of 2,000,000 is -5.0%.
    EXPECT_EQ(row_of(revenue, 1), QStringList({"مرجوعی", "-۱۰۰٬۰۰۰", "-۵.۰٪"}));
    EXPECT_EQ(row_of(revenue, 2), QStringList({"فروش خالص", "۲٬۰۰۰٬۰۰۰", "۱۰۰٪"}));
    // Expense shares divide by the counted expenses, not by net sales.
    EXPECT_EQ(page->profit_table(QStringLiteral("expenses"))->text_at(0, 3), QStringLiteral("۸۰.۰٪"));
}

TEST_F(ReportsLedgerTabsTest, AZeroResultIsASurplusAndNoSalesDivideByOne)
{
    // Net sales stay at their default, the case in which a share would otherwise divide by zero.
    ProfitLossReport r;
    r.revenue_rows = {{QStringLiteral("فروش نقدی"), 3}};
    r.unclassified_count = 2;
    r.unclassified_amount = 70'000;
    page->fill_profit_loss(r);
    EXPECT_TRUE(page->profit_equation()->text().contains(QStringLiteral("= مازاد مدیریتی ۰ ریال")));
    EXPECT_EQ(page->profit_equation()->property("state").toString(), QStringLiteral("positive"));
    ReportTable* revenue = page->profit_table(QStringLiteral("revenue"));
    // With the divisor raised to one, 3 / 1 gives 300.0%. The total row below still reads a fixed
    // 100%.
    EXPECT_EQ(revenue->text_at(0, 2), QStringLiteral("۳۰۰.۰٪"));
    EXPECT_EQ(revenue->text_at(1, 2), QStringLiteral("۱۰۰٪"));
    // Two unclassified payments are enough to bring up the warning, though the result itself is
    // zero.
    EXPECT_FALSE(page->profit_warning()->isHidden());
    EXPECT_EQ(page->profit_warning()->text(),
              QStringLiteral("هشدار: ۲ خروج وجه به مبلغ ۷۰٬۰۰۰ ریال نوع حسابداری ندارد؛ تا تعیین نوع، در هزینه مؤثر بر "
                             "نتیجه منظور نشده است."));
}

// The loans stand in neither rising nor falling order of debt (2, 9 and 5 million), so a table
// that skipped sorting is noticed. The summary figures are set apart from the rows: the cards
// speak of 2 payments and 1,050,000, while the one payment row comes to 620,000.
LoanReport loan_report()
{
    LoanReport r;
    r.active_count = 2;
    r.settled_count = 1;
    r.overdue_count = 1;
    r.upcoming_count = 3;
    r.payment_count = 2;
    r.payment_principal = 1'000'000;
    r.payment_interest = 50'000;
    r.payment_total = 1'050'000;
    r.accounting_note = QStringLiteral("اصل وام بدهی است.");
    // From 840,000 to 1,050,000 is a rise of 210,000, or 25%.
    r.comparison = {{QStringLiteral("payment_total"), 1'050'000, 840'000, 25.0}};
    r.loan_rows = {loan_row(QStringLiteral("بانک سپه"), QStringLiteral("ق-۱"), 2'000'000, QStringLiteral("۱۴۰۳/۰۴/۰۱")),
                   loan_row(QStringLiteral("صندوق قرضالحسنه"), QString(), 9'000'000, QString()),
                   loan_row(QStringLiteral("بانک ملی"), QStringLiteral("ق-۲"), 5'000'000, QStringLiteral("۱۴۰۳/۰۳/۲۵"))};
    InstallmentReportRow late;
    late.installment.installment_number = 4;
    late.installment.due_date = QStringLiteral("۱۴۰۳/۰۳/۱۵");
    late.lender = QStringLiteral("بانک سپه");
    late.remaining = 300'000;
    // Negative means due before the end of the period; the table shows it as 5 days, without the
    // sign.
    late.days_from_end = -5;
    late.overdue = true;
    late.status_label = QStringLiteral("در انتظار");
    r.overdue_rows = {late};
    // The same installment also goes under the first loan, which gives the detail dialog its one
    // schedule row.
    r.loan_rows[0].installment_rows = {late};
    LoanPaymentReportRow untied;
    untied.payment.payment_date = QStringLiteral("۱۴۰۳/۰۳/۱۰");
    untied.payment.principal_amount = 600'000;
    untied.payment.interest_amount = 20'000;
    untied.lender = QStringLiteral("صندوق قرضالحسنه");
    r.payment_rows = {untied};
    return r;
}

TEST_F(ReportsLedgerTabsTest, LoanCardsNotesAndTheLoanTable)
{
    page->fill_loan_report(loan_report());
    EXPECT_EQ(page->loan_card(QStringLiteral("payment_total"))->hint->text(),
              QStringLiteral("۲ پرداخت؛ اصل ۱٬۰۰۰٬۰۰۰ + سود ۵۰٬۰۰۰ • ▲ ۲۵.۰٪"));
    EXPECT_EQ(page->loan_card(QStringLiteral("total_remaining"))->hint->text(), QStringLiteral("۲ وام فعال"));
    EXPECT_EQ(page->loan_insight_note()->text(),
              QStringLiteral("۲ وام فعال و ۱ وام تسویهشده تا پایان بازه؛ ۱ قسط معوق و ۳ قسط در ۳۰ روز آینده."));
    EXPECT_EQ(page->loan_accounting_note()->text(), QStringLiteral("قاعده حسابداری: اصل وام بدهی است."));

    ReportTable* loans = page->loan_table(QStringLiteral("loans"));
    // Stands for a user's own sorting, which the next fill must undo.
    loans->sortByColumn(0, Qt::AscendingOrder);
    page->fill_loan_report(loan_report());  // every fill puts the largest debt first again
    EXPECT_EQ(column_of(loans, 6), QStringList({"۹٬۰۰۰٬۰۰۰", "۵٬۰۰۰٬۰۰۰", "۲٬۰۰۰٬۰۰۰"}));
    EXPECT_EQ(loans->text_at(0, 1), QStringLiteral("—"));
    EXPECT_EQ(loans->text_at(0, 8), QStringLiteral("—"));
    // The largest debt is the second loan in the report, so the top row carries key 1.
    EXPECT_EQ(loans->key_at(0), 1);
    loans->sortByColumn(8, Qt::AscendingOrder);  // a loan with nothing open sorts after every dated one
    EXPECT_EQ(column_of(loans, 8), QStringList({"۱۴۰۳/۰۳/۲۵", "۱۴۰۳/۰۴/۰۱", "—"}));

    EXPECT_EQ(page->loan_table(QStringLiteral("overdue"))->text_at(0, 4), QStringLiteral("۵ روز"));
    ReportTable* payments = page->loan_table(QStringLiteral("payments"));
    // The total column is principal plus interest: 600,000 + 20,000 = 620,000.
    EXPECT_EQ(row_of(payments, 0), QStringList({"۱۴۰۳/۰۳/۱۰", "صندوق قرضالحسنه", "—", "۰", "", "۶۰۰٬۰۰۰", "۲۰٬۰۰۰",
                                                "۶۲۰٬۰۰۰", "—"}));
}

// The worker makes the loan tab's rows in the order a fill on the window sorts them.
TEST_F(ReportsLedgerTabsTest, TheLoanRowsMadeAheadAreInTheTablesFirstOrder)
{
    ReportSet set;
    set.loan_report = loan_report();
    // A copy, not a reference: the insert below moves the vector's elements and would leave a
    // reference dangling.
    LoanPaymentReportRow earlier = set.loan_report.payment_rows[0];
    earlier.payment.payment_date = QStringLiteral("2024-04-20");
    earlier.payment.principal_amount = 100'000;
    set.loan_report.payment_rows.insert(set.loan_report.payment_rows.begin(), earlier);
    // After the insert the first payment sits at index 1. The report now runs from oldest to
    // newest, so rows merely passed through would come out in the wrong order.
    set.loan_report.payment_rows[1].payment.payment_date = QStringLiteral("2024-05-31");
    const PreparedTables prepared = prepare_tables(std::make_shared<const ReportSet>(set));
    page->fill_loan_report(set.loan_report);

    const std::pair<const char*, const std::vector<ReportRow>*> tables[] = {{"loans", &prepared.loans.loans},
                                                                             {"payments", &prepared.loans.payments}};
    for (const auto& [name, rows] : tables) {
        SCOPED_TRACE(name);
        ReportTable* table = page->loan_table(QString::fromLatin1(name));
        // Must be fatal, since the loop below uses the table's row numbers to index the prepared
        // rows.
        ASSERT_EQ(int(rows->size()), table->row_count());
        for (int row = 0; row < table->row_count(); ++row) {
            const ReportRow& made = (*rows)[std::size_t(row)];
            // Keys are compared as well as texts, so two rows that read alike can't trade places
            // unnoticed.
            EXPECT_EQ(made.key, table->key_at(row));
            QStringList texts;
            for (const ReportCell& cell : made.cells) texts << cell.text;
            EXPECT_EQ(texts, row_of(table, row));
        }
    }
    // The loop only proves that both sides agree; this fixes the order itself, newest payment
    // first.
    EXPECT_EQ(prepared.loans.payments.front().cells[0].text, QStringLiteral("2024-05-31"));
}

// Needs no page or store, because the dialog is built from a single report row.
TEST(LoanReportDetailDialogTest, SubtitleSummaryAndSchedule)
{
    LoanReportRow row = loan_report().loan_rows[0];
    LoanReportDetailDialog dialog(row);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("جزئیات وام بانک سپه"));
    EXPECT_EQ(dialog.subtitle()->text(), QStringLiteral("ق-۱ • دریافت ۱۴۰۳/۰۱/۱۵ • مانده ۲٬۰۰۰٬۰۰۰ ریال • فعال"));
    // Of 11,000,000 owed in total, 2,000,000 remains: 9,000,000 paid, or 81.8%.
    EXPECT_EQ(dialog.summary()->text(),
              QStringLiteral("اصل وام: ۱۰٬۰۰۰٬۰۰۰ ریال   •   سود و کارمزد: ۱٬۰۰۰٬۰۰۰ ریال   •   پرداخت تا پایان گزارش: "
                             "۹٬۰۰۰٬۰۰۰ ریال   •   پیشرفت: ۸۱.۸٪"));
    ASSERT_EQ(dialog.table()->rowCount(), 1);
    EXPECT_EQ(dialog.table()->item(0, 0)->text(), QStringLiteral("۴"));
    // The row's own label says it is waiting; the overdue flag takes precedence over it.
    EXPECT_EQ(dialog.table()->item(0, 8)->text(), QStringLiteral("معوق"));

    row.loan.contract_number.clear();
    LoanReportDetailDialog without(row);
    EXPECT_TRUE(without.subtitle()->text().startsWith(QStringLiteral("بدون شماره قرارداد • دریافت ")));
}

TEST_F(ReportsLedgerTabsTest, APeriodWithoutWithdrawals)
{
    // With no top owner and no rows, the insight note has to use its sentence for an empty period,
    // and the cards show zeros rather than blanks.
    OwnerReport r;
    r.limitation = QStringLiteral("سهم شرکا ثبت نمیشود.");
    page->fill_owner_report(r);
    EXPECT_EQ(page->owner_card(QStringLiteral("total"))->value->text(), QStringLiteral("۰ ریال"));
    EXPECT_EQ(page->owner_card(QStringLiteral("count"))->value->text(), QStringLiteral("۰ برداشت"));
    EXPECT_EQ(page->owner_card(QStringLiteral("owner_count"))->value->text(), QStringLiteral("۰ نفر"));
    EXPECT_EQ(page->owner_card(QStringLiteral("total"))->hint->text(), QString());  // comparison off
    EXPECT_EQ(page->owner_insight_note()->text(),
              QStringLiteral("در بازه انتخابی برداشت فعالی ثبت نشده است. برداشت مالک و شریک از سود و زیان عملیاتی جدا "
                             "نگهداری میشود."));
    EXPECT_EQ(page->owner_limitation_note()->text(), QStringLiteral("محدودیت فعلی: سهم شرکا ثبت نمیشود."));
    EXPECT_EQ(page->owner_table(QStringLiteral("detail"))->row_count(), 0);
}

TEST_F(ReportsLedgerTabsTest, OwnerComparisonsAndTheLatestWithdrawalFirst)
{
    OwnerReport r;
    r.total = 3'000'000;
    r.count = 2;
    r.owner_count = 1;
    // The owner's average follows from the rest: 3,000,000 over 2 withdrawals is 1,500,000.
    // Against 2,000,000 before, that is the -25% in the comparison.
    r.top_owner = OwnerRow{QStringLiteral("رضا کاظمی"), 2, 3'000'000, 100.0, 1'500'000};
    r.comparison = {{QStringLiteral("total"), 3'000'000, 0, std::nullopt},
                    {QStringLiteral("average"), 1'500'000, 2'000'000, -25.0}};
    OwnerWithdrawal early;
    early.owner_name = QStringLiteral("رضا کاظمی");
    early.withdrawal_date = QStringLiteral("۱۴۰۳/۰۳/۰۲");
    early.amount = 1'000'000;
    OwnerWithdrawal late = early;
    late.withdrawal_date = QStringLiteral("۱۴۰۳/۰۳/۱۲");
    late.amount = 2'000'000;
    // Markup in a free-text note, which both the table and the dialog must show letter for letter.
    late.notes = QStringLiteral("<b>سفر</b>");
    // Given oldest first, while the table opens with the latest; the top row therefore has key 1.
    r.detail_rows = {early, late};
    page->fill_owner_report(r);
    EXPECT_EQ(page->owner_card(QStringLiteral("total"))->hint->text(), QStringLiteral("بدون داده در دوره قبل"));
    EXPECT_EQ(page->owner_card(QStringLiteral("average"))->hint->text(), QStringLiteral("▼ ۲۵.۰٪ نسبت به دوره قبل"));
    EXPECT_TRUE(page->owner_insight_note()->text().startsWith(
        QStringLiteral("بیشترین برداشت دوره متعلق به رضا کاظمی با ۳٬۰۰۰٬۰۰۰ ریال و سهم ۱۰۰.۰٪ است.")));
    ReportTable* detail = page->owner_table(QStringLiteral("detail"));
    EXPECT_EQ(column_of(detail, 0), QStringList({"۱۴۰۳/۰۳/۱۲", "۱۴۰۳/۰۳/۰۲"}));
    EXPECT_EQ(detail->key_at(0), 1);
    EXPECT_EQ(column_of(detail, 4), QStringList({"<b>سفر</b>", "—"}));

    OwnerWithdrawalDetailDialog dialog(late);
    EXPECT_EQ(dialog.subtitle()->text(), QStringLiteral("۱۴۰۳/۰۳/۱۲ • ۲٬۰۰۰٬۰۰۰ ریال • از "));
    QStringList values;
    for (QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("ownerDetailValue"))) {
        // Plain text format keeps Qt from detecting the tags and rendering them. If no label had
        // this object name the loop would pass unrun, but the two checks after it would then fail.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        values << label->text();
    }
    EXPECT_TRUE(values.contains(QStringLiteral("توضیحات:  <b>سفر</b>")));
    EXPECT_TRUE(values.contains(QStringLiteral("مبلغ برداشت:  ۲٬۰۰۰٬۰۰۰ ریال")));
}

TEST_F(ReportsLedgerTabsTest, AllNineTabsShowSideBySideInTheSmallestWindow)
{
    // Fonts and style sheet decide how wide the tabs are, so they have to be in place before
    // anything is measured.
    apply_application_look(*qApp);
    // A 1284-pixel window less its 225-pixel sidebar, and a wide one.
    for (const int width : {1284 - 225, 1720 - 225}) {
        SCOPED_TRACE(width);
        // The page alone is sized, without the window around it: 1059 pixels in the narrow case
        // and 1495 in the wide one.
        page->resize(width, 700);
        page->show();
        // Lets the pending layout run; the tab rectangles read below would otherwise belong to the
        // earlier size.
        QApplication::processEvents();
        QTabBar* bar = page->tabs()->tabBar();
        ASSERT_EQ(bar->count(), 9);
        for (int tab = 0; tab < bar->count(); ++tab)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(tab))) << bar->tabText(tab).toStdString();
        // A bar that wants more width than the tab widget has would scroll or shorten its tabs.
        EXPECT_LE(bar->sizeHint().width(), page->tabs()->width());
    }
}

// Pictures go to KALVENTORA_REPORTS_SHOTS when set, else to a temp folder.
TEST_F(ReportsLedgerTabsTest, ScreensOfTheThreeTabsAndTheirDialogs)
{
    apply_application_look(*qApp);
    const QString chosen = qEnvironmentVariable("KALVENTORA_REPORTS_SHOTS");
    const QString folder = chosen.isEmpty() ? make_temp_folder(QStringLiteral("ledger-shots")) : chosen;
    QDir().mkpath(folder);
    // The ASSERT returns from the lambda, not from the test, so one empty picture is reported and
    // the remaining ones are still taken.
    const auto save = [&](QWidget* widget, const QString& name) {
        QApplication::processEvents();
        const QPixmap picture = widget->grab();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };
    // Adds unclassified payments and a limitation to the loss, so that the warning and the note
    // appear in the picture too.
    ProfitLossReport profit = loss_report();
    profit.unclassified_count = 1;
    profit.unclassified_amount = 70'000;
    profit.limitation = QStringLiteral("بهای کالای فروشرفته محاسبه نمیشود.");
    page->fill_profit_loss(profit);
    page->fill_loan_report(loan_report());
    OwnerReport owners;
    owners.limitation = QStringLiteral("سهم شرکا ثبت نمیشود.");
    page->fill_owner_report(owners);
    for (const int width : {1366, 1920}) {
        page->resize(width, width == 1366 ? 768 : 1080);
        page->show();
        QWidget* content = page->findChild<QWidget*>(QStringLiteral("reportsContent"));
        ASSERT_TRUE(content);
        // Indexes 6 to 8 are the last three of nine tabs. File names count from one, as in
        // ledger-1366-tab7.png.
        for (int tab = 6; tab < 9; ++tab) {
            page->tabs()->setCurrentIndex(tab);
            QApplication::processEvents();
            // Stretches the content to its full height so the picture includes what would need
            // scrolling. It comes after the tab switch, because the height asked for may depend on
            // the tab shown.
            content->resize(content->width(), content->sizeHint().height());
            save(content, QStringLiteral("ledger-%1-tab%2").arg(width).arg(tab + 1));
        }
    }
    LoanReportDetailDialog loan(loan_report().loan_rows[0]);
    loan.show();
    save(&loan, QStringLiteral("ledger-loan-dialog"));
    OwnerWithdrawal w;
    w.owner_name = QStringLiteral("رضا کاظمی");
    w.withdrawal_date = QStringLiteral("۱۴۰۳/۰۳/۱۲");
    w.amount = 2'000'000;
    // Filled in here so the picture shows the dialog with an account, which the text test above
    // leaves empty.
    w.account_name = QStringLiteral("صندوق");
    OwnerWithdrawalDetailDialog owner(w);
    owner.show();
    save(&owner, QStringLiteral("ledger-owner-dialog"));
}

}  // namespace
