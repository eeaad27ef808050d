#pragma once
// A live money field: whatever is typed or pasted becomes grouped Persian digits
// followed by " ریال". Read the amount back with parse_number(field->text()).

#include <QString>

#include <initializer_list>

class QLineEdit;

extern const QString MONEY_UNIT_SUFFIX;  // " ریال"
extern const char* const MONEY_FORMATTING_ENABLED_PROPERTY;      // "moneyFormattingEnabled"
extern const char* const MONEY_FORMATTING_IN_PROGRESS_PROPERTY;  // "moneyFormattingInProgress"

void enable_money_input(QLineEdit* editor);
void enable_money_input(std::initializer_list<QLineEdit*> editors);
