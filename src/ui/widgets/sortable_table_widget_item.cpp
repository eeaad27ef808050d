/*
 * Orders table cells by a stored value rather than their text.
 */
#include "ui/widgets/sortable_table_widget_item.h"

SortableTableWidgetItem::SortableTableWidgetItem(const QString& text, SortValue sort_value)
    : QTableWidgetItem(text), m_sort_value(std::move(sort_value))
{
}

bool SortableTableWidgetItem::operator<(const QTableWidgetItem& other) const
{
    const auto* sortable = dynamic_cast<const SortableTableWidgetItem*>(&other);
    if (!sortable) return QTableWidgetItem::operator<(other);
    // Values of unlike types order by their place in SortValue: qint64 before double.
    return m_sort_value < sortable->m_sort_value;
}
