#pragma once
// The one source of "now" for rules and stores, so tests can pin the time.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

QDateTime local_now();
QDate local_today();
// Local time in ISO 8601 to the second without a zone: yyyy-MM-ddTHH:mm:ss.
QString local_now_text();

// Tests only: replace the clock; an empty function restores the system clock.
void set_clock_override(std::function<QDateTime()> clock);
