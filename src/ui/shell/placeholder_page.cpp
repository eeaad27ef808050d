/*
 * Shows a single heading at the top of the page, with a stretch filling the height below.
 */
#include "ui/shell/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : ShellPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("pageHeading"));
    // Markup characters in a title appear literally.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    layout->addStretch(1);
}
