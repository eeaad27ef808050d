#pragma once
// Rows of expense categories, expenses, their history and recurring templates.

#include "app/domain/stored_words.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct ExpenseCategory {
    qint64 id = 0;
    QString name;
    bool is_active = true;
    QString created_at;
    QString updated_at;
};

struct Expense {
    qint64 id = 0;
    qint64 category_id = 0;
    qint64 account_id = 0;
    qint64 amount = 0;
    QString expense_date;
    QString description;
    QString notes;
    QString attachment_path;
    QString accounting_type = expense_type::OPERATING;
    QString accounting_details;
    QString status = record_status::ACTIVE;
    QString voided_at;
    QString void_reason;
    QString created_at;
    QString updated_at;
    // Read with the expense (empty from the duplicate search).
    QString category_name;
    QString account_name;
};

struct ExpenseHistoryEntry {
    qint64 id = 0;
    qint64 expense_id = 0;
    QString action;   // "created", "updated", "voided", "restored"
    QString details;  // JSON text
    QString created_at;
};

struct RecurringExpense {
    qint64 id = 0;
    qint64 category_id = 0;
    qint64 account_id = 0;
    qint64 amount = 0;
    QString description;
    QString notes;
    QString accounting_type = expense_type::OPERATING;
    QString accounting_details;
    QString frequency;  // "weekly", "monthly"
    qint64 interval_count = 1;
    QString next_due_date;
    QString last_generated_date;
    bool is_active = true;
    QString created_at;
    QString updated_at;
    QString category_name;
    QString account_name;
};

// What create, update and the duplicate search take. An absent
// accounting_type means "operating"; an absent attachment_path means an empty
// path on create and the stored one on update.
struct ExpenseValues {
    qint64 category_id = 0;
    qint64 account_id = 0;
    qint64 amount = 0;
    QString expense_date;
    QString description;
    QString notes;
    std::optional<QString> accounting_type;
    QString accounting_details;
    std::optional<QString> attachment_path;
    // Read by the service only: a file the user picked, and whether to drop the stored one.
    QString attachment_source;
    bool remove_attachment = false;
};

struct ExpenseFilter {
    QString search;
    std::optional<qint64> category_id;
    std::optional<qint64> account_id;
    QString date_from;
    QString date_to;
    QString status = record_status::ACTIVE;  // ACTIVE, VOIDED; anything else: both
    QString accounting_type;
};

// The page's summary over every row a filter lists: the count, the money
// out whatever the status, and the part of it that is active and counts in
// profit and loss.
struct ExpenseTotals {
    qint64 count = 0;
    qint64 total = 0;
    qint64 pnl_total = 0;
};

// One page of a filtered list with the totals of the whole list; the offset
// is the one asked for, pulled back to the last page when fewer rows remain.
struct ExpenseListPage {
    ExpenseTotals totals;
    qint64 offset = 0;
    std::vector<Expense> rows;
};

struct ExpenseTypeGroup {
    QString accounting_type;
    qint64 count = 0;
    qint64 total = 0;
    QString name;
    bool affects_profit = false;
};

struct ExpenseGroup {
    QString name;
    qint64 count = 0;
    qint64 total = 0;
};

struct ExpenseBreakdown {
    qint64 count = 0;
    qint64 total = 0;
    qint64 pnl_total = 0;
    qint64 non_pnl_total = 0;
    std::vector<ExpenseTypeGroup> by_type;
    std::vector<ExpenseGroup> by_category;
    std::vector<ExpenseGroup> by_account;
};

struct RecurringExpenseValues {
    qint64 category_id = 0;
    qint64 account_id = 0;
    qint64 amount = 0;
    QString description;
    QString notes;
    std::optional<QString> accounting_type;
    QString accounting_details;
    QString frequency;
    qint64 interval_count = 1;
    QString next_due_date;
};
