#include "ui/widgets/date_validity.h"

#include <QDate>
#include <QDateEdit>
#include <QVariant>

const char* const INVALID_DATE_PROPERTY = "invalidDate";

bool date_input_is_valid(const QDateEdit* editor)
{
    return !editor->property(INVALID_DATE_PROPERTY).toBool() && editor->hasAcceptableInput() && editor->date().isValid();
}
