// The reports page's two exports of "همه دورهها" on the whole file: the CSV
// bytes written through a committed save, and the PDF printed and moved in place.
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

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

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
