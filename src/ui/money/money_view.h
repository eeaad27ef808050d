#pragma once
// Builders the money pages and their dialogs share: captioned fields, the
// read-only centred tables, money texts and the prompts behind the seams.

#include "app/core/formatting.h"
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

class QComboBox;
class QDate;
class QDateEdit;
class QDialog;
class QLabel;
class QLayout;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class QWidget;

extern const QString RIAL_SUFFIX;  // " ریال"

// A caption (fieldLabel, right-aligned) above its editor.
QVBoxLayout* field(const QString& title, QWidget* editor, int spacing = 5);
// A read-only table: no row header, whole-row single selection, stretched columns, centred cells.
QTableWidget* money_table(const QStringList& headers, const QString& object_name, QWidget* parent);
QTableWidgetItem* cell(const QString& text);
// Several row buttons side by side in one cell.
QWidget* buttons_cell(std::initializer_list<QPushButton*> buttons, QWidget* parent);
// A Jalali date field showing `date`.
QDateEdit* date_field(const QDate& date, QWidget* parent);
// Sets a field from a stored local date text; a text that is no date leaves it.
void set_date_text(QDateEdit* editor, const QString& text);
// Re-applies the style sheet after a dynamic property changed.
void repolish(QWidget* widget);
// Prompts through ui_seams().
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label, bool multi_line = false);
bool ask(QWidget* parent, const QString& title, const QString& text);
void warn(QWidget* parent, const QString& title, const QString& text);
int run_dialog(QDialog* dialog);
// The item whose data equals the id, or the first item.
void select_by_id(QComboBox* box, std::optional<qint64> id);
std::optional<qint64> selected_id(const QComboBox* box);
