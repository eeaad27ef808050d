/*
 * Finds the span of dates the reports can cover by reading the oldest and newest readable business
 * dates from a fixed list of table columns. Each column is queried from its low end and, if that
 * gives a date, from its high end. The extremes are merged inside one read and returned as a pair
 * of date texts.
 */
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <optional>

namespace {

// The dated columns whose span the reports page offers; each has an index.
const char* const BOUND_COLUMNS[][2] = {{"daily_sales", "sale_date"},
                                        {"purchase_invoices", "invoice_date"},
                                        {"expenses", "expense_date"},
                                        {"account_transactions", "transaction_date"}};

// The first date of the column in that order that can be read; blank and unreadable texts skipped.
std::optional<LocalDateKey> edge_date(Connection& c, reports::DateMemo& memo, const char* table, const char* column,
                                      bool last)
{
    const QString col = sql::quote_identifier(QString::fromLatin1(column));
    // Ordering compares the stored texts, so the first one that parses is the edge date and the
    // loop can stop there. DISTINCT keeps a repeated unreadable text from being tried again.
    Connection::Kept st = c.kept_query(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE trim(%1) <> '' ORDER BY %1 %3")
                                           .arg(col, sql::quote_identifier(QString::fromLatin1(table)),
                                                last ? QStringLiteral("DESC") : QStringLiteral("ASC")));
    while (st->executeStep())
        if (const LocalDateKey* key = memo.key(sql::text(*st, 0))) return *key;
    return std::nullopt;
}

}  // namespace

DateBounds ReportStore::date_bounds() const
{
    // Taken once before the read, so the fallback and the final comparison use the same day.
    const LocalDateKey today = today_local_key();
    return read([&](Connection& c) {
        reports::DateMemo memo;
        std::optional<LocalDateKey> first, last;
        for (const auto& [table, column] : BOUND_COLUMNS) {
            const std::optional<LocalDateKey> low = edge_date(c, memo, table, column, false);
            // With no readable date from the low end there is none from the high end either, so
            // the second query is skipped.
            if (!low) continue;
            const std::optional<LocalDateKey> high = edge_date(c, memo, table, column, true);
            if (!first || *low < *first) first = low;
            if (!last || *high > *last) last = high;
        }
        // With no date in any column, the span is the current month so far: on day 17 it runs from
        // day 1 to day 17.
        if (!first) return DateBounds{local_key_text({today.year, today.month, 1}), local_key_text(today)};
        // The end is at least today, even when the newest stored date is older; a later stored
        // date extends it.
        return DateBounds{local_key_text(*first), local_key_text(std::max(*last, today))};
    });
}
