#pragma once
// The withdrawals page's period filter and totals: voided rows are listed but
// never counted, and owners are told apart by their trimmed names.

#include "app/core/local_dates.h"
#include "app/domain/records/withdrawal_records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

struct LocalDateRange {
    LocalDateKey from;
    LocalDateKey to;
};

// "all" gives no range; "today", "month" (the whole current Jalali month) and
// "custom" (the two given days) give their bounds, both included.
std::optional<LocalDateRange> withdrawal_date_range(const QString& period, const QDate& today, const QDate& from,
                                                    const QDate& to);
// The rows whose date lies in the range; a date that cannot be read lies in none.
std::vector<OwnerWithdrawal> filter_by_date(const std::vector<OwnerWithdrawal>& rows,
                                            const std::optional<LocalDateRange>& range);

extern const QString UNNAMED_OWNER;  // "بدون نام"

struct WithdrawalTotals {
    qint64 total = 0;
    int counted = 0;
    std::vector<std::pair<QString, qint64>> per_owner;  // in code-point order of the names
};
WithdrawalTotals withdrawal_totals(const std::vector<OwnerWithdrawal>& rows);

// Distinct trimmed, non-empty owner names in code-point order.
QStringList distinct_owner_names(const std::vector<OwnerWithdrawal>& rows);
