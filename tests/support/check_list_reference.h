#pragma once
// The cheque list as the page once filtered, sorted and summed it in memory,
// over the whole list: the rule the store's paged reads must give exactly.

#include "app/domain/check_rules.h"

#include <vector>

namespace reference {

using ListedRows = std::vector<const ListedCheck*>;

CheckSummary summarise_checks(const std::vector<ManagedCheck>& rows, const LocalDateKey& today);
bool due_window_allows(const QString& window, std::optional<qint64> days);
ListedRows filter_listed_checks(const std::vector<ListedCheck>& rows, const CheckListFilter& filter);
// Stable: rows equal by the column keep the store's order.
void sort_listed_checks(ListedRows& rows, CheckColumn column, bool descending);

}  // namespace reference
