// The reports page's two exports of "همه دورهها" on the whole file: the CSV
// bytes written through a committed save, and the PDF printed and moved in place.

#include "../page_bench.h"

#include "app/application/app_container.h"
#include "app/application/report_export.h"
#include "app/application/services/report_service.h"
#include "ui/widgets/pdf_output.h"
#include "ui/reports/report_exports.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

PAGE_BENCH(report_exports)
{
    const ReportService& service = *env.container().report_service;
    const DateBounds bounds = service.date_bounds();
    ReportSet reports;
    rec.time("report exports", "all periods' reports computed", 2000,
             [&] { reports = service.report_set(bounds.first, bounds.last, true); });
    const QString folder = QDir::tempPath();
    rec.repeat("report exports", "CSV of all periods", 2000, [&] {
        QSaveFile file(folder + QStringLiteral("/page-bench-report.csv"));
        if (file.open(QIODevice::WriteOnly) && write_report_csv(reports, file)) file.commit();
    });
    rec.repeat("report exports", "PDF of all periods", 2000, [&] {
        print_html_to_pdf(build_report_html(reports), folder + QStringLiteral("/page-bench-report.pdf"));
    });
    QFile::remove(folder + QStringLiteral("/page-bench-report.csv"));
    QFile::remove(folder + QStringLiteral("/page-bench-report.pdf"));
}
