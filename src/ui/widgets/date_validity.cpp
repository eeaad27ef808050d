/*
 * Decides whether date fields can be used and, when one cannot, focuses it and reports the date
 * message. Both form checks go through focus_invalid_date, so they stop at the first failing
 * field; one throws, the other warns and returns false.
 */
#include "ui/widgets/date_validity.h"

#include "app/core/errors.h"
#include "ui/widgets/ui_seams.h"

#include <QDate>
#include <QDateEdit>
#include <QVariant>

const char* const INVALID_DATE_PROPERTY = "invalidDate";
const QString INVALID_DATE_TITLE = QStringLiteral("تاریخ نامعتبر");

bool date_input_is_valid(const QDateEdit* editor)
{
    return !editor->property(INVALID_DATE_PROPERTY).toBool() && editor->hasAcceptableInput() && editor->date().isValid();
}

QDateEdit* focus_invalid_date(const QList<QDateEdit*>& editors)
{
    for (QDateEdit* editor : editors) {
        if (editor == nullptr || date_input_is_valid(editor)) continue;
        editor->setFocus();
        return editor;
    }
    return nullptr;
}

void require_valid_dates(const QList<QDateEdit*>& editors)
{
    if (focus_invalid_date(editors)) throw UserError(INVALID_DATE_MESSAGE);
}

bool warn_unless_valid_dates(QWidget* form, const QList<QDateEdit*>& editors, const QString& title)
{
    QDateEdit* invalid = focus_invalid_date(editors);
    if (invalid == nullptr) return true;
    ui_seams().warning(form, title, INVALID_DATE_MESSAGE);
    // Focus is given a second time because showing a warning can take it away.
    invalid->setFocus();
    return false;
}
