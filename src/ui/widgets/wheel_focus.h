#pragma once
// The mouse wheel scrolls the form it turns over; it changes a spin box or a
// combo box only when that box has the focus. One application-wide filter
// keeps the wheel from giving such boxes the focus and passes the wheel of an
// unfocused box on to the area around it.

#include <QObject>

class QApplication;
class QEvent;

class WheelFocusFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one filter on the application, once; the application owns it.
WheelFocusFilter* install_wheel_focus(QApplication* app);
