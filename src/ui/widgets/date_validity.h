#pragma once
// Whether a date field holds what the user meant: a part typed wrongly or left
// unfinished marks the field, and forms refuse to save while it is marked.

#include "app/core/local_dates.h"  // INVALID_DATE_MESSAGE, shown when a form refuses

#include <QList>
#include <QString>

class QDateEdit;
class QWidget;

extern const char* const INVALID_DATE_PROPERTY;  // true while the typed text is no date
extern const QString INVALID_DATE_TITLE;         // "تاریخ نامعتبر"

bool date_input_is_valid(const QDateEdit* editor);

// The first of `editors` that holds no valid date, given the focus; null
// when each holds a date. Null entries are skipped.
QDateEdit* focus_invalid_date(const QList<QDateEdit*>& editors);

// For forms checked inside run_guarded: raises the date message as a
// UserError, the field that fails focused.
void require_valid_dates(const QList<QDateEdit*>& editors);

// For forms that warn by themselves: shows the date message in a warning
// titled `title` and gives false while a field fails.
bool warn_unless_valid_dates(QWidget* form, const QList<QDateEdit*>& editors, const QString& title = INVALID_DATE_TITLE);
