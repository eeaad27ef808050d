#pragma once

#include "app/application/services/access_guard.h"
#include "app/domain/records/expense_records.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AttachmentStorage;
class ExpenseRepository;

struct LocalDateKey;

// "پیوست باید تصویر (png، jpg، jpeg یا webp) یا فایل pdf باشد."
extern const QString ATTACHMENT_TYPE_REFUSED_MESSAGE;

// The expenses page's use cases. Beside checking the right it checks dates,
// copies a picked document into the attachment store (and removes copies that
// a refused save or a replacement leaves behind), seeds the default
// categories before listing them and confirms recurring templates.
class ExpenseService {
public:
    explicit ExpenseService(std::shared_ptr<ExpenseRepository> repository,
                            std::shared_ptr<AttachmentStorage> storage, AccessGuard guard);

    const std::shared_ptr<ExpenseRepository>& repository() const { return m_repository; }
    const std::shared_ptr<AttachmentStorage>& storage() const { return m_storage; }
    // The folder the stored copies lie in, for the screens that open them.
    const QString& attachments_root() const;

    // Whether the session may change expenses, so a page can hide its commands.
    bool can_manage() const;
    QString attachments_folder() const;
    // Whether a stored path names a file inside the attachments folder.
    bool holds_attachment(const QString& path) const;

    std::vector<ExpenseCategory> categories(bool include_inactive = false) const;
    qint64 create_category(const QString& name) const;
    void update_category(qint64 category_id, const QString& name) const;
    void set_category_active(qint64 category_id, bool active) const;

    std::vector<Expense> list(const ExpenseFilter& filter = ExpenseFilter()) const;
    // One page of the list with the totals of every row the filter lists.
    ExpenseListPage page(const ExpenseFilter& filter, qint64 offset, qint64 limit) const;
    std::optional<Expense> duplicate(const ExpenseValues& values, std::optional<qint64> exclude_id = std::nullopt) const;
    qint64 create(const ExpenseValues& values) const;
    void update(qint64 expense_id, const ExpenseValues& values) const;
    void remove(qint64 expense_id, const QString& reason = QString()) const;  // voids it
    void restore(qint64 expense_id) const;
    std::vector<ExpenseHistoryEntry> history(qint64 expense_id) const;
    ExpenseBreakdown report(const QString& date_from = QString(), const QString& date_to = QString()) const;

    std::vector<RecurringExpense> recurring() const;
    qint64 create_recurring(const RecurringExpenseValues& values) const;
    void set_recurring_active(qint64 recurring_id, bool active) const;
    void update_recurring(qint64 recurring_id, const RecurringExpenseValues& values) const;
    // Posts the template's due occurrence and moves it on one period; the new expense's id.
    qint64 generate_recurring(qint64 recurring_id) const;
    // Running templates whose next due date is today or earlier.
    int due_recurring_count() const;
    static bool is_due(const RecurringExpense& template_row, const LocalDateKey& today);

    // The bounds of a period filter ("all", "month", "year") around today, as
    // local date texts; both empty for "all" or anything unknown.
    static std::pair<QString, QString> period_range(const QString& period, const LocalDateKey& today);

private:
    static void validate_date(const QString& value);
    static void validate_attachment_type(const QString& source);

    std::shared_ptr<ExpenseRepository> m_repository;
    std::shared_ptr<AttachmentStorage> m_storage;
    AccessGuard m_guard;
};
