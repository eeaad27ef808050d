#pragma once
// Expense categories, expenses and recurring expenses of one pharmacy file.
// Each operation is one transaction on the calling thread's connection.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct ExpenseCategory;
struct Expense;
struct ExpenseValues;
struct ExpenseFilter;
struct ExpenseTotals;
struct ExpenseListPage;
struct ExpenseHistoryEntry;
struct ExpenseBreakdown;
struct RecurringExpense;
struct RecurringExpenseValues;

class ExpenseStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    // Categories and recurring templates live in expense_store_templates.cpp.
    std::vector<ExpenseCategory> list_expense_categories(bool include_inactive = false) const;
    qint64 create_expense_category(const QString& name) const;
    void update_expense_category(qint64 category_id, const QString& name,
                                 std::optional<bool> is_active = std::nullopt) const;
    void set_expense_category_active(qint64 category_id, bool active) const;
    void seed_expense_categories() const;

    std::vector<Expense> list_expenses(const ExpenseFilter& filter) const;
    // One page of that list, in its order; a negative limit reads to the end.
    std::vector<Expense> list_expenses_page(const ExpenseFilter& filter, qint64 offset, qint64 limit) const;
    // The totals and one page together, in one read; a search scans the rows once.
    ExpenseListPage read_expense_page(const ExpenseFilter& filter, qint64 offset, qint64 limit) const;
    std::optional<Expense> get_expense(qint64 expense_id) const;
    std::vector<ExpenseHistoryEntry> list_expense_history(qint64 expense_id) const;
    std::optional<Expense> find_duplicate_expense(const ExpenseValues& values,
                                                  std::optional<qint64> exclude_id = std::nullopt) const;
    qint64 create_expense(const ExpenseValues& values) const;
    void update_expense(qint64 expense_id, const ExpenseValues& values) const;
    void delete_expense(qint64 expense_id, const QString& reason = QString()) const;  // voids it
    void restore_expense(qint64 expense_id) const;
    ExpenseBreakdown expense_report(const QString& date_from = QString(), const QString& date_to = QString()) const;

    std::vector<RecurringExpense> list_recurring_expenses() const;
    qint64 create_recurring_expense(const RecurringExpenseValues& values) const;
    void update_recurring_expense(qint64 recurring_id, const RecurringExpenseValues& values) const;
    void set_recurring_expense_active(qint64 recurring_id, bool active) const;
    void advance_recurring_expense(qint64 recurring_id, const QString& generated_date) const;
    // Posts the template's due occurrence as an expense and advances the
    // template, in one transaction; returns the expense's id.
    qint64 post_recurring_expense(qint64 recurring_id) const;

private:
    // A page turn keeps the filter: its totals, and a search's ids in list
    // order, are kept until the file or the filter changes; one kept listing
    // without a search and one with.
    struct ListedExpenses;
    std::shared_ptr<const ListedExpenses> kept_listing(const ListedExpenses& key) const;
    void keep_listing(const std::shared_ptr<const ListedExpenses>& listing) const;
    mutable std::mutex m_listed_guard;
    mutable std::shared_ptr<const ListedExpenses> m_listed[2];
};
