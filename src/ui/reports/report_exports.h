#pragma once
// The reports page's two exports: the save dialog, the file written whole or
// not at all, and the boxes that say which.

#include <QString>

class QWidget;
struct ReportSet;

extern const QString REPORT_EXPORT_TITLE;  // "خروجی گزارش"

// Nothing happens without reports (before the first refresh) or when the
// dialog is cancelled.
void export_reports_csv(QWidget* page, const ReportSet* reports);
void export_reports_pdf(QWidget* page, const ReportSet* reports);
