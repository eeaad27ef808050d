#pragma once
// Whether a date field holds what the user meant: a part typed wrongly or left
// unfinished marks the field, and forms refuse to save while it is marked.

#include "app/core/local_dates.h"  // INVALID_DATE_MESSAGE, shown when a form refuses

class QDateEdit;

extern const char* const INVALID_DATE_PROPERTY;  // true while the typed text is no date

bool date_input_is_valid(const QDateEdit* editor);
