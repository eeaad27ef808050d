/*
 * Writes journal entries on the caller's connection and finds entries that do not balance.
 * insert_entry runs its checks on lines, date and accounts before the first INSERT, then stores
 * the header, the lines and an audit row, in that order. unbalanced_entries answers a question
 * with date bounds by one grouped query and one without bounds by walking two ordered cursors side
 * by side; both use the same test and the same order, so a change to one must be made in the
 * other.
 */
#include "app/infrastructure/ledger/ledger_entries.h"

#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/core/money_limits.h"
#include "app/domain/stored_words_ledger.h"
#include "app/infrastructure/store/int_rows.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <utility>

namespace ledger {

namespace {
const QString CLOSED_PERIOD_MESSAGE = QStringLiteral("دوره مالی این تاریخ بسته است.");
const QString INACTIVE_ACCOUNT_MESSAGE = QStringLiteral("یکی از حسابهای سند غیرفعال یا نامعتبر است.");

// The set makes an account used on several lines cost one lookup. With require_active off an
// inactive account passes, but an id without a row is still refused.
void check_accounts(Connection& c, const std::vector<JournalLine>& lines, bool require_active)
{
    std::set<qint64> ids;
    for (const JournalLine& line : lines) ids.insert(line.account_id());
    for (qint64 id : ids) {
        const std::optional<qint64> active =
            c.scalar_int(QStringLiteral("SELECT is_active FROM ledger_accounts WHERE id = ?"), id);
        if (!active || (require_active && *active == 0)) throw UserError(INACTIVE_ACCOUNT_MESSAGE);
    }
}
}  // namespace

// Dates are compared as text, so the argument must already be canonical. Both end days belong to
// the period, and a reopened period no longer holds its dates.
bool closed_period_holds(Connection& c, const QString& canonical_date)
{
    return c.scalar_int(QStringLiteral("SELECT 1 FROM accounting_periods WHERE status = 'closed' "
                                       "AND start_date <= ?1 AND ?1 <= end_date LIMIT 1"),
                        canonical_date)
        .has_value();
}

// Callers store the returned text, not their input, since later comparisons rely on the canonical
// form.
QString ensure_open_date(Connection& c, const QString& entry_date)
{
    const QString date = canonical_local_date(entry_date);
    if (closed_period_holds(c, date)) throw UserError(CLOSED_PERIOD_MESSAGE);
    return date;
}

// The count covers the whole table, so numbering does not restart with a new year: with 41 entries
// stored, a date starting with 1403 gives SJ-1403-000042.
QString next_number(Connection& c, const QString& canonical_date)
{
    const qint64 count = c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries")).value_or(0);
    return QStringLiteral("SJ-%1-%2").arg(to_english_digits(canonical_date.left(4))).arg(count + 1, 6, 10, QLatin1Char('0'));
}

// The details are stored as given, so the caller passes finished JSON text.
void write_audit(Connection& c, const QString& entity_type, qint64 entity_id, const QString& action,
                 const QString& details_json, const QString& actor)
{
    c.execute(QStringLiteral("INSERT INTO accounting_audit_log (entity_type, entity_id, action, details, actor, created_at) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              entity_type, entity_id, action, details_json, actor, local_now_text());
}

qint64 insert_entry(Connection& c, const EntryDraft& draft)
{
    const qint64 total = validate_journal(draft.lines).total;
    const QString date = ensure_open_date(c, draft.entry_date);
    check_accounts(c, draft.lines, draft.require_active_accounts);
    // A number supplied by the draft is kept. Otherwise next_number has to run before the header
    // is inserted, because it counts the stored entries and adds one.
    const QString number = draft.journal_number.isEmpty() ? next_number(c, date) : draft.journal_number;
    c.execute(QStringLiteral("INSERT INTO journal_entries (journal_number, entry_date, description, source_type, source_id, "
                             "status, reversal_of, reversal_reason, created_by, created_at) "
                             "VALUES (?, ?, ?, ?, ?, 'posted', ?, ?, ?, ?)"),
              number, date, draft.description.trimmed(), draft.source_type, draft.source_id, draft.reversal_of,
              draft.reversal_reason.trimmed(), draft.actor, local_now_text());
    // Read before the lines go in, as each line's INSERT would replace the last id.
    const qint64 entry_id = c.last_insert_id();
    for (const JournalLine& line : draft.lines)
        c.execute(QStringLiteral("INSERT INTO journal_lines (journal_entry_id, ledger_account_id, debit, credit, memo) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  entry_id, line.account_id(), line.debit(), line.credit(), line.memo().trimmed());
    const nlohmann::ordered_json details = {{"total", total}};
    write_audit(c, QStringLiteral("journal_entry"), entry_id, accounting_audit_action::POSTED,
                QString::fromStdString(details.dump()), draft.actor);
    return entry_id;
}

namespace {

// Over the whole file one pass over each table in id order does the work of a
// lookup per entry: the lines' covering index gives each entry's sums in entry
// order, and the entries are walked beside them.
std::vector<UnbalancedEntry> unbalanced_entries_of_file(Connection& c)
{
    // Both cursors must ascend by entry id; the walk below only moves forward and would miss sums
    // in any other order.
    IntRows lines(c, QStringLiteral("SELECT journal_entry_id, debit, credit FROM journal_lines ORDER BY journal_entry_id"));
    IntRows entries(c, QStringLiteral("SELECT id FROM journal_entries ORDER BY id"));
    struct Sums {
        qint64 entry = -1;  // -1: no entry with lines is left
        qint64 debit = 0;
        qint64 credit = 0;
        qint64 count = 0;
    };
    bool line_waiting = lines.next();
    // The sums of the first entry at or after `entry` that has lines.
    const auto sums_from = [&](qint64 entry) {
        while (line_waiting && lines[0] < entry) line_waiting = lines.next();
        Sums s;
        if (!line_waiting) return s;
        s.entry = lines[0];
        while (line_waiting && lines[0] == s.entry) {
            s.debit = checked_sum(s.debit, lines[1]);
            s.credit = checked_sum(s.credit, lines[2]);
            ++s.count;
            line_waiting = lines.next();
        }
        return s;
    };
    std::vector<std::pair<QByteArray, UnbalancedEntry>> found;
    Sums next = sums_from(0);
    while (entries.next()) {
        const qint64 id = entries[0];
        // Sums are replaced only once the walk has passed their entry. With entries 3, 5 and 7 and
        // lines for 3 and 7 only, reaching 5 moves the sums on to 7; entry 5 then gets zero sums
        // and a count of 0 and is reported, and the sums of 7 wait for their turn.
        if (next.entry != -1 && next.entry < id) next = sums_from(id);
        const Sums own = next.entry == id ? next : Sums{.entry = id};
        if (own.debit == own.credit && own.count >= 2) continue;
        // Number and date are fetched only for an entry being reported, so the main pass reads
        // nothing but integers.
        Connection::Kept st = c.kept_query(QStringLiteral("SELECT journal_number, entry_date FROM journal_entries WHERE id = ?"), id);
        st->executeStep();
        const SQLite::Column date = st->getColumn(1);
        // The date's bytes are copied as the sort key because QString compares UTF-16 units, which
        // can order some texts differently from their bytes.
        found.push_back({QByteArray(static_cast<const char*>(date.getBlob()), date.getBytes()),
                         {.id = id,
                          .journal_number = sql::text(*st, 0),
                          .entry_date = sql::text(*st, 1),
                          .debit = own.debit,
                          .credit = own.credit}});
    }
    // By date as the engine compares texts (their bytes), then by id.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second.id < b.second.id;
    });
    std::vector<UnbalancedEntry> out;
    out.reserve(found.size());
    for (auto& [date, entry] : found) out.push_back(std::move(entry));
    return out;
}

}  // namespace

// An empty bound switches its condition off. The LEFT JOIN keeps an entry without lines, whose
// count of 0 then meets the HAVING.
std::vector<UnbalancedEntry> unbalanced_entries(Connection& c, const QString& date_from, const QString& date_to)
{
    if (date_from.isEmpty() && date_to.isEmpty()) return unbalanced_entries_of_file(c);
    SQLite::Statement st = c.query(
        QStringLiteral("SELECT e.id, e.journal_number, e.entry_date, COALESCE(SUM(l.debit), 0) AS total_debit, "
                       "COALESCE(SUM(l.credit), 0) AS total_credit, COUNT(l.id) AS line_count "
                       "FROM journal_entries e LEFT JOIN journal_lines l ON l.journal_entry_id = e.id "
                       "WHERE (?1 = '' OR e.entry_date >= ?1) AND (?2 = '' OR e.entry_date <= ?2) "
                       "GROUP BY e.id HAVING total_debit <> total_credit OR line_count < 2 ORDER BY e.entry_date, e.id"),
        date_from, date_to);
    std::vector<UnbalancedEntry> out;
    while (st.executeStep())
        out.push_back({.id = sql::int64(st, "id"),
                       .journal_number = sql::text(st, "journal_number"),
                       .entry_date = sql::text(st, "entry_date"),
                       .debit = sql::int64(st, "total_debit"),
                       .credit = sql::int64(st, "total_credit")});
    return out;
}

}  // namespace ledger
