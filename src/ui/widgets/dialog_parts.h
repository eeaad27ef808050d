#pragma once
// Small builders the shell's dialogs share.

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

class QTableWidget;
class QTableWidgetItem;
class QWidget;

QLabel* make_label(const QString& text, const char* object_name, QWidget* parent = nullptr, bool wrap = false);
// A button that leaves Enter to the dialog's default button.
QPushButton* make_button(const QString& text, const char* object_name, QWidget* parent = nullptr);
// A table row's button: its tooltip, and a square of `side` pixels when side > 0.
QPushButton* make_row_button(const QString& text, const char* object_name, const QString& tooltip, QWidget* parent,
                             int side = 0);
QLineEdit* make_text_field(const QString& placeholder, QWidget* parent);
QLineEdit* make_password_field(const QString& placeholder, QWidget* parent);
QLineEdit* make_ltr_field(QWidget* parent);

// The read-only table of the administration dialogs ("reportsTable").
QTableWidget* make_report_table(const QStringList& headers, QWidget* parent);
QTableWidgetItem* centred_item(const QString& text);
// The column of row buttons takes the width its buttons need, with room to
// spare beside the grid; the others share the rest. Call after filling the rows.
void fit_button_column(QTableWidget* table, int column);
// A cell holding two table buttons (margins 2, spacing 5).
QWidget* button_pair_cell(QPushButton*& first, const QString& first_text, QPushButton*& second,
                          const QString& second_text, QWidget* parent);
// "—" in place of an empty or blank text.
QString or_dash(const QString& text);
