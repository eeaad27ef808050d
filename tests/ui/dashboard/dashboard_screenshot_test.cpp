// Renders the dashboard in the application's real look with a few weeks of
// books. The pictures go to KALVENTORA_DASHBOARD_SHOTS when set, else to a
// temp folder; the test pins the left-to-right chart inside the page.

#include "ui/dashboard/dashboard_page.h"

#include "app/application/services/dashboard_service.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/repositories/dashboard_agenda_repository.h"
#include "app/infrastructure/repositories/dashboard_tools_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"
#include "ui/shell/app_startup.h"
#include "ui/dashboard/dashboard_widgets.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Runs for every picture, so the folder is usually there already when it comes from the variable;
// mkpath accepts that and creates missing parents as well.
QString dashboard_shot_folder()
{
    const QString chosen = qEnvironmentVariable("KALVENTORA_DASHBOARD_SHOTS");
    const QString folder = chosen.isEmpty() ? make_temp_folder(QStringLiteral("dashboard-shots")) : chosen;
    QDir().mkpath(folder);
    return folder;
}

// The order matters: the first round lets pending updates run, the deletion removes widgets they
// replaced, and the last round lays out what is left. Without it old and new cards could share a
// picture. ASSERT_FALSE leaves only this function, so the caller goes on to its next picture.
void save_dashboard_shot(QWidget& widget, const QString& name)
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dashboard_shot_folder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Dates are counted from today, so the shown day has a cheque and an installment whenever the test
// runs. The loop covers 14 days, one for each bar of the chart.
void fill_books(Connection& c)
{
    const QString today = today_local_key_text();
    const qint64 bank = insert_account_row(c, QStringLiteral("بانک ملت"));
    const qint64 company = insert_company(c, QStringLiteral("پخش البرز"));
    const qint64 invoice = insert_invoice(c, company, QStringLiteral("F-1402"), add_days_local(today, -20), 48'500'000, 25);
    insert_legacy_check(c, invoice, bank,
                        {.number = QStringLiteral("۸۸۱۲۳۴"), .amount = 12'000'000, .due_date = today});
    insert_legacy_check(c, invoice, bank,
                        {.number = QStringLiteral("۸۸۱۲۳۵"), .amount = 9'500'000, .due_date = add_days_local(today, 3)});
    const qint64 loan = insert_loan(c, QStringLiteral("بانک ملی"), add_days_local(today, -90), 60'000'000, 0, bank);
    insert_installment(c, loan, 4, today, 5'000'000, 400'000);
    for (int d = 0; d < 14; ++d) {
        // Cash rises and card sales fall going back in time, from 9,000,000 and 14,000,000 today
        // to 20,050,000 and 8,800,000 at d = 13. Both stay positive and the bars differ in height.
        insert_sale(c, {.date = add_days_local(today, -d), .cash = 9'000'000 + d * 850'000, .pos = 14'000'000 - d * 400'000,
                        .discounts = 300'000});
        // Every third day is a payment: d = 0 gives -2,500,000 and d = 1 gives 2,625,000, so the
        // table shows both signs.
        insert_movement(c, bank, (d % 3 == 0 ? -1 : 1) * (2'500'000 + d * 125'000), add_days_local(today, -d));
    }
}

}  // namespace

TEST(DashboardScreens, RenderRightToLeftWithTheChartLeftToRight)
{
    // Comes before the page is built, so its widgets are made and measured with the final font and
    // style.
    apply_application_look(*qApp);
    auto db = shared_store(QStringLiteral("dashboard-shots"));
    {
        // The inner block ends this connection before the repositories and the page begin to use
        // the store.
        Connection c = db->connect();
        fill_books(c);
    }
    DashboardToolsRepository tools(db, QStringLiteral("maryam"));
    tools.add_note(QStringLiteral("سفارش شربت سرفه برای هفته بعد، با شرکت تماس گرفته شود."), QStringLiteral("سفارش"));
    tools.add_note(QStringLiteral("کنترل تاریخ انقضای قفسه ۳"));
    tools.add_task(QStringLiteral("تماس با بیمه سلامت"), today_local_key_text());
    const qint64 done = tools.add_task(QStringLiteral("واریز به حساب پخش"), today_local_key_text());
    // One task done and one open, so the drawer's picture shows both looks.
    tools.set_task_completed(done, true);

    // The user must be the one the notes and tasks were written for, or the drawer would be empty.
    auto service = std::make_shared<DashboardService>(std::make_shared<DashboardAgendaRepository>(db),
                                                      std::make_shared<DashboardToolsRepository>(db, QStringLiteral("maryam")),
                                                      owner_guard());
    DashboardPage page(service);
    // The small size comes last on purpose: the chart checks and the notes picture named 1366
    // below use the size the loop leaves behind.
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
        page.resize(size);
        page.show();
        page.refresh();
        save_dashboard_shot(page, QStringLiteral("dashboard-%1").arg(size.width()));
        // 432 is the top of 08:00 with rows 54 high. The refresh has to bring the day back there
        // at both sizes.
        EXPECT_EQ(page.findChild<QScrollArea*>(QStringLiteral("dashboardDayScroll"))->verticalScrollBar()->value(), 432);
    }
    const auto* chart = page.findChild<SalesBarChart*>();
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->bar_rects().size(), 14u);
    EXPECT_LT(chart->bar_rects().front().x(), chart->bar_rects().back().x());  // oldest day at the left
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("dashboardContent"))->layoutDirection(), Qt::RightToLeft);

    QWidget* drawer = page.findChild<QWidget*>(QStringLiteral("dashboardToolDrawer"));
    // Taken before any tool is switched, so it shows the panel the page opens with.
    save_dashboard_shot(*drawer, QStringLiteral("dashboard-calendar-panel"));
    page.switch_tool(1);
    page.open_note_editor();
    save_dashboard_shot(page, QStringLiteral("dashboard-notes-1366"));
    save_dashboard_shot(*drawer, QStringLiteral("dashboard-notes-drawer"));
    // The editor is closed before the next tool is opened, so the notes panel is not left in the
    // middle of an edit.
    page.close_note_editor();
    page.switch_tool(2);
    save_dashboard_shot(*drawer, QStringLiteral("dashboard-tasks-drawer"));
}
