/*
 * Saves a report set as CSV or PDF at a path the user picks. Both exports take the same path:
 * export_target() settles the file name, write_off_window() runs the writer on a worker thread
 * while the window keeps painting, and a message reports the outcome. Failures travel as text,
 * with an empty string meaning success.
 */
#include "ui/reports/report_exports.h"

#include "app/application/report_export.h"
#include "ui/widgets/pdf_output.h"
#include "ui/widgets/ui_seams.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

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
    // Cancelling the file dialog and refusing to replace a file both give an empty path, which the
    // exports treat as a silent stop.
    if (chosen.isEmpty()) return {};
    const QString target = with_export_suffix(chosen, suffix);
    // If "july" was chosen and became "july.csv", the file dialog never checked that second name,
    // so an existing file needs its own question.
    if (target != chosen && QFileInfo::exists(target) &&
        !ui_seams().question(page, REPORT_EXPORT_TITLE, REPLACE_QUESTION.arg(QFileInfo(target).fileName())))
        return {};
    return target;
}

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Restoring in the destructor keeps override and restore paired, even if the export leaves its
    // scope by an exception.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Runs the writer on a thread of its own and the window's events meanwhile
// (painting, timers), holding back input until it ends; gives its failure.
QString write_off_window(const std::function<QString()>& write)
{
    // Written by the worker and read after wait(), so it needs no lock.
    QString failure;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            failure = write();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }));
    // Connected before the start so that a quick writer's finish is not missed; the quit is queued
    // to this thread until the loop runs.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal precedes the thread's real end, and a QThread must not be destroyed
    // while running.
    thread->wait();
    return failure;
}

QString write_csv_file(const ReportSet& reports, const QString& target)
{
    // Data goes to a temporary file and replaces the target at commit(), so a failed export leaves
    // an existing file intact.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (!write_report_csv(reports, file)) {
        // Read before cancelWriting(), which may change the file's error state.
        const QString failure = file.errorString();
        file.cancelWriting();
        return failure;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace

void export_reports_csv(QWidget* page, std::shared_ptr<const ReportSet> reports)
{
    if (!reports) return;
    const QString target = export_target(page, *reports, QStringLiteral("ذخیره گزارش CSV"),
                                         QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"));
    if (target.isEmpty()) return;
    QString failure;
    {
        WaitCursor busy;
        // Capturing the shared pointer by value keeps the set alive during the nested event loop.
        // The scope ends before the message, restoring the cursor first.
        failure = write_off_window([reports, target] { return write_csv_file(*reports, target); });
    }
    if (!failure.isEmpty()) {
        ui_seams().warning(page, REPORT_EXPORT_TITLE, CSV_FAILED.arg(failure));
        return;
    }
    ui_seams().information(page, REPORT_EXPORT_TITLE, QStringLiteral("فایل CSV با موفقیت ذخیره شد."));
}


void export_reports_pdf(QWidget* page, std::shared_ptr<const ReportSet> reports)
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
        // Without this the progress dialog would hold back for its default delay; its 0 to 0 range
        // shows activity, not a percentage.
        working.setMinimumDuration(0);
        working.show();
        // Both building the HTML and printing it run on the worker.
        failure = write_off_window(
            [reports, target] { return print_html_to_pdf(build_report_html(*reports), target); });
    }
    if (!failure.isEmpty()) {
        ui_seams().warning(page, REPORT_EXPORT_TITLE, PDF_FAILED.arg(failure));
        return;
    }
    ui_seams().information(page, REPORT_EXPORT_TITLE, QStringLiteral("فایل PDF با موفقیت ذخیره شد."));
}
