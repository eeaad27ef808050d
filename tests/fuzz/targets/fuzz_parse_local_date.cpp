// parse_local_date: any text gives a valid date of its calendar or "تاریخ معتبر نیست.".
#include "fuzz_support.h"

#include "app/core/local_dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = fuzz_text(data, size);
    const QString message = QStringLiteral("تاریخ معتبر نیست.");
    ParsedLocalDate parsed;
    if (!succeeds_or_refuses([&] { parsed = parse_local_date(input); }, message, input)) return 0;
    // A coarse range first; a day such as 31 in a month of 30 days passes here and is caught by
    // the calendar check that follows.
    require(parsed.month >= 1 && parsed.month <= 12 && parsed.day >= 1 && parsed.day <= 31, "month and day in range",
            input);
    require(calendar_for_year(parsed.year).isDateValid(parsed.year, parsed.month, parsed.day), "the date exists",
            input);
    // local_date_key() must read the raw input as the same date, so the two readers cannot drift
    // apart.
    const LocalDateKey key = local_date_key(input);
    require(key.year == parsed.year && key.month == parsed.month && key.day == parsed.day, "key of the same date",
            input);
    // Only years of up to four digits are held to the round trip through key text.
    if (parsed.year < 10000) {
        const LocalDateKey again = local_date_key(local_key_text(key));
        require(again == key, "the key text reads back as the same key", input);
    }
    return 0;
}
