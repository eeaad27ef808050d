#include "ui/reports/report_exports.h"

#include "app/application/report_export.h"
#include "ui/widgets/pdf_output.h"
#include "ui/widgets/ui_seams.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>

const QString REPORT_EXPORT_TITLE = QStringLiteral("خروجی گزارش");

namespace {

const QString REPLACE_QUESTION = QStringLiteral("فایل «%1» از قبل وجود دارد. جایگزین شود؟");
const QString CSV_FAILED = QStringLiteral("ذخیره فایل CSV ممکن نشد: %1");
const QString PDF_FAILED = QStringLiteral("ذخیره فایل PDF ممکن نشد: %1");

// The path the export writes: the chosen name with the right suffix. The
// file dialog asked about the name as chosen; a changed name is asked about here.
QString export_target(QWidget* page, const ReportSet& reports, const QString& caption, const QString& filter,
                      const QString& suffix)
{
    const QString chosen = ui_seams().save_file(page, caption, report_export_file_name(reports, suffix), filter);
    if (chosen.isEmpty()) return {};
    const QString target = with_export_suffix(chosen, suffix);
    if (target != chosen && QFileInfo::exists(target) &&
        !ui_seams().question(page, REPORT_EXPORT_TITLE, REPLACE_QUESTION.arg(QFileInfo(target).fileName())))
        return {};
    return target;
}

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void export_reports_csv(QWidget* page, const ReportSet* reports)
{
    if (!reports) return;
    const QString target = export_target(page, *reports, QStringLiteral("ذخیره گزارش CSV"),
                                         QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"));
    if (target.isEmpty()) return;
    QString failure;
    {
        WaitCursor busy;
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly)) failure = file.errorString();
        else if (!write_report_csv(*reports, file)) {
            failure = file.errorString();
            file.cancelWriting();
        } else if (!file.commit()) failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        ui_seams().warning(page, REPORT_EXPORT_TITLE, CSV_FAILED.arg(failure));
        return;
    }
    ui_seams().information(page, REPORT_EXPORT_TITLE, QStringLiteral("فایل CSV با موفقیت ذخیره شد."));
}


void export_reports_pdf(QWidget* page, const ReportSet* reports)
{
    if (!reports) return;
    const QString target = export_target(page, *reports, QStringLiteral("ذخیره گزارش PDF"),
                                         QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (target.isEmpty()) return;
    QString failure;
    {
        WaitCursor busy;
        // Laying out the whole period takes about a second; say so while it runs.
        QProgressDialog working(QStringLiteral("در حال ساخت فایل PDF..."), QString(), 0, 0, page);
        working.setWindowTitle(REPORT_EXPORT_TITLE);
        working.setWindowModality(Qt::WindowModal);
        working.setMinimumDuration(0);
        working.show();
        QApplication::processEvents();
        failure = print_html_to_pdf(build_report_html(*reports), target);
    }
    if (!failure.isEmpty()) {
        ui_seams().warning(page, REPORT_EXPORT_TITLE, PDF_FAILED.arg(failure));
        return;
    }
    ui_seams().information(page, REPORT_EXPORT_TITLE, QStringLiteral("فایل PDF با موفقیت ذخیره شد."));
}
