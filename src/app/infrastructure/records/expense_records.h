/*
 * Plain value structs that carry expense data with whole-number amounts and dates as text, linked
 * only by ids: a history entry points to its expense through expense_id, while an expense and a
 * recurring template each hold their own category_id and account_id and no link to each other.
 */
#pragma once
// Rows of expense categories, expenses, their history and recurring templates.

#include <QString>
#include <QtGlobal>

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
    QString accounting_type = QStringLiteral("operating");
    QString accounting_details;
    // The struct does not tie status to voided_at and void_reason, so code that changes one has to
    // keep the others in step.
    QString status = QStringLiteral("active");  // "active", "voided"
    QString voided_at;
    QString void_reason;
    QString created_at;
    QString updated_at;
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
    QString accounting_type = QStringLiteral("operating");
    QString accounting_details;
    QString frequency;  // "weekly", "monthly"
    qint64 interval_count = 1;
    QString next_due_date;
    QString last_generated_date;
    bool is_active = true;
    QString created_at;
    QString updated_at;
};
