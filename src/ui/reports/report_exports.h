#pragma once
// The reports page's two exports: the save dialog, the file written whole or
// not at all, and the boxes that say which. The file is written on a thread
// of its own while the window keeps painting; input waits until it is done.

#include <QString>

#include <memory>

class QWidget;
struct ReportSet;

extern const QString REPORT_EXPORT_TITLE;  // "خروجی گزارش"

// Nothing happens without reports (before the first refresh) or when the
// dialog is cancelled. The writer keeps the reports alive however the page
// changes meanwhile.
void export_reports_csv(QWidget* page, std::shared_ptr<const ReportSet> reports);
void export_reports_pdf(QWidget* page, std::shared_ptr<const ReportSet> reports);
