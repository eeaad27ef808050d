#pragma once
// The message of the UserError an action raises, or "(none)" when it raises none.

#include "app/core/errors.h"

#include <QString>

#include <ostream>

template <class F>
QString user_error_text(F&& action)
{
    try {
        action();
    } catch (const UserError& e) {
        return e.message();
    }
    return QStringLiteral("(none)");
}

// Readable QString values in failed expectations.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
