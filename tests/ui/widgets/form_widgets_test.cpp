/*
 * Checks the caption-over-editor layout returned by labeled() and the popup of ModernComboBox. The
 * layout is inspected without being placed in a widget, so the test cleans up its parts itself.
 * The combo box is opened for real, because the popup's colours, child widgets and height are read
 * after showPopup().
 */
#include "ui/widgets/form_widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

TEST(Labeled, PutsARightAlignedCaptionAboveTheEditor)
{
    auto* editor = new QLineEdit;
    std::unique_ptr<QVBoxLayout> layout(labeled(QStringLiteral("نام شرکت"), editor));
    EXPECT_EQ(layout->parent(), nullptr);
    EXPECT_EQ(layout->spacing(), 5);
    // Stops here on a wrong count, because itemAt() returns null for a missing index and the next
    // line dereferences it.
    ASSERT_EQ(layout->count(), 2);
    auto* caption = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("نام شرکت"));
    EXPECT_EQ(caption->objectName(), QStringLiteral("fieldLabel"));
    EXPECT_EQ(caption->alignment(), Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute);
    EXPECT_EQ(layout->itemAt(1)->widget(), editor);
    // A layout without a parent widget does not own the widgets in it, so the unique_ptr frees
    // only the layout and both widgets are deleted by hand.
    delete caption;
    delete editor;
}

TEST(ModernComboBox, ShowsTwelveRowsOnASolidWhitePopupWithoutScrollerStrips)
{
    QWidget page;
    auto* combo = new ModernComboBox(&page);
    for (int i = 1; i <= 30; ++i) combo->addItem(QStringLiteral("ردیف %1").arg(i));
    EXPECT_EQ(combo->maxVisibleItems(), 12);
    EXPECT_EQ(combo->view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(combo->view()->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);

    page.show();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The list sits in a separate top-level container once the popup is open; the assertion rules
    // out that window() still leads to the page.
    QWidget* popup = list->window();
    ASSERT_NE(popup, &page);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(QStringLiteral("#FFFFFF")));
    EXPECT_EQ(list->palette().color(QPalette::Highlight), QColor(QStringLiteral("#EDF5FF")));
    EXPECT_EQ(list->palette().color(QPalette::HighlightedText), QColor(QStringLiteral("#003087")));
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(QStringLiteral("#1B1B1B")));
    EXPECT_TRUE(list->viewport()->autoFillBackground());
    EXPECT_TRUE(popup->autoFillBackground());
    const auto children = popup->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child == list) continue;
        EXPECT_FALSE(child->isVisible()) << child->metaObject()->className();
        // Hiding alone is not all that is asked: a maximum height of 0 also keeps these children
        // from taking room above or below the list.
        EXPECT_EQ(child->maximumHeight(), 0);
    }
    // About twelve rows tall, not thirty.
    const int row = list->sizeHintForRow(0);
    // One spare row allows for rounding and spacing. Thirty unrestricted rows would be far above
    // the bound of 13 row heights.
    EXPECT_LE(list->viewport()->height(), row * 13);
    combo->hidePopup();
}
