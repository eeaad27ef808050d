#pragma once
// Small pieces the cheque screens share.

#include <QString>
#include <QStringList>
#include <QVariant>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

// The label of a cheque status on these screens; the value itself when unknown.
QString check_status_text(const QString& status);
// Sets a dynamic property the style sheet reads and re-polishes the widget.
void set_style_property(QWidget* widget, const char* name, const QVariant& value);
// Read-only, no selection, alternating rows, no row header, stretched columns.
void setup_check_table(QTableWidget* table, const QStringList& headers);
QTableWidgetItem* check_cell(const QString& text);
