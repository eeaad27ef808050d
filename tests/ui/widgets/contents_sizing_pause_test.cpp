/*
 * Shows that pausing the sizing of columns to their contents during a refill saves measuring
 * without changing the final widths. One table is refilled plainly and one under a pause, and a
 * counting delegate reports how often cells were measured. A further test changes a column's mode
 * while the pause is alive.
 */
#include "ui/widgets/contents_sizing_pause.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts how often the view measures a cell.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint() is const and still has to count.
    mutable int measured = 0;
};

struct ShownTable {
    ShownTable()
    {
        table.setColumnCount(3);
        table.setItemDelegate(delegate);
        // Columns 0 and 1 follow their contents; column 2 keeps the default Interactive mode as
        // the one a pause must leave alone.
        table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        table.horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        table.resize(600, 400);
        table.show();
        refill(QStringLiteral("کوتاه"));
    }
    // A refill in place, as a page turn does: the row count stays.
    void refill(const QString& text)
    {
        table.setRowCount(20);
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 3; ++column)
                table.setItem(row, column, new QTableWidgetItem(text + QString::number(row * column)));
    }
    int settle_and_width(int column)
    {
        // Pending layout work runs first, or the width read would be the one from before the
        // refill.
        QApplication::processEvents();
        return table.columnWidth(column);
    }
    QTableWidget table;
    // Declared after the table, which has to exist to be its parent. The table deletes it;
    // setItemDelegate() takes no ownership.
    CountingDelegate* delegate = new CountingDelegate(&table);
};

TEST(ContentsSizingPause, ARefillMeasuresTheSizedColumnsOnceNotAfterEveryCell)
{
    const QString text = QStringLiteral("یک شرح بسیار بلندتر از پیش ");
    ShownTable plain;
    plain.settle_and_width(0);
    // The first fill has been measured by now, so only the refill is counted.
    plain.delegate->measured = 0;
    plain.refill(text);
    const int plain_width = plain.settle_and_width(0);
    const int plain_measured = plain.delegate->measured;

    ShownTable paused;
    paused.settle_and_width(0);
    paused.delegate->measured = 0;
    {
        // The block bounds the pause: its end destroys the object and gives the columns their
        // sizing back.
        const ContentsSizingPause pause(&paused.table);
        paused.refill(text);
        EXPECT_EQ(paused.table.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }
    EXPECT_EQ(paused.settle_and_width(0), plain_width);
    EXPECT_EQ(paused.table.horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_EQ(paused.table.horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
    // Two sized columns of twenty rows, measured a few times over, not once per cell set.
    EXPECT_LE(paused.delegate->measured, 4 * 2 * 20);
    // The plain refill must cost more than four times as much, so the test fails if the pause
    // stops making a difference.
    EXPECT_GT(plain_measured, 4 * paused.delegate->measured);
}

TEST(ContentsSizingPause, AColumnFixedDuringThePauseStaysFixed)
{
    ShownTable shown;
    {
        const ContentsSizingPause pause(&shown.table);
        // A mode set during the pause wins over the one the pause would restore, while the
        // untouched column 0 gets its own back.
        shown.table.horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
        shown.table.horizontalHeader()->resizeSection(1, 77);
    }
    shown.settle_and_width(1);
    EXPECT_EQ(shown.table.horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(shown.table.columnWidth(1), 77);
    EXPECT_EQ(shown.table.horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
}

}  // namespace
