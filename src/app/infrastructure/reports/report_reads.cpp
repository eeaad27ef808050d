/*
 * Supplies the reports with date bounds, rows, names and expense rules, all read on the connection
 * the caller passes in. SQL compares dates as texts, so a range condition alone does not prove
 * that a stored text is a day in the range. The helpers for odd texts therefore fetch the distinct
 * texts that meet the schema's odd-date condition, and the caller's DateMemo decides how each one
 * reads. Transfer fees are shaped like stored expenses here, so that a report can classify both in
 * the same way.
 */
#include "app/infrastructure/reports/report_reads.h"
#include "app/domain/stored_words.h"

#include "app/core/errors.h"
#include "app/domain/expense_types.h"
#include "app/domain/records/report_records.h"
#include "app/infrastructure/sqlite_database_schema.h"

namespace reports {

PeriodTexts period_texts(const PeriodKeys& period)
{
    return {local_key_text(period.start), local_key_text(period.end)};
}

// Only the first row is read, and any nonzero first column counts as true. A query without a row
// leaves the defaults, false and 0.
PeriodHold period_hold(Connection& c, const char* query, const PeriodTexts& texts)
{
    PeriodHold hold;
    Connection::Kept st = c.kept_query(QString::fromUtf8(query), texts.from, texts.to);
    if (st->executeStep()) {
        hold.every = sql::int64(*st, 0) != 0;
        hold.count = sql::int64(*st, 1);
    }
    return hold;
}

std::string_view raw_text(const SQLite::Statement& st, int column)
{
    const SQLite::Column col = st.getColumn(column);
    // The text is fetched before its size, because SQLite may convert the value on the first call
    // and the byte count has to describe the converted text. Using the count also keeps any zero
    // bytes inside the text.
    const char* bytes = col.getText();
    return std::string_view(bytes, size_t(col.getBytes()));
}

// Exactly one of m_raw and m_kept is filled, and the other methods choose their route by testing
// m_raw. Both routes bind the start to ?1 and the end to ?2.
PeriodRows::PeriodRows(Connection& c, const QString& query, bool long_pass, const PeriodTexts* texts)
{
    if (!long_pass) {
        m_kept.emplace(texts ? c.kept_query(query, texts->from, texts->to) : c.kept_query(query));
        return;
    }
    m_raw.emplace(c, query);
    if (!texts) return;
    m_raw->bind(1, texts->from);
    m_raw->bind(2, texts->to);
}

qint64 PeriodRows::operator[](int column) const { return m_raw ? (*m_raw)[column] : sql::int64(**m_kept, column); }

bool PeriodRows::is_null(int column) const
{
    return m_raw ? m_raw->is_null(column) : (*m_kept)->getColumn(column).isNull();
}

std::string_view PeriodRows::text(int column) const
{
    if (!m_raw) return raw_text(**m_kept, column);
    const std::string_view bytes = m_raw->text(column);
    // A view without a pointer is replaced by an empty one that has a pointer, so callers can pass
    // data() on whichever route is in use.
    return bytes.data() ? bytes : std::string_view("", 0);
}

QHash<qint64, QString> account_names(Connection& c)
{
    QHash<qint64, QString> names;
    Connection::Kept st = c.kept_query(QStringLiteral("SELECT id, name FROM accounts"));
    while (st->executeStep()) names.insert(sql::int64(*st, 0), sql::text(*st, 1));
    return names;
}

QHash<qint64, QString> company_names(Connection& c)
{
    QHash<qint64, QString> names;
    Connection::Kept st = c.kept_query(QStringLiteral("SELECT id, name FROM companies"));
    while (st->executeStep()) names.insert(sql::int64(*st, 0), sql::text(*st, 1));
    return names;
}

QHash<qint64, QString> expense_category_names(Connection& c)
{
    QHash<qint64, QString> names;
    Connection::Kept st = c.kept_query(QStringLiteral("SELECT id, name FROM expense_categories"));
    while (st->executeStep()) names.insert(sql::int64(*st, 0), sql::text(*st, 1));
    return names;
}

QString odd_dates_query(const char* table, const char* column)
{
    // Table and column names are pasted into the SQL, since they cannot be bound, so they must be
    // fixed names from the code. The single arg call with three texts replaces all markers in one
    // pass, so a percent sign within the condition is not taken for a marker.
    const QString col = QString::fromLatin1(column);
    return QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3")
        .arg(col, QString::fromLatin1(table), schema::odd_date_condition(col));
}

// The distinct odd texts of a date column that compare to a text as `bound`
// says, in text order: one seek of its index of odd texts a text, not a pass
// over every odd row (rows without a date, such as the clearance of every
// returned cheque, are many and grow with the books).
std::vector<QString> odd_texts(Connection& c, const char* table, const char* column, const char* bound,
                               const QString& text)
{
    const QString col = QString::fromLatin1(column);
    // The text stops after the column name so that each use can add its own lower limit. ?1 is
    // that moving limit and ?2 the fixed upper one.
    const QString query = QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %1 %4 ?2 AND %1 ")
                              .arg(col, QString::fromLatin1(table), schema::odd_date_condition(col),
                                   QString::fromLatin1(bound));
    std::vector<QString> texts;
    Connection::Kept first = c.kept_query(query + QStringLiteral(">= ?1 ORDER BY 1 LIMIT 1"), QStringLiteral(""), text);
    if (!first->executeStep()) return texts;
    texts.push_back(sql::text(*first, 0));
    // The first seek accepts a text equal to its limit, but this one must be strictly greater:
    // that skips duplicates and lets the loop end. For texts a, a, b, c below c, it finds a, then
    // b, then nothing.
    Connection::Kept next = c.kept_query(query + QStringLiteral("> ?1 ORDER BY 1 LIMIT 1"), texts.back(), text);
    while (next->executeStep()) {
        texts.push_back(sql::text(*next, 0));
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset must come before bind_all.
        next->reset();
        sql::bind_all(*next, texts.back(), text);
    }
    return texts;
}

std::vector<QString> odd_texts_before(Connection& c, const char* table, const char* column, const QString& text)
{
    return odd_texts(c, table, column, "<", text);
}

std::vector<QString> misplaced_dates(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
                                     const char* table, const char* column)
{
    std::vector<QString> misplaced;
    // The comparison includes the end itself, while outside_end reads later texts with a strict
    // one, so no row is handed over twice. An odd text that still reads as a day on or before the
    // end is left out.
    for (QString& text : odd_texts(c, table, column, "<=", end_text))
        if (!on_or_before(memo.key(text), end)) misplaced.push_back(std::move(text));
    return misplaced;
}

void require_readable_check_dates(Connection& c, DateMemo& memo)
{
    // Each distinct odd text once, from the indexes of those texts: every other one reads.
    static const QString query =
        odd_dates_query("planned_checks", "due_date") + QStringLiteral(" UNION ALL ") + odd_dates_query("invoice_checks", "due_date");
    // UNION ALL does not merge the two tables, so a text found in both is checked twice, through
    // the same memo. The first unreadable one ends the check.
    Connection::Kept st = c.kept_query(query);
    while (st->executeStep())
        if (!memo.key(raw_text(*st, 0))) throw UserError(INVALID_DATE_MESSAGE);
}

std::vector<ExpenseReportRow> transfer_fee_expenses(Connection& c, const PeriodTexts& period)
{
    static const QString FEE = QStringLiteral("کارمزد انتقال وجه");
    static const QString OPERATING = expense_type::OPERATING;
    std::vector<ExpenseReportRow> rows;
    // The period is applied to the date's text only, so a caller that needs real days must check
    // each one, as managerial_profit_loss does. The account joined is the source of the transfer;
    // the destination appears only as a number in the details.
    Connection::Kept st = c.kept_query(
        QStringLiteral("SELECT t.id, t.fee_amount, t.transfer_date, t.notes, t.attachment_path,"
                       " t.destination_account_id, COALESCE(a.name, '')"
                       " FROM account_transfers t LEFT JOIN accounts a ON a.id = t.source_account_id"
                       " WHERE t.status = 'active' AND t.fee_amount > 0 AND t.transfer_date BETWEEN ?1 AND ?2"
                       " ORDER BY t.transfer_date, t.id"),
        period.from, period.to);
    // The id is negated so that it cannot equal a positive expense id: transfer 12 becomes -12.
    while (st->executeStep())
        rows.push_back({.expense = {.id = -sql::int64(*st, 0),
                                    .amount = sql::int64(*st, 1),
                                    .expense_date = sql::text(*st, 2),
                                    .description = FEE,
                                    .notes = sql::text(*st, 3),
                                    .attachment_path = sql::text(*st, 4),
                                    .accounting_type = OPERATING,
                                    .accounting_details = QStringLiteral("انتقال به حساب شماره ") +
                                                          QString::number(sql::int64(*st, 5)),
                                    .category_name = FEE,
                                    .account_name = sql::text(*st, 6)},
                        .is_transfer_fee = true});
    return rows;
}

QString expense_type_key(const QString& stored)
{
    return stored.isEmpty() ? UNCLASSIFIED_EXPENSE_TYPE : stored;
}

// A type that is not in the list gives false, even if it is unknown. The profit report then lists
// it as excluded, unless it is the unclassified type.
bool affects_profit(const QString& type_key)
{
    return PROFIT_LOSS_EXPENSE_TYPES().contains(type_key);
}

}  // namespace reports
