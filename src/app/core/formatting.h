#pragma once
// Persian digits in, Persian digits out: the one digit table of the program.

#include <QString>
#include <QtGlobal>

extern const QString TO_PERSIAN_DIGITS;  // "۰۱۲۳۴۵۶۷۸۹"

// ASCII digits to Persian digits; Persian and Arabic-Indic digits to ASCII.
QString to_persian_digits(const QString& text);
QString to_english_digits(const QString& text);

// Every ASCII digit becomes Persian and every "," becomes "٬".
QString fa(const QString& text);
QString fa(qint64 value);
QString fa(int value);
QString fa(double value);

// Whole rials grouped by thousands in Persian digits, no unit.
QString money(qint64 value);
QString money(double value);  // cut toward zero
// money() followed by " ریال".
QString rials(qint64 value);

// A typed whole number in any digits, ignoring separators, blanks, "ریال" and
// "روز"; empty text is 0. Anything else throws std::invalid_argument.
qint64 parse_number(const QString& text);
qint64 parse_number(qint64 value);
