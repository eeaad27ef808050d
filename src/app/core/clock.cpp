/*
 * Date and text both derive from local_now, so one override moves them together.
 */
#include "app/core/clock.h"

namespace {
std::function<QDateTime()>& clock_override()
{
    // Built on first use, so it is ready even during static initialisation.
    static std::function<QDateTime()> fn;
    return fn;
}
}  // namespace

QDateTime local_now()
{
    const auto& fn = clock_override();
    return fn ? fn() : QDateTime::currentDateTime();
}

QDate local_today() { return local_now().date(); }

QString local_now_text() { return local_now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

void set_clock_override(std::function<QDateTime()> clock) { clock_override() = std::move(clock); }
