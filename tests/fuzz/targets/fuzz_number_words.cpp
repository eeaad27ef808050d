// Number words: any whole number gives words or the documented refusal above
// 10^18; any text gives the words of its date or "تاریخ معتبر نیست.".
#include "fuzz_support.h"

#include "app/core/persian_numbers.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Starts at zero because an input shorter than eight bytes fills only part of the value.
    qint64 value = 0;
    std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    const QString number_input = QString::number(value);
    const QString too_large = QStringLiteral("مبلغ برای تبدیل به حروف بیش از حد بزرگ است.");
    constexpr qint64 kLimit = 1000000000000000000LL;
    QString words;
    const bool written = succeeds_or_refuses([&] { words = number_to_persian_words(value); }, too_large, number_input);
    // Both limits are excluded: 999999999999999999 must give words, 10^18 and -10^18 must be
    // refused. Comparing with -kLimit avoids taking the absolute value, which overflows for the
    // smallest qint64.
    require(written == (value > -kLimit && value < kLimit), "refused exactly from 10^18 on", number_input);
    if (written) {
        require(!words.isEmpty() && !words.startsWith(QLatin1Char(' ')) && !words.endsWith(QLatin1Char(' ')),
                "words without blanks at the ends", number_input);
        require(money_to_persian_words(value) == words + QStringLiteral(" ریال"), "money words end in the unit",
                number_input);
    }
    // The same bytes serve a second time, now as text, so one input exercises both functions.
    const QString date_input = fuzz_text(data, size);
    QString date_words;
    if (succeeds_or_refuses([&] { date_words = jalali_date_to_persian_words(date_input); },
                            QStringLiteral("تاریخ معتبر نیست."), date_input))
        require(date_words.count(QLatin1Char(' ')) >= 2, "day, month and year", date_input);
    return 0;
}
