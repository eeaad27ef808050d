/*
 * Computes the cheque list's totals, filtering and order by plain loops over the whole list, as a
 * yardstick for other implementations. summarise_checks works on its own from the cheques and
 * today's date. For the list itself, filter_listed_checks picks rows as pointers into the caller's
 * vector, and sort_listed_checks then reorders those pointers without copying a cheque.
 */
#include "check_list_reference.h"

#include "app/domain/purchase_labels.h"

#include <QStringList>

#include <algorithm>

namespace reference {

namespace {
void add(CheckFigure& figure, qint64 amount)
{
    ++figure.count;
    figure.amount += amount;
}
}  // namespace

CheckSummary summarise_checks(const std::vector<ManagedCheck>& rows, const LocalDateKey& today)
{
    CheckSummary s;
    // Indexing creates the entry, so these four statuses appear with zero figures even when no
    // cheque has them.
    for (const char* status : {"waiting", "delivered", "cleared", "returned"}) s.by_status[QString::fromLatin1(status)];
    for (const ManagedCheck& c : rows) {
        // Counted before the checks below: a closed cheque, or one with an unreadable due date,
        // enters its status figure but none of the others.
        add(s.by_status[c.status], c.amount);
        if (!is_open_check(c.status)) continue;
        const std::optional<LocalDateKey> key = due_key(c.due_date);
        if (!key) continue;
        const qint64 days = days_between_keys(today, *key);
        add(s.open, c.amount);
        // Both ends are included: due today or in 7 days counts, in 8 days does not.
        if (days >= 0 && days <= 7) add(s.week, c.amount);
        // The calendar month includes days already past, so a cheque due three days ago can be in
        // both the month and the overdue figure.
        if (key->year == today.year && key->month == today.month) add(s.month, c.amount);
        if (days < 0) add(s.overdue, c.amount);
    }
    return s;
}

bool due_window_allows(const QString& window, std::optional<qint64> days)
{
    if (window.isEmpty()) return true;
    // With a window set, a cheque whose distance to its due date is unknown is left out.
    if (!days) return false;
    if (window == QLatin1String("overdue")) return *days < 0;
    if (window == QLatin1String("today")) return *days == 0;
    // "30" allows 0 to 30 days ahead and no overdue cheque. Text that is not a number converts to
    // 0 and so allows today alone.
    const qint64 limit = window.toLongLong();
    return *days >= 0 && *days <= limit;
}

// All set conditions must hold, and the kept rows stay in their input order. The result points
// into `rows`, so that vector must outlive it and must not be resized meanwhile.
ListedRows filter_listed_checks(const std::vector<ListedCheck>& rows, const CheckListFilter& filter)
{
    // A search of spaces alone becomes empty and filters nothing.
    const QString needle = filter.search.trimmed().toLower();
    ListedRows out;
    out.reserve(rows.size());
    for (const ListedCheck& r : rows) {
        const ManagedCheck& c = r.check;
        if (!filter.status.isEmpty() && c.status != filter.status) continue;
        if (!needle.isEmpty()) {
            // The fields are searched as one text, so a search may also match across the space
            // between two of them.
            const QString text = QStringList{c.check_number, c.company_name, c.invoice_numbers, c.account_name}.join(' ');
            if (!text.toLower().contains(needle)) continue;
        }
        // Source and id are matched as a pair. A set that is present but empty lets no cheque
        // through.
        if (filter.invoice_checks && !filter.invoice_checks->contains({c.source, c.id})) continue;
        if (filter.company_id && c.company_id != *filter.company_id) continue;
        if (filter.account_id && c.account_id != *filter.account_id) continue;
        if (!due_window_allows(filter.due_window, r.days_until_due)) continue;
        out.push_back(&r);
    }
    return out;
}

namespace {
// Computes each row's key once, rather than at every comparison, then sorts the pairs and writes
// the pointers back.
template <typename Key>
void sort_by(ListedRows& rows, bool descending, Key key_of)
{
    using K = decltype(key_of(*rows.front()));
    std::vector<std::pair<K, const ListedCheck*>> keys;
    keys.reserve(rows.size());
    for (const ListedCheck* r : rows) keys.emplace_back(key_of(*r), r);
    std::stable_sort(keys.begin(), keys.end(), [descending](const auto& a, const auto& b) {
        // Descending swaps the operands instead of reversing the result, so ties keep their order:
        // amounts 5a, 5b, 9 become 9, 5a, 5b.
        return descending ? b.first < a.first : a.first < b.first;
    });
    for (std::size_t i = 0; i < keys.size(); ++i) rows[i] = keys[i].second;
}
}  // namespace

void sort_listed_checks(ListedRows& rows, CheckColumn column, bool descending)
{
    if (rows.empty()) return;
    switch (column) {
    case CheckColumn::operations:
        return sort_by(rows, descending, [](const ListedCheck& r) { return r.check.id; });
    case CheckColumn::status:
        return sort_by(rows, descending, [](const ListedCheck& r) { return check_status_rank(r.check.status); });
    case CheckColumn::due_date:
        return sort_by(rows, descending, [](const ListedCheck& r) {
            // Cheques with an unreadable date share the default key, so they stay together in
            // their earlier order.
            return due_key(r.check.due_date).value_or(LocalDateKey{});
        });
    case CheckColumn::amount:
        return sort_by(rows, descending, [](const ListedCheck& r) { return r.check.amount; });
    case CheckColumn::company:
        return sort_by(rows, descending, [](const ListedCheck& r) { return r.check.company_name.toCaseFolded(); });
    case CheckColumn::number:
        return sort_by(rows, descending, [](const ListedCheck& r) { return natural_sort_key(r.check.check_number); });
    case CheckColumn::invoices:
        return sort_by(rows, descending, [](const ListedCheck& r) { return natural_sort_key(r.check.invoice_numbers); });
    case CheckColumn::account:
        return sort_by(rows, descending, [](const ListedCheck& r) { return r.check.account_name.toCaseFolded(); });
    }
}

}  // namespace reference
