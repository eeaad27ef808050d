// The reports page computes its reports on a worker, so the window's own
// figures are the first show, the return of a refresh and the longest time
// the window does not answer while a refresh runs (filling the tabs); the
// time until every tab shows the new figures is printed beside them, for this
// month and for the file's whole span, then the first visit of every other
// tab, a return to a visited one and a sort of the cheque table of the whole
// span.

#include "../page_bench.h"

#include "ui/shell/page_registry.h"
#include "ui/reports/report_table.h"
#include "ui/reports/reports_page.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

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

// The longest gap between the ticks of a 2 ms timer from the start of a refresh
// until its figures are painted: how long the window stopped answering.
double longest_stall_ms(PageBenchEnv& env, ReportsPage* page)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    page->refresh();
    wait_for_reports(page);
    env.settle(page);
    const qint64 end = clock.nsecsElapsed();
    worst = std::max(worst, end - last);
    return double(worst) / 1e6;
}

void measure_period(PageBenchEnv& env, PageBenchRecorder& rec, ReportsPage* page, const std::string& period)
{
    rec.time("reports", "refresh, window back (" + period + ")", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    wait_for_reports(page);
    double stall = 0;
    for (int i = 0; i < 3; ++i) stall = std::max(stall, longest_stall_ms(env, page));
    std::printf("%-16s %-38s %8.1f ms  (worst of 3)      target %6d  %s\n", "reports",
                ("longest stall of the window (" + period + ")").c_str(), stall, 100, stall <= 100 ? "met" : "MISSED");
    QElapsedTimer ready;
    ready.start();
    page->refresh();
    wait_for_reports(page);
    env.settle(page);
    std::printf("%-16s %-38s %8.1f ms  (on the worker)\n", "reports", ("every tab filled (" + period + ")").c_str(),
                double(ready.nsecsElapsed()) / 1e6);
}

}  // namespace

PAGE_BENCH(reports)
{
    ReportsPage* page = nullptr;
    rec.time("reports", "first show", 300, [&] { page = static_cast<ReportsPage*>(env.first_show(8)); });
    wait_for_reports(page);
    measure_period(env, rec, page, "this month");

    page->preset_box()->setCurrentIndex(page->preset_box()->findData(QStringLiteral("all")));
    measure_period(env, rec, page, "all periods");

    for (int tab = 1; tab < page->tabs()->count(); ++tab)
        rec.time("reports", "first visit of tab " + std::to_string(tab + 1) + " (all periods)", 100,
                 [&] {
                     page->tabs()->setCurrentIndex(tab);
                     env.settle(page);
                 });
    int turn = 0;
    rec.repeat("reports", "tabs 1 and 3 again, in turn (all periods)", 100, [&] {
        page->tabs()->setCurrentIndex((turn++ % 2) ? 0 : 2);
        env.settle(page);
    });
    ReportTable* checks = page->check_table();
    int order = 0;
    rec.repeat("reports", "sort " + std::to_string(checks->row_count()) + " cheques by amount", 100, [&] {
        checks->sortByColumn(5, (order++ % 2) ? Qt::AscendingOrder : Qt::DescendingOrder);
        env.settle(checks);
    });
}
