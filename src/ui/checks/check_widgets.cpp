/*
 * Shared helpers that translate a status, restyle a widget by property and give the cheque tables
 * and their cells one common look.
 */
#include "ui/checks/check_widgets.h"

#include "app/domain/purchase_labels.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>

QString check_status_text(const QString& status) { return label_of(CHECK_STATUS_LABELS(), status); }

// Style sheet rules that select on a property are not evaluated again when it changes; without
// unpolish and polish the widget would keep its old look.
void set_style_property(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void setup_check_table(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

// Enabled is the sole flag, so the cell can be neither selected nor edited. The caller owns the
// item until a table takes it.
QTableWidgetItem* check_cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}
