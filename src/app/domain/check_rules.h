#pragma once
// The figures of the cheque screens: the equal split of a plan, days until a
// due date and its urgency, the page's cards, filters and sort, and the places
// and colours of the due calendar. Pages show these and compute nothing.

#include "app/core/local_dates.h"
#include "app/domain/records/check_records.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// Locked rows keep their amount; the unlocked ones share what the locked leave
// of `total` (never below 0), the last unlocked row taking the remainder.
std::vector<qint64> spread_check_amounts(qint64 total, const std::vector<qint64>& amounts,
                                         const std::vector<bool>& locked);

qint64 sum_of_amounts(const std::vector<qint64>& amounts);

bool is_open_check(const QString& status);  // check_status::WAITING or DELIVERED
int check_status_rank(const QString& status);
// Whole days from today to the due date; none when the date cannot be read.
std::optional<qint64> days_until_due(const QString& due_date, const LocalDateKey& today);
std::optional<LocalDateKey> due_key(const QString& due_date);
// "closed", "unknown", "overdue", "today", "soon", "near" or "safe".
QString due_urgency(const QString& status, std::optional<qint64> days);

struct CheckFigure {
    qint64 count = 0;
    qint64 amount = 0;
};

struct CheckSummary {
    std::map<QString, CheckFigure> by_status;  // every cheque
    CheckFigure open, week, month, overdue;    // open cheques with a readable due date
};

using CheckRef = std::pair<QString, qint64>;  // (source, id)

struct CheckListFilter {
    QString search;  // as the store's list reads it: number, supplier, invoices and account
    QString status;  // "" for every status
    std::optional<QSet<CheckRef>> invoice_checks;
    std::optional<qint64> company_id;
    std::optional<qint64> account_id;
    QString due_window;  // "", "overdue", "today", "7", "30"
};

// Columns of the cheques table, right to left.
enum class CheckColumn { operations, status, due_date, amount, company, number, invoices, account };

// One page of the filtered list, sorted by a column (stable over the list's
// own order: status, due date, id) before it is paged.
struct CheckListRequest {
    CheckListFilter filter;
    std::optional<CheckColumn> sort_column;
    bool descending = false;
    LocalDateKey today;  // the due windows count from this day
    qint64 offset = 0;
    qint64 limit = 20;
};

struct CheckListPage {
    std::vector<ManagedCheck> rows;
    qint64 total = 0;  // every row that passes the filter
};

// Names already written on cheques, offered again as they are typed.
enum class CheckNameField { recipient, bank };

struct ListedCheck {
    ManagedCheck check;
    std::optional<qint64> days_until_due;
};

// The rows in their order, each with its days until due.
std::vector<ListedCheck> with_days_until_due(const std::vector<ManagedCheck>& rows, const LocalDateKey& today);

// Timeline states of the details dialog: registered, delivery, due, result.
std::array<QString, 4> check_timeline_states(const ManagedCheck& check, const LocalDateKey& today);

// The due calendar.
struct CalendarCell {
    int day = 0;
    int row = 0;     // from 1: row 0 holds the weekday names
    int column = 0;  // Saturday 0 ... Friday 6
};
std::vector<CalendarCell> jalali_month_cells(int year, int month);
// "empty", "closed", "overdue", "today" or "upcoming".
QString calendar_day_urgency(const std::vector<const ManagedCheck*>& day_checks, const LocalDateKey& day,
                             const LocalDateKey& today);

struct CalendarMonthFigure {
    CheckFigure all;
    qint64 open = 0;
    qint64 returned = 0;
    QString tone;  // "empty", "overdue", "returned", "active", "closed"
};
CalendarMonthFigure calendar_month_figure(const std::vector<const ManagedCheck*>& month_checks,
                                          const LocalDateKey& today);

// Cheques placed by the day of their due date; unreadable dates stay off.
class CheckCalendarIndex {
public:
    explicit CheckCalendarIndex(const std::vector<ManagedCheck>& rows);
    std::vector<const ManagedCheck*> day(const LocalDateKey& key) const;
    std::vector<const ManagedCheck*> month(int year, int month) const;

private:
    std::map<LocalDateKey, std::vector<const ManagedCheck*>> m_days;
};
