#pragma once
// SQL functions the cheque list filters and sorts with, so the engine orders
// rows exactly as the interface reads their texts and dates:
//   cheque_due_key(date)      y*10000 + m*100 + d of a readable date, else 0
//   cheque_due_day(date)      the date's Julian day, NULL when unreadable
//   cheque_lower(text)        the text in lower case
//   cheque_folded_key(text)   a blob ordered as the case-folded texts are
//   cheque_natural_key(text)  a blob ordered as the texts' natural sort keys

#include "app/infrastructure/sqlite_connection.h"

#include <QByteArray>
#include <QString>

namespace checks {

// Registers the functions on the connection the first time it is asked.
void ensure_list_functions(Connection& c);

// The blob keys, also for tests that hold them against the rules they encode.
QByteArray folded_key(const QString& text);
QByteArray natural_key(const QString& text);

}  // namespace checks
