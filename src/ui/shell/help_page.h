#pragma once

#include "ui/widgets/shell_page.h"

// Six fixed topic cards on the main paths through the program.
class HelpPage : public ShellPage {
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);
};
