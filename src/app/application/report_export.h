#pragma once
// The reports of one refresh as a spreadsheet file and as the HTML of the
// printed summary. Both are pure: a report set in, bytes or text out.

#include "app/domain/records/report_set.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The CSV file: a byte-order mark, then the ten sections, every line ending in
// CR LF. A text cell that a spreadsheet would read as a formula gets a leading
// apostrophe; numbers and dates never do.
QByteArray report_csv(const ReportSet& reports);
// Writes report_csv to the device as it is made; false when the device took
// less than all of it.
bool write_report_csv(const ReportSet& reports, QIODevice& device);

// The right-to-left HTML page of the PDF summary; stored names escaped.
QString build_report_html(const ReportSet& reports);

// "گزارش-{from}-{to}.{suffix}" with every "/" replaced by "-".
QString report_export_file_name(const ReportSet& reports, const QString& suffix);
// The last suffix of a chosen name replaced by `suffix` (without the dot), or added.
QString with_export_suffix(const QString& path, const QString& suffix);

// Number forms of the file: the shortest text that reads back to the same
// double, always with a point ("50.0"); and exactly one decimal, ties to even.
QString shortest_real_text(double value);
QString one_decimal_text(double value);

