/*
 * Wraps Qt's event dispatch in a catch-all, reports what was thrown and answers false for that
 * event.
 */
#include "ui/shell/guarded_application.h"

#include "app/application/services/error_reporting.h"

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report_unexpected_failure(std::current_exception(), "event handler");
    }
    return false;
}
