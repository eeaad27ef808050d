#pragma once
// A table cell that shows one text and sorts by another value: a natural key
// for invoice numbers and dates, a number for amounts and day counts, a
// case-folded text for names.

#include "app/domain/purchase_labels.h"

#include <QString>
#include <QTableWidgetItem>
#include <QtGlobal>

#include <variant>

class SortableTableWidgetItem : public QTableWidgetItem {
public:
    using SortValue = std::variant<qint64, double, NaturalSortKey, QString>;

    SortableTableWidgetItem(const QString& text, SortValue sort_value);

    const SortValue& sort_value() const { return m_sort_value; }
    bool operator<(const QTableWidgetItem& other) const override;

private:
    SortValue m_sort_value;
};
