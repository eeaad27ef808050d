// The reports page computes its reports on a worker, so the window's own
// figures are the first show, the return of a refresh and the longest time
// the window does not answer while a refresh runs and the tabs fill (with how
// the window thread spent it: running, waiting for a CPU or asleep); the
// time until every tab shows the new figures is printed beside them, for this
// month and for the file's whole span, then the first visit of every other
// tab, a return to a visited one, a sort of the cheque table of the whole
// span and the process's peak memory.
//
// With KALVENTORA_BENCH_DUMP=DIR set, every table's texts of the whole span and
// of a quarter go to DIR/tables-all.txt and DIR/tables-quarter.txt.

#include "../page_bench.h"

#include "ui/shell/page_registry.h"
#include "ui/reports/report_table.h"
#include "ui/reports/reports_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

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

// Runs the event loop for a while: work the page left for its pauses happens.
void run_events_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the window thread did in a span: ran on a CPU, waited in the run queue
// for one, or slept (a lock, a page fault's wait, the event loop's own wait).
struct ThreadTimes {
    qint64 ran_ns = 0;
    qint64 queued_ns = 0;
};

ThreadTimes thread_times()
{
    std::ifstream in("/proc/thread-self/schedstat");
    ThreadTimes t;
    in >> t.ran_ns >> t.queued_ns;
    return t;
}

struct Stall {
    double ms = 0, ran_ms = 0, queued_ms = 0;
    double slept_ms() const { return std::max(0.0, ms - ran_ms - queued_ms); }
};

// The longest gap between the ticks of a 2 ms timer from the start of a refresh
// until its figures are painted and the pauses after it have passed: how long
// the window stopped answering, and how the thread spent it.
Stall longest_stall(PageBenchEnv& env, ReportsPage* page)
{
    QElapsedTimer clock;
    qint64 last = 0;
    ThreadTimes last_times = thread_times();
    Stall worst;
    auto tock = [&] {
        const qint64 now = clock.nsecsElapsed();
        const ThreadTimes times = thread_times();
        if (double(now - last) / 1e6 > worst.ms)
            worst = {double(now - last) / 1e6, double(times.ran_ns - last_times.ran_ns) / 1e6,
                     double(times.queued_ns - last_times.queued_ns) / 1e6};
        last = now;
        last_times = times;
    };
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, tock);
    clock.start();
    tick.start();
    page->refresh();
    wait_for_reports(page);
    env.settle(page);
    run_events_for(600);
    tock();
    return worst;
}

void measure_period(PageBenchEnv& env, PageBenchRecorder& rec, ReportsPage* page, const std::string& period)
{
    rec.time("reports", "refresh, window back (" + period + ")", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    wait_for_reports(page);
    run_events_for(600);
    Stall stall;
    for (int i = 0; i < 3; ++i)
        if (Stall s = longest_stall(env, page); s.ms > stall.ms) stall = s;
    std::printf("%-16s %-38s %8.1f ms  (worst of 3)      target %6d  %s\n", "reports",
                ("longest stall of the window (" + period + ")").c_str(), stall.ms, 50,
                stall.ms <= 50 ? "met" : "MISSED");
    std::printf("%-16s %-38s %8.1f ms ran, %.1f ms waited for a CPU, %.1f ms asleep\n", "reports", "  of which",
                stall.ran_ms, stall.queued_ms, stall.slept_ms());
    rec.figure("reports", "longest stall of the window (" + period + ")", stall.ms, 50);
    QElapsedTimer ready;
    ready.start();
    page->refresh();
    wait_for_reports(page);
    env.settle(page);
    std::printf("%-16s %-38s %8.1f ms  (on the worker)\n", "reports", ("every tab filled (" + period + ")").c_str(),
                double(ready.nsecsElapsed()) / 1e6);
}

// The process's peak resident size so far, in MB.
double peak_memory_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Every table of every tab, each cell's shown text, tab by tab.
void dump_tables(ReportsPage* page, const QString& path)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    for (int tab = 0; tab < page->tabs()->count(); ++tab) {
        page->tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        out << "== tab " << tab << '\n';
        for (ReportTable* table : page->tabs()->widget(tab)->findChildren<ReportTable*>()) {
            QAbstractItemModel* model = table->model();
            out << "-- table";
            for (int c = 0; c < model->columnCount(); ++c)
                out << " | " << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
            out << '\n';
            for (int r = 0; r < table->row_count(); ++r) {
                for (int c = 0; c < model->columnCount(); ++c) out << (c ? " | " : "") << table->text_at(r, c).toStdString();
                out << " #" << table->key_at(r) << '\n';
            }
        }
    }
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
        rec.time("reports", "first visit of tab " + std::to_string(tab + 1) + " (all periods)", 50,
                 [&] {
                     page->tabs()->setCurrentIndex(tab);
                     env.settle(page);
                 });
    int turn = 0;
    rec.repeat("reports", "tabs 1 and 3 again, in turn (all periods)", 50, [&] {
        page->tabs()->setCurrentIndex((turn++ % 2) ? 0 : 2);
        env.settle(page);
    });
    const QString dump = qEnvironmentVariable("KALVENTORA_BENCH_DUMP");
    if (!dump.isEmpty()) dump_tables(page, dump + QStringLiteral("/tables-all.txt"));
    ReportTable* checks = page->check_table();
    int order = 0;
    rec.repeat("reports", "sort " + std::to_string(checks->row_count()) + " cheques by amount", 100, [&] {
        checks->sortByColumn(5, (order++ % 2) ? Qt::AscendingOrder : Qt::DescendingOrder);
        env.settle(checks);
    });
    std::printf("%-16s %-38s %8.0f MB  (VmHWM)           target %6d  %s\n", "reports", "peak memory of the process",
                peak_memory_mb(), 250, peak_memory_mb() <= 250 ? "met" : "MISSED");

    if (dump.isEmpty()) return;
    // A quarter in the middle of the books, compared with the one before.
    const QDate first = page->from_edit()->date();
    const QDate middle = first.addDays(first.daysTo(page->to_edit()->date()) / 2);
    page->preset_box()->setCurrentIndex(page->preset_box()->findData(QStringLiteral("custom")));
    page->from_edit()->setDate(middle);
    page->to_edit()->setDate(middle.addDays(90));
    page->refresh();
    wait_for_reports(page);
    dump_tables(page, dump + QStringLiteral("/tables-quarter.txt"));
}

// The page as one meets it on a large file: shown at this month, then "همه
// دورهها" once and every tab visited; the process's peak memory is the figure
// (run alone, --only=reports_all_periods, so no other page adds to it).
PAGE_BENCH(reports_all_periods)
{
    auto* page = static_cast<ReportsPage*>(env.first_show(8));
    wait_for_reports(page);
    rec.time("reports", "all periods, every tab visited", 5000, [&] {
        page->preset_box()->setCurrentIndex(page->preset_box()->findData(QStringLiteral("all")));
        page->refresh();
        wait_for_reports(page);
        for (int tab = 0; tab < page->tabs()->count(); ++tab) {
            page->tabs()->setCurrentIndex(tab);
            env.settle(page);
        }
    });
    run_events_for(600);
    std::printf("%-16s %-38s %8.0f MB  (VmHWM)           target %6d  %s\n", "reports",
                "peak memory, one refresh of all periods", peak_memory_mb(), 250,
                peak_memory_mb() <= 250 ? "met" : "MISSED");
    if (rec.alone) rec.figure("reports", "peak memory, one refresh of all periods, MB", peak_memory_mb(), 250);
}
