#pragma once

#include <QWidget>

// Stands in the page stack for an area whose page is not part of this build.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};
