/*
 * Gives callers one class for expenses, categories and recurring templates without pulling in the
 * database code, since Database is only forward-declared. Copies of the class share one Database
 * through the shared pointer.
 */
#pragma once

#include "app/domain/records/expense_records.h"

#include <memory>
#include <optional>
#include <vector>

// Passes every expense, category and recurring-template call on to the store unchanged.
class Database;

class ExpenseRepository {
public:
    explicit ExpenseRepository(std::shared_ptr<Database> database);

    // The reference is valid only while this repository lives; copy the pointer to keep the
    // database longer.
    const std::shared_ptr<Database>& database() const { return m_database; }

    std::vector<ExpenseCategory> list_categories(bool include_inactive = false) const;
    void seed_categories() const;
    qint64 create_category(const QString& name) const;
    void update_category(qint64 category_id, const QString& name, std::optional<bool> is_active = std::nullopt) const;
    void set_category_active(qint64 category_id, bool active) const;

    std::vector<Expense> list(const ExpenseFilter& filter = ExpenseFilter()) const;
    // Unlike list, this has no defaults, so the caller must choose the filter, the offset and the
    // limit.
    ExpenseListPage page(const ExpenseFilter& filter, qint64 offset, qint64 limit) const;
    std::optional<Expense> find_duplicate(const ExpenseValues& values, std::optional<qint64> exclude_id) const;
    std::optional<Expense> get(qint64 expense_id) const;
    qint64 create(const ExpenseValues& values) const;
    void update(qint64 expense_id, const ExpenseValues& values) const;
    void remove(qint64 expense_id, const QString& reason) const;
    void restore(qint64 expense_id) const;
    std::vector<ExpenseHistoryEntry> history(qint64 expense_id) const;
    ExpenseBreakdown report(const QString& date_from, const QString& date_to) const;

    std::vector<RecurringExpense> recurring() const;
    qint64 create_recurring(const RecurringExpenseValues& values) const;
    void set_recurring_active(qint64 recurring_id, bool active) const;
    void update_recurring(qint64 recurring_id, const RecurringExpenseValues& values) const;
    qint64 post_recurring(qint64 recurring_id) const;

private:
    // Methods that write can still be const, because const covers this pointer and not the
    // Database it points to.
    std::shared_ptr<Database> m_database;
};
