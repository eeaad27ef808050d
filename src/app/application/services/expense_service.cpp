/*
 * Guards the changes to expenses and keeps the attachment files in step with the stored rows.
 * create() and update() check the date, copy a new attachment into the storage and then write the
 * row; if a step after the copy throws, the copy is deleted again. update() drops the old file
 * only after the row has been written. Recurring templates have their due date checked when saved
 * and again before one is posted as an expense. Reads do not ask the guard.
 */
#include "app/application/services/expense_service.h"
#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/infrastructure/expenses/expense_store.h"

#include "app/core/errors.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/repositories/expense_repository.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

const QString ATTACHMENT_TYPE_REFUSED_MESSAGE = QStringLiteral("پیوست باید تصویر (png، jpg، jpeg یا webp) یا فایل pdf باشد.");

namespace {
// Compared with a lower-cased suffix, so entries must be in lower case and without the dot.
const QStringList ATTACHMENT_EXTENSIONS = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                           QStringLiteral("webp"), QStringLiteral("pdf")};
const QString EXPENSE_MANAGE = QStringLiteral("expenses.manage");
const QString DATE_REQUIRED = QStringLiteral("تاریخ هزینه الزامی است.");
const QString DATE_INVALID = QStringLiteral("تاریخ هزینه معتبر نیست.");
const QString EXPENSE_NOT_FOUND = QStringLiteral("هزینه پیدا نشد.");
const QString EXPENSE_TEMPLATE_NOT_RUNNING = QStringLiteral("هزینه تکرارشونده فعال نیست.");
}  // namespace

ExpenseService::ExpenseService(std::shared_ptr<ExpenseRepository> repository,
                               std::shared_ptr<AttachmentStorage> storage, AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))),
      m_storage(require_dependency(std::move(storage))),
      m_guard(std::move(guard))
{
}

const QString& ExpenseService::attachments_root() const
{
    return m_storage->root();
}

// Parses the date just to learn whether it can be read; the key is dropped and the caller's text
// stays unchanged. Empty and unreadable dates get separate messages, and the parser's own message
// is replaced by one that speaks of the expense's date.
void ExpenseService::validate_date(const QString& value)
{
    const QString date = value.trimmed();
    if (date.isEmpty()) throw UserError(DATE_REQUIRED);
    try {
        local_date_key(date);
    } catch (const UserError&) {
        throw UserError(DATE_INVALID);
    }
}

void ExpenseService::validate_attachment_type(const QString& source)
{
    // suffix() is what follows the last dot: "scan.PDF" gives "pdf" and passes, "scan.pdf.txt"
    // gives "txt" and is refused, as is a name without a dot.
    if (!ATTACHMENT_EXTENSIONS.contains(QFileInfo(source.trimmed()).suffix().toLower()))
        throw UserError(ATTACHMENT_TYPE_REFUSED_MESSAGE);
}

bool ExpenseService::can_manage() const { return m_guard.allows(EXPENSE_MANAGE); }

QString ExpenseService::attachments_folder() const { return m_storage->root(); }

bool ExpenseService::holds_attachment(const QString& path) const { return m_storage->holds(path); }

std::vector<ExpenseCategory> ExpenseService::categories(bool include_inactive) const
{
    // Runs on each call and before the list is read, so that whatever it adds is in the answer.
    m_repository->seed_categories();
    return m_repository->list_categories(include_inactive);
}

qint64 ExpenseService::create_category(const QString& name) const
{
    m_guard.require(EXPENSE_MANAGE);
    return m_repository->create_category(name);
}

void ExpenseService::update_category(qint64 category_id, const QString& name) const
{
    m_guard.require(EXPENSE_MANAGE);
    m_repository->update_category(category_id, name);
}

void ExpenseService::set_category_active(qint64 category_id, bool active) const
{
    m_guard.require(EXPENSE_MANAGE);
    m_repository->set_category_active(category_id, active);
}

std::vector<Expense> ExpenseService::list(const ExpenseFilter& filter) const { return m_repository->list(filter); }

ExpenseListPage ExpenseService::page(const ExpenseFilter& filter, qint64 offset, qint64 limit) const
{
    return m_repository->page(filter, offset, limit);
}

std::optional<Expense> ExpenseService::duplicate(const ExpenseValues& values, std::optional<qint64> exclude_id) const
{
    return m_repository->find_duplicate(values, exclude_id);
}

qint64 ExpenseService::create(const ExpenseValues& values) const
{
    m_guard.require(EXPENSE_MANAGE);
    validate_date(values.expense_date);
    // Declared outside the try block so that the handler can see it. It gets a value once save()
    // has returned, so a refused file type leaves nothing to delete.
    std::optional<QString> copy;
    try {
        // The caller's values are const, so the stored path goes into a copy of them. Without a
        // new source file, the path is passed on as the caller gave it.
        ExpenseValues passed = values;
        if (!values.attachment_source.trimmed().isEmpty()) {
            validate_attachment_type(values.attachment_source);
            copy = m_storage->save(values.attachment_source);
            passed.attachment_path = *copy;
        }
        return m_repository->create(passed);
    } catch (...) {
        // No row was created to point at the file, so it would stay in the storage with no owner.
        // The original error then goes on to the caller.
        if (copy) m_storage->delete_file(*copy);
        throw;
    }
}

void ExpenseService::update(qint64 expense_id, const ExpenseValues& values) const
{
    m_guard.require(EXPENSE_MANAGE);
    validate_date(values.expense_date);
    // Read first for two reasons: an unknown id is refused before any file is copied, and the old
    // path is needed after the row has been overwritten.
    const std::optional<Expense> stored = m_repository->get(expense_id);
    if (!stored) throw UserError(EXPENSE_NOT_FOUND);
    const QString old_path = stored->attachment_path;
    ExpenseValues passed = values;
    std::optional<QString> copy;
    try {
        // Removal wins when a new source file is given as well. Its path is an empty text inside
        // the optional, which differs from the optional without a value in the last case.
        if (values.remove_attachment) {
            passed.attachment_path = QString();
        } else if (!values.attachment_source.trimmed().isEmpty()) {
            validate_attachment_type(values.attachment_source);
            copy = m_storage->save(values.attachment_source);
            passed.attachment_path = *copy;
        } else {
            // Neither removed nor replaced: whatever path the caller sent is cleared, so the store
            // gets no value for it and the old file is kept.
            passed.attachment_path.reset();
        }
        m_repository->update(expense_id, passed);
    } catch (...) {
        // Deletes the new copy, not the old file, which the stored row still names when the update
        // failed.
        if (copy) m_storage->delete_file(*copy);
        throw;
    }
    // Comes after the update so that a failed write keeps the old file. The first condition must
    // stay first: it is false when the path was reset, and reading the path would then be invalid.
    // With "a.png" replaced by "b.png", "a.png" is deleted; if both paths are equal, the file
    // stays, as the row still uses it.
    if ((copy || values.remove_attachment) && old_path != *passed.attachment_path) m_storage->delete_file(old_path);
}

// No file is deleted from here, as restore() may bring the expense back and its attachment with
// it.
void ExpenseService::remove(qint64 expense_id, const QString& reason) const
{
    m_guard.require(EXPENSE_MANAGE);
    m_repository->remove(expense_id, reason);
}

void ExpenseService::restore(qint64 expense_id) const
{
    m_guard.require(EXPENSE_MANAGE);
    m_repository->restore(expense_id);
}

std::vector<ExpenseHistoryEntry> ExpenseService::history(qint64 expense_id) const
{
    return m_repository->history(expense_id);
}

ExpenseBreakdown ExpenseService::report(const QString& date_from, const QString& date_to) const
{
    return m_repository->report(date_from, date_to);
}

std::vector<RecurringExpense> ExpenseService::recurring() const { return m_repository->recurring(); }

qint64 ExpenseService::create_recurring(const RecurringExpenseValues& values) const
{
    m_guard.require(EXPENSE_MANAGE);
    // The due date must be readable because is_due() compares it and generate_recurring() checks
    // it again before posting.
    validate_date(values.next_due_date);
    return m_repository->create_recurring(values);
}

void ExpenseService::set_recurring_active(qint64 recurring_id, bool active) const
{
    m_guard.require(EXPENSE_MANAGE);
    m_repository->set_recurring_active(recurring_id, active);
}

void ExpenseService::update_recurring(qint64 recurring_id, const RecurringExpenseValues& values) const
{
    m_guard.require(EXPENSE_MANAGE);
    validate_date(values.next_due_date);
    m_repository->update_recurring(recurring_id, values);
}

qint64 ExpenseService::generate_recurring(qint64 recurring_id) const
{
    m_guard.require(EXPENSE_MANAGE);
    const std::vector<RecurringExpense> templates = m_repository->recurring();
    const auto it = std::find_if(templates.begin(), templates.end(),
                                 [&](const RecurringExpense& t) { return t.id == recurring_id; });
    // The end test must come first, as there is no template to look at when the id was not found.
    // An unknown and a stopped template get the same refusal. Whether the due date has come is not
    // asked here.
    if (it == templates.end() || !it->is_active) throw UserError(EXPENSE_TEMPLATE_NOT_RUNNING);
    validate_date(it->next_due_date);
    // The expense and the template's advance are one transaction, so an
    // occurrence can never be posted twice.
    return m_repository->post_recurring(recurring_id);
}

// The due day itself counts: a template due on day 10 is not due on day 9, but is on day 10 and
// after. A stored date that cannot be read means not due, so one such row does not stop the whole
// count.
bool ExpenseService::is_due(const RecurringExpense& template_row, const LocalDateKey& today)
{
    if (!template_row.is_active) return false;
    try {
        return local_date_key(template_row.next_due_date) <= today;
    } catch (const UserError&) {
        return false;
    }
}

int ExpenseService::due_recurring_count() const
{
    // Taken once, so all templates are measured against the same day even if midnight passes
    // during the count.
    const LocalDateKey today = today_local_key();
    const std::vector<RecurringExpense> templates = m_repository->recurring();
    return int(std::count_if(templates.begin(), templates.end(),
                             [&](const RecurringExpense& t) { return is_due(t, today); }));
}

std::pair<QString, QString> ExpenseService::period_range(const QString& period, const LocalDateKey& today)
{
    // Both ends belong to the range and are Jalali days. Any day in month 7 of 1403 gives day 1 to
    // day 30 of that month; daysInMonth() takes the month before the year.
    if (period == QStringLiteral("month"))
        return {local_key_text({today.year, today.month, 1}),
                local_key_text({today.year, today.month, JALALI().daysInMonth(today.month, today.year)})};
    // The last month's length depends on the year: day 30 in 1403, a leap year, and day 29 in
    // 1402.
    if (period == QStringLiteral("year"))
        return {local_key_text({today.year, 1, 1}), local_key_text({today.year, 12, JALALI().daysInMonth(12, today.year)})};
    // Any other period gives two empty texts instead of an error, so callers must be ready for a
    // range without dates.
    return {};
}
