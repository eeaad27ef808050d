/*
 * Builds the widgets that money pages and their forms repeat, and routes their prompts through one
 * place. Layout and cell builders return new Qt objects that the caller places in its own window,
 * while the ask, warn and dialog calls hand over to ui_seams(). The two id helpers are a pair:
 * select_by_id looks for a qint64 kept as combo item data, and selected_id reads it back.
 */
#include "ui/money/money_view.h"

#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

const QString RIAL_SUFFIX = QStringLiteral(" ریال");


// The returned layout has no parent yet, so the caller has to add it to another layout. The
// caption takes the editor's parent as its own, which keeps both widgets in the same window.
QVBoxLayout* field(const QString& title, QWidget* editor, int spacing)
{
    auto* box = new QVBoxLayout;
    box->setSpacing(spacing);
    QLabel* caption = make_label(title, "fieldLabel", editor ? editor->parentWidget() : nullptr);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addWidget(caption);
    box->addWidget(editor);
    return box;
}

// The headers fix the number of columns; the table starts with no rows.
QTableWidget* money_table(const QStringList& headers, const QString& object_name, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(object_name);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setDefaultSectionSize(44);
    table->setWordWrap(false);
    return table;
}

QTableWidgetItem* cell(const QString& text) { return centred_item(text); }

// The buttons become children of the holder, so they are destroyed together with the cell.
QWidget* buttons_cell(std::initializer_list<QPushButton*> buttons, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(5);
    layout->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setParent(holder);
        // The sheet's padding counts in the width the column is fitted to.
        b->ensurePolished();
        // A text 12 pixels wide asks for 12 + 28 = 40 pixels; a larger minimum set earlier wins.
        b->setMinimumWidth(std::max(b->minimumWidth(), b->fontMetrics().horizontalAdvance(b->text()) + 28));
        layout->addWidget(b);
    }
    layout->addStretch(1);
    return holder;
}

QDateEdit* date_field(const QDate& date, QWidget* parent)
{
    auto* editor = new QDateEdit(parent);
    configure_date_input(editor);
    editor->setDate(date);
    return editor;
}

// Parsing failures are swallowed on purpose of the contract: the editor keeps the date it had, so
// callers set a sensible default first.
void set_date_text(QDateEdit* editor, const QString& text)
{
    try {
        const LocalDateKey key = local_date_key(text);
        const QDate date = key_to_date(key);
        if (date.isValid()) editor->setDate(date);
    } catch (const std::exception&) {
    }
}

void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label, bool multi_line)
{
    return ui_seams().text_input(parent, {.title = title, .label = label, .multi_line = multi_line});
}

bool ask(QWidget* parent, const QString& title, const QString& text) { return ui_seams().question(parent, title, text); }

void warn(QWidget* parent, const QString& title, const QString& text) { ui_seams().warning(parent, title, text); }

int run_dialog(QDialog* dialog) { return ui_seams().run_dialog(dialog); }

// With ids 3 and 7 in the box, 7 gives index 1, while 9 or no id falls back to index 0. An empty
// box gets -1, meaning no selection.
void select_by_id(QComboBox* box, std::optional<qint64> id)
{
    int index = 0;
    if (id) {
        const int found = box->findData(QVariant::fromValue<qint64>(*id));
        if (found >= 0) index = found;
    }
    box->setCurrentIndex(box->count() > 0 ? index : -1);
}

// No current item, or an item without data, gives nullopt rather than an id of 0.
std::optional<qint64> selected_id(const QComboBox* box)
{
    const QVariant data = box->currentData();
    if (!data.isValid() || data.isNull()) return std::nullopt;
    return data.toLongLong();
}
