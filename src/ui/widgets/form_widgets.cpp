#include "ui/widgets/form_widgets.h"

#include "ui/widgets/form_alignment.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

QVBoxLayout* labeled(const QString& title, QWidget* editor)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(5);
    auto* caption = new QLabel(title);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    caption->setAlignment(RIGHT_EDGE);
    layout->addWidget(caption);
    layout->addWidget(editor);
    return layout;
}

ModernComboBox::ModernComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // Fusion opens combo popups as menus that ignore the row limit; a list popup keeps it.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setMaxVisibleItems(12);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view()->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void ModernComboBox::showPopup()
{
    // Qt turns the list's scroll bar off for menu-style popups, which this one no longer is.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QComboBox::showPopup();
    QAbstractItemView* list = view();
    QWidget* popup = list->window();

    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, QColor(QStringLiteral("#FFFFFF")));
    palette.setColor(QPalette::Window, QColor(QStringLiteral("#FFFFFF")));
    palette.setColor(QPalette::Text, QColor(QStringLiteral("#1B1B1B")));
    palette.setColor(QPalette::Highlight, QColor(QStringLiteral("#EDF5FF")));
    palette.setColor(QPalette::HighlightedText, QColor(QStringLiteral("#003087")));
    list->setPalette(palette);
    list->viewport()->setPalette(palette);
    list->viewport()->setAutoFillBackground(true);
    popup->setPalette(palette);
    popup->setAutoFillBackground(true);

    // Qt adds scroller strips above and below a combo popup on some platforms.
    const auto children = popup->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child == list) continue;
        child->hide();
        child->setFixedHeight(0);
    }
}
