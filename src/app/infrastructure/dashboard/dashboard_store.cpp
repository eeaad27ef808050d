/*
 * Keeps a user's dashboard notes, tasks and chosen event hours in three tables of its own, and
 * reads the rest of the dashboard (sales, invoices, cheques, balances, agenda events) from tables
 * it does not write. Input is checked before a connection is asked for, then each query runs in a
 * lambda given to read or write. initialize has to run before the methods that use the three
 * tables. Dates are compared as texts, which gives calendar order only while they are canonical,
 * zero-padded yyyy/mm/dd. Agenda events and saved hours meet through text keys such as "task:7" or
 * "loan:12".
 */
#include "app/infrastructure/dashboard/dashboard_store.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/domain/records/dashboard_records.h"
#include "app/domain/sales_invoice_rules.h"
#include "app/domain/shell_pages.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/purchases/invoice_due_fields.h"
#include "app/infrastructure/purchases/invoice_figures.h"

#include <QPair>

#include <algorithm>
#include <optional>

namespace {

// Messages thrown as UserError when a write refuses its input; they are worded for the person at
// the screen, not for a log.
const QString NOTE_EMPTY = QStringLiteral("عنوان یا متن یادداشت را بنویسید.");
const QString NOTE_NOT_FOUND = QStringLiteral("یادداشت پیدا نشد.");
const QString TASK_TITLE_EMPTY = QStringLiteral("عنوان کار را بنویسید.");
const QString EVENT_KEY_INVALID = QStringLiteral("شناسه رویداد معتبر نیست.");
const QString EVENT_HOUR_INVALID = QStringLiteral("ساعت رویداد معتبر نیست.");

// Run in this order by initialize: an index can only be created once its table exists. NOCASE on
// username makes "Ali" and "ali" the same user in comparisons, in the indexes and in the slot
// table's primary key, though SQLite folds ASCII letters only. AUTOINCREMENT keeps the id of a
// deleted task from being given out again, so a key like "task:7" cannot come to mean another
// task.
const char* const TABLE_STATEMENTS[] = {
    "CREATE TABLE IF NOT EXISTS dashboard_notes ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " username TEXT NOT NULL COLLATE NOCASE,"
        " title TEXT NOT NULL DEFAULT '',"
        " content TEXT NOT NULL,"
        " created_at TEXT NOT NULL,"
        " updated_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dashboard_tasks ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " username TEXT NOT NULL COLLATE NOCASE,"
        " title TEXT NOT NULL,"
        " due_date TEXT NOT NULL,"
        " is_completed INTEGER NOT NULL DEFAULT 0 CHECK (is_completed IN (0, 1)),"
        " created_at TEXT NOT NULL,"
        " updated_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dashboard_event_slots ("
        " username TEXT NOT NULL COLLATE NOCASE,"
        " event_key TEXT NOT NULL,"
        " event_date TEXT NOT NULL,"
        " event_hour INTEGER NOT NULL CHECK (event_hour BETWEEN 0 AND 23),"
        " updated_at TEXT NOT NULL,"
        " PRIMARY KEY (username, event_key, event_date))",
    "CREATE INDEX IF NOT EXISTS idx_dashboard_notes_user ON dashboard_notes(username, updated_at)",
    "CREATE INDEX IF NOT EXISTS idx_dashboard_tasks_user_date ON dashboard_tasks(username, due_date, is_completed)",
    "CREATE INDEX IF NOT EXISTS idx_dashboard_event_slots_user_date"
        " ON dashboard_event_slots(username, event_date, event_hour)"};

// Expects both texts already trimmed, as add_note and update_note pass them; a text of blanks
// alone would otherwise count as filled. One of the two is enough, so a note may have only a title
// or only content.
void check_note(const QString& content, const QString& title)
{
    if (content.isEmpty() && title.isEmpty()) throw UserError(NOTE_EMPTY);
}

// Place of a status in the cheque list: waiting, delivered, returned, then whatever else is
// stored. A status not named here sorts last instead of failing the list.
int check_rank(const QString& status)
{
    if (status == check_status::WAITING) return 0;
    if (status == check_status::DELIVERED) return 1;
    if (status == check_status::RETURNED) return 2;
    return 9;
}

// A stored date that cannot be read yields the default key instead of an exception, so one bad row
// does not cost the user the whole cheque list. Other exception types still pass through.
LocalDateKey key_or_first(const QString& text)
{
    try {
        return local_date_key(text);
    } catch (const UserError&) {
        return {};
    }
}

// Rows of both cheque stores with these columns, for one condition.
const char* const PLANNED_CHECKS = "SELECT pc.id, pc.check_number, pc.status, pc.due_date, pc.amount, COALESCE(co.name, ''),"
                                   " cp.bank_name FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
                                   " LEFT JOIN companies co ON co.id = cp.company_id WHERE ";
// The company is found through the purchase invoice here and through the plan in the query above.
// Both queries end in an open WHERE, so a condition must be appended, and both must give the same
// seven columns in the same order because read_checks reads them by position.
const char* const LEGACY_CHECKS = "SELECT ic.id, ic.check_number, ic.status, ic.due_date, ic.amount, COALESCE(co.name, ''),"
                                  " ic.bank_name FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
                                  " LEFT JOIN companies co ON co.id = pi.company_id WHERE ";

// Appends to what is already in the vector, which lets the callers gather both cheque stores into
// one list by calling it once per store.
void read_checks(Connection::Kept& st, std::vector<DashboardCheck>& found)
{
    while (st->executeStep())
        found.push_back({.id = sql::int64(*st, 0),
                         .check_number = sql::text(*st, 1),
                         .status = sql::text(*st, 2),
                         .due_date = sql::text(*st, 3),
                         .amount = sql::int64(*st, 4),
                         .company_name = sql::text(*st, 5),
                         .bank_name = sql::text(*st, 6)});
}

// The cheque list's order: status, due date, id; planned ahead of legacy on a tie.
void sort_as_check_list(std::vector<DashboardCheck>& rows)
{
    // The sort key is worked out once per row and kept beside it, so the comparisons do not have
    // to parse dates or match status texts again.
    struct Keyed {
        int rank;
        LocalDateKey due;
        DashboardCheck row;
    };
    // Many cheques share a due date; each date text is read once.
    QHash<QString, LocalDateKey> keys;
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (DashboardCheck& row : rows) {
        auto key = keys.constFind(row.due_date);
        if (key == keys.constEnd()) key = keys.insert(row.due_date, key_or_first(row.due_date));
        // Braced initialisers are evaluated left to right, so the status is read before the row is
        // moved away. Moving the row to an earlier place in this list would rank an emptied
        // cheque.
        keyed.push_back({check_rank(row.status), *key, std::move(row)});
    }
    // Ids are unique within one store only, so planned cheque 5 and legacy cheque 5 may tie on all
    // three fields. The stable sort then keeps them in reading order, and the callers read the
    // planned store first; std::sort would not promise that.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.due != b.due) return a.due < b.due;
        return a.row.id < b.row.id;
    });
    // The elements left in the vector have been moved from, so they are dropped before the sorted
    // rows are moved back in.
    rows.clear();
    for (Keyed& k : keyed) rows.push_back(std::move(k.row));
}

// "<> 'settled'" written as two ranges, so that the status index finds the
// few open invoices among the many settled ones.
const QString& open_invoices()
{
    // Built once and shared by its callers. The brackets around the two status ranges are needed
    // because invoices_due_between appends further AND conditions: without them AND would bind
    // tighter than OR, and the date limits would apply to one of the ranges only. The inner join
    // leaves out invoices that have no matching company.
    static const QString query =
        QStringLiteral("SELECT inv.id, inv.invoice_number, co.name, inv.status, inv.remaining_amount, inv.invoice_date,"
                       " inv.due_days FROM ") +
        store::invoice_figures_table() +
        QStringLiteral(" inv JOIN companies co ON co.id = inv.company_id"
                       " WHERE (inv.status < 'settled' OR inv.status > 'settled')");
    return query;
}

// The invoices of a read with their due fields, those `keep` accepts, newest
// invoice date first.
template <class Keep>
std::vector<DashboardInvoice> read_invoices(Connection::Kept& st, Keep keep)
{
    // Taken once before the loop, so that rows read on either side of midnight still count their
    // days from the same date.
    const LocalDateKey today = today_local_key();
    // Due fields depend only on the invoice date, the term and today, so invoices sharing a date
    // and term share one calculation. Ten invoices of the same day with a 30-day term cost one
    // call to invoice_due_fields.
    QHash<QPair<QString, qint64>, InvoiceDueFields> worked_out;
    // The invoice date is held next to the row because DashboardInvoice is filled without it, yet
    // the sort below needs it.
    std::vector<std::pair<QString, DashboardInvoice>> dated;
    while (st->executeStep()) {
        const QPair<QString, qint64> term(sql::text(*st, 5), sql::int64(*st, 6));
        auto due = worked_out.constFind(term);
        if (due == worked_out.constEnd()) due = worked_out.insert(term, invoice_due_fields(term.first, term.second, today));
        // The filter runs on the worked-out due fields before the other columns are read, so
        // rejected rows cost no further text copies.
        if (!keep(*due)) continue;
        dated.emplace_back(term.first, DashboardInvoice{.id = sql::int64(*st, 0),
                                                        .invoice_number = sql::text(*st, 1),
                                                        .company_name = sql::text(*st, 2),
                                                        .status = sql::text(*st, 3),
                                                        .remaining_amount = sql::int64(*st, 4),
                                                        .due_date = due->due_date,
                                                        .days_until_due = due->days_until_due});
    }
    // Dates are compared as texts, newest first, and the higher id leads within one day: invoice
    // 12 comes before invoice 9 when both are dated 1403/05/10.
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second.id > b.second.id;
    });
    std::vector<DashboardInvoice> rows;
    rows.reserve(dated.size());
    for (auto& d : dated) rows.push_back(std::move(d.second));
    return rows;
}

// A query over every row, or, given two date texts, over the rows whose
// column lies between them.
Connection::Kept dated_query(Connection& c, const QString& select, const char* column, const char* order,
                             const QString& from, const QString& until)
{
    // The range is left out only when both texts are empty; a single empty one still goes to
    // canonical_local_date below. The select must already hold a WHERE clause, since the range is
    // joined on with AND, and it must have no open OR at its top level.
    if (from.isEmpty() && until.isEmpty()) return c.kept_query(select + QString::fromLatin1(order));
    // The column name and the order are pasted into the SQL, so they have to be literals from this
    // code and never user input. The two dates are bound as values, in canonical form so that
    // BETWEEN compares like with like, both ends included.
    return c.kept_query(select + QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(QLatin1String(column)) +
                            QString::fromLatin1(order),
                        canonical_local_date(from), canonical_local_date(until));
}

}  // namespace

void DashboardStore::initialize() const
{
    // The tables come first, because the column check below finds nothing for a table that does
    // not exist and the ALTER would then fail. Every statement can be repeated, so running this on
    // an existing database leaves its rows alone.
    write([](Connection& c) {
        for (const char* statement : TABLE_STATEMENTS) c.execute(QString::fromUtf8(statement));
        const bool has_title =
            c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('dashboard_notes') WHERE name = 'title'"))
                .value_or(0) > 0;
        // CREATE TABLE IF NOT EXISTS does not touch a notes table that is already there, so one
        // without a title column gets it here. SQLite accepts a new NOT NULL column only with a
        // non-null default, which also fills the rows already stored.
        if (!has_title)
            c.execute(QStringLiteral("ALTER TABLE dashboard_notes ADD COLUMN title TEXT NOT NULL DEFAULT ''"));
    });
}

// Last edited first; notes saved at the same moment fall back to the higher id, so the order does
// not change between reads.
std::vector<DashboardNote> DashboardStore::list_notes(const QString& username) const
{
    return read([&](Connection& c) {
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT id, username, title, content, created_at, updated_at FROM dashboard_notes"
                           " WHERE username = ? ORDER BY updated_at DESC, id DESC"),
            username);
        std::vector<DashboardNote> notes;
        while (st->executeStep())
            notes.push_back({.id = sql::int64(*st, 0),
                             .username = sql::text(*st, 1),
                             .title = sql::text(*st, 2),
                             .content = sql::text(*st, 3),
                             .created_at = sql::text(*st, 4),
                             .updated_at = sql::text(*st, 5)});
        return notes;
    });
}

// Returns the new row's id, read on the same connection as the insert, since SQLite keeps the last
// id per connection. One reading of the clock serves both time columns, so a note never edited has
// equal created_at and updated_at.
qint64 DashboardStore::add_note(const QString& username, const QString& content, const QString& title) const
{
    const QString body = content.trimmed();
    const QString heading = title.trimmed();
    check_note(body, heading);
    return write([&](Connection& c) {
        const QString now = local_now_text();
        c.execute(QStringLiteral("INSERT INTO dashboard_notes(username, title, content, created_at, updated_at)"
                                 " VALUES (?, ?, ?, ?, ?)"),
                  username, heading, body, now, now);
        return c.last_insert_id();
    });
}

void DashboardStore::update_note(const QString& username, qint64 note_id, const QString& content,
                                 const QString& title) const
{
    const QString body = content.trimmed();
    const QString heading = title.trimmed();
    check_note(body, heading);
    write([&](Connection& c) {
        const int changed = c.execute(
            QStringLiteral("UPDATE dashboard_notes SET title = ?, content = ?, updated_at = ? WHERE id = ? AND username = ?"),
            heading, body, local_now_text(), note_id, username);
        // A missing id and a note of another user end in the same message, because the condition
        // tests both. SQLite counts matched rows even when the values stay the same, so saving a
        // note without changes is not taken for a missing one.
        if (changed == 0) throw UserError(NOTE_NOT_FOUND);
    });
}

// Deleting a note that is gone, or that belongs to someone else, matches no row and passes
// silently, unlike update_note.
void DashboardStore::delete_note(const QString& username, qint64 note_id) const
{
    write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM dashboard_notes WHERE id = ? AND username = ?"), note_id, username);
    });
}

// Open tasks come before completed ones, newest first within each group. The date is matched as
// exact text, so a task stored under "1403/5/1" is not found by asking for "1403/05/01"; callers
// must use one form here and in add_task.
std::vector<DashboardTask> DashboardStore::list_tasks(const QString& username, const QString& due_date) const
{
    return read([&](Connection& c) {
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT id, username, title, due_date, is_completed, created_at, updated_at FROM dashboard_tasks"
                           " WHERE username = ? AND due_date = ? ORDER BY is_completed ASC, id DESC"),
            username, due_date);
        std::vector<DashboardTask> tasks;
        while (st->executeStep())
            tasks.push_back({.id = sql::int64(*st, 0),
                             .username = sql::text(*st, 1),
                             .title = sql::text(*st, 2),
                             .due_date = sql::text(*st, 3),
                             .is_completed = sql::int64(*st, 4) != 0,
                             .created_at = sql::text(*st, 5),
                             .updated_at = sql::text(*st, 6)});
        return tasks;
    });
}

// The due date is stored exactly as given, without a check or conversion, while the title is
// trimmed and must not end up empty. A new task always starts as not completed.
qint64 DashboardStore::add_task(const QString& username, const QString& title, const QString& due_date) const
{
    const QString heading = title.trimmed();
    if (heading.isEmpty()) throw UserError(TASK_TITLE_EMPTY);
    return write([&](Connection& c) {
        const QString now = local_now_text();
        c.execute(QStringLiteral("INSERT INTO dashboard_tasks(username, title, due_date, is_completed, created_at,"
                                 " updated_at) VALUES (?, ?, ?, 0, ?, ?)"),
                  username, heading, due_date, now, now);
        return c.last_insert_id();
    });
}

// Sets the given state rather than toggling it, so repeating a call does no harm apart from a
// newer updated_at. No matching task means no change and no error.
void DashboardStore::set_task_completed(const QString& username, qint64 task_id, bool completed) const
{
    write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE dashboard_tasks SET is_completed = ?, updated_at = ? WHERE id = ? AND username = ?"),
                  completed ? 1 : 0, local_now_text(), task_id, username);
    });
}

void DashboardStore::delete_task(const QString& username, qint64 task_id) const
{
    write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM dashboard_tasks WHERE id = ? AND username = ?"), task_id, username);
        // The slot table has no foreign key to tasks, so the hours saved for the task are removed
        // by hand. Deleting task 7 clears the key "task:7" on every date, for this user only. The
        // key has to be spelled just as it was when the hour was saved.
        c.execute(QStringLiteral("DELETE FROM dashboard_event_slots WHERE username = ? AND event_key = ?"), username,
                  QStringLiteral("task:%1").arg(task_id));
    });
}

// EXISTS stops at the first matching row and gives 1 or 0; completed tasks count as well as open
// ones.
bool DashboardStore::has_tasks_on(const QString& username, const QString& due_date) const
{
    return read([&](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dashboard_tasks WHERE username = ? AND due_date = ?)"),
                            username, due_date)
                   .value_or(0) != 0;
    });
}

// Answers for many dates with one query, returning those of the given dates that have at least one
// task. Dates come back as the stored texts, and repeated dates in the input make no difference.
QSet<QString> DashboardStore::task_dates(const QString& username, const QStringList& dates) const
{
    if (dates.isEmpty()) return {};
    QStringList marks;
    // One placeholder per date, so three dates give "?,?,?" and the values stay bound instead of
    // being written into the SQL.
    for (qsizetype i = 0; i < dates.size(); ++i) marks << QStringLiteral("?");
    const QString query = QStringLiteral("SELECT DISTINCT due_date FROM dashboard_tasks WHERE username = ? AND due_date IN (") +
                          marks.join(QLatin1Char(',')) + QLatin1Char(')');
    return read([&](Connection& c) {
        Connection::Kept st = c.kept_query(query);
        sql::bind_value(*st, 1, username);
        // SQLite counts parameters from 1 and the username takes the first, so dates[0] goes to
        // position 2.
        for (int i = 0; i < int(dates.size()); ++i) sql::bind_value(*st, i + 2, dates[i]);
        QSet<QString> found;
        while (st->executeStep()) found.insert(sql::text(*st, 0));
        return found;
    });
}

// The primary key allows one row per user, key and date, so with user and date fixed each event
// key comes up once and no hour overwrites another in the hash.
QHash<QString, int> DashboardStore::list_event_slots(const QString& username, const QString& event_date) const
{
    return read([&](Connection& c) {
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT event_key, event_hour FROM dashboard_event_slots WHERE username = ? AND event_date = ?"),
            username, event_date);
        QHash<QString, int> hours;
        while (st->executeStep()) hours.insert(sql::text(*st, 0), int(sql::int64(*st, 1)));
        return hours;
    });
}

void DashboardStore::set_event_hour(const QString& username, const QString& event_key, const QString& event_date,
                                    qint64 hour) const
{
    // The checks come before the write so that the user gets a readable message; the table's own
    // CHECK on the hour would only raise a database error. Valid hours run from 0 to 23.
    const QString key = event_key.trimmed();
    if (key.isEmpty()) throw UserError(EVENT_KEY_INVALID);
    if (hour < 0 || hour > 23) throw UserError(EVENT_HOUR_INVALID);
    write([&](Connection& c) {
        // One statement both sets and moves an hour: a second call for the same user, key and date
        // replaces the hour in the existing row. The conflict columns must match the table's
        // primary key, or SQLite rejects the statement.
        c.execute(QStringLiteral("INSERT INTO dashboard_event_slots(username, event_key, event_date, event_hour, updated_at)"
                                 " VALUES (?, ?, ?, ?, ?) ON CONFLICT(username, event_key, event_date)"
                                 " DO UPDATE SET event_hour = excluded.event_hour, updated_at = excluded.updated_at"),
                  username, key, event_date, hour, local_now_text());
    });
}

// Adds up the day's rows after returns but before discounts, and the result may be negative. A day
// without rows gives 0.
qint64 DashboardStore::sale_of_day(const QString& sale_date) const
{
    return read([&](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(cash_sales + pos_sales + insurance_sales - returns_amount), 0)"
                                           " FROM daily_sales WHERE sale_date = ?"),
                            sale_date)
            .value_or(0);
    });
}

// Each row is cut off at zero before the day is summed: rows netting -50 and 200 give 200, not
// 150. The two-argument MAX is SQLite's per-row function, not the aggregate. Days without rows are
// missing from the result, and no order is promised.
std::vector<DashboardSaleDay> DashboardStore::sale_days(const QString& from, const QString& until) const
{
    return read([&](Connection& c) {
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT sale_date, SUM(MAX(cash_sales + pos_sales + insurance_sales - discounts - returns_amount, 0))"
                           " FROM daily_sales WHERE sale_date BETWEEN ? AND ? GROUP BY sale_date"),
            from, until);
        std::vector<DashboardSaleDay> days;
        while (st->executeStep()) days.push_back({.sale_date = sql::text(*st, 0), .net_sale = sql::int64(*st, 1)});
        return days;
    });
}

// The date returned for a month is its earliest one with a row inside the range, such as
// 1403/05/03, not the month's first day. A range that starts or ends mid-month counts only the
// part it covers.
std::vector<DashboardSaleDay> DashboardStore::sale_months(const QString& from, const QString& until) const
{
    return read([&](Connection& c) {
        // Stored dates are canonical yyyy/mm/dd texts: the first seven
        // characters are the month.
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT MIN(sale_date), SUM(MAX(cash_sales + pos_sales + insurance_sales - discounts - returns_amount, 0))"
                           " FROM daily_sales WHERE sale_date BETWEEN ? AND ? GROUP BY substr(sale_date, 1, 7)"),
            from, until);
        std::vector<DashboardSaleDay> months;
        while (st->executeStep()) months.push_back({.sale_date = sql::text(*st, 0), .net_sale = sql::int64(*st, 1)});
        return months;
    });
}

// Accepts every open invoice, whether or not a due date could be worked out for it.
std::vector<DashboardInvoice> DashboardStore::unsettled_invoices() const
{
    return read([](Connection& c) {
        Connection::Kept st = c.kept_query(open_invoices());
        return read_invoices(st, [](const InvoiceDueFields&) { return true; });
    });
}

std::vector<DashboardInvoice> DashboardStore::invoices_due_between(const QString& from, const QString& until) const
{
    // Both ends are made canonical first, because the filter further down compares them as texts
    // with each due date.
    const QString first = canonical_local_date(from);
    const QString last = canonical_local_date(until);
    return read([&](Connection& c) -> std::vector<DashboardInvoice> {
        // The due date is worked out from the invoice date and the term, so the
        // invoices read are those dated up to the longest open term before.
        const qint64 longest =
            c.scalar_int(QStringLiteral("SELECT MAX(due_days) FROM purchase_invoices"
                                        " WHERE status < 'settled' OR status > 'settled'"))
                .value_or(0);
        // With no open invoice, or none with a positive term, nothing can fall due, so the invoice
        // query is skipped.
        if (longest <= 0) return {};
        QString earliest;  // none: a term reaching before the calendar's first day
        try {
            earliest = local_key_text(add_days_key(local_date_key(first), -longest));
        } catch (const UserError&) {
        }
        // A term is at least one day, so an invoice due on the last day is dated the day before at
        // the latest. For 1403/05/20 to 1403/05/25 and a longest term of 15, invoices dated 05/05
        // to 05/24 are read.
        const QString latest = add_days_local(last, -1);
        Connection::Kept st = c.kept_query(
            open_invoices() + QStringLiteral(" AND inv.due_days > 0 AND inv.invoice_date BETWEEN ? AND ?"), earliest, latest);
        // The date window lets in too much: an invoice of 05/05 with a 5-day term is read in that
        // example, though it fell due on 05/10. The exact test on the due date drops it here.
        return read_invoices(st, [&](const InvoiceDueFields& due) {
            return !due.due_date.isEmpty() && first <= due.due_date && due.due_date <= last;
        });
    });
}

// Uses the same figures table, company join and status condition as open_invoices, so the sum
// agrees with the remaining amounts in unsettled_invoices. A change to one condition has to be
// made in the other as well.
qint64 DashboardStore::purchase_debt() const
{
    return read([](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(inv.remaining_amount), 0) FROM ") +
                            store::invoice_figures_table() +
                            QStringLiteral(" inv JOIN companies co ON co.id = inv.company_id"
                                           " WHERE inv.status < 'settled' OR inv.status > 'settled'"))
            .value_or(0);
    });
}

// Takes every status but cleared, so returned cheques are listed too, whereas
// open_checks_due_between keeps only waiting and delivered ones.
std::vector<DashboardCheck> DashboardStore::uncleared_checks() const
{
    std::vector<DashboardCheck> rows = read([](Connection& c) {
        std::vector<DashboardCheck> found;
        // The planned store has to stay first, since sort_as_check_list settles ties by reading
        // order.
        for (const char* table : {PLANNED_CHECKS, LEGACY_CHECKS}) {
            // Both selects use their own alias for the cheque table, and the appended condition
            // must name it, as the joined tables have an id column too.
            const QString alias = table == PLANNED_CHECKS ? QStringLiteral("pc") : QStringLiteral("ic");
            Connection::Kept st = c.kept_query(QString::fromUtf8(table) +
                                               QStringLiteral("%1.status <> 'cleared' ORDER BY %1.id").arg(alias));
            read_checks(st, found);
        }
        return found;
    });
    sort_as_check_list(rows);
    return rows;
}

std::vector<DashboardCheck> DashboardStore::open_checks_due_between(const QString& from, const QString& until) const
{
    const QString first = canonical_local_date(from);
    const QString last = canonical_local_date(until);
    std::vector<DashboardCheck> rows = read([&](Connection& c) {
        std::vector<DashboardCheck> found;
        for (const char* table : {PLANNED_CHECKS, LEGACY_CHECKS}) {
            const QString alias = table == PLANNED_CHECKS ? QStringLiteral("pc") : QStringLiteral("ic");
            Connection::Kept st = c.kept_query(
                QString::fromUtf8(table) +
                    QStringLiteral("%1.due_date BETWEEN ? AND ? AND %1.status IN ('waiting', 'delivered') ORDER BY %1.id")
                        .arg(alias),
                first, last);
            read_checks(st, found);
        }
        return found;
    });
    sort_as_check_list(rows);
    return rows;
}

// The newest date leads, and the later entry within a day. SQLite reads a negative limit as no
// limit at all.
std::vector<DashboardMovement> DashboardStore::latest_movements(int limit) const
{
    return read([&](Connection& c) {
        Connection::Kept st = c.kept_query(QStringLiteral("SELECT description, transaction_date, amount FROM account_transactions"
                                                          " ORDER BY transaction_date DESC, id DESC LIMIT ?"),
                                           limit);
        std::vector<DashboardMovement> rows;
        while (st->executeStep())
            rows.push_back(
                {.description = sql::text(*st, 0), .transaction_date = sql::text(*st, 1), .amount = sql::int64(*st, 2)});
        return rows;
    });
}

// Inactive accounts and those of other types are left out, and an account without a row in
// account_balances adds nothing.
qint64 DashboardStore::active_cash_and_bank_balance() const
{
    return read([](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(b.balance), 0) FROM account_balances b"
                                           " JOIN accounts a ON a.id = b.account_id"
                                           " WHERE a.is_active = 1 AND a.account_type IN ('cash', 'bank')"))
            .value_or(0);
    });
}

// The amount is what is still owed on the installment: 1000 principal and 200 interest, with 300
// and 50 already paid, leave 850. Whether a row appears depends on its status, not on that amount.
std::vector<AgendaEvent> DashboardStore::loan_installment_events(const QString& from, const QString& until) const
{
    return read([&](Connection& c) {
        Connection::Kept st = dated_query(c,
                                          QStringLiteral("SELECT li.id, li.installment_number, li.due_date, l.lender,"
                                                         " l.contract_number,"
                                                         " li.principal_due + li.interest_due - li.paid_principal - li.paid_interest"
                                                         " FROM loan_installments li JOIN loans l ON l.id = li.loan_id"
                                                         " WHERE li.status <> 'paid' AND trim(li.due_date) <> ''"),
                                          "li.due_date", " ORDER BY li.due_date, li.id", from, until);
        std::vector<AgendaEvent> events;
        while (st->executeStep()) {
            const QString contract = sql::text(*st, 4);
            // Built from the installment's id, not the loan's, so each installment can have an
            // hour of its own.
            const QString key = QStringLiteral("loan:%1").arg(sql::int64(*st, 0));
            events.push_back({.date = sql::text(*st, 2),
                              .kind = QStringLiteral("loan"),
                              .priority = 2,
                              .title = QStringLiteral("قسط %1 وام ").arg(sql::int64(*st, 1)) + sql::text(*st, 3),
                              .subtitle = contract.isEmpty() ? QStringLiteral("قسط پرداختنشده")
                                                             : QStringLiteral("قرارداد ") + contract,
                              .amount = sql::int64(*st, 5),
                              .page = shell_pages::kLoans,
                              .page_title = shell_pages::page_title(shell_pages::kLoans),
                              .event_key = key,
                              .event_kind = QStringLiteral("loan")});
        }
        return events;
    });
}

// Only open receivables with something left to collect are shown, at the outstanding part: 500
// with 200 received appears as 300. The sale date in the subtitle comes from the daily sale, which
// must exist for the row to appear.
std::vector<AgendaEvent> DashboardStore::insurance_events(const QString& from, const QString& until) const
{
    return read([&](Connection& c) {
        Connection::Kept st = dated_query(
            c,
            QStringLiteral("SELECT ir.id, ir.insurer_name, ir.due_date, ds.sale_date, ir.amount - ir.received_amount"
                           " FROM insurance_receivables ir JOIN daily_sales ds ON ds.id = ir.daily_sale_id"
                           " WHERE ir.status = 'open' AND ir.due_date <> '' AND ir.amount - ir.received_amount > 0"),
            "ir.due_date", " ORDER BY ir.due_date, ir.id", from, until);
        std::vector<AgendaEvent> events;
        while (st->executeStep())
            events.push_back({.date = sql::text(*st, 2),
                              .kind = QStringLiteral("insurance"),
                              .priority = 3,
                              .title = QStringLiteral("موعد دریافت از ") + sql::text(*st, 1),
                              .subtitle = QStringLiteral("فروش تاریخ ") + sql::text(*st, 3),
                              .amount = sql::int64(*st, 4),
                              .page = shell_pages::kSales,
                              .page_title = shell_pages::page_title(shell_pages::kSales),
                              .event_key = QStringLiteral("insurance:%1").arg(sql::int64(*st, 0)),
                              .event_kind = QStringLiteral("insurance")});
        return events;
    });
}

// The left joins keep an expense whose category or account is missing. Its key holds the recurring
// expense's id, so successive due dates share one key; the event_date in the slot table is what
// keeps their hours apart.
std::vector<AgendaEvent> DashboardStore::recurring_expense_events(const QString& from, const QString& until) const
{
    return read([&](Connection& c) {
        Connection::Kept st = dated_query(
            c,
            QStringLiteral("SELECT r.id, r.description, COALESCE(ec.name, ''), COALESCE(a.name, ''), r.next_due_date, r.amount"
                           " FROM recurring_expenses r LEFT JOIN expense_categories ec ON ec.id = r.category_id"
                           " LEFT JOIN accounts a ON a.id = r.account_id WHERE r.is_active = 1 AND r.next_due_date <> ''"),
            "r.next_due_date", " ORDER BY r.next_due_date, r.id", from, until);
        std::vector<AgendaEvent> events;
        while (st->executeStep()) {
            const QString category = sql::text(*st, 2);
            QString title = sql::text(*st, 1);
            // The title falls back from the description to the category name and then to a fixed
            // text, so the event never has an empty title.
            if (title.isEmpty()) title = category;
            if (title.isEmpty()) title = QStringLiteral("هزینه دورهای");
            events.push_back({.date = sql::text(*st, 4),
                              .kind = QStringLiteral("expense"),
                              .priority = 3,
                              .title = title,
                              .subtitle = category + QStringLiteral(" • ") + sql::text(*st, 3),
                              .amount = sql::int64(*st, 5),
                              .page = shell_pages::kExpenses,
                              .page_title = shell_pages::page_title(shell_pages::kExpenses),
                              .event_key = QStringLiteral("expense:%1").arg(sql::int64(*st, 0)),
                              .event_kind = QStringLiteral("expense")});
        }
        return events;
    });
}

std::vector<AgendaEvent> DashboardStore::sales_invoice_events() const
{
    return read([](Connection& c) {
        // Rows are filled by position from a braced list of six values, so subtotal has to stay
        // the last member to keep its starting zero until the lines are added.
        struct Open {
            qint64 id;
            QString number, customer, due_date;
            qint64 discount, received, subtotal = 0;
        };
        std::vector<Open> open;
        // Maps an invoice id to its index in the vector. Indexes stay right while the vector
        // grows; pointers to its elements would not.
        QHash<qint64, std::size_t> at;
        // Receipts are summed in a subquery and the invoice lines are read separately below.
        // Joining both to the invoice would repeat each receipt once per line and inflate the
        // received amount.
        Connection::Kept st = c.kept_query(QStringLiteral(
            "SELECT si.id, si.invoice_number, si.customer_name, si.due_date, si.discount_amount,"
            " COALESCE((SELECT SUM(r.amount) FROM sales_invoice_receipts r WHERE r.invoice_id = si.id), 0)"
            " FROM sales_invoices si WHERE si.document_status = 'final' AND trim(si.due_date) <> ''"
            " ORDER BY si.due_date, si.id"));
        while (st->executeStep()) {
            at.insert(sql::int64(*st, 0), open.size());
            open.push_back({sql::int64(*st, 0), sql::text(*st, 1), sql::text(*st, 2), sql::text(*st, 3),
                            sql::int64(*st, 4), sql::int64(*st, 5)});
        }
        // Each line is rounded by itself, as the invoice's own figures are.
        Connection::Kept lines = c.kept_query(QStringLiteral(
            "SELECT it.invoice_id, it.quantity, it.unit_price, it.discount_amount FROM sales_invoice_items it"
            " JOIN sales_invoices si ON si.id = it.invoice_id"
            " WHERE si.document_status = 'final' AND trim(si.due_date) <> ''"));
        while (lines->executeStep()) {
            auto found = at.constFind(sql::int64(*lines, 0));
            // Lines are matched through the ids collected above, so a line whose invoice is not in
            // that list is passed over.
            if (found == at.constEnd()) continue;
            // The quantity is read as a double because it may be fractional, while price and
            // discount are whole amounts.
            open[*found].subtotal +=
                sales_line_total(lines->getColumn(1).getDouble(), sql::int64(*lines, 2), sql::int64(*lines, 3));
        }
        std::vector<AgendaEvent> events;
        for (const Open& invoice : open) {
            // Lines of 300 and 200 with an invoice discount of 50 total 450; after 100 received,
            // 350 remains. Both steps stop at zero, so neither a discount above the subtotal nor
            // an overpayment gives a negative figure, and a fully paid invoice is skipped.
            const qint64 total = std::max<qint64>(0, invoice.subtotal - invoice.discount);
            const qint64 remaining = std::max<qint64>(0, total - invoice.received);
            if (remaining <= 0) continue;
            // Unlike the loan, insurance and expense events, these leave event_key and event_kind
            // at their defaults.
            events.push_back({.date = invoice.due_date,
                              .kind = QStringLiteral("receivable"),
                              .priority = 3,
                              .title = QStringLiteral("وصول فاکتور فروش ") + invoice.number,
                              .subtitle = invoice.customer,
                              .amount = remaining,
                              .page = shell_pages::kSalesInvoices,
                              .page_title = shell_pages::page_title(shell_pages::kSalesInvoices)});
        }
        return events;
    });
}
