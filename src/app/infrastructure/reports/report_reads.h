#pragma once
// Reads and small helpers shared by the report operations, on the caller's connection.

#include "app/core/local_dates.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/store/int_rows.h"
#include "app/infrastructure/store/shared_texts.h"
#include "app/infrastructure/store/sqlite_connection.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ExpenseReportRow;

namespace reports {

// The texts a period's ends compare with in SQL; stored dates are canonical.
struct PeriodTexts {
    QString from;
    QString to;
};
PeriodTexts period_texts(const PeriodKeys& period);

// The days of a period: a date text's day when it lies in the period, else none.
struct PeriodDays {
    DateMemo& memo;
    const PeriodKeys& period;

    const LocalDateKey* operator()(std::string_view text) const
    {
        const LocalDateKey* key = memo.key(text);
        return in_period(key, period) ? key : nullptr;
    }
};

// Whether a period holds every row of a table, and how many rows it reads: the
// two columns of `query`, given the period's ends as ?1 and ?2.
struct PeriodHold {
    bool every = false;
    qint64 count = 0;
};
PeriodHold period_hold(Connection& c, const char* query, const PeriodTexts& texts);

// A text column's UTF-8 bytes, valid until the statement steps on.
std::string_view raw_text(const SQLite::Statement& st, int column);

// A read's rows: by an index on the kept statement, or, for a long pass over
// every row in stored order, on the engine's own calls (IntRows), where a
// column of the wrapper costs several times as much. Texts, when given, are
// bound to ?1 and ?2.
class PeriodRows {
public:
    PeriodRows(Connection& c, const QString& query, bool long_pass, const PeriodTexts* texts = nullptr);

    bool next() { return m_raw ? m_raw->next() : (*m_kept)->executeStep(); }
    qint64 operator[](int column) const;
    bool is_null(int column) const;
    // The column's UTF-8 bytes, valid until the next step; empty for NULL.
    std::string_view text(int column) const;

private:
    std::optional<IntRows> m_raw;
    std::optional<Connection::Kept> m_kept;
};

using ::TextMemo;

// Account and company names by id, read once so that many rows share them.
QHash<qint64, QString> account_names(Connection& c);
QHash<qint64, QString> company_names(Connection& c);
QHash<qint64, QString> expense_category_names(Connection& c);

// The distinct texts of the table's date column that are odd (odd_date_condition),
// from its index of them; a condition on the column may follow with " AND ".
QString odd_dates_query(const char* table, const char* column);

// The distinct odd texts of a date column before a text, in text order, one
// seek of its index of odd texts a text.
std::vector<QString> odd_texts_before(Connection& c, const char* table, const char* column, const QString& text);

// The texts of a dated column that compare on or before the end but are not a
// day on or before it: of its odd texts, few or none, those up to the end's.
std::vector<QString> misplaced_dates(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
                                     const char* table, const char* column);

// Rows of (id, amount) whose condition ends with their date column, and that
// column; `exact` is the same rows for one date text, when an index serves
// those better than the one the range of dates is kept to.
struct DatedRows {
    const char* rows;
    const char* table;
    const char* column;
    const char* exact = nullptr;
};

// Each row whose date is not on or before the end: dated (by text) after it,
// or a text that compares before it but does not read as such a day.
template <class Each>
void outside_end(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
                 const DatedRows& source, Each each)
{
    const QString rows = QString::fromUtf8(source.rows);
    auto take = [&](Connection::Kept& st) {
        while (st->executeStep()) each(sql::int64(*st, 0), sql::int64(*st, 1));
    };
    Connection::Kept after = c.kept_query(rows + QStringLiteral(" > ?"), end_text);
    take(after);
    const QString exact = source.exact ? QString::fromUtf8(source.exact) : rows;
    for (const QString& text : misplaced_dates(c, memo, end, end_text, source.table, source.column)) {
        Connection::Kept st = c.kept_query(exact + QStringLiteral(" = ?"), text);
        take(st);
    }
}

// Fails with the date message when an issued cheque's due date cannot be read.
void require_readable_check_dates(Connection& c, DateMemo& memo);

// The fee of every active transfer dated (by text) in the period, shaped as an
// operating expense with the transfer's id negated.
std::vector<ExpenseReportRow> transfer_fee_expenses(Connection& c, const PeriodTexts& period);

// Expense type helpers: an empty type counts as "unclassified".
QString expense_type_key(const QString& stored);
bool affects_profit(const QString& type_key);

// Values by id: a plain table over the span of the ids (a book's lie close
// together), a hash for ids outside it, so each of many lookups costs the
// same however many rows there are.
template <class T>
class ById {
public:
    explicit ById(T blank = T{}) : m_blank(blank) {}

    // Plain room for the ids from low to high, when they span fewer than `widest`.
    void span(qint64 low, qint64 high, quint64 widest)
    {
        // Unsigned, so that ids far apart do not overflow the difference.
        if (high < low || quint64(high) - quint64(low) >= widest) return;
        m_low = low;
        m_slots.assign(size_t(quint64(high) - quint64(low) + 1), m_blank);
    }

    T& operator[](qint64 id)
    {
        return in_span(id) ? m_slots[size_t(quint64(id) - quint64(m_low))] : m_others.try_emplace(id, m_blank).first->second;
    }

    // The blank for an id without a value.
    T value(qint64 id) const
    {
        if (in_span(id)) return m_slots[size_t(quint64(id) - quint64(m_low))];
        auto it = m_others.find(id);
        return it == m_others.end() ? m_blank : it->second;
    }

private:
    bool in_span(qint64 id) const { return id >= m_low && quint64(id) - quint64(m_low) < m_slots.size(); }

    T m_blank;
    qint64 m_low = 0;
    std::vector<T> m_slots;
    std::unordered_map<qint64, T> m_others;
};

}  // namespace reports
