/*
 * Checks that table items are ordered by the sort value given beside the shown text, through a
 * whole QTableWidget sort as well as direct comparisons. The values used are natural sort keys,
 * integers and case-folded names. Each set of data is chosen so that ordering by the shown text
 * would give another result.
 */
#include "ui/widgets/sortable_table_widget_item.h"

#include <QTableWidget>

#include <gtest/gtest.h>

TEST(SortableTableWidgetItem, SortsByItsValueNotItsText)
{
    QTableWidget table(3, 1);
    const char* numbers[] = {"INV-10", "INV-2", "INV-9"};
    for (int row = 0; row < 3; ++row)
        table.setItem(row, 0, new SortableTableWidgetItem(QString::fromUtf8(numbers[row]),
                                                          natural_sort_key(QString::fromUtf8(numbers[row]))));
    // Plain text order would put INV-10 first, because '1' comes before '2'; the natural key
    // compares 2, 9 and 10.
    table.sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(table.item(0, 0)->text(), "INV-2");
    EXPECT_EQ(table.item(1, 0)->text(), "INV-9");
    EXPECT_EQ(table.item(2, 0)->text(), "INV-10");
}

TEST(SortableTableWidgetItem, AmountsSortAsNumbersAndPlainCellsFallBack)
{
    const SortableTableWidgetItem small(QStringLiteral("۹"), qint64(9));
    const SortableTableWidgetItem large(QStringLiteral("۱۰"), qint64(10));
    EXPECT_TRUE(small < large);
    EXPECT_FALSE(large < small);
    const QTableWidgetItem plain(QStringLiteral("b"));
    // The numbers run against the letters, 100 for "a" and 0 for "z", so a result taken from them
    // would show up here.
    const SortableTableWidgetItem a(QStringLiteral("a"), qint64(100));
    EXPECT_TRUE(a < plain);  // the standard comparison of the texts
    const SortableTableWidgetItem z(QStringLiteral("z"), qint64(0));
    EXPECT_FALSE(z < plain);
}

TEST(SortableTableWidgetItem, NamesSortByTheirFoldedTextNotTheShownOne)
{
    QTableWidget table(3, 1);
    const char* names[] = {"beta", "Gamma", "ALPHA"};
    for (int row = 0; row < 3; ++row) {
        const QString name = QString::fromUtf8(names[row]);
        // The tilde keeps shown text and key apart. Comparing the shown texts by character code
        // would put "~Gamma" before "~beta", as capitals come first.
        table.setItem(row, 0, new SortableTableWidgetItem(QStringLiteral("~") + name, name.toCaseFolded()));
    }
    table.sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(table.item(0, 0)->text(), "~ALPHA");
    EXPECT_EQ(table.item(1, 0)->text(), "~beta");
    EXPECT_EQ(table.item(2, 0)->text(), "~Gamma");
}
