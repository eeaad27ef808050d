/*
 * Places stored date texts in report periods and computes the figures the reports share. A text
 * becomes a day key through DateMemo, which hands out a pointer that is null for an unreadable
 * date, and in_period and on_or_before take that pointer as it is. The digits of the stored form
 * are read in place, and other forms go through the full parser once per distinct text. Averages
 * are rounded on integers, while shares and changes are plain doubles.
 */
#include "app/domain/report_rules.h"

#include "app/core/errors.h"

#include <cmath>
#include <cstdlib>

const QString PERIOD_ORDER_MESSAGE = QStringLiteral("تاریخ شروع نمیتواند بعد از تاریخ پایان باشد.");

namespace reports {

namespace {

// A stored date as the store writes it, "yyyy/MM/dd" in Persian digits (two
// bytes each in UTF-8), taken apart without making a string of it; none otherwise.
std::optional<LocalDateKey> canonical_digits(std::string_view utf8)
{
    // Byte offsets of the eight digits: the year at 0 to 7, a slash at 8, the month at 9 to 12, a
    // slash at 13 and the day at 14 to 17, 18 bytes in all. PART_OF sends each digit to the year,
    // month or day.
    constexpr size_t DIGIT_AT[8] = {0, 2, 4, 6, 9, 11, 14, 16};
    constexpr int PART_OF[8] = {0, 0, 0, 0, 1, 1, 2, 2};
    if (utf8.size() != 18 || utf8[8] != '/' || utf8[13] != '/') return std::nullopt;
    int parts[3] = {0, 0, 0};
    for (size_t d = 0; d < 8; ++d) {
        const auto lead = static_cast<unsigned char>(utf8[DIGIT_AT[d]]);
        const auto next = static_cast<unsigned char>(utf8[DIGIT_AT[d] + 1]);
        if (lead != 0xDB || next < 0xB0 || next > 0xB9) return std::nullopt;  // U+06F0 to U+06F9
        parts[PART_OF[d]] = parts[PART_OF[d]] * 10 + (next - 0xB0);
    }
    return LocalDateKey{parts[0], parts[1], parts[2]};
}

}  // namespace

std::optional<LocalDateKey> plain_date_key(std::string_view utf8)
{
    const std::optional<LocalDateKey> k = canonical_digits(utf8);
    if (!k || k->year < 1000 || k->year > 1899 || k->month < 1 || k->month > 12 || k->day < 1) return std::nullopt;
    // The twelfth month counts as 29 days here, so its 30th, which only leap years have, gives
    // none and needs the calendar test in DateMemo.
    const int last = k->month <= 6 ? 31 : (k->month <= 11 ? 30 : 29);
    return k->day <= last ? k : std::nullopt;
}

const LocalDateKey* DateMemo::key(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return key(std::string_view(utf8.constData(), size_t(utf8.size())));
}

const LocalDateKey* DateMemo::key(std::string_view utf8)
{
    const std::optional<LocalDateKey> k = canonical_digits(utf8);
    // A month or day outside the table's 12 by 31 slots must not be used as an index, so it goes
    // to the map with the other forms.
    if (!k || k->month < 1 || k->month > 12 || k->day < 1 || k->day > 31) return parsed(utf8);
    Year& y = m_last_year && m_last_year->year == k->year ? *m_last_year : year(k->year);
    // Month 2, day 3 gives 1 * 31 + 2 = 33; the highest slot, month 12 and day 31, is 371.
    const size_t slot = size_t((k->month - 1) * 31 + (k->day - 1));
    if (!y.seen[slot]) {
        // Marked before the test, so a day the calendar lacks is remembered as none and not tried
        // again. key_to_date is called only to see whether it throws.
        y.seen[slot] = true;
        try {
            key_to_date(*k);
            y.days[slot] = k;
        } catch (const UserError&) {
        }
    }
    return y.days[slot].has_value() ? &*y.days[slot] : nullptr;
}

DateMemo::Year& DateMemo::year(int y)
{
    auto it = std::find_if(m_years.begin(), m_years.end(), [y](const auto& kept) { return kept->year == y; });
    if (it == m_years.end()) {
        // Each Year sits behind its own pointer, so growing the vector moves no Year; m_last_year
        // and the keys already handed out stay valid for the memo's life.
        m_years.push_back(std::make_unique<Year>());
        m_years.back()->year = y;
        it = m_years.end() - 1;
    }
    m_last_year = it->get();
    return *m_last_year;
}

const LocalDateKey* DateMemo::parsed(std::string_view utf8)
{
    auto it = m_keys.find(utf8);
    if (it == m_keys.end()) {
        std::optional<LocalDateKey> parsed;
        if (const std::optional<LocalDateKey> k = canonical_digits(utf8)) {
            try {
                key_to_date(*k);  // the test a full reading of such a text comes down to
                parsed = k;
            } catch (const UserError&) {
            }
        } else if (const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
                   !text.trimmed().isEmpty()) {
            try {
                const LocalDateKey k = local_date_key(text);
                key_to_date(k);  // the day must exist in its calendar
                parsed = k;
            } catch (const UserError&) {
            }
        }
        // Failures and blank texts are stored too, as none, so a repeated bad text costs one
        // lookup.
        it = m_keys.emplace(std::string(utf8), parsed).first;
    }
    return it->second.has_value() ? &*it->second : nullptr;
}

PeriodKeys period_keys(const QString& date_from, const QString& date_to)
{
    const LocalDateKey start = local_date_key(date_from);
    const LocalDateKey end = local_date_key(date_to);
    if (start > end) throw UserError(PERIOD_ORDER_MESSAGE);
    return {start, end};
}

bool in_period(const LocalDateKey* key, const PeriodKeys& period)
{
    // Both ends belong to the period, and a null key is in no period.
    return key && period.start <= *key && *key <= period.end;
}

bool on_or_before(const LocalDateKey* key, const LocalDateKey& end)
{
    return key && *key <= end;
}

double share(qint64 part, qint64 whole)
{
    // A whole below 1 counts as 1, so nothing out of nothing is 0 percent and not a division by
    // zero.
    return double(part) * 100.0 / double(std::max<qint64>(1, whole));
}

qint64 average_amount(qint64 total, qint64 count)
{
    const qint64 divisor = std::max<qint64>(1, count);
    // Exact half-to-even on integers: no loss for large totals.
    qint64 q = total / divisor;
    qint64 r = total % divisor;
    // Division truncates toward zero; this turns it into a floor so that the tie test works for
    // negative totals. For -5 over 2, q = -2 and r = -1 become -3 and 1, and the tie then rounds
    // to the even -2.
    if (r < 0) {
        r += divisor;
        q -= 1;
    }
    const qint64 twice = 2 * r;
    if (twice > divisor || (twice == divisor && (q % 2 != 0))) q += 1;
    return q;
}

std::optional<double> average_days(const std::vector<qint64>& days)
{
    qint64 sum = 0;
    for (qint64 d : days) sum += d;
    return average_days(sum, qint64(days.size()));
}

// A sum of 10 over 3 becomes 100 / 3, rounded to 33 tenths, so 3.3 days. No days gives none rather
// than 0.
std::optional<double> average_days(qint64 sum, qint64 count)
{
    if (count == 0) return std::nullopt;
    // Tenths of a day, rounded half to even on integers.
    return double(average_amount(sum * 10, count)) / 10.0;
}

std::optional<double> change_percent(qint64 current, qint64 previous)
{
    if (previous == 0) {
        if (current == 0) return 0.0;
        return std::nullopt;
    }
    // Dividing by the absolute value keeps the sign meaning up or down: from -200 to -100 is +50
    // percent. Growth from zero has no percentage and gives none.
    return double(current - previous) * 100.0 / double(std::llabs(previous));
}

ReportPeriod previous_period(const PeriodKeys& period)
{
    // Counts both ends, hence the + 1. For the 11th to the 20th it is 10 days, so the earlier
    // period ends on the 10th and starts 9 days before, on the 1st.
    const qint64 days = days_between_keys(period.start, period.end) + 1;
    const LocalDateKey prev_end = add_days_key(period.start, -1);
    const LocalDateKey prev_start = add_days_key(prev_end, -(days - 1));
    return {local_key_text(prev_start), local_key_text(prev_end)};
}

QString month_label(int year, int month)
{
    return local_key_text({year, month, 1}).left(7);
}

}  // namespace reports
