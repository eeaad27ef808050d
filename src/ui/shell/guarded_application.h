#pragma once
// The application object: an exception that escapes an event handler ends
// only that handler; it is captured for the error queue and the event loop
// goes on. The last line of defence, never the only one.

#include <QApplication>

class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
