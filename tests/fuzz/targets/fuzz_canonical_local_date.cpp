// canonical_local_date: a result is the one stored form and reads back as itself.
#include "fuzz_support.h"

#include "app/core/local_dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = fuzz_text(data, size);
    const QString message = QStringLiteral("تاریخ معتبر نیست.");
    QString canonical;
    if (!succeeds_or_refuses([&] { canonical = canonical_local_date(input); }, message, input)) return 0;
    require(canonical.size() == 10, "ten characters: yyyy/mm/dd", input);
    for (qsizetype i = 0; i < canonical.size(); ++i) {
        const QChar c = canonical[i];
        // In yyyy/mm/dd the slashes stand at 4 and 7. The other eight places must hold U+06F0 to
        // U+06F9, so ASCII digits and the Arabic-Indic ones at U+0660 fail.
        const bool slash = i == 4 || i == 7;
        require(slash ? c == QLatin1Char('/') : (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9),
                "Persian digits and slashes only", input);
    }
    const LocalDateKey key = local_date_key(canonical);
    // Years below 1900 are taken as Solar Hijri: 1404 is, 2025 is Gregorian.
    require(key.year < 1900, "a Solar Hijri year", input);
    require(canonical_local_date(canonical) == canonical, "canonical twice is canonical once", input);
    const LocalDateKey source = local_date_key(input);
    // Keys of different calendars cannot be compared directly, so a Gregorian source is compared
    // through the real date.
    if (source.year < 1900) require(source == key, "a Solar Hijri date keeps its day", input);
    else require(key_to_date(source) == key_to_date(key), "a Gregorian date becomes the same day", input);
    return 0;
}
