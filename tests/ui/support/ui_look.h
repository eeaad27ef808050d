#pragma once
// Helpers for widget tests of the look: the packaged typeface, collected Qt
// warnings and pixel sampling of rendered widgets.

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

// Loads the packaged Vazirmatn files and the symbols font once; the family the
// Vazirmatn files register ("" when none loaded).
QString load_packaged_font();

// Collects every Qt message emitted while it lives.
class QtMessageCollector {
public:
    QtMessageCollector();
    ~QtMessageCollector();
    QtMessageCollector(const QtMessageCollector&) = delete;
    QtMessageCollector& operator=(const QtMessageCollector&) = delete;
    QStringList messages() const;
    QStringList messages_containing(const QString& part) const;
};

// The colour of one pixel of the widget as it renders now.
QColor pixel_of(QWidget* widget, int x, int y);

// True when the whole widget is shown inside its window and inside the
// visible part of every scrolling area around it: seen without scrolling.
bool in_sight(const QWidget* widget);
