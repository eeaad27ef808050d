#pragma once

#include "ui/shell/shell_page.h"

// Six fixed topic cards on the main paths through the program.
class HelpPage : public ShellPage {
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);
};
