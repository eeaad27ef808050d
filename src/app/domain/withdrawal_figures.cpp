/*
 * Turns a period choice into Jalali day bounds, narrows withdrawal rows to them and sums rows by
 * owner. The functions share no changing state: the range from withdrawal_date_range goes into
 * filter_by_date, and withdrawal_totals sums whichever rows it is handed. The date filter ignores
 * a row's status, which is looked at during summing.
 */
#include "app/domain/withdrawal_figures.h"

#include "app/core/money_limits.h"

#include <map>
#include <set>

const QString UNNAMED_OWNER = QStringLiteral("بدون نام");

namespace {

LocalDateKey jalali_key(const QDate& date)
{
    const QCalendar::YearMonthDay ymd = JALALI().partsFromDate(date);
    return {ymd.year, ymd.month, ymd.day};
}

}  // namespace

std::optional<LocalDateRange> withdrawal_date_range(const QString& period, const QDate& today, const QDate& from,
                                                    const QDate& to)
{
    if (period == QStringLiteral("today")) return LocalDateRange{jalali_key(today), jalali_key(today)};
    if (period == QStringLiteral("month")) {
        const LocalDateKey now = jalali_key(today);
        // The last day comes from the calendar, as a Jalali month has 29, 30 or 31 days.
        return LocalDateRange{{now.year, now.month, 1}, {now.year, now.month, JALALI().daysInMonth(now.month, now.year)}};
    }
    if (period == QStringLiteral("custom")) return LocalDateRange{jalali_key(from), jalali_key(to)};
    return std::nullopt;
}

std::vector<OwnerWithdrawal> filter_by_date(const std::vector<OwnerWithdrawal>& rows,
                                            const std::optional<LocalDateRange>& range)
{
    // Without a range no date is parsed, so rows with an unreadable date stay in the list here.
    if (!range) return rows;
    std::vector<OwnerWithdrawal> kept;
    for (const OwnerWithdrawal& row : rows) {
        // The try stands inside the loop, so a date text that makes local_date_key throw drops its
        // own row and not the whole list.
        try {
            const LocalDateKey key = local_date_key(row.withdrawal_date);
            if (range->from <= key && key <= range->to) kept.push_back(row);
        } catch (const std::exception&) {
        }
    }
    return kept;
}

WithdrawalTotals withdrawal_totals(const std::vector<OwnerWithdrawal>& rows)
{
    WithdrawalTotals totals;
    std::map<QString, qint64> per_owner;
    for (const OwnerWithdrawal& row : rows) {
        if (row.status != QStringLiteral("active")) continue;
        totals.total = checked_sum(totals.total, row.amount);
        ++totals.counted;
        // Blank names share one sum under UNNAMED_OWNER, while distinct_owner_names leaves them
        // out.
        const QString name = row.owner_name.trimmed().isEmpty() ? UNNAMED_OWNER : row.owner_name.trimmed();
        per_owner[name] = checked_sum(per_owner[name], row.amount);
    }
    totals.per_owner.assign(per_owner.begin(), per_owner.end());
    return totals;
}

QStringList distinct_owner_names(const std::vector<OwnerWithdrawal>& rows)
{
    std::set<QString> names;
    for (const OwnerWithdrawal& row : rows)
        if (!row.owner_name.trimmed().isEmpty()) names.insert(row.owner_name.trimmed());
    return QStringList(names.begin(), names.end());
}
