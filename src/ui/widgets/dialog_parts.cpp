/*
 * Builds the labels, buttons, fields and tables that dialogs have in common, with object names
 * through which a style sheet can reach them. Widgets given a parent are owned by it. For a table
 * with row buttons, make_report_table comes first, then the rows and their cells, and
 * fit_button_column last, because it measures the cells that exist at that moment.
 */
#include "ui/widgets/dialog_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

QLabel* make_label(const QString& text, const char* object_name, QWidget* parent, bool wrap)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    // Text is shown literally, so a name containing "<b>" is not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QPushButton* make_button(const QString& text, const char* object_name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    // Inside a QDialog a push button is auto-default unless this is turned off.
    button->setAutoDefault(false);
    return button;
}

QPushButton* make_row_button(const QString& text, const char* object_name, const QString& tooltip, QWidget* parent,
                             int side)
{
    QPushButton* button = make_button(text, object_name, parent);
    if (!tooltip.isEmpty()) button->setToolTip(tooltip);
    if (side > 0) button->setFixedSize(side, side);
    return button;
}

QLineEdit* make_password_field(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    return field;
}

QLineEdit* make_text_field(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    return field;
}

QLineEdit* make_ltr_field(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setLayoutDirection(Qt::LeftToRight);
    return field;
}

QTableWidget* make_report_table(const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QStringLiteral("reportsTable"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This covers all columns; fit_button_column later takes one of them out of the stretching.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows are tall enough for the row buttons and the typeface's tall lines.
    table->verticalHeader()->setDefaultSectionSize(44);
    return table;
}

void fit_button_column(QTableWidget* table, int column)
{
    QHeaderView* header = table->horizontalHeader();
    // Starting from the header's own hint keeps the caption readable when the rows are few or
    // narrow. With a header hint of 60 and cell hints of 90 and 110, the width becomes max(60,
    // 100, 120) = 120.
    int width = header->sectionSizeHint(column);
    for (int row = 0; row < table->rowCount(); ++row)
        if (QWidget* cell = table->cellWidget(row, column)) width = std::max(width, cell->sizeHint().width() + 10);
    // The mode has to change first, since a stretched section takes its width from the header and
    // cannot be resized by code.
    header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->resizeSection(column, width);
}

QTableWidgetItem* centred_item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Both button pointers are outputs: whatever they held is overwritten, and the new buttons belong
// to the returned cell.
QWidget* button_pair_cell(QPushButton*& first, const QString& first_text, QPushButton*& second,
                          const QString& second_text, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(5);
    first = make_button(first_text, "tableIconButton", cell);
    second = make_button(second_text, "tableIconButton", cell);
    layout->addWidget(first);
    layout->addWidget(second);
    // Sized by the sheet now, so the column that fits its buttons measures their real width.
    first->ensurePolished();
    second->ensurePolished();
    return cell;
}

QString or_dash(const QString& text) { return text.trimmed().isEmpty() ? QStringLiteral("—") : text; }
