/*
 * Lists the periods a user can pick and turns a picked key into a first and last day, both
 * included. The keys in the list and those compared in preset_range must match, since a key it
 * does not know gives no range, just as "custom" does.
 */
#include "app/domain/report_presets.h"

const std::vector<ReportPreset>& REPORT_PRESETS()
{
    static const std::vector<ReportPreset> presets = {
        {QStringLiteral("این ماه"), QStringLiteral("current_month")},
        {QStringLiteral("ماه گذشته"), QStringLiteral("previous_month")},
        {QStringLiteral("امسال"), QStringLiteral("current_year")},
        {QStringLiteral("همه دورهها"), QStringLiteral("all")},
        {QStringLiteral("بازه دلخواه"), QStringLiteral("custom")},
    };
    return presets;
}

std::optional<PresetRange> preset_range(const QString& key, const LocalDateKey& today, const DateBounds& bounds)
{
    const LocalDateKey month_start{today.year, today.month, 1};
    // Ends today, not at the month's end.
    if (key == QLatin1String("current_month")) return PresetRange{month_start, today};
    if (key == QLatin1String("previous_month")) {
        // Stepping back from the first of the month lets the calendar settle the month's length
        // and the change of year: from 1403/01/01 it lands on the last day of 1402/12, and the
        // range starts at 1402/12/01.
        const LocalDateKey last = add_days_key(month_start, -1);
        return PresetRange{{last.year, last.month, 1}, last};
    }
    if (key == QLatin1String("current_year")) return PresetRange{{today.year, 1, 1}, today};
    if (key == QLatin1String("all")) return PresetRange{local_date_key(bounds.first), local_date_key(bounds.last)};
    return std::nullopt;
}
