// The reports page: the window's first show and a refresh return at once
// (the reports are computed on the page's worker); the time until every tab
// shows the new figures is measured beside them, for this month and for the
// file's whole span, then a sort of the cheque table of the whole span.

#include "../page_bench.h"

#include "ui/page_registry.h"
#include "ui/reports/report_table.h"
#include "ui/reports/reports_page.h"

#include <QComboBox>
#include <QEventLoop>
#include <QTimer>

namespace {

void wait_for_reports(ReportsPage* page)
{
    while (page->busy()) {
        QEventLoop loop;
        QObject::connect(page, &ReportsPage::refreshFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void measure_period(PageBenchEnv& env, PageBenchRecorder& rec, ReportsPage* page, const std::string& period)
{
    rec.repeat("reports", "refresh, window back (" + period + ")", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    wait_for_reports(page);
    rec.repeat("reports", "refresh until every tab is filled (" + period + ")", 300, [&] {
        page->refresh();
        wait_for_reports(page);
        env.settle(page);
    });
}

}  // namespace

PAGE_BENCH(reports)
{
    ReportsPage* page = nullptr;
    rec.time("reports", "first show", 300, [&] { page = static_cast<ReportsPage*>(env.first_show(8)); });
    rec.time("reports", "first show until every tab is filled", 300, [&] { wait_for_reports(page); });
    measure_period(env, rec, page, "this month");

    page->preset_box()->setCurrentIndex(page->preset_box()->findData(QStringLiteral("all")));
    measure_period(env, rec, page, "all periods");

    ReportTable* checks = page->check_table();
    int order = 0;
    rec.repeat("reports", "sort " + std::to_string(checks->row_count()) + " cheques by amount", 100, [&] {
        checks->sortByColumn(5, (order++ % 2) ? Qt::AscendingOrder : Qt::DescendingOrder);
        env.settle(checks);
    });
}
