/*
 * Turns a raised UserError into its message; other exceptions pass through.
 */
#include "support/refusal.h"

#include "app/core/errors.h"

QString refusal_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const UserError& e) {
        return e.message();
    }
    return QString();
}
