#pragma once
// The rules every report shares: placing a date in a period, shares, averages,
// rankings, month labels and the previous period of equal length.

#include "app/core/local_dates.h"
#include "app/domain/records/report_records.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern const QString PERIOD_ORDER_MESSAGE;  // "تاریخ شروع نمیتواند بعد از تاریخ پایان باشد."

namespace reports {

// The day of a date text in the store's own form ("yyyy/MM/dd" in Persian
// digits) of a day every Solar Hijri year from 1000 to 1899 has, read at once;
// none for any other text, which only the memo below reads.
std::optional<LocalDateKey> plain_date_key(std::string_view utf8);

// Parses each distinct date text once; a text that does not parse is none.
// Texts are looked up by their UTF-8 bytes, so a row's date is placed without
// making a string of it.
class DateMemo {
public:
    const LocalDateKey* key(const QString& text);
    const LocalDateKey* key(std::string_view utf8);

private:
    // The stored form's days of one year, by month and day, read straight
    // from the digits: most texts never reach the map of the other forms.
    struct Year {
        int year = 0;
        std::optional<LocalDateKey> days[12 * 31];
        bool seen[12 * 31] = {};
    };
    const LocalDateKey* parsed(std::string_view utf8);
    Year& year(int y);

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::optional<LocalDateKey>, Hash, std::equal_to<>> m_keys;
    std::vector<std::unique_ptr<Year>> m_years;
    Year* m_last_year = nullptr;
};

struct PeriodKeys {
    LocalDateKey start;
    LocalDateKey end;
};

// Parses both ends (failing with the date message) and refuses a start after the end.
PeriodKeys period_keys(const QString& date_from, const QString& date_to);

bool in_period(const LocalDateKey* key, const PeriodKeys& period);
bool on_or_before(const LocalDateKey* key, const LocalDateKey& end);

double share(qint64 part, qint64 whole);
qint64 average_amount(qint64 total, qint64 count);
std::optional<double> average_days(const std::vector<qint64>& days);
// The same from the days' sum and how many there are.
std::optional<double> average_days(qint64 sum, qint64 count);
std::optional<double> change_percent(qint64 current, qint64 previous);

ReportPeriod previous_period(const PeriodKeys& period);
QString month_label(int year, int month);

// Largest amount first, then name by code point.
template <class Row>
void rank_by_amount(std::vector<Row>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.amount != b.amount) return a.amount > b.amount;
        return a.name < b.name;
    });
}

}  // namespace reports
