/*
 * Hands expenses, their categories and recurring templates to the expense store of the shared
 * Database. Each method makes a single store call and gives back its result, so an exception from
 * the store reaches the caller as it is. The object holds no state but the database pointer, so
 * nothing kept here can go stale between calls.
 */
#include "app/infrastructure/repositories/expense_repository.h"
#include "app/infrastructure/expenses/expense_store.h"

// The parameter has been moved from after this list, so code added to the body must use m_database
// instead.
ExpenseRepository::ExpenseRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

std::vector<ExpenseCategory> ExpenseRepository::list_categories(bool include_inactive) const
{
    return m_database->expenses().list_expense_categories(include_inactive);
}
qint64 ExpenseRepository::create_category(const QString& name) const
{
    return m_database->expenses().create_expense_category(name);
}
// An is_active that was not given reaches the store as nullopt, not as false, so "not given" and
// "switch off" stay distinct.
void ExpenseRepository::update_category(qint64 category_id, const QString& name, std::optional<bool> is_active) const
{
    m_database->expenses().update_expense_category(category_id, name, is_active);
}
void ExpenseRepository::set_category_active(qint64 category_id, bool active) const
{
    m_database->expenses().set_expense_category_active(category_id, active);
}

std::vector<Expense> ExpenseRepository::list(const ExpenseFilter& filter) const
{
    return m_database->expenses().list_expenses(filter);
}
// The offset and limit are not clamped here; a zero or negative value reaches the store as given.
ExpenseListPage ExpenseRepository::page(const ExpenseFilter& filter, qint64 offset, qint64 limit) const
{
    return m_database->expenses().read_expense_page(filter, offset, limit);
}
// create and update in this class do not call this, so a caller who wants to warn about a
// duplicate has to ask first.
std::optional<Expense> ExpenseRepository::find_duplicate(const ExpenseValues& values,
                                                         std::optional<qint64> exclude_id) const
{
    return m_database->expenses().find_duplicate_expense(values, exclude_id);
}
std::optional<Expense> ExpenseRepository::get(qint64 expense_id) const { return m_database->expenses().get_expense(expense_id); }
qint64 ExpenseRepository::create(const ExpenseValues& values) const { return m_database->expenses().create_expense(values); }
void ExpenseRepository::update(qint64 expense_id, const ExpenseValues& values) const
{
    m_database->expenses().update_expense(expense_id, values);
}
void ExpenseRepository::remove(qint64 expense_id, const QString& reason) const
{
    m_database->expenses().delete_expense(expense_id, reason);
}
void ExpenseRepository::restore(qint64 expense_id) const { m_database->expenses().restore_expense(expense_id); }
std::vector<ExpenseHistoryEntry> ExpenseRepository::history(qint64 expense_id) const
{
    return m_database->expenses().list_expense_history(expense_id);
}
// Both dates go on as text in the order given; a reversed range is not swapped here.
ExpenseBreakdown ExpenseRepository::report(const QString& date_from, const QString& date_to) const
{
    return m_database->expenses().expense_report(date_from, date_to);
}

std::vector<RecurringExpense> ExpenseRepository::recurring() const { return m_database->expenses().list_recurring_expenses(); }
qint64 ExpenseRepository::create_recurring(const RecurringExpenseValues& values) const
{
    return m_database->expenses().create_recurring_expense(values);
}
void ExpenseRepository::set_recurring_active(qint64 recurring_id, bool active) const
{
    m_database->expenses().set_recurring_expense_active(recurring_id, active);
}
void ExpenseRepository::update_recurring(qint64 recurring_id, const RecurringExpenseValues& values) const
{
    m_database->expenses().update_recurring_expense(recurring_id, values);
}
// Only the id is passed, so whatever else the posting needs has to come from the store's side.
qint64 ExpenseRepository::post_recurring(qint64 recurring_id) const
{
    return m_database->expenses().post_recurring_expense(recurring_id);
}

// The constructor does not call this; it runs only when a caller asks for it.
void ExpenseRepository::seed_categories() const { m_database->expenses().seed_expense_categories(); }
