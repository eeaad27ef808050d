// The reads by date look only at the rows whose date text is odd; every other
// text must read as the day it spells, and the reads must reach those rows
// through their indexes.
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"
#include "app/infrastructure/sqlite_database.h"
#include "app/infrastructure/sqlite_database_schema.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// Applies the store's own SQL condition to a one-row subselect whose column is v, so a text can be
// tested without a stored row. A query that gives no value becomes -1 and counts as odd.
bool odd(Connection& c, const QString& text)
{
    static const QString query =
        QStringLiteral("SELECT %1 FROM (SELECT ? AS v)").arg(schema::odd_date_condition(QStringLiteral("v")));
    return c.scalar_int(query, text).value_or(-1) != 0;
}

TEST(OddDates, EveryTextNotOddReadsAsTheDayItSpellsAndOnlyEsfandThirtyOfTheDaysIsOdd)
{
    Database db = fresh_store(QStringLiteral("odd-dates"));
    Connection c = db.connect();
    reports::DateMemo memo;
    for (const int year : {1000, 1375, 1399, 1403, 1404, 1899}) {
        // Months 0 and 13 and days 0 and 32 are no calendar days, so each year gives 14 × 33 = 462
        // texts, real and impossible ones mixed.
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day) {
                const QString text = jdate(year, month, day);
                const LocalDateKey* key = memo.key(text);
                SCOPED_TRACE(text.toStdString());
                if (!odd(c, text)) {
                    // Ends the test on a null key, before the next line dereferences it.
                    ASSERT_NE(key, nullptr);
                    EXPECT_EQ(*key, (LocalDateKey{year, month, day}));
                } else {
                    // An odd text must be unreadable or the thirtieth of the twelfth month;
                    // marking another real day odd fails here.
                    EXPECT_TRUE(!key || (month == 12 && day == 30));
                }
            }
    }
    const char* const others[] = {"", "2024-03-20", "1403/01/01", "۱۴۰۳/۰۱", "۱۴۰۳-۰۱-۰۱", " ۱۴۰۳/۰۱/۰۱",
                                  "۱۴۰۳/۰۱/۰۱ ", "۱۹۰۳/۰۱/۰۱", "۰۹۹۹/۰۱/۰۱", "۱۴۰۳/۱/۰۱"};
    for (const char* text : others) EXPECT_TRUE(odd(c, QString::fromUtf8(text))) << text;
}

// The store's own form is read without the memo: it must give the memo's day
// for every text it reads, and read every text that is not odd.
TEST(OddDates, ThePlainReadingGivesTheMemosDayAndReadsEveryTextNotOdd)
{
    Database db = fresh_store(QStringLiteral("plain-dates"));
    Connection c = db.connect();
    // plain_date_key takes a view of bytes, so the UTF-8 copy needs a name that outlives the call.
    auto plain = [](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        return reports::plain_date_key(std::string_view(utf8.constData(), size_t(utf8.size())));
    };
    for (int year = 900; year <= 1999; ++year) {
        reports::DateMemo memo;
        // The loops make 1100 × 462 = 508,200 texts, so the SQL runs for 15 years: the eleven
        // multiples of 97 from 970 to 1940 and the four named.
        const bool compared_with_sql = year % 97 == 0 || year == 1000 || year == 1403 || year == 1899 || year == 1900;
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day) {
                const QString text = jdate(year, month, day);
                const std::optional<LocalDateKey> key = plain(text);
                if (key) {
                    const LocalDateKey* read = memo.key(text);
                    ASSERT_NE(read, nullptr) << text.toStdString();
                    ASSERT_EQ(*read, *key) << text.toStdString();
                }
                if (compared_with_sql) {
                    // Checked both ways: a text read though odd fails, and so does one refused
                    // though not odd.
                    ASSERT_EQ(key.has_value(), !odd(c, text)) << text.toStdString();
                }
            }
    }
    // The last text, 1403/12/30, is a real day of a leap year, yet the plain reading must still
    // refuse it.
    const char* const others[] = {"", "2024-03-20", "1403/01/01", "۱۴۰۳/۰۱", "۱۴۰۳-۰۱-۰۱", " ۱۴۰۳/۰۱/۰۱",
                                  "۱۴۰۳/۰۱/۰۱ ", "۱۹۰۳/۰۱/۰۱", "۰۹۹۹/۰۱/۰۱", "۱۴۰۳/۱/۰۱", "۱۴۰۳/۱۲/۳۰"};
    for (const char* text : others) EXPECT_FALSE(plain(QString::fromUtf8(text))) << text;
}

TEST(OddDates, TheReadsOfOddTextsUseTheirIndexes)
{
    Database db = fresh_store(QStringLiteral("odd-date-plans"));
    const std::pair<const char*, const char*> columns[] = {
        {"account_transactions", "transaction_date"}, {"purchase_invoices", "invoice_date"},
        {"invoice_payments", "payment_date"},         {"planned_checks", "due_date"},
        {"invoice_checks", "due_date"},               {"planned_checks", "clearance_date"},
        {"invoice_checks", "clearance_date"},         {"insurance_receipts", "receipt_date"},
        {"daily_sales", "sale_date"},                 {"insurance_receivables", "due_date"}};
    for (const auto& [table, column] : columns) {
        const QString plan = db.read([&](Connection& c) {
            // The added bound makes the planner weigh the odd condition together with a date
            // range. The parameter can stay unbound, since EXPLAIN QUERY PLAN describes the query
            // without running it.
            SQLite::Statement st = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + reports::odd_dates_query(table, column) +
                                           QStringLiteral(" AND %1 <= ?").arg(QLatin1String(column)));
            QString detail;
            while (st.executeStep()) detail += sql::text(st, "detail");
            return detail;
        });
        // SQLite names the chosen index in the plan's detail, so a scan of the bare table lacks
        // this part of the name.
        EXPECT_TRUE(plan.contains(QLatin1String("_odd_"))) << table << "." << column << ": " << plan.toStdString();
    }
}

}  // namespace
