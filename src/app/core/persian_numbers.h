#pragma once
// Whole numbers, amounts and Solar Hijri dates in Persian words (printed cheques).

#include <QString>
#include <QtGlobal>

extern const QString NUMBER_TOO_LARGE_MESSAGE;  // "مبلغ برای تبدیل به حروف بیش از حد بزرگ است."

// Throws UserError when the magnitude is 10^18 or more.
QString number_to_persian_words(qint64 value);
QString money_to_persian_words(qint64 value, const QString& unit = QStringLiteral("ریال"));
// Day ordinal, month name and year in words; throws UserError on an invalid date.
QString jalali_date_to_persian_words(const QString& value);
