#pragma once
// Every window and dialog fits its screen's available area, title bar and
// frame included, from 1366 × 768 up. One application-wide filter fits each
// top-level window as it is shown; forms taller than the smallest screens
// scroll inside their window.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QApplication;
class QEvent;
class QMessageBox;
class QScrollArea;
class QWidget;

// The frame a window system puts around a top-level window: what it reports
// once known, never less than a usual title bar and border.
QMargins window_frame(const QWidget* window);
// The largest size a window itself may take in an available area.
QSize usable_size(const QRect& available, const QMargins& frame);
// Shrinks the window and its minimum size to the usable size of its screen,
// and moves it so that its frame lies inside the available area.
void fit_to_screen(QWidget* window);
// The width a message box needs for its whole title in the window's title bar.
int message_box_title_room(const QMessageBox* box);

class ScreenFitFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one filter on the application; the application owns it.
ScreenFitFilter* install_screen_fit(QApplication* app);

// A frameless scroll area around a form's fields, scrolling vertically only.
QScrollArea* scrolling_form(QWidget* content, QWidget* parent);
