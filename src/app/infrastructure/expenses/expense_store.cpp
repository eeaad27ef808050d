// Expenses: an active expense has exactly one negative movement of kind
// "expense"; voiding removes it and restoring posts it again. The expense row
// is written before its movement, because the ledger's posting reads the
// row's accounting type when the movement is inserted. Every change writes one
// history row whose details are JSON with the keys in a fixed order.

#include "app/infrastructure/expenses/expense_store.h"
#include "app/domain/stored_words.h"

#include "app/core/money_limits.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/expense_types.h"
#include "app/infrastructure/expenses/expense_writes.h"
#include "app/infrastructure/accounts/payment_account.h"
#include "app/domain/records/expense_records.h"
#include "app/infrastructure/store/file_stamp.h"
#include "app/infrastructure/store/store_rules.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <algorithm>
#include <variant>
#include <vector>

namespace {

const QString EXPENSE_AMOUNT_NOT_POSITIVE = QStringLiteral("مبلغ هزینه باید بیشتر از صفر باشد.");
const QString CATEGORY_INVALID = QStringLiteral("دستهبندی هزینه معتبر نیست.");
const QString ACCOUNT_NOT_PAYER = QStringLiteral("هزینه فقط میتواند از حساب بانکی یا صندوق پرداخت شود.");
const QString BALANCE_LOW_CREATE = QStringLiteral("موجودی حساب برای ثبت این هزینه کافی نیست.");
const QString STORED_EXPENSE_NOT_FOUND = QStringLiteral("هزینه پیدا نشد.");
const QString VOIDED_NOT_EDITABLE = QStringLiteral("هزینه ابطالشده قابل ویرایش نیست؛ ابتدا آن را بازگردانید.");
const QString ACCOUNT_INVALID_EDIT = QStringLiteral("حساب پرداخت معتبر نیست.");
const QString BALANCE_LOW_EDIT = QStringLiteral("موجودی حساب برای ویرایش این هزینه کافی نیست.");
const QString RESTORE_CATEGORY_INACTIVE = QStringLiteral("برای بازگردانی، دستهبندی هزینه باید فعال باشد.");
const QString RESTORE_ACCOUNT_INACTIVE = QStringLiteral("برای بازگردانی، حساب پرداخت باید فعال باشد.");
const QString BALANCE_LOW_RESTORE = QStringLiteral("موجودی حساب برای بازگردانی این هزینه کافی نیست.");
// These stand in as the movement's description when the expense has none of its own: creating and
// editing use the first, restoring the second.
const QString DEFAULT_MOVEMENT_TEXT = QStringLiteral("ثبت هزینه");
const QString RESTORE_MOVEMENT_TEXT = QStringLiteral("بازگردانی هزینه");

const QString OPERATING = expense_type::OPERATING;

// An absent type means an operating expense, on edits too: unlike the attachment path, it does not
// fall back to the stored value. A type that is set but empty passes through and is left to
// validate_expense_type.
QString type_of(const ExpenseValues& values) { return values.accounting_type.value_or(OPERATING); }

// Columns are read by name, so their order in SELECT * does not matter. with_names may be true
// only for queries that alias category_name and account_name; otherwise the two fields keep their
// defaults.
Expense read_expense(const SQLite::Statement& st, bool with_names)
{
    Expense e{
        .id = sql::int64(st, "id"),
        .category_id = sql::int64(st, "category_id"),
        .account_id = sql::int64(st, "account_id"),
        .amount = sql::int64(st, "amount"),
        .expense_date = sql::text(st, "expense_date"),
        .description = sql::text(st, "description"),
        .notes = sql::text(st, "notes"),
        .attachment_path = sql::text(st, "attachment_path"),
        .accounting_type = sql::text(st, "accounting_type"),
        .accounting_details = sql::text(st, "accounting_details"),
        .status = sql::text(st, "status"),
        .voided_at = sql::text(st, "voided_at"),
        .void_reason = sql::text(st, "void_reason"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
    };
    if (with_names) {
        e.category_name = sql::text(st, "category_name");
        e.account_name = sql::text(st, "account_name");
    }
    return e;
}

// Finds the row in any status, voided included, and gives no value for an unknown id. The writers
// use it for the state before a change and to read back what was stored.
std::optional<Expense> stored_expense(Connection& c, qint64 expense_id)
{
    const Connection::Kept st = c.kept_query(QStringLiteral("SELECT * FROM expenses WHERE id = ?"), expense_id);
    if (!st->executeStep()) return std::nullopt;
    return read_expense(*st, false);
}

// ordered_json keeps the keys as inserted here, where the library's default json type would sort
// them. The id, the status, the void fields and the timestamps are left out of the snapshot.
nlohmann::ordered_json snapshot(const Expense& e)
{
    nlohmann::ordered_json j;
    j["category_id"] = e.category_id;
    j["account_id"] = e.account_id;
    j["amount"] = e.amount;
    j["expense_date"] = e.expense_date.toStdString();
    j["description"] = e.description.toStdString();
    j["notes"] = e.notes.toStdString();
    j["attachment_path"] = e.attachment_path.toStdString();
    j["accounting_type"] = e.accounting_type.toStdString();
    j["accounting_details"] = e.accounting_details.toStdString();
    return j;
}

// Callers pass the same now they wrote to the expense row, so the history row's time equals the
// row's updated_at exactly.
void add_history(Connection& c, qint64 expense_id, QLatin1String action, const QString& details, const QString& now)
{
    c.execute(QStringLiteral("INSERT INTO expense_history(expense_id, action, details, created_at) VALUES (?, ?, ?, ?)"),
              expense_id, action, details, now);
}

// dump() without arguments gives a single line without spaces and leaves Persian text unescaped.
QString history_json_text(const nlohmann::ordered_json& j) { return QString::fromStdString(j.dump()); }

// An expense of 250000 posts -250000, dated with the expense's own day even when it is posted
// later by an edit or a restore. Nothing here looks for an existing movement, so the caller must
// have removed the old one first.
void insert_movement(Connection& c, const Expense& e, const QString& fallback_text, const QString& now)
{
    const QString description = e.description.trimmed().isEmpty() ? fallback_text : e.description;
    c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, description, "
                             "reference_type, reference_id, transaction_date, created_at) "
                             "VALUES (?, ?, 'expense', ?, 'expense', ?, ?, ?)"),
              e.account_id, -e.amount, description, e.id, e.expense_date, now);
}

// Matches the reference pair that insert_movement writes and not the account, so it finds the
// movement even when an edit moves the expense to another account.
void delete_movement(Connection& c, qint64 expense_id)
{
    c.execute(QStringLiteral("DELETE FROM account_transactions WHERE reference_type = 'expense' AND reference_id = ?"),
              expense_id);
}

// An unknown id and a deactivated category give the same answer, false.
bool category_active(Connection& c, qint64 category_id)
{
    return c.scalar_int(QStringLiteral("SELECT 1 FROM expense_categories WHERE id = ? AND is_active = 1"), category_id)
        .has_value();
}

// The looser test, for an edit that keeps its category: an expense stays editable after its
// category was deactivated.
bool category_exists(Connection& c, qint64 category_id)
{
    return c.scalar_int(QStringLiteral("SELECT 1 FROM expense_categories WHERE id = ?"), category_id).has_value();
}

// The search's number form: digits to ASCII, separators and blanks dropped.
QString number_form(const QString& text)
{
    QString out;
    for (QChar ch : to_english_digits(text)) {
        // U+066C is the Arabic thousands separator and U+066B the Arabic decimal separator.
        // "۱۲٬۵۰۰" becomes "12500", which is how the amount column reads once cast to text.
        if (ch == QChar(0x066C) || ch == QLatin1Char(',') || ch.isSpace()) continue;
        out += ch == QChar(0x066B) ? QLatin1Char('.') : ch;
    }
    return out;
}

// A bound or a duplicate's date in its stored form; text that is no date stays as it is.
QString stored_date_form(const QString& value)
{
    // The duplicate lookup thus gets a plain text to compare, where a write with the same input
    // would be refused with a UserError.
    try {
        return canonical_local_date(value);
    } catch (const UserError&) {
        return value;
    }
}

bool affects_profit(const QString& key) { return PROFIT_LOSS_EXPENSE_TYPES().contains(key); }

// name_sql and join become part of the SQL text, so they must be constants of the program; only
// the two dates are bound. Grouping is by the resulting name, so two accounts with the same name
// share one group, and rows whose join finds nothing fall under the empty name.
std::vector<ExpenseGroup> report_groups(Connection& c, const QString& name_sql, const QString& join,
                                        const QString& date_from, const QString& date_to)
{
    // The numbered parameters let each date be used twice while bound once. An empty date leaves
    // that end of the span open, and both ends are included.
    SQLite::Statement st = c.query(QStringLiteral("SELECT ") + name_sql +
                                       QStringLiteral(" AS name, COUNT(*) AS n, SUM(e.amount) AS total FROM expenses e ") +
                                       join +
                                       QStringLiteral(" WHERE e.status = 'active' AND (?1 = '' OR e.expense_date >= ?1) "
                                                      "AND (?2 = '' OR e.expense_date <= ?2) "
                                                      "GROUP BY 1 ORDER BY total DESC"),
                                   date_from, date_to);
    std::vector<ExpenseGroup> groups;
    while (st.executeStep())
        groups.push_back({.name = sql::text(st, "name"), .count = sql::int64(st, "n"), .total = sql::int64(st, "total")});
    return groups;
}

}  // namespace

namespace expense_store {

// Holds the checks that need no database, so an edit can run them before its write starts. Whether
// the category and the account may be used is checked later, on the connection.
void check_expense_values(const ExpenseValues& values)
{
    if (values.amount <= 0) throw UserError(EXPENSE_AMOUNT_NOT_POSITIVE);
    require_amounts_fit({values.amount});
    // Called only because it throws on text that is no date; the canonical form is computed again
    // where the row is written.
    canonical_local_date(values.expense_date);
    validate_expense_type(type_of(values));
}

// Works on the caller's connection and opens no write of its own, so it becomes part of whatever
// write the caller has running. The returned id is that of a row whose movement and history are
// already in place.
qint64 insert_expense(Connection& c, const ExpenseValues& values)
{
    check_expense_values(values);
    if (!category_active(c, values.category_id)) throw UserError(CATEGORY_INVALID);
    if (!store::is_active_cash_or_bank(c, values.account_id)) throw UserError(ACCOUNT_NOT_PAYER);
    // Spending the whole balance is allowed: with 500 in the account an expense of 500 passes and
    // 501 is refused.
    if (store::current_account_balance(c, values.account_id) < values.amount) throw UserError(BALANCE_LOW_CREATE);
    const QString now = local_now_text();
    c.execute(QStringLiteral("INSERT INTO expenses(category_id, account_id, amount, expense_date, description, notes, "
                             "attachment_path, accounting_type, accounting_details, status, voided_at, void_reason, "
                             "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'active', '', '', ?, ?)"),
              values.category_id, values.account_id, values.amount, canonical_local_date(values.expense_date),
              values.description.trimmed(), values.notes.trimmed(), values.attachment_path.value_or(QString()),
              type_of(values), values.accounting_details.trimmed(), now, now);
    const qint64 id = c.last_insert_id();
    // Reading the row back gives the movement and the history the trimmed texts and the canonical
    // date instead of the raw input. The row was just inserted on this connection, so the
    // dereference finds it.
    const Expense stored = *stored_expense(c, id);
    insert_movement(c, stored, DEFAULT_MOVEMENT_TEXT, now);
    nlohmann::ordered_json details;
    // A creation is recorded under "new" alone, an edit under "old" and "new", a voiding under
    // "reason", and a restore as an empty object.
    details["new"] = snapshot(stored);
    add_history(c, id, expense_history_action::CREATED, history_json_text(details), now);
    return id;
}

}  // namespace expense_store

namespace {

// A filter's conditions, only those it sets, each a constant fragment with
// its parameters. The names are matched against the two small name tables
// first, so the scan of the expenses needs no lookup per row.
struct FilterClause {
    // Either empty or starting with a blank and WHERE, so it can be appended directly after a FROM
    // clause.
    QString where;
    // One value for each question mark in the clause, in the same order; adding a condition
    // without its value shifts the ones after it.
    std::vector<std::variant<QString, qint64>> binds;
};

// Six placeholders: five take the search as typed, the last takes its number form. The order must
// match the pushes in filter_clause. The doubled backslash is a single one in the SQL.
const QString SEARCH_CONDITION = QStringLiteral(
    "(e.category_id IN (SELECT id FROM expense_categories WHERE name LIKE ? ESCAPE '\\') "
    "OR e.account_id IN (SELECT id FROM accounts WHERE name LIKE ? ESCAPE '\\') "
    "OR e.description LIKE ? ESCAPE '\\' OR e.notes LIKE ? ESCAPE '\\' "
    "OR e.expense_date LIKE ? ESCAPE '\\' OR CAST(e.amount AS TEXT) LIKE ? ESCAPE '\\')");

// Throws on an unknown type or on a bound that is no date. Callers run it before they open the
// read, so a bad filter never reaches the database.
FilterClause filter_clause(const ExpenseFilter& filter)
{
    if (!filter.accounting_type.isEmpty()) validate_expense_type(filter.accounting_type);
    const QString date_from = filter.date_from.isEmpty() ? QString() : canonical_local_date(filter.date_from);
    const QString date_to = filter.date_to.isEmpty() ? QString() : canonical_local_date(filter.date_to);
    FilterClause clause;
    QStringList conditions;
    const auto add = [&](const QString& condition, std::variant<QString, qint64> value) {
        conditions << condition;
        clause.binds.push_back(std::move(value));
    };
    // Any other status text, the empty one included, adds no condition, so active and voided
    // expenses are listed together.
    if (filter.status == record_status::ACTIVE || filter.status == record_status::VOIDED)
        add(QStringLiteral("e.status = ?"), filter.status);
    if (!filter.accounting_type.isEmpty()) add(QStringLiteral("e.accounting_type = ?"), filter.accounting_type);
    if (filter.category_id) add(QStringLiteral("e.category_id = ?"), *filter.category_id);
    if (filter.account_id) add(QStringLiteral("e.account_id = ?"), *filter.account_id);
    if (!date_from.isEmpty()) add(QStringLiteral("e.expense_date >= ?"), date_from);
    if (!date_to.isEmpty()) add(QStringLiteral("e.expense_date <= ?"), date_to);
    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        const QString text = sql::like_contains(search);
        const QString number = number_form(search);
        conditions << SEARCH_CONDITION;
        for (int i = 0; i < 5; ++i) clause.binds.push_back(text);
        // A search of separators alone, such as ",", has an empty number form, and an empty
        // pattern would match every amount; the typed text is used instead. With "12500" the
        // amounts 12500 and 112500 both match.
        clause.binds.push_back(sql::like_contains(number.isEmpty() ? search : number));
    }
    if (!conditions.isEmpty()) clause.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return clause;
}

// Binds the clause from parameter 1; gives the next free parameter.
int bind_clause(SQLite::Statement& st, const FilterClause& clause)
{
    // SQLite counts parameters from 1. A clause with three values fills 1 to 3 and returns 4,
    // where page_rows puts its limit.
    int index = 1;
    for (const auto& value : clause.binds)
        std::visit([&](const auto& v) { sql::bind_value(st, index++, v); }, value);
    return index;
}

// The profit-and-loss types as a quoted SQL list; the keys are constants of the program.
QString profit_loss_type_list()
{
    QStringList quoted;
    for (const QString& key : PROFIT_LOSS_EXPENSE_TYPES()) quoted << QLatin1Char('\'') + key + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

// The id breaks ties between expenses of one day, so that pages neither repeat nor skip a row.
// read_searched must keep the same order, or a search would list differently. The left joins keep
// expenses whose category or account row is gone.
std::vector<Expense> page_rows(Connection& c, const FilterClause& clause, qint64 offset, qint64 limit)
{
    Connection::Kept st = c.kept_query(
        QStringLiteral("SELECT e.*, COALESCE(c.name, '') AS category_name, COALESCE(a.name, '') AS account_name "
                       "FROM expenses e LEFT JOIN expense_categories c ON c.id = e.category_id "
                       "LEFT JOIN accounts a ON a.id = e.account_id") +
        clause.where + QStringLiteral(" ORDER BY e.expense_date DESC, e.id DESC LIMIT ? OFFSET ?"));
    const int next = bind_clause(*st, clause);
    // SQLite reads LIMIT -1 as no limit, which is how list_expenses gets every row. A limit of 0
    // gives none.
    sql::bind_value(*st, next, limit < 0 ? qint64(-1) : limit);
    sql::bind_value(*st, next + 1, std::max<qint64>(offset, 0));
    std::vector<Expense> rows;
    while (st->executeStep()) rows.push_back(read_expense(*st, true));
    return rows;
}

// total adds up whatever the filter lets through, voided expenses included, while pnl_total counts
// only active ones of a profit-and-loss type. read_searched applies the same rule in C++, so the
// two must change together.
ExpenseTotals totals_of(Connection& c, const FilterClause& clause)
{
    // Built once, as the type list does not change while the program runs. The list is filled in
    // before any filter clause is appended. SUM over no rows is NULL, hence the COALESCE.
    static const QString totals = QStringLiteral(
        "SELECT COUNT(*) AS n, COALESCE(SUM(e.amount), 0) AS total, "
        "COALESCE(SUM(CASE WHEN e.status = 'active' AND e.accounting_type IN (%1) THEN e.amount ELSE 0 END), 0) "
        "AS pnl FROM expenses e").arg(profit_loss_type_list());
    Connection::Kept st = c.kept_query(totals + clause.where);
    bind_clause(*st, clause);
    // An aggregate without GROUP BY gives exactly one row even when nothing matches, so the result
    // of the step needs no test.
    st->executeStep();
    return ExpenseTotals{.count = sql::int64(*st, "n"), .total = sql::int64(*st, "total"), .pnl_total = sql::int64(*st, "pnl")};
}

// Brings an offset beyond the end back to the start of the last page, for instance after deletions
// or a narrower filter. Without a positive limit there are no pages, and the offset is 0.
qint64 clamped_expense_offset(qint64 offset, qint64 limit, qint64 count)
{
    if (limit <= 0 || count <= 0) return 0;
    // With 45 rows and a limit of 20 the last page starts at 44 / 20 * 20 = 40, so an offset of 60
    // becomes 40. An offset of 25 stays 25: it is bounded, not aligned to a page.
    return std::clamp<qint64>(offset, 0, (count - 1) / limit * limit);
}

// A search reads every match once, in the list's order, for the totals and the ids.
void read_searched(Connection& c, const FilterClause& clause, ExpenseTotals& totals, std::vector<qint64>& ids)
{
    // The columns are read by position below, so their order here matters. Sums are added onto
    // totals and ids are appended, so both must arrive empty.
    Connection::Kept st = c.kept_query(QStringLiteral("SELECT e.id, e.amount, e.status, e.accounting_type "
                                                      "FROM expenses e") +
                                       clause.where + QStringLiteral(" ORDER BY e.expense_date DESC, e.id DESC"));
    bind_clause(*st, clause);
    while (st->executeStep()) {
        const qint64 amount = sql::int64(*st, 1);
        ids.push_back(sql::int64(*st, 0));
        totals.total += amount;
        if (sql::text(*st, 2) == QStringLiteral("active") && affects_profit(sql::text(*st, 3)))
            totals.pnl_total += amount;
    }
    totals.count = qint64(ids.size());
}

// The page's rows of a search, by id.
std::vector<Expense> searched_rows(Connection& c, const std::vector<qint64>& ids, qint64 offset, qint64 limit)
{
    // offset must lie between 0 and the number of ids, or the iterator leaves the vector;
    // read_expense_page passes it through clamped_expense_offset first.
    const auto first = ids.begin() + offset;
    const qint64 remaining = qint64(ids.end() - first);
    // The limit is cut to what is left: 45 ids from offset 40 with a limit of 20 read 5 rows. A
    // negative limit reads to the end.
    const auto last = first + (limit < 0 ? remaining : std::min(limit, remaining));
    std::vector<Expense> rows;
    for (auto id = first; id != last; ++id) {
        // Looking up by id avoids running the LIKE conditions again; the cost is one keyed query
        // for each row of the page.
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT e.*, COALESCE(c.name, '') AS category_name, COALESCE(a.name, '') AS account_name "
                           "FROM expenses e LEFT JOIN expense_categories c ON c.id = e.category_id "
                           "LEFT JOIN accounts a ON a.id = e.account_id WHERE e.id = ?"),
            *id);
        if (st->executeStep()) rows.push_back(read_expense(*st, true));
    }
    return rows;
}

}  // namespace

std::vector<Expense> ExpenseStore::list_expenses(const ExpenseFilter& filter) const
{
    return list_expenses_page(filter, 0, -1);
}

// Unlike read_expense_page this does not clamp to the last page: an offset past the end gives an
// empty list.
std::vector<Expense> ExpenseStore::list_expenses_page(const ExpenseFilter& filter, qint64 offset, qint64 limit) const
{
    const FilterClause clause = filter_clause(filter);
    return read([&](Connection& c) { return page_rows(c, clause, offset, limit); });
}

// The kept result of one listing. The first four fields are the key that says when it still holds,
// the other two are what was computed for it. Paging through an unchanged list can then skip the
// totals and, for a search, the full scan.
struct ExpenseStore::ListedExpenses {
    FileStamp file;
    bool searched = false;
    QString where;
    std::vector<std::variant<QString, qint64>> binds;
    ExpenseTotals totals;
    std::vector<qint64> ids;  // a search's, in list order

    // where alone is not enough: it holds only placeholders, so filters for two different
    // categories have the same text and differ only in binds. An unequal file stamp makes the
    // listing stale.
    bool same_key(const ListedExpenses& other) const
    {
        return file == other.file && searched == other.searched && where == other.where && binds == other.binds;
    }
};

// The shared pointer is copied under the lock, so the caller's listing stays alive even if another
// thread replaces the slot right after. Slot 1 holds searches and slot 0 plain lists, so a search
// does not push out the plain list's totals.
std::shared_ptr<const ExpenseStore::ListedExpenses> ExpenseStore::kept_listing(const ListedExpenses& key) const
{
    const std::lock_guard lock(m_listed_guard);
    const std::shared_ptr<const ListedExpenses>& kept = m_listed[key.searched ? 1 : 0];
    return kept && kept->same_key(key) ? kept : nullptr;
}

// Each slot keeps just the latest listing. A listing must not change once it is handed over here,
// because readers use it without the lock.
void ExpenseStore::keep_listing(const std::shared_ptr<const ListedExpenses>& listing) const
{
    const std::lock_guard lock(m_listed_guard);
    m_listed[listing->searched ? 1 : 0] = listing;
}

// Looks for a kept listing, computes and keeps one if there is none, then reads just the page's
// rows. The page's offset may differ from the one asked for, so callers should go on from
// page.offset.
ExpenseListPage ExpenseStore::read_expense_page(const ExpenseFilter& filter, qint64 offset, qint64 limit) const
{
    const FilterClause clause = filter_clause(filter);
    return read([&](Connection& c) {
        // The stamp is taken before anything is counted, in the same read as the totals and the
        // rows it will stand for.
        ListedExpenses key{.file = file_stamp(c, database().path()),
                           .searched = !filter.search.trimmed().isEmpty(),
                           .where = clause.where,
                           .binds = clause.binds,
                           .totals = {},
                           .ids = {}};
        std::shared_ptr<const ListedExpenses> listing = kept_listing(key);
        if (!listing) {
            // key is moved from here and must not be used afterwards; the new listing carries its
            // fields on.
            auto fresh = std::make_shared<ListedExpenses>(std::move(key));
            if (fresh->searched) read_searched(c, clause, fresh->totals, fresh->ids);
            else fresh->totals = totals_of(c, clause);
            keep_listing(fresh);
            listing = fresh;
        }
        ExpenseListPage page;
        page.totals = listing->totals;
        // The clamp needs the total count, so the totals must be known before any row is read.
        page.offset = clamped_expense_offset(offset, limit, page.totals.count);
        page.rows = listing->searched ? searched_rows(c, listing->ids, page.offset, limit)
                                      : page_rows(c, clause, page.offset, limit);
        return page;
    });
}

// Voided expenses are found as well. A category or account that no longer exists gives an empty
// name, not a missing expense.
std::optional<Expense> ExpenseStore::get_expense(qint64 expense_id) const
{
    return read([&](Connection& c) -> std::optional<Expense> {
        SQLite::Statement st =
            c.query(QStringLiteral("SELECT e.*, COALESCE(c.name, '') AS category_name, "
                                   "COALESCE(a.name, '') AS account_name FROM expenses e "
                                   "LEFT JOIN expense_categories c ON c.id = e.category_id "
                                   "LEFT JOIN accounts a ON a.id = e.account_id WHERE e.id = ?"),
                    expense_id);
        if (!st.executeStep()) return std::nullopt;
        return read_expense(st, true);
    });
}

// Newest entry first, by id and not by created_at, so entries written within the same moment keep
// their order.
std::vector<ExpenseHistoryEntry> ExpenseStore::list_expense_history(qint64 expense_id) const
{
    return read([&](Connection& c) {
        SQLite::Statement st =
            c.query(QStringLiteral("SELECT * FROM expense_history WHERE expense_id = ? ORDER BY id DESC"), expense_id);
        std::vector<ExpenseHistoryEntry> rows;
        while (st.executeStep())
            rows.push_back({.id = sql::int64(st, "id"),
                            .expense_id = sql::int64(st, "expense_id"),
                            .action = sql::text(st, "action"),
                            .details = sql::text(st, "details"),
                            .created_at = sql::text(st, "created_at")});
        return rows;
    });
}

// Compares category, account, amount, day, trimmed description and type, but not notes or
// attachment. Status is not looked at, so a voided expense counts as a duplicate too. Of several
// matches the newest id is returned.
std::optional<Expense> ExpenseStore::find_duplicate_expense(const ExpenseValues& values,
                                                        std::optional<qint64> exclude_id) const
{
    return read([&](Connection& c) -> std::optional<Expense> {
        // The six plain question marks take numbers 1 to 6, so ?7 is exclude_id, used twice. An
        // edit passes its own id there to avoid finding itself.
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT * FROM expenses WHERE category_id = ? AND account_id = ? AND amount = ? "
                           "AND expense_date = ? AND description = ? AND accounting_type = ? "
                           "AND (?7 IS NULL OR id <> ?7) ORDER BY id DESC LIMIT 1"),
            values.category_id, values.account_id, values.amount, stored_date_form(values.expense_date),
            values.description.trimmed(), type_of(values), exclude_id);
        if (!st.executeStep()) return std::nullopt;
        return read_expense(st, false);
    });
}

qint64 ExpenseStore::create_expense(const ExpenseValues& values) const
{
    return write([&](Connection& c) { return expense_store::insert_expense(c, values); });
}

// Replaces the movement instead of adjusting it: the old one is deleted, the row is updated and a
// new one is posted from the stored row. A voided expense is refused, since it has no movement to
// replace.
void ExpenseStore::update_expense(qint64 expense_id, const ExpenseValues& values) const
{
    expense_store::check_expense_values(values);
    write([&](Connection& c) {
        const std::optional<Expense> old = stored_expense(c, expense_id);
        if (!old) throw UserError(STORED_EXPENSE_NOT_FOUND);
        if (old->status == record_status::VOIDED) throw UserError(VOIDED_NOT_EDITABLE);
        // Comes before the balance check so that the old amount no longer weighs on the account.
        // The checks that follow can still throw, so this relies on write() undoing the deletion
        // then.
        delete_movement(c, expense_id);
        // A kept category or account only has to exist, while a newly chosen one must be active,
        // and the account a cash or bank one. Otherwise old expenses could not be corrected after
        // a deactivation.
        const bool same_category = values.category_id == old->category_id;
        if (same_category ? !category_exists(c, values.category_id) : !category_active(c, values.category_id))
            throw UserError(CATEGORY_INVALID);
        const bool same_account = values.account_id == old->account_id;
        if (same_account ? !store::account_exists(c, values.account_id)
                         : !store::is_active_cash_or_bank(c, values.account_id))
            throw UserError(ACCOUNT_INVALID_EDIT);
        // If 60 is left after an expense of 40, the account counts 100 here, so raising the
        // expense to 90 passes. Moved to another account, the expense needs its full new amount
        // there.
        if (store::current_account_balance(c, values.account_id, same_account) < values.amount)
            throw UserError(BALANCE_LOW_EDIT);
        const QString now = local_now_text();
        // An absent attachment path keeps the stored one, while a path that is set but empty
        // clears it.
        c.execute(QStringLiteral("UPDATE expenses SET category_id = ?, account_id = ?, amount = ?, expense_date = ?, "
                                 "description = ?, notes = ?, attachment_path = ?, accounting_type = ?, "
                                 "accounting_details = ?, updated_at = ? WHERE id = ?"),
                  values.category_id, values.account_id, values.amount, canonical_local_date(values.expense_date),
                  values.description.trimmed(), values.notes.trimmed(),
                  values.attachment_path.value_or(old->attachment_path), type_of(values),
                  values.accounting_details.trimmed(), now, expense_id);
        // Read after the update, so the movement gets the new account, amount and date; old still
        // holds the values from before for the history.
        const Expense stored = *stored_expense(c, expense_id);
        insert_movement(c, stored, DEFAULT_MOVEMENT_TEXT, now);
        nlohmann::ordered_json details;
        details["old"] = snapshot(*old);
        details["new"] = snapshot(stored);
        add_history(c, expense_id, expense_history_action::UPDATED, history_json_text(details), now);
    });
}

// The expense row stays and is only marked voided; what goes is its movement, and with it the
// effect on the account.
void ExpenseStore::delete_expense(qint64 expense_id, const QString& reason) const
{
    write([&](Connection& c) {
        const std::optional<Expense> old = stored_expense(c, expense_id);
        // A missing or already voided expense is passed over silently, so a second call cannot
        // overwrite the first reason and time or add another history row.
        if (!old || old->status == record_status::VOIDED) return;
        const QString now = local_now_text();
        const QString why = reason.trimmed();
        delete_movement(c, expense_id);
        c.execute(QStringLiteral("UPDATE expenses SET status = 'voided', voided_at = ?, void_reason = ?, updated_at = ? "
                                 "WHERE id = ?"),
                  now, why, now, expense_id);
        nlohmann::ordered_json details;
        details["reason"] = why.toStdString();
        add_history(c, expense_id, expense_history_action::VOIDED, history_json_text(details), now);
    });
}

// Does nothing for a missing or active expense, which keeps a repeated call from posting a second
// movement.
void ExpenseStore::restore_expense(qint64 expense_id) const
{
    write([&](Connection& c) {
        const std::optional<Expense> old = stored_expense(c, expense_id);
        if (!old || old->status != record_status::VOIDED) return;
        // Stricter than an edit, which accepts a kept category or account that is inactive: here
        // both must be active again, and the balance must cover the full amount, as for a new
        // expense.
        if (!category_active(c, old->category_id)) throw UserError(RESTORE_CATEGORY_INACTIVE);
        if (!store::is_active_cash_or_bank(c, old->account_id)) throw UserError(RESTORE_ACCOUNT_INACTIVE);
        if (store::current_account_balance(c, old->account_id) < old->amount) throw UserError(BALANCE_LOW_RESTORE);
        const QString now = local_now_text();
        // Posting before the status update works because the row, with its accounting type, is
        // already stored. The movement keeps the expense's original date and gets only a new
        // created_at.
        insert_movement(c, *old, RESTORE_MOVEMENT_TEXT, now);
        c.execute(QStringLiteral("UPDATE expenses SET status = 'active', voided_at = '', void_reason = '', "
                                 "updated_at = ? WHERE id = ?"),
                  now, expense_id);
        add_history(c, expense_id, expense_history_action::RESTORED, QStringLiteral("{}"), now);
    });
}

// Covers active expenses only, through report_groups. All three groupings come from one read and
// the same bounds, so their totals describe the same set of rows.
ExpenseBreakdown ExpenseStore::expense_report(const QString& from, const QString& to) const
{
    // Stored dates are canonical; bounds typed in other digits must compare the same way.
    const QString date_from = from.isEmpty() ? QString() : canonical_local_date(from);
    const QString date_to = to.isEmpty() ? QString() : canonical_local_date(to);
    return read([&](Connection& c) {
        ExpenseBreakdown report;
        const std::vector<ExpenseGroup> types = report_groups(c, QStringLiteral("e.accounting_type"), QString(),
                                                              date_from, date_to);
        // Each expense has one accounting type, so adding up the type groups gives the overall
        // count and sum without another query.
        for (const ExpenseGroup& g : types) {
            const bool pnl = affects_profit(g.name);
            report.by_type.push_back({.accounting_type = g.name,
                                      .count = g.count,
                                      .total = g.total,
                                      .name = expense_type_label(g.name),
                                      .affects_profit = pnl});
            report.count += g.count;
            report.total += g.total;
            if (pnl) report.pnl_total += g.total;
        }
        // Type groups of 700 that affect profit and 300 that do not give a total of 1000, a
        // pnl_total of 700 and 300 here.
        report.non_pnl_total = report.total - report.pnl_total;
        report.by_category = report_groups(c, QStringLiteral("COALESCE(c.name, '')"),
                                           QStringLiteral("LEFT JOIN expense_categories c ON c.id = e.category_id"),
                                           date_from, date_to);
        report.by_account = report_groups(c, QStringLiteral("COALESCE(a.name, '')"),
                                          QStringLiteral("LEFT JOIN accounts a ON a.id = e.account_id"), date_from,
                                          date_to);
        return report;
    });
}
