#pragma once
// The report periods the reports page offers, computed from one "today".

#include "app/core/local_dates.h"
#include "app/domain/records/report_records.h"

#include <QString>

#include <optional>
#include <vector>

struct ReportPreset {
    QString label;
    QString key;
};

// In the order the page lists them; the last, "custom", keeps the dates shown.
const std::vector<ReportPreset>& REPORT_PRESETS();

struct PresetRange {
    LocalDateKey from;
    LocalDateKey to;
};

// The range of a preset; none for "custom" or an unknown key. "all" takes the
// two dates of the file's bounds.
std::optional<PresetRange> preset_range(const QString& key, const LocalDateKey& today, const DateBounds& bounds);
