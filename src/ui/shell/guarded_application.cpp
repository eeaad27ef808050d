#include "ui/shell/guarded_application.h"

#include "app/infrastructure/cloud/diagnostics.h"

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report_unhandled_exception(std::current_exception(), "event handler");
    }
    return false;
}
