#pragma once

#include <QWidget>

// Six fixed topic cards on the main paths through the program.
class HelpPage : public QWidget {
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);
};
