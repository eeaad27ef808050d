// The reports page's two exports of "همه دورهها" on the whole file: the CSV
// bytes written through a committed save, and the PDF printed and moved in
// place; then both as the page's buttons write them, and how long the window
// stops answering meanwhile.
//
// With KALVENTORA_BENCH_DUMP=DIR set, both files of the whole span and of a
// quarter in the middle of the books are kept in DIR, to compare builds.

#include "../page_bench.h"

#include "app/application/app_container.h"
#include "app/application/report_export.h"
#include "app/application/services/report_service.h"
#include "app/core/local_dates.h"
#include "ui/widgets/pdf_output.h"
#include "ui/reports/report_exports.h"
#include "ui/widgets/ui_seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// The longest gap between the ticks of a 2 ms timer while an export runs as
// the page's button runs it (its dialogs answered at once).
double export_stall_ms(const std::function<void()>& run)
{
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    QCoreApplication::processEvents();
    run();
    QCoreApplication::processEvents();
    worst = std::max(worst, clock.nsecsElapsed() - last);
    return double(worst) / 1e6;
}

void write_csv(const ReportSet& reports, const QString& path)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && write_report_csv(reports, file)) file.commit();
}

}  // namespace

PAGE_BENCH(report_exports)
{
    const ReportService& service = *env.container().report_service;
    const DateBounds bounds = service.date_bounds();
    ReportSet reports;
    rec.time("report exports", "all periods' reports computed", 2000,
             [&] { reports = service.report_set(bounds.first, bounds.last, true); });
    const QString folder = QDir::tempPath();
    rec.repeat("report exports", "CSV of all periods", 2000,
               [&] { write_csv(reports, folder + QStringLiteral("/page-bench-report.csv")); });
    rec.repeat("report exports", "PDF of all periods", 2000, [&] {
        print_html_to_pdf(build_report_html(reports), folder + QStringLiteral("/page-bench-report.pdf"));
    });

    const auto shared = std::make_shared<const ReportSet>(reports);
    QString target;
    ui_seams().save_file = [&](QWidget*, const QString&, const QString&, const QString&) { return target; };
    ui_seams().information = [](QWidget*, const QString&, const QString&) {};
    ui_seams().warning = [](QWidget*, const QString&, const QString& text) {
        std::fprintf(stderr, "export failed: %s\n", qUtf8Printable(text));
    };
    target = folder + QStringLiteral("/page-bench-report.csv");
    const double csv_stall = export_stall_ms([&] { export_reports_csv(nullptr, shared); });
    target = folder + QStringLiteral("/page-bench-report.pdf");
    const double pdf_stall = export_stall_ms([&] { export_reports_pdf(nullptr, shared); });
    reset_ui_seams();
    for (const auto& [what, stall] : {std::pair{"CSV", csv_stall}, std::pair{"PDF", pdf_stall}}) {
        std::printf("%-16s %-34s %9.1f ms  (one run)           target %6d  %s\n", "report exports",
                    (std::string("longest stall, ") + what + " of all periods").c_str(), stall, 50,
                    stall <= 50 ? "met" : "MISSED");
        rec.figure("report exports", std::string("longest stall, ") + what + " of all periods", stall, 50);
    }
    QFile::remove(folder + QStringLiteral("/page-bench-report.csv"));
    QFile::remove(folder + QStringLiteral("/page-bench-report.pdf"));

    const QString dump = qEnvironmentVariable("KALVENTORA_BENCH_DUMP");
    if (dump.isEmpty()) return;
    write_csv(reports, dump + QStringLiteral("/report-all.csv"));
    print_html_to_pdf(build_report_html(reports), dump + QStringLiteral("/report-all.pdf"));
    const QDate first = key_to_date(local_date_key(bounds.first));
    const QDate middle = first.addDays(first.daysTo(key_to_date(local_date_key(bounds.last))) / 2);
    const ReportSet quarter =
        service.report_set(local_date_text(middle), local_date_text(middle.addDays(90)), true);
    write_csv(quarter, dump + QStringLiteral("/report-quarter.csv"));
    print_html_to_pdf(build_report_html(quarter), dump + QStringLiteral("/report-quarter.pdf"));
}
