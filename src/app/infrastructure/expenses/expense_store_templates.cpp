// Expense categories and recurring expense templates. A category is never
// deleted, only deactivated. A template posts nothing by itself: each
// confirmation records one expense and moves the template on by one period,
// counted from the stored next due date.

#include "app/infrastructure/expenses/expense_store.h"
#include "app/domain/stored_words.h"

#include "app/core/money_limits.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/domain/expense_types.h"
#include "app/infrastructure/expenses/expense_writes.h"
#include "app/infrastructure/accounts/payment_account.h"
#include "app/domain/records/expense_records.h"

namespace {

// Creating and renaming a category each have their own wording for the same two refusals, an empty
// name and a taken one, so a change to one pair leaves the other as it is.
const QString NEW_NAME_REQUIRED = QStringLiteral("نام دستهبندی هزینه الزامی است.");
const QString NEW_NAME_TAKEN = QStringLiteral("این دستهبندی قبلاً ثبت شده است.");
const QString RENAME_REQUIRED = QStringLiteral("نام دستهبندی الزامی است.");
const QString RENAME_TAKEN = QStringLiteral("این نام دستهبندی قبلاً استفاده شده است.");
const QString AMOUNT_OR_INTERVAL = QStringLiteral("مبلغ و فاصله تکرار باید بیشتر از صفر باشد.");
const QString FREQUENCY_INVALID = QStringLiteral("دوره تکرار معتبر نیست.");
const QString CATEGORY_INACTIVE = QStringLiteral("دستهبندی فعال نیست.");
const QString TEMPLATE_ACCOUNT_INVALID = QStringLiteral("حساب پرداخت معتبر نیست.");
const QString TEMPLATE_NOT_FOUND = QStringLiteral("هزینه تکرارشونده پیدا نشد.");
const QString STORED_TEMPLATE_NOT_RUNNING = QStringLiteral("هزینه تکرارشونده فعال نیست.");

// Kept as UTF-8 bytes and turned into QString only when seed_expense_categories inserts them,
// which happens only while the category table holds no rows.
const char* const DEFAULT_CATEGORIES[] = {
    "حقوق و دستمزد", "اجاره", "آب و برق", "حملونقل", "خرید ملزومات", "تعمیرات", "بازاریابی", "سایر",
};

// SQLite's extended code for a broken UNIQUE constraint: the general constraint code 19 plus 8 *
// 256, so 19 + 2048 = 2067.
constexpr int SQLITE_CONSTRAINT_UNIQUE_CODE = 2067;

// Runs a category write, turning the engine's duplicate-name refusal into the user's message.
template <class F>
void with_unique_name(const QString& message, F&& body)
{
    try {
        body();
    } catch (const SQLite::Exception& e) {
        // The extended code is compared because the primary code 19 is shared by other constraint
        // failures, such as NOT NULL, which would then be reported as a taken name. Everything
        // else is rethrown unchanged.
        if (e.getExtendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE_CODE) throw UserError(message);
        throw;
    }
}

// Reads columns by name, so the statement must come from TEMPLATE_SELECT, which supplies the two
// joined aliases category_name and account_name next to the template's own columns.
RecurringExpense read_template(const SQLite::Statement& st)
{
    return RecurringExpense{
        .id = sql::int64(st, "id"),
        .category_id = sql::int64(st, "category_id"),
        .account_id = sql::int64(st, "account_id"),
        .amount = sql::int64(st, "amount"),
        .description = sql::text(st, "description"),
        .notes = sql::text(st, "notes"),
        .accounting_type = sql::text(st, "accounting_type"),
        .accounting_details = sql::text(st, "accounting_details"),
        .frequency = sql::text(st, "frequency"),
        .interval_count = sql::int64(st, "interval_count"),
        .next_due_date = sql::text(st, "next_due_date"),
        .last_generated_date = sql::text(st, "last_generated_date"),
        .is_active = sql::boolean(st, "is_active"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
        .category_name = sql::text(st, "category_name"),
        .account_name = sql::text(st, "account_name"),
    };
}

// The LEFT JOINs keep a template in the result even when its category or account row is missing;
// COALESCE then gives an empty name. Neither join filters on the active flag, so a deactivated
// category still shows its name.
const QString TEMPLATE_SELECT = QStringLiteral(
    "SELECT r.*, COALESCE(c.name, '') AS category_name, COALESCE(a.name, '') AS account_name "
    "FROM recurring_expenses r LEFT JOIN expense_categories c ON c.id = r.category_id "
    "LEFT JOIN accounts a ON a.id = r.account_id");

// Runs on the caller's connection, so a write that reads a template and then changes it does both
// in the same transaction. An unknown id gives nullopt, and each caller picks its own message.
std::optional<RecurringExpense> find_template(Connection& c, qint64 recurring_id)
{
    SQLite::Statement st = c.query(TEMPLATE_SELECT + QStringLiteral(" WHERE r.id = ?"), recurring_id);
    if (!st.executeStep()) return std::nullopt;
    return read_template(st);
}

// Checks 2 to 7 of create and update; returns the canonical next due date.
QString checked_template(Connection& c, const RecurringExpenseValues& values)
{
    // Zero is refused along with negatives: an interval of 0 would make advance_template add 7 * 0
    // = 0 days, and the template would stay due on the same date after every posting.
    if (values.amount <= 0 || values.interval_count <= 0) throw UserError(AMOUNT_OR_INTERVAL);
    require_amounts_fit({values.amount});
    if (values.frequency != recurrence::WEEKLY && values.frequency != recurrence::MONTHLY)
        throw UserError(FREQUENCY_INVALID);
    // The canonical text is returned so that callers store it rather than the raw input; the list
    // sorts on this column and each later due date is computed from it.
    const QString next_due = canonical_local_date(values.next_due_date);
    // An unset accounting type is checked as OPERATING. The insert and the update apply the same
    // fallback when storing, so the three places must change together.
    validate_expense_type(values.accounting_type.value_or(expense_type::OPERATING));
    // No row means no value, so one query refuses both an unknown category and a deactivated one.
    // This holds for edits too: a template whose category was deactivated since can only be saved
    // with an active one.
    if (!c.scalar_int(QStringLiteral("SELECT 1 FROM expense_categories WHERE id = ? AND is_active = 1"),
                      values.category_id))
        throw UserError(CATEGORY_INACTIVE);
    if (!store::is_active_cash_or_bank(c, values.account_id)) throw UserError(TEMPLATE_ACCOUNT_INVALID);
    return next_due;
}

void advance_template(Connection& c, const RecurringExpense& t, const QString& generated_date)
{
    // Weekly with an interval of 2 moves the due date by 7 * 2 = 14 days; monthly with an interval
    // of 3 moves it by three months. Whatever is not weekly is treated as monthly, which relies on
    // checked_template letting only those two words through.
    const QString next = t.frequency == recurrence::WEEKLY
                             ? add_days_local(t.next_due_date, 7 * t.interval_count)
                             : add_months_local(t.next_due_date, int(t.interval_count));
    // generated_date is only recorded and has no part in the next due date, so a late confirmation
    // does not shift the schedule.
    c.execute(QStringLiteral("UPDATE recurring_expenses SET last_generated_date = ?, next_due_date = ?, "
                             "updated_at = ? WHERE id = ?"),
              canonical_local_date(generated_date), next, local_now_text(), t.id);
}

}  // namespace

std::vector<ExpenseCategory> ExpenseStore::list_expense_categories(bool include_inactive) const
{
    return read([&](Connection& c) {
        // A true flag makes the whole condition true for each row, so one statement serves both
        // lists. With inactive categories included, the active ones come first, each group by
        // name.
        SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM expense_categories WHERE (? OR is_active = 1) "
                                                      "ORDER BY is_active DESC, name"),
                                       include_inactive);
        std::vector<ExpenseCategory> rows;
        while (st.executeStep())
            rows.push_back({.id = sql::int64(st, "id"),
                            .name = sql::text(st, "name"),
                            .is_active = sql::boolean(st, "is_active"),
                            .created_at = sql::text(st, "created_at"),
                            .updated_at = sql::text(st, "updated_at")});
        return rows;
    });
}

qint64 ExpenseStore::create_expense_category(const QString& name) const
{
    // Trimming comes before both the empty check and the insert, so a name of blanks is refused
    // without starting a write, and spaces around a name cannot make it pass as a new one.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw UserError(NEW_NAME_REQUIRED);
    return write([&](Connection& c) {
        const QString now = local_now_text();
        with_unique_name(NEW_NAME_TAKEN, [&] {
            c.execute(QStringLiteral("INSERT INTO expense_categories(name, is_active, created_at, updated_at) "
                                     "VALUES (?, 1, ?, ?)"),
                      trimmed, now, now);
        });
        // Read inside the same write, on the connection that did the insert, before another insert
        // can replace the value.
        return c.last_insert_id();
    });
}

void ExpenseStore::update_expense_category(qint64 category_id, const QString& name, std::optional<bool> is_active) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw UserError(RENAME_REQUIRED);
    write([&](Connection& c) {
        with_unique_name(RENAME_TAKEN, [&] {
            // With no is_active given, COALESCE falls back to the stored flag, so a plain rename
            // does not reactivate or deactivate the category.
            c.execute(QStringLiteral("UPDATE expense_categories SET name = ?, is_active = COALESCE(?, is_active), "
                                     "updated_at = ? WHERE id = ?"),
                      trimmed, is_active, local_now_text(), category_id);
        });
    });
}

void ExpenseStore::set_expense_category_active(qint64 category_id, bool active) const
{
    // Templates that use the category are left as they are; the flag takes effect when
    // checked_template next looks at it.
    write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE expense_categories SET is_active = ?, updated_at = ? WHERE id = ?"), active,
                  local_now_text(), category_id);
    });
}

void ExpenseStore::seed_expense_categories() const
{
    write([&](Connection& c) {
        // Inactive categories count too, so a file whose defaults were all deactivated is not
        // seeded again. Counting and inserting share one write, and a repeated call adds nothing.
        if (c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM expense_categories")).value_or(0) > 0) return;
        const QString now = local_now_text();
        for (const char* name : DEFAULT_CATEGORIES)
            c.execute(QStringLiteral("INSERT INTO expense_categories(name, is_active, created_at, updated_at) "
                                     "VALUES (?, 1, ?, ?)"),
                      QString::fromUtf8(name), now, now);
    });
}

std::vector<RecurringExpense> ExpenseStore::list_recurring_expenses() const
{
    return read([&](Connection& c) {
        // Running templates come first, the earliest due at the top; the id settles equal dates so
        // the order stays the same between reads.
        SQLite::Statement st =
            c.query(TEMPLATE_SELECT + QStringLiteral(" ORDER BY r.is_active DESC, r.next_due_date, r.id"));
        std::vector<RecurringExpense> rows;
        while (st.executeStep()) rows.push_back(read_template(st));
        return rows;
    });
}

qint64 ExpenseStore::create_recurring_expense(const RecurringExpenseValues& values) const
{
    return write([&](Connection& c) {
        // The checks run inside the write, so the category and account they approve are the ones
        // the insert sees. The new row starts active, with an empty last_generated_date because
        // nothing has been posted from it.
        const QString next_due = checked_template(c, values);
        const QString now = local_now_text();
        c.execute(QStringLiteral("INSERT INTO recurring_expenses(category_id, account_id, amount, description, notes, "
                                 "accounting_type, accounting_details, frequency, interval_count, next_due_date, "
                                 "last_generated_date, is_active, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 1, ?, ?)"),
                  values.category_id, values.account_id, values.amount, values.description.trimmed(),
                  values.notes.trimmed(), values.accounting_type.value_or(expense_type::OPERATING),
                  values.accounting_details.trimmed(), values.frequency, values.interval_count, next_due, now, now);
        return c.last_insert_id();
    });
}

void ExpenseStore::update_recurring_expense(qint64 recurring_id, const RecurringExpenseValues& values) const
{
    write([&](Connection& c) {
        const QString next_due = checked_template(c, values);
        // Leaves is_active, last_generated_date and created_at alone, so editing a paused template
        // does not resume it.
        const int changed = c.execute(
            QStringLiteral("UPDATE recurring_expenses SET category_id = ?, account_id = ?, amount = ?, description = ?, "
                           "notes = ?, accounting_type = ?, accounting_details = ?, frequency = ?, interval_count = ?, "
                           "next_due_date = ?, updated_at = ? WHERE id = ?"),
            values.category_id, values.account_id, values.amount, values.description.trimmed(), values.notes.trimmed(),
            values.accounting_type.value_or(expense_type::OPERATING), values.accounting_details.trimmed(),
            values.frequency, values.interval_count, next_due, local_now_text(), recurring_id);
        // SQLite counts a matched row even when its values stay the same, so zero means the id has
        // no row, not that nothing differed.
        if (changed == 0) throw UserError(TEMPLATE_NOT_FOUND);
    });
}

void ExpenseStore::set_recurring_expense_active(qint64 recurring_id, bool active) const
{
    write([&](Connection& c) {
        // The due date stays where it was while a template is paused, so after resuming, the first
        // posting is for the occurrence that was waiting.
        c.execute(QStringLiteral("UPDATE recurring_expenses SET is_active = ?, updated_at = ? WHERE id = ?"), active,
                  local_now_text(), recurring_id);
    });
}

void ExpenseStore::advance_recurring_expense(qint64 recurring_id, const QString& generated_date) const
{
    write([&](Connection& c) {
        // Read and update share one write, so the new due date is counted from the row as it
        // stands. Unlike posting, this does not ask whether the template is active.
        const std::optional<RecurringExpense> t = find_template(c, recurring_id);
        if (!t) throw UserError(TEMPLATE_NOT_FOUND);
        advance_template(c, *t, generated_date);
    });
}

qint64 ExpenseStore::post_recurring_expense(qint64 recurring_id) const
{
    return write([&](Connection& c) {
        const std::optional<RecurringExpense> t = find_template(c, recurring_id);
        // An unknown id and a paused template get the same message here.
        if (!t || !t->is_active) throw UserError(STORED_TEMPLATE_NOT_RUNNING);
        // The expense carries the due date, not today's. A weekly template three periods behind
        // needs three calls, and each records one expense on its own due date.
        const ExpenseValues values{
            .category_id = t->category_id,
            .account_id = t->account_id,
            .amount = t->amount,
            .expense_date = t->next_due_date,
            .description = t->description,
            .notes = t->notes,
            .accounting_type = t->accounting_type,
            .accounting_details = t->accounting_details,
        };
        // If the insert throws, the advance below is not reached and the occurrence stays due.
        const qint64 expense_id = expense_store::insert_expense(c, values);
        // t still holds the due date read before the insert, so the date just posted becomes
        // last_generated_date and the next one is counted from it.
        advance_template(c, *t, t->next_due_date);
        return expense_id;
    });
}
