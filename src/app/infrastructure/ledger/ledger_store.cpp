/*
 * Posts, reverses, lists and checks the journal of one database file. Commands change their rows
 * and add their audit rows inside one write callback, and queries run inside read callbacks with
 * bounds already made canonical. To avoid passes over the whole file, account_sums picks among
 * several queries, while the listed ids and the file check keep their last result under a file
 * stamp, each behind its own mutex. The integrity report starts table checks on side connections,
 * computes its figures meanwhile, and lets any problem the checks find replace those figures.
 */
#include "app/infrastructure/ledger/ledger_store.h"

#include <algorithm>

#include "app/core/clock.h"
#include "app/core/money_limits.h"
#include "app/infrastructure/store/damaged_files.h"
#include "app/infrastructure/accounts/kept_balances.h"
#include "app/core/local_dates.h"
#include "app/domain/stored_words_ledger.h"
#include "app/infrastructure/ledger/ledger_chart.h"
#include "app/infrastructure/ledger/ledger_entries.h"
#include "app/infrastructure/ledger/ledger_triggers.h"
#include "app/infrastructure/store/int_rows.h"
#include "app/infrastructure/sqlite_database.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <future>

#include <QFile>
#include <QFileInfo>

namespace {

// Source type of an entry that reverses another; its source_id is the reversed entry.
// reverse_entry accepts this type beside manual ones, so a reversal can itself be reversed.
const QString JOURNAL_REVERSAL = QStringLiteral("journal_reversal");

// The signed-in user's trace of a ledger command, beside the ledger's own audit row.
void write_operation_audit(Connection& c, const QString& table, qint64 id, const QString& action)
{
    // datetime('now') is UTC, whereas the ledger's own audit row carries local time.
    // current_actor() is not built into SQLite, so the connection must have it registered.
    c.execute(QStringLiteral("INSERT INTO operation_audit_log (entity_type, entity_id, action, actor, created_at) "
                             "VALUES (?, ?, ?, current_actor(), datetime('now'))"),
              table, id, action);
}

// A blank date becomes the empty text that the queries read as no bound. Any other date is made
// canonical, because the queries compare dates as text.
QString bound(const QString& date) { return date.trimmed().isEmpty() ? QString() : canonical_local_date(date); }

QString json_text(const nlohmann::ordered_json& value) { return QString::fromStdString(value.dump()); }

std::string utf8(const QString& text) { return text.toStdString(); }

// Columns are found by name, so the query must select all of journal_entries and supply
// total_debit and total_credit. The lines are left empty; get_entry fills them.
JournalEntry read_entry(const SQLite::Statement& st)
{
    return {.id = sql::int64(st, "id"),
            .journal_number = sql::text(st, "journal_number"),
            .entry_date = sql::text(st, "entry_date"),
            .description = sql::text(st, "description"),
            .source_type = sql::text(st, "source_type"),
            .source_id = sql::opt_int64(st, "source_id"),
            .status = sql::text(st, "status"),
            .reversal_of = sql::opt_int64(st, "reversal_of"),
            .reversal_reason = sql::text(st, "reversal_reason"),
            .created_by = sql::text(st, "created_by"),
            .created_at = sql::text(st, "created_at"),
            .total_debit = sql::int64(st, "total_debit"),
            .total_credit = sql::int64(st, "total_credit")};
}

std::vector<JournalEntryLine> read_lines(Connection& c, qint64 entry_id)
{
    SQLite::Statement st = c.query(
        QStringLiteral("SELECT l.*, a.code, a.name, a.account_type FROM journal_lines l "
                       "JOIN ledger_accounts a ON a.id = l.ledger_account_id WHERE l.journal_entry_id = ? ORDER BY l.id"),
        entry_id);
    std::vector<JournalEntryLine> lines;
    while (st.executeStep())
        lines.push_back({.id = sql::int64(st, "id"),
                         .journal_entry_id = sql::int64(st, "journal_entry_id"),
                         .ledger_account_id = sql::int64(st, "ledger_account_id"),
                         .debit = sql::int64(st, "debit"),
                         .credit = sql::int64(st, "credit"),
                         .memo = sql::text(st, "memo"),
                         .code = sql::text(st, "code"),
                         .name = sql::text(st, "name"),
                         .account_type = sql::text(st, "account_type")});
    return lines;
}

// The entries' date bounds as a condition on "e"; ?2 is always named, so both bounds bind.
QString entry_bounds(const QString& from, const QString& to)
{
    // With only a start the text is e.entry_date >= ?1 AND ?2 = '', and with no bounds it is ?2 =
    // '', which holds for each entry. Naming ?2 makes SQLite count two parameters, so ?1 can be
    // bound even where the text leaves it out. The bare comparisons, without an OR on the
    // parameter, let the date index serve as a range.
    QStringList bounds;
    if (!from.isEmpty()) bounds << QStringLiteral("e.entry_date >= ?1");
    bounds << (to.isEmpty() ? QStringLiteral("?2 = ''") : QStringLiteral("e.entry_date <= ?2"));
    return bounds.join(QStringLiteral(" AND "));
}

// The entries outside the bounds: the complement of entry_bounds.
QString outside_bounds(const QString& from, const QString& to)
{
    // At least one bound must be set. With both empty the last return would compare dates with an
    // empty text and take every dated entry as outside.
    if (!from.isEmpty() && !to.isEmpty()) return QStringLiteral("(e.entry_date < ?1 OR e.entry_date > ?2)");
    if (!from.isEmpty()) return QStringLiteral("e.entry_date < ?1 AND ?2 = ''");
    return QStringLiteral("?1 = '' AND e.entry_date > ?2");
}

// A quarter of the entries, by the newest id.
qint64 quarter_of_entries(Connection& c)
{
    // MAX(id) is read from the end of the table without counting, so gaps in the ids only make the
    // result larger. A newest id of 1000 gives 251. The added one keeps the cap above zero, so
    // that in an empty file finding 0 entries still counts as few.
    return c.scalar_int(QStringLiteral("SELECT MAX(id) FROM journal_entries")).value_or(0) / 4 + 1;
}

// Whether fewer than `cap` entries meet the condition: counting stops there,
// so the question costs no more than those few entries.
bool few_entries(Connection& c, const QString& condition, const QString& from, const QString& to, qint64 cap)
{
    // The LIMIT sits inside the subquery, so the outer count can reach the cap but not pass it.
    // Reaching it means "not few": with a cap of 251, 250 matches give true and 251 or more give
    // false.
    const qint64 found = c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM journal_entries e WHERE ")
                                          + condition + QStringLiteral(" LIMIT ?3)"),
                                      from, to, cap)
                             .value_or(0);
    return found < cap;
}

bool kept_totals_usable(Connection& c)
{
    // The object count must match exactly, so a file holding only some of the objects behind the
    // totals is summed from its lines instead.
    return ledger::account_totals_objects(c) == ledger::ACCOUNT_TOTALS_OBJECTS && ledger::account_totals_hold_newest_line(c);
}

// Each account's debit and credit over the entries within the bounds (with
// bounds, a query of ?1 and ?2). Without dates the kept totals are the sums,
// unless the file lacks them or they miss the newest line; then the lines alone
// hold them. A narrow period walks the entries' date index and reaches each
// entry's lines through their own index, so it costs its lines, not the file's;
// so do the few entries outside a wide one; a period of neither is one pass
// over the lines.
QString account_sums(Connection& c, const QString& from, const QString& to)
{
    // In SQLite a CROSS JOIN fixes the loop order, entries outside and lines inside. With a plain
    // JOIN the planner could start from the lines and lose the gain of a narrow period.
    const QString lines_of = QStringLiteral("SELECT l.ledger_account_id, SUM(l.debit) AS debit, SUM(l.credit) AS credit "
                                            "FROM journal_entries e CROSS JOIN journal_lines l ON l.journal_entry_id = e.id WHERE ");
    if (!from.isEmpty() || !to.isEmpty()) {
        // Take a newest id of 1000 without gaps, so a cap of 251. A period of 100 entries is
        // summed directly; one of 900 leaves 100 outside, which are subtracted from the kept
        // totals; one of 500 is neither and takes the full pass.
        const qint64 quarter = quarter_of_entries(c);
        if (few_entries(c, entry_bounds(from, to), from, to, quarter))
            return lines_of + entry_bounds(from, to) + QStringLiteral(" GROUP BY l.ledger_account_id");
        // Every line belongs to an entry (a key the connection enforces), so a
        // period holding most entries is the kept totals less the few outside it.
        const QString outside = outside_bounds(from, to);
        // The LEFT JOIN keeps accounts that have no line outside the period, and COALESCE
        // subtracts 0 for them. An account whose lines all lie outside comes back with zero sums,
        // where the other forms leave it out; trial_balance shows 0 in both cases.
        if (kept_totals_usable(c) && few_entries(c, outside, from, to, quarter))
            return QStringLiteral("SELECT t.ledger_account_id, t.debit - COALESCE(o.debit, 0) AS debit, "
                                  "t.credit - COALESCE(o.credit, 0) AS credit FROM ledger_account_totals t LEFT JOIN (")
                + lines_of + outside + QStringLiteral(" GROUP BY l.ledger_account_id) o ON o.ledger_account_id = t.ledger_account_id");
        return QStringLiteral("SELECT l.ledger_account_id, SUM(l.debit) AS debit, SUM(l.credit) AS credit "
                              "FROM journal_lines l JOIN journal_entries e ON e.id = l.journal_entry_id "
                              "WHERE (?1 = '' OR e.entry_date >= ?1) AND (?2 = '' OR e.entry_date <= ?2) "
                              "GROUP BY l.ledger_account_id");
    }
    // Neither of the two forms without dates has a parameter, so the caller must not bind bounds
    // to them.
    if (kept_totals_usable(c)) return QStringLiteral("SELECT ledger_account_id, debit, credit FROM ledger_account_totals");
    return QStringLiteral("SELECT l.ledger_account_id, SUM(l.debit) AS debit, SUM(l.credit) AS credit "
                          "FROM journal_lines l GROUP BY l.ledger_account_id");
}

// The journal's search over "e" (?4), and with its date bounds as the list filters.
const QString ENTRY_SEARCH = QStringLiteral(
    "(e.journal_number LIKE ?4 ESCAPE '\\' OR printf('%08d', e.id) LIKE ?4 ESCAPE '\\' "
    "OR e.description LIKE ?4 ESCAPE '\\')");
// ENTRY_SEARCH has to stay defined above this, since constants of one file are built in the order
// they are written. Its printf lets an entry be found by its padded id: entry 42 is searched as
// 00000042, so 0042 finds it.
const QString ENTRY_FILTER = QStringLiteral("(?1 = '' OR e.entry_date >= ?1) AND (?2 = '' OR e.entry_date <= ?2) "
                                            "AND (?3 = '' OR ") + ENTRY_SEARCH + QStringLiteral(") ");

// The caller adds the join to journal_lines as "l" and a GROUP BY e.id. The kind of join decides
// whether an entry without lines appears at all.
const QString ENTRY_TOTALS = QStringLiteral(
    "SELECT e.*, COALESCE(SUM(l.debit), 0) AS total_debit, COALESCE(SUM(l.credit), 0) AS total_credit "
    "FROM journal_entries e ");

}  // namespace

qint64 LedgerStore::post_entry(const QString& entry_date, const QString& description,
                                        const std::vector<JournalLine>& lines, const QString& source_type,
                                        std::optional<qint64> source_id, const QString& actor) const
{
    // A typed entry is one document; the entries the ledger derives from stored rows are not limited here.
    qint64 total = 0;
    // Each line's amounts are tested before its debit joins the total, and the total is tested
    // once more after the loop. Debits alone are enough for the total, because the two sides of a
    // balanced entry are equal, and the lines are validated by insert_entry.
    for (const JournalLine& line : lines) {
        require_amounts_fit({line.debit(), line.credit()});
        total = checked_sum(total, line.debit());
    }
    require_amounts_fit({total});
    // insert_entry makes the remaining checks on lines, date and accounts inside the same write as
    // the audit rows.
    return write([&](Connection& c) {
        const qint64 id = ledger::insert_entry(c, {.entry_date = entry_date,
                                                   .description = description,
                                                   .lines = lines,
                                                   .source_type = source_type,
                                                   .source_id = source_id,
                                                   .actor = actor});
        write_operation_audit(c, QStringLiteral("journal_entries"), id, operation_audit_action::CREATED);
        return id;
    });
}

// The original keeps its lines and changes only its status; what undoes it is a second entry built
// by reversed_lines from the same accounts and amounts. Only the reversal's own date is tested
// here against closed periods, so the caller may pick a later, open date. The accounts must still
// be active, because the draft leaves require_active_accounts at its default.
qint64 LedgerStore::reverse_entry(qint64 entry_id, const QString& reversal_date, const QString& reason,
                                           const QString& actor) const
{
    if (reason.trimmed().isEmpty()) throw UserError(QStringLiteral("دلیل ابطال یا اصلاح سند الزامی است."));
    return write([&](Connection& c) {
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT journal_number, status, source_type FROM journal_entries WHERE id = ?"), entry_id);
        if (!st.executeStep()) throw UserError(QStringLiteral("سند حسابداری پیدا نشد."));
        const QString number = sql::text(st, "journal_number");
        // The status set at the end of this method is what stops a second reversal of the same
        // entry.
        if (sql::text(st, "status") != journal_entry_status::POSTED)
            throw UserError(QStringLiteral("این سند قبلاً معکوس شده است."));
        // An automatic entry follows its source row; reversing it by hand would be
        // undone by the next backfill, or would stop the file from opening.
        const QString source = sql::text(st, "source_type");
        if (source != ledger::MANUAL_SOURCE && source != JOURNAL_REVERSAL)
            throw UserError(QStringLiteral("سند خودکار را نمیتوان دستی معکوس کرد؛ رکورد مبدأ آن را ویرایش یا حذف کنید."));

        std::vector<JournalLine> lines;
        for (const JournalEntryLine& line : read_lines(c, entry_id))
            lines.emplace_back(line.ledger_account_id, line.debit, line.credit, line.memo);
        // Posted before the original is marked, because insert_entry can still refuse the date or
        // an account, and because the audit details below need the new id. source_id and
        // reversal_of both point at the original.
        const qint64 reversal_id =
            ledger::insert_entry(c, {.entry_date = reversal_date,
                                     .description = QStringLiteral("سند معکوس ") + number + QStringLiteral(": ") + reason.trimmed(),
                                     .lines = reversed_lines(lines, QStringLiteral("سند معکوس")),
                                     .source_type = JOURNAL_REVERSAL,
                                     .source_id = entry_id,
                                     .actor = actor,
                                     .reversal_of = entry_id,
                                     .reversal_reason = reason});
        c.execute(QStringLiteral("UPDATE journal_entries SET status = 'reversed' WHERE id = ?"), entry_id);
        const nlohmann::ordered_json details = {{"reversal_id", reversal_id}, {"reason", utf8(reason)}};
        ledger::write_audit(c, QStringLiteral("journal_entry"), entry_id, accounting_audit_action::REVERSED, json_text(details), actor);
        // One command touches two entries, so it leaves two rows: the reversal as created and the
        // original as updated.
        write_operation_audit(c, QStringLiteral("journal_entries"), reversal_id, operation_audit_action::CREATED);
        write_operation_audit(c, QStringLiteral("journal_entries"), entry_id, operation_audit_action::UPDATED);
        return reversal_id;
    });
}

// A period is stored as already closed; there is no separate step that opens one first. The dates
// and the reason are checked before the write begins, the overlap and the balance of the entries
// inside it.
qint64 LedgerStore::close_period(const QString& title, const QString& start_date, const QString& end_date,
                                          const QString& reason, const QString& actor) const
{
    const QString start = canonical_local_date(start_date);
    const QString end = canonical_local_date(end_date);
    // Equal dates pass, so a period may be a single day.
    if (local_date_key(start) > local_date_key(end))
        throw UserError(QStringLiteral("تاریخ شروع دوره از تاریخ پایان بزرگتر است."));
    if (reason.trimmed().isEmpty()) throw UserError(QStringLiteral("توضیح بستن دوره مالی الزامی است."));
    return write([&](Connection& c) {
        // Two ranges overlap unless one ends before the other starts. Both ends are inclusive, so
        // a new period starting on the last day of a stored one is refused, while one starting the
        // day after passes. The status is not looked at: a reopened period still occupies its
        // range.
        if (c.scalar_int(QStringLiteral("SELECT 1 FROM accounting_periods WHERE NOT (end_date < ?1 OR start_date > ?2) LIMIT 1"),
                         start, end))
            throw UserError(QStringLiteral("این بازه با یک دوره مالی ثبتشده همپوشانی دارد."));
        // Must come before the INSERT, as ensure_open_date refuses dates in the range once the
        // closed period is stored. Both bounds are set here, so the grouped query runs and only
        // this period's entries are read.
        if (!ledger::unbalanced_entries(c, start, end).empty())
            throw UserError(QStringLiteral("به علت وجود سند نامتوازن، دوره قابل بستن نیست."));
        const QString now = local_now_text();
        // ?4 is used three times, so closed_at, created_at and updated_at are the same text.
        c.execute(QStringLiteral("INSERT INTO accounting_periods (title, start_date, end_date, status, closed_at, close_reason, "
                                 "created_at, updated_at) VALUES (?1, ?2, ?3, 'closed', ?4, ?5, ?4, ?4)"),
                  title.trimmed(), start, end, now, reason.trimmed());
        const qint64 id = c.last_insert_id();
        ledger::write_audit(c, QStringLiteral("accounting_period"), id, accounting_audit_action::CLOSED, QStringLiteral("{}"), actor);
        write_operation_audit(c, QStringLiteral("accounting_periods"), id, operation_audit_action::CREATED);
        return id;
    });
}

// The period's row stays, with its closing time and reason beside the new reopening ones. Its
// dates accept entries again because closed_period_holds looks only at closed periods.
void LedgerStore::reopen_period(qint64 period_id, const QString& reason, const QString& actor) const
{
    if (reason.trimmed().isEmpty()) throw UserError(QStringLiteral("دلیل بازگشایی دوره مالی الزامی است."));
    write([&](Connection& c) {
        const QString now = local_now_text();
        // The status test in the WHERE makes the update its own check. Zero changed rows means the
        // id is unknown or the period is already open, and both get the same message.
        const int changed = c.execute(QStringLiteral("UPDATE accounting_periods SET status = 'open', reopened_at = ?1, "
                                                     "reopen_reason = ?2, updated_at = ?1 WHERE id = ?3 AND status = 'closed'"),
                                      now, reason.trimmed(), period_id);
        if (changed == 0) throw UserError(QStringLiteral("دوره بسته مورد نظر پیدا نشد."));
        const nlohmann::ordered_json details = {{"reason", utf8(reason)}};
        ledger::write_audit(c, QStringLiteral("accounting_period"), period_id, accounting_audit_action::REOPENED, json_text(details),
                            actor);
        write_operation_audit(c, QStringLiteral("accounting_periods"), period_id, operation_audit_action::UPDATED);
    });
}

// The table is joined to itself for the parent's code and name, with a LEFT JOIN so that roots
// stay in the list with those fields empty. Codes are sorted as text, which puts 11000042 between
// 1100 and 1200, directly in its parent's group.
std::vector<LedgerAccount> LedgerStore::list_accounts() const
{
    return read([](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral(
            "SELECT a.*, p.code AS parent_code, p.name AS parent_name FROM ledger_accounts a "
            "LEFT JOIN ledger_accounts p ON p.id = a.parent_id ORDER BY a.code"));
        std::vector<LedgerAccount> out;
        while (st.executeStep())
            out.push_back({.id = sql::int64(st, "id"),
                           .code = sql::text(st, "code"),
                           .name = sql::text(st, "name"),
                           .account_type = sql::text(st, "account_type"),
                           .parent_id = sql::opt_int64(st, "parent_id"),
                           .operational_account_id = sql::opt_int64(st, "operational_account_id"),
                           .is_system = sql::boolean(st, "is_system"),
                           .is_active = sql::boolean(st, "is_active"),
                           .created_at = sql::text(st, "created_at"),
                           .updated_at = sql::text(st, "updated_at"),
                           .parent_code = sql::opt_text(st, "parent_code"),
                           .parent_name = sql::opt_text(st, "parent_name")});
        return out;
    });
}

// Latest start first; reopened periods stay in the list with status 'open'.
std::vector<AccountingPeriod> LedgerStore::list_periods() const
{
    return read([](Connection& c) {
        SQLite::Statement st =
            c.query(QStringLiteral("SELECT * FROM accounting_periods ORDER BY start_date DESC, id DESC"));
        std::vector<AccountingPeriod> out;
        while (st.executeStep())
            out.push_back({.id = sql::int64(st, "id"),
                           .title = sql::text(st, "title"),
                           .start_date = sql::text(st, "start_date"),
                           .end_date = sql::text(st, "end_date"),
                           .status = sql::text(st, "status"),
                           .closed_at = sql::text(st, "closed_at"),
                           .close_reason = sql::text(st, "close_reason"),
                           .reopened_at = sql::text(st, "reopened_at"),
                           .reopen_reason = sql::text(st, "reopen_reason"),
                           .created_at = sql::text(st, "created_at"),
                           .updated_at = sql::text(st, "updated_at")});
        return out;
    });
}

// Reads every matching entry in one grouped query, newest date first and higher id first within a
// day. The inner join means an entry without lines gives no row here, whereas get_entry returns it
// with zero totals.
std::vector<JournalEntry> LedgerStore::list_entries(const QString& date_from, const QString& date_to,
                                                             const QString& search) const
{
    const QString from = bound(date_from);
    const QString to = bound(date_to);
    const QString needle = search.trimmed();
    return read([&](Connection& c) {
        SQLite::Statement st = c.query(
            ENTRY_TOTALS +
                QStringLiteral("JOIN journal_lines l ON l.journal_entry_id = e.id "
                               "WHERE ")
                + ENTRY_FILTER + QStringLiteral("GROUP BY e.id ORDER BY e.entry_date DESC, e.id DESC"),
            from, to, needle, sql::like_contains(needle));
        std::vector<JournalEntry> out;
        while (st.executeStep()) out.push_back(read_entry(st));
        return out;
    });
}

// Gives the entries matching the bounds and the search, either as a full list of ids in journal
// order or as a bare count. The last result is kept in m_listed and reused while the file stamp,
// the bounds and the needle are the same. It is shared as const, so a caller can go on reading its
// list while another thread puts a new one in place.
std::shared_ptr<const LedgerStore::ListedEntries> LedgerStore::listed_entries(Connection& c, const QString& from,
                                                                             const QString& to,
                                                                             const QString& needle,
                                                                             bool need_ids) const
{
    auto listed = std::make_shared<ListedEntries>();
    // Taken before the ids are read. If the file changes afterwards, the result is kept under the
    // older stamp and is not matched again, instead of old ids passing under a new stamp.
    listed->stamp = file_stamp(c);
    {
        // The lock covers the comparison only and the query below runs without it. Two threads may
        // therefore do the same work; each returns its own result and the later one stays kept.
        std::lock_guard lock(m_listed_guard);
        // A kept id list also answers a caller that wants only the count, but a kept count cannot
        // answer one that needs ids.
        if (m_listed && m_listed->stamp == listed->stamp && m_listed->from == from && m_listed->to == to
            && m_listed->needle == needle && (m_listed->has_ids || !need_ids))
            return m_listed;
    }
    listed->from = from;
    listed->to = to;
    listed->needle = needle;
    if (need_ids || !needle.isEmpty()) {
        // Without a search the date index alone gives the ids, and only the period's.
        const QString search = needle.isEmpty() ? QString() : QStringLiteral(" AND ") + ENTRY_SEARCH;
        // The order must be the same as in the direct query of list_entries_page, or a reader
        // turning from a direct page to a listed one would see entries twice or miss some.
        SQLite::Statement st = c.query(QStringLiteral("SELECT e.id FROM journal_entries e WHERE ")
                                       + entry_bounds(from, to) + search
                                       + QStringLiteral(" ORDER BY e.entry_date DESC, e.id DESC"));
        sql::bind_all(st, from, to);
        // Without a search the statement has no ?4, and binding an index beyond its last parameter
        // is an error in SQLite.
        if (!needle.isEmpty()) sql::bind_value(st, 4, sql::like_contains(needle));
        while (st.executeStep()) listed->ids.push_back(st.getColumn(0).getInt64());
        listed->total = qint64(listed->ids.size());
        listed->has_ids = true;
    } else if (from.isEmpty() && to.isEmpty()) {
        // The engine counts a whole table from its pages, without stepping each row.
        listed->total = c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries")).value_or(0);
    } else {
        SQLite::Statement st =
            c.query(QStringLiteral("SELECT COUNT(*) FROM journal_entries e WHERE ") + entry_bounds(from, to));
        sql::bind_all(st, from, to);
        listed->total = st.executeStep() ? st.getColumn(0).getInt64() : 0;
    }
    std::lock_guard lock(m_listed_guard);
    m_listed = listed;
    return listed;
}

namespace {

// Pages within this many entries of the newest are read straight from the
// date index; only a page further in pays for reading every id once.
constexpr qint64 JOURNAL_DIRECT_ROWS = 1000;

}  // namespace

// The filtered ids (or, for the first pages, their count) are kept between
// page turns; a page reads its own rows, each with its totals from one
// lookup, so it costs its rows, not the file.
JournalEntryPage LedgerStore::list_entries_page(const QString& date_from, const QString& date_to,
                                                const QString& search, qint64 offset, qint64 limit) const
{
    const QString from = bound(date_from);
    const QString to = bound(date_to);
    const QString needle = search.trimmed();
    return read([&](Connection& c) {
        // Negative values are raised to 0. A limit of 0 gives an empty page that still carries the
        // total.
        offset = std::max<qint64>(0, offset);
        limit = std::max<qint64>(0, limit);
        // Offset 950 with limit 50 ends at 1000 and is read directly; offset 960 with limit 50
        // ends at 1010 and needs the id list. A search is not read directly at any offset.
        const bool direct = needle.isEmpty() && offset + limit <= JOURNAL_DIRECT_ROWS;
        // A direct page asks for the count only, but may be handed a list kept from an earlier,
        // deeper page; the branch below then uses those ids.
        const std::shared_ptr<const ListedEntries> listed = listed_entries(c, from, to, needle, !direct);
        JournalEntryPage page;
        page.total = listed->total;
        // Both ends are cut to the total, which keeps the iterators below in range. With 120
        // entries, offset 100 and limit 50 give positions 100 to 120, so 20 rows; offset 200 gives
        // 120 to 120, an empty page.
        const qint64 first = std::min(page.total, offset);
        const qint64 last = std::min(page.total, first + limit);
        std::vector<qint64> ids;
        if (listed->has_ids) {
            ids.assign(listed->ids.begin() + first, listed->ids.begin() + last);
        } else if (last > first) {
            SQLite::Statement st = c.query(QStringLiteral("SELECT e.id FROM journal_entries e WHERE ")
                                           + entry_bounds(from, to)
                                           + QStringLiteral(" ORDER BY e.entry_date DESC, e.id DESC LIMIT ?3 OFFSET ?4"));
            sql::bind_all(st, from, to);
            sql::bind_value(st, 3, last - first);
            sql::bind_value(st, 4, first);
            while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
        }
        for (const qint64 id : ids) {
            // The totals come from subqueries, not a join, so an entry without lines still
            // appears, with totals of 0. The kept statement is reused for each id, and the loop
            // runs at most once per row of the page.
            Connection::Kept st = c.kept_query(
                QStringLiteral("SELECT e.*, "
                               "COALESCE((SELECT SUM(l.debit) FROM journal_lines l WHERE l.journal_entry_id = e.id), 0) "
                               "AS total_debit, "
                               "COALESCE((SELECT SUM(l.credit) FROM journal_lines l WHERE l.journal_entry_id = e.id), 0) "
                               "AS total_credit FROM journal_entries e WHERE e.id = ?"),
                id);
            if (st->executeStep()) page.entries.push_back(read_entry(*st));
        }
        return page;
    });
}

// Of the methods that return entries, only this one fills in the lines. An unknown id gives
// nullopt, not an error.
std::optional<JournalEntry> LedgerStore::get_entry(qint64 entry_id) const
{
    return read([&](Connection& c) -> std::optional<JournalEntry> {
        // The GROUP BY matters even for a single id: an aggregate query without one returns a row
        // even when nothing matches, and an unknown id would then look like an entry. The LEFT
        // JOIN keeps an entry that has no lines.
        SQLite::Statement st = c.query(
            ENTRY_TOTALS + QStringLiteral("LEFT JOIN journal_lines l ON l.journal_entry_id = e.id WHERE e.id = ? GROUP BY e.id"),
            entry_id);
        if (!st.executeStep()) return std::nullopt;
        JournalEntry entry = read_entry(st);
        entry.lines = read_lines(c, entry_id);
        return entry;
    });
}

// Each account gets a row, with zeros if it has no sums in the period, because the accounts are
// the left side of the join.
std::vector<TrialBalanceRow> LedgerStore::trial_balance(const QString& date_from, const QString& date_to) const
{
    const QString from = bound(date_from);
    const QString to = bound(date_to);
    return read([&](Connection& c) {
        const QString sums = account_sums(c, from, to);
        SQLite::Statement st = c.query(QStringLiteral("SELECT a.id, a.code, a.name, a.account_type, COALESCE(s.debit, 0) AS debit, "
                                                      "COALESCE(s.credit, 0) AS credit FROM ledger_accounts a LEFT JOIN (")
                                           + sums + QStringLiteral(") s ON s.ledger_account_id = a.id ORDER BY a.code"));
        // With a bound set, every form account_sums can return names ?2, so both values bind.
        // Without bounds the text has no parameters and binding would fail.
        if (!from.isEmpty() || !to.isEmpty()) sql::bind_all(st, from, to);
        std::vector<TrialBalanceRow> out;
        while (st.executeStep()) {
            const qint64 debit = sql::int64(st, "debit");
            const qint64 credit = sql::int64(st, "credit");
            // The balance is debit less credit whatever the account type, so accounts that grow on
            // the credit side come out negative: debit 0 and credit 500 give -500.
            out.push_back({.id = sql::int64(st, "id"),
                           .code = sql::text(st, "code"),
                           .name = sql::text(st, "name"),
                           .account_type = sql::text(st, "account_type"),
                           .debit = debit,
                           .credit = credit,
                           .balance = checked_sum(debit, -credit)});
        }
        return out;
    });
}

namespace {

// The ledger's tables the engine checks; the first three are large enough to
// be checked on connections of their own, side by side with the report.
constexpr const char* CHECKED_APART[] = {"journal_entries", "journal_lines", "account_transactions"};
// Checked on the report's own connection in finish_file_check, after the figures have been read.
constexpr const char* CHECKED_HERE[] = {"ledger_accounts", "accounting_periods"};

// quick_check answers with a single "ok" row or with rows that describe problems. The "ok" is
// dropped, so an empty list means nothing was found.
QStringList checked_lines(Connection& c, const char* table)
{
    QStringList problems;
    SQLite::Statement check = c.query(QStringLiteral("PRAGMA quick_check(%1)").arg(sql::quote_identifier(QString::fromLatin1(table))));
    while (check.executeStep())
        if (const QString line = sql::text(check, 0); line != QLatin1String("ok")) problems << line;
    return problems;
}

// One table's check on a read-only connection of its own; nothing when that
// connection cannot be had or the check cannot finish, and the caller's
// connection checks the table instead.
std::optional<QStringList> checked_apart(const QByteArray& file, const char* table)
{
    // SQLite can hand back a handle even when opening fails, so the close at the end runs on every
    // path; closing or finalizing a null pointer does nothing. NOMUTEX fits because only the
    // thread running this function uses the connection.
    sqlite3* db = nullptr;
    std::optional<QStringList> out;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        // Waits up to five seconds for a lock held by another connection before the check gives
        // up.
        sqlite3_busy_timeout(db, 5000);
        const QByteArray text = "PRAGMA quick_check(\"" + QByteArray(table) + "\")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) == SQLITE_OK) {
            QStringList problems;
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                // A row whose text is null is read as empty, which is not "ok" and so counts as a
                // problem.
                const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const QString read = line ? QString::fromUtf8(line) : QString();
                if (read != QLatin1String("ok")) problems << read;
            }
            // Only SQLITE_DONE proves that the check ran to its end. After any other code the rows
            // gathered so far are dropped and the result stays empty, which sends the table to the
            // caller's connection.
            if (rc == SQLITE_DONE) out = problems;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

}  // namespace

// One report's file check between its start and its finish. It holds either the kept verdict or
// the running side checks, not both. The futures come from std::async, whose destructor waits for
// the task, so a run dropped early by an exception still waits for its side connections to end.
struct LedgerStore::FileCheckRun {
    FileCheck key;
    std::optional<QStringList> kept;  // the verdict of an unchanged file
    // In the order of CHECKED_APART, or empty when no side check was started; finish_file_check
    // pairs them by index.
    std::vector<std::future<std::optional<QStringList>>> apart;
};

// The leading :: calls the free function; the bare name would find this member instead.
FileStamp LedgerStore::file_stamp(Connection& c) const { return ::file_stamp(c, database().path()); }

// Begins the checks without waiting for them, so that the caller can compute its figures
// meanwhile. finish_file_check must follow to collect the results, unless a kept verdict was
// found.
std::shared_ptr<LedgerStore::FileCheckRun> LedgerStore::start_file_check(Connection& c) const
{
    auto run = std::make_shared<FileCheckRun>();
    const QByteArray file = QFile::encodeName(QFileInfo(database().path()).absoluteFilePath());
    // The stamp is taken before any check begins, so a verdict is not kept under a stamp newer
    // than the content it was made from.
    run->key = FileCheck{file_stamp(c), {}};
    {
        std::lock_guard lock(m_checks_guard);
        // A stamp without a connection is not treated as a kept verdict, whatever else would
        // compare equal.
        if (m_file_check.stamp.connection && m_file_check.stamp == run->key.stamp) {
            run->kept = m_file_check.problems;
            return run;
        }
    }
    // With a file_id of -1 no side check starts, and finish_file_check reads every table on the
    // caller's connection. The async policy makes each check start on its own thread instead of
    // waiting for get(). File and table are captured by value, so the tasks do not depend on this
    // function's locals.
    if (run->key.stamp.file_id != -1)
        for (const char* table : CHECKED_APART)
            run->apart.push_back(std::async(std::launch::async, [file, table] { return checked_apart(file, table); }));
    return run;
}

// Waits for the side checks, fills their gaps, checks the remaining tables and keeps the verdict
// for the next report. A verdict taken from the store is returned as it is and not stored again.
QStringList LedgerStore::finish_file_check(Connection& c, FileCheckRun& run) const
{
    if (run.kept) return *run.kept;
    QStringList problems;
    for (size_t i = 0; i < std::size(CHECKED_APART); ++i) {
        // get() blocks until that table's check has ended. No future, or one that could not
        // finish, leads to the same fallback on this connection. The results are joined in table
        // order, not in the order the threads finish.
        const std::optional<QStringList> found = i < run.apart.size() ? run.apart[i].get() : std::nullopt;
        problems << (found ? *found : checked_lines(c, CHECKED_APART[i]));
    }
    for (const char* table : CHECKED_HERE) problems << checked_lines(c, table);
    // Locked only to store the result, after the slow work is done.
    std::lock_guard lock(m_checks_guard);
    m_file_check = run.key;
    m_file_check.problems = problems;
    return problems;
}

// A problem in the file outranks the figures: the report then carries only the problems. The date
// bounds reach the figures but have no effect on the file check.
LedgerIntegrityReport LedgerStore::integrity_report(const QString& date_from, const QString& date_to) const
{
    const QString from = bound(date_from);
    const QString to = bound(date_to);
    const LedgerIntegrityReport result = read([&](Connection& c) {
        // Started before the figures so that both run at the same time.
        const std::shared_ptr<FileCheckRun> check = start_file_check(c);
        // A kept verdict with problems ends the report before any figure is read. A kept empty
        // verdict skips the table checks but still computes the figures.
        if (check->kept && !check->kept->isEmpty()) return LedgerIntegrityReport{.ok = false, .file_problems = *check->kept};
        LedgerIntegrityReport report;
        // A damaged table can make the report's own reads fail; the check's verdict then says why.
        std::exception_ptr failed;
        try {
            report = integrity_figures(c, from, to);
        } catch (...) {
            failed = std::current_exception();
        }
        // Runs even when the figures failed, so the side checks are collected and the verdict is
        // kept either way.
        if (QStringList problems = finish_file_check(c, *check); !problems.isEmpty())
            return LedgerIntegrityReport{.ok = false, .file_problems = problems};
        // The tables passed, so the failure has some other cause and goes on to the caller
        // unchanged.
        if (failed) std::rethrow_exception(failed);
        return report;
    });
    // A file a read found damaged is checked whole (the engine's full check,
    // indexes against their tables too), on a connection of its own, before
    // writes are taken again.
    if (!result.file_problems.isEmpty() || !read([](Connection& c) { return file_found_damaged(c); })) return result;
    // Reached only when the quick checks found nothing but the file is marked as damaged.
    QStringList problems;
    try {
        Connection whole(database().path(), nullptr, OpenMode::ReadOnly);
        SQLite::Statement st = whole.prepare(QStringLiteral("PRAGMA integrity_check"));
        while (st.executeStep())
            if (const QString line = sql::text(st, 0); line != QLatin1String("ok")) problems << line;
    } catch (const SQLite::Exception& e) {
        // A check that breaks off counts as a problem, so a file that could not be read to its end
        // keeps its mark.
        problems << QString::fromUtf8(e.what());
    }
    if (!problems.isEmpty()) return LedgerIntegrityReport{.ok = false, .file_problems = problems};
    // The mark is asked for again, as another caller may have cleared it while the full check ran.
    // The recount has to be requested before note_file_sound, because once the mark is gone the
    // test no longer holds.
    read([](Connection& c) {
        // A file mended while marked may hold kept balances out of step: its next opening works them out anew.
        if (file_found_damaged(c)) store::recount_balances_at_next_openings();
        note_file_sound(c);
    });
    return result;
}

// The bounds narrow only the unbalanced entries; the missing mirrors and the suspense balance are
// counted over the whole file.
LedgerIntegrityReport LedgerStore::integrity_figures(Connection& c, const QString& from, const QString& to) const
{
    LedgerIntegrityReport report;
    report.unbalanced_entries = ledger::unbalanced_entries(c, from, to);
    // A movement of 0 cannot carry a mirror, so it is not waiting for one. The
    // unique index on active sources holds one posted mirror per movement at
    // most; reading each side once and matching them here is cheaper than a
    // lookup per mirror or per movement.
    std::vector<qint64> moving;
    for (IntRows st(c, QStringLiteral("SELECT id FROM account_transactions WHERE amount <> 0"));
         st.next();)
        moving.push_back(st[0]);
    // The rows were read without an ORDER BY, and binary_search needs them sorted.
    std::sort(moving.begin(), moving.end());
    qint64 mirrored = 0;
    // Counts only mirrors whose movement is among those read above. With movements 1, 2 and 4 and
    // mirrors for 1, 4 and 9, two match, 9 is ignored, and 3 less 2 leaves one movement without a
    // mirror. Two active mirrors of one movement would be counted twice, so the result depends on
    // the unique index.
    for (IntRows st(c, QStringLiteral("SELECT source_id FROM journal_entries "
                                                             "WHERE source_type = 'account_transaction' AND ") +
                                              ledger::active_source_condition());
         st.next();)
        if (std::binary_search(moving.begin(), moving.end(), st[0])) ++mirrored;
    report.unmigrated_transactions = qint64(moving.size()) - mirrored;
    // Debit less credit over all lines on the suspense account, where movements of an unknown kind
    // are posted; 0 when it has no lines.
    report.suspense_balance =
        c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(l.debit - l.credit), 0) FROM journal_lines l "
                                    "JOIN ledger_accounts a ON a.id = l.ledger_account_id WHERE a.code = ?"),
                     ledger::SUSPENSE_CODE)
            .value_or(0);
    // A suspense balance other than 0 is reported but does not make the report fail.
    report.ok = report.unbalanced_entries.empty() && report.unmigrated_transactions == 0;
    return report;
}

