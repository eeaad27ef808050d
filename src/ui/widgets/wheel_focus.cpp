/*
 * Tames the wheel for spin boxes and combo boxes through two events seen by one filter. Polish,
 * sent before a widget first shows, lowers the box's focus policy; Wheel on a box without focus is
 * swallowed and re-sent to the enclosing scroll area's viewport. Other events pass through
 * untouched.
 */
#include "ui/widgets/wheel_focus.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWheelEvent>

namespace {
bool wheel_guarded(const QObject* object)
{
    return qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QComboBox*>(object);
}

// The wheel goes to the nearest scrolling area around the box, if any.
void hand_on(QWidget* box, QWheelEvent* wheel)
{
    for (QWidget* parent = box->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(parent);
        if (!area) continue;
        QWidget* viewport = area->viewport();
        // The original position is relative to the box, so it is mapped again from the global one
        // for the viewport.
        QWheelEvent moved(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                          wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                          wheel->source());
        QApplication::sendEvent(viewport, &moved);
        return;
    }
}
}  // namespace

bool WheelFocusFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish && wheel_guarded(watched)) {
        auto* box = static_cast<QWidget*>(watched);
        // StrongFocus keeps Tab and click focus; a box with another policy, such as NoFocus, keeps
        // its own.
        if (box->focusPolicy() == Qt::WheelFocus) box->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (type == QEvent::Wheel && wheel_guarded(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
        hand_on(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
        // The box never sees the event, even when no scroll area was found to take it.
        return true;
    }
    return false;
}

WheelFocusFilter* install_wheel_focus(QApplication* app)
{
    if (auto* installed = app->findChild<WheelFocusFilter*>(QString(), Qt::FindDirectChildrenOnly)) return installed;
    auto* filter = new WheelFocusFilter(app);
    app->installEventFilter(filter);
    return filter;
}
