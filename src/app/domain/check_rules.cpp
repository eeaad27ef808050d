/*
 * Derives split amounts, urgency words, timeline states and calendar places from cheque records
 * and a given "today", which callers pass in so that no function reads the clock. Due dates arrive
 * as text, and one that cannot be read becomes an empty optional instead of an exception. Day
 * counts feed due_urgency, while the calendar functions compare day keys and work on lists of
 * cheque pointers such as CheckCalendarIndex returns. Those pointers lead into the rows the index
 * was built from, so the rows must outlive both the index and its results.
 */
#include "app/domain/check_rules.h"

#include "app/domain/purchase_labels.h"
#include "app/domain/stored_words.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <numeric>

// For a total of 101 and amounts {0, 40, 0, 0} with the second row locked, 61 is left for three
// rows: 61 / 3 = 20 each and 1 over, giving {20, 40, 20, 21}.
std::vector<qint64> spread_check_amounts(qint64 total, const std::vector<qint64>& amounts,
                                         const std::vector<bool>& locked)
{
    std::vector<qint64> out = amounts;
    qint64 locked_sum = 0;
    std::vector<std::size_t> open_rows;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A locked list shorter than the amounts is allowed; rows past its end count as unlocked.
        if (i < locked.size() && locked[i])
            locked_sum += out[i];
        else
            open_rows.push_back(i);
    }
    // With nothing to fill, the division by n and the call to back() below would be invalid. The
    // locked amounts then come back as they are, even if they do not add up to the total.
    if (open_rows.empty()) return out;
    const qint64 remaining = std::max<qint64>(0, total - locked_sum);
    const auto n = static_cast<qint64>(open_rows.size());
    for (std::size_t i : open_rows) out[i] = remaining / n;
    // Integer division drops the remainder; adding it here makes the shares add up to exactly what
    // remained.
    out[open_rows.back()] += remaining % n;
    return out;
}

qint64 sum_of_amounts(const std::vector<qint64>& amounts)
{
    // The type of the start value is the type of the sum; a plain 0 would add up in int and cut
    // large amounts.
    return std::accumulate(amounts.begin(), amounts.end(), qint64(0));
}

bool is_open_check(const QString& status)
{
    return status == check_status::WAITING || status == check_status::DELIVERED;
}

// A sort key that puts open cheques before finished ones, with unknown statuses last.
int check_status_rank(const QString& status)
{
    if (status == check_status::WAITING) return 0;
    if (status == check_status::DELIVERED) return 1;
    if (status == check_status::RETURNED) return 2;
    if (status == check_status::CLEARED) return 3;
    return 9;
}

std::optional<LocalDateKey> due_key(const QString& due_date)
{
    try {
        const LocalDateKey key = local_date_key(due_date);
        // The resulting date is dropped: the call matters only for the exception that sends an
        // unusable key to the catch.
        key_to_date(key);
        return key;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<qint64> days_until_due(const QString& due_date, const LocalDateKey& today)
{
    const std::optional<LocalDateKey> key = due_key(due_date);
    if (!key) return std::nullopt;
    return days_between_keys(today, *key);
}

QString due_urgency(const QString& status, std::optional<qint64> days)
{
    // Status is judged before the date, so a cleared cheque with an unreadable date is "closed"
    // and not "unknown".
    if (status == check_status::CLEARED || status == check_status::RETURNED) return QStringLiteral("closed");
    if (!days) return QStringLiteral("unknown");
    if (*days < 0) return QStringLiteral("overdue");
    if (*days == 0) return QStringLiteral("today");
    // The limits are inclusive: 5 days is "soon", 6 and 10 are "near", 11 is "safe".
    if (*days <= 5) return QStringLiteral("soon");
    if (*days <= 10) return QStringLiteral("near");
    return QStringLiteral("safe");
}

namespace {
void add(CheckFigure& figure, qint64 amount)
{
    ++figure.count;
    figure.amount += amount;
}
}  // namespace

std::vector<ListedCheck> with_days_until_due(const std::vector<ManagedCheck>& rows, const LocalDateKey& today)
{
    // One calendar conversion per row: the whole list passes here on every refresh.
    const QDate today_date = key_to_date(today);
    std::vector<ListedCheck> out;
    out.reserve(rows.size());
    for (const ManagedCheck& c : rows) {
        std::optional<qint64> days;
        try {
            const ParsedLocalDate p = parse_local_date(c.due_date);
            const QDate due = calendar_for_year(p.year).dateFromParts(p.year, p.month, p.day);
            // An impossible day shows up as an invalid QDate, while unreadable text may throw, so
            // both are handled. Either way the row stays in the list, with no day count.
            if (due.isValid()) days = today_date.daysTo(due);
        } catch (const std::exception&) {
        }
        out.push_back({c, days});
    }
    return out;
}

std::array<QString, 4> check_timeline_states(const ManagedCheck& c, const LocalDateKey& today)
{
    std::array<QString, 4> s;
    s[0] = QStringLiteral("done");
    // A recorded delivery date settles this step whatever the status says; the status is asked
    // only when the date is blank.
    if (!c.delivery_date.trimmed().isEmpty())
        s[1] = QStringLiteral("done");
    else
        s[1] = c.status == check_status::WAITING ? QStringLiteral("active") : QStringLiteral("pending");
    const std::optional<qint64> days = days_until_due(c.due_date, today);
    // The due step is done from the due day itself (0 days) onwards; an unreadable date leaves it
    // pending.
    s[2] = days && *days <= 0 ? QStringLiteral("done") : QStringLiteral("pending");
    if (c.status == check_status::CLEARED)
        s[3] = QStringLiteral("done");
    else if (c.status == check_status::RETURNED)
        s[3] = QStringLiteral("error");
    else if (c.status == check_status::DELIVERED)
        s[3] = QStringLiteral("active");
    else
        s[3] = QStringLiteral("pending");
    return s;
}

std::vector<CalendarCell> jalali_month_cells(int year, int month)
{
    const QDate first = JALALI().dateFromParts(year, month, 1);
    // A month or year the calendar does not have gives no cells.
    if (!first.isValid()) return {};
    const int offset = (first.dayOfWeek() + 1) % 7;  // Monday 1 ... Sunday 7 -> Saturday 0
    const int length = JALALI().daysInMonth(month, year);
    std::vector<CalendarCell> cells;
    cells.reserve(std::size_t(length));
    for (int d = 1; d <= length; ++d) {
        // For a month starting on Wednesday the offset is 3 + 1 = 4: day 1 gets position 4, so row
        // 1, column 4, and day 4 gets position 7, so row 2, column 0.
        const int position = offset + d - 1;
        cells.push_back({d, 1 + position / 7, position % 7});
    }
    return cells;
}

QString calendar_day_urgency(const std::vector<const ManagedCheck*>& day_checks, const LocalDateKey& day,
                             const LocalDateKey& today)
{
    if (day_checks.empty()) return QStringLiteral("empty");
    // One open cheque is enough to keep the day open. This comes before the date test, so a past
    // day whose cheques are all finished is "closed", not "overdue".
    const bool open = std::any_of(day_checks.begin(), day_checks.end(),
                                  [](const ManagedCheck* c) { return is_open_check(c->status); });
    if (!open) return QStringLiteral("closed");
    if (day < today) return QStringLiteral("overdue");
    if (day == today) return QStringLiteral("today");
    return QStringLiteral("upcoming");
}

CalendarMonthFigure calendar_month_figure(const std::vector<const ManagedCheck*>& month_checks,
                                          const LocalDateKey& today)
{
    CalendarMonthFigure f;
    bool overdue = false;
    for (const ManagedCheck* c : month_checks) {
        add(f.all, c->amount);
        if (is_open_check(c->status)) {
            ++f.open;
            // An open cheque with an unreadable date still counts in f.open but cannot make the
            // month overdue.
            const std::optional<LocalDateKey> key = due_key(c->due_date);
            if (key && *key < today) overdue = true;
        }
        if (c->status == check_status::RETURNED) ++f.returned;
    }
    // The order sets the priority: a month with one returned cheque and one still waiting for a
    // later day is "returned", not "active".
    if (f.all.count == 0)
        f.tone = QStringLiteral("empty");
    else if (overdue)
        f.tone = QStringLiteral("overdue");
    else if (f.returned > 0)
        f.tone = QStringLiteral("returned");
    else if (f.open > 0)
        f.tone = QStringLiteral("active");
    else
        f.tone = QStringLiteral("closed");
    return f;
}

// Stores addresses of the elements of rows, so that vector must not be destroyed, resized or
// reordered while the index is in use. Within a day, cheques keep the order of rows.
CheckCalendarIndex::CheckCalendarIndex(const std::vector<ManagedCheck>& rows)
{
    for (const ManagedCheck& c : rows)
        if (const std::optional<LocalDateKey> key = due_key(c.due_date)) m_days[*key].push_back(&c);
}

std::vector<const ManagedCheck*> CheckCalendarIndex::day(const LocalDateKey& key) const
{
    const auto it = m_days.find(key);
    return it == m_days.end() ? std::vector<const ManagedCheck*>{} : it->second;
}

std::vector<const ManagedCheck*> CheckCalendarIndex::month(int year, int month) const
{
    std::vector<const ManagedCheck*> out;
    // No real day is 0, so the search lands on the first day present in the month. Keys sort by
    // year, month and day, so the month's days lie together and the walk can stop at the first key
    // outside it.
    for (auto it = m_days.lower_bound({year, month, 0}); it != m_days.end() && it->first.year == year &&
                                                          it->first.month == month;
         ++it)
        out.insert(out.end(), it->second.begin(), it->second.end());
    return out;
}
