#pragma once

#include "ui/widgets/shell_page.h"

// Stands in the page stack for an area whose page is not part of this build.
class PlaceholderPage : public ShellPage {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};
