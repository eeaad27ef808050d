// Each day's movement sums are kept by triggers and must always equal the
// movements' own sums by date text, whatever writes them.

#include "app/infrastructure/sqlite_database.h"
#include "support/purchase_builders.h"
#include "support/store_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Each day becomes one string, so two whole tables compare as lists and a mismatch shows the day
// at fault. Ordering by the date text puts both queries' rows in the same sequence. Days with no
// movement must have no row here, since the grouped query cannot produce one.
const char* const KEPT = "SELECT transaction_date || ':' || moves || ':' || counted || ':' || inflow || ':' || outflow"
                         " FROM movement_day_figures ORDER BY transaction_date";

// The same worked out from the movements as a report reads them.
const char* const FROM_MOVEMENTS =
    "SELECT transaction_date || ':' || COUNT(*) || ':' || SUM(counted) || ':' || SUM(CASE WHEN counted AND a > 0 THEN a ELSE 0 END)"
    " || ':' || SUM(CASE WHEN counted AND a < 0 THEN -a ELSE 0 END) FROM (SELECT transaction_date, amount AS a,"
    " entry_kind NOT IN ('internal_transfer_in', 'internal_transfer_out') AS counted FROM account_transactions)"
    " GROUP BY transaction_date ORDER BY transaction_date";

// Takes the first column only, so a query must join what it wants compared into one text.
QStringList rows_of(const Database& db, const char* query)
{
    return db.read([&](Connection& c) {
        QStringList rows;
        SQLite::Statement st = c.query(QString::fromUtf8(query));
        while (st.executeStep()) rows << QString::fromUtf8(st.getColumn(0).getText());
        return rows;
    });
}

// Inserts straight into the table, so no store method can bring the day figures up to date; only
// the triggers can.
void add(const Database& db, qint64 account, qint64 amount, const char* kind, const char* date)
{
    db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date,"
                                 " created_at) VALUES (?, ?, ?, ?, '2024-01-01T00:00:00')"),
                  account, amount, kind, date);
    });
}

}  // namespace

TEST(MovementDayFigures, FollowEveryMovementWrittenAndAreWorkedOutAnewWhenMissing)
{
    const QString path = fresh_store_path(QStringLiteral("movement-days"));
    // Held by pointer so the test can close the file and open it again on the same path; each
    // reset comes first, so the old connection is gone before the new one opens.
    auto db = std::make_unique<Database>(path);
    const qint64 cash = add_account(*db, QStringLiteral("صندوق"), "cash", 5'000);
    const qint64 bank = add_account(*db, QStringLiteral("بانک"), "bank", 0);
    add(*db, cash, 700, "sale", "۱۴۰۳/۰۲/۰۱");
    add(*db, cash, -200, "expense", "۱۴۰۳/۰۲/۰۱");
    // Transfers count as moves but not in the sums: the three movements added for this day give 3
    // moves, 2 counted, inflow 700 and outflow 200.
    add(*db, cash, -300, "internal_transfer_out", "۱۴۰۳/۰۲/۰۱");
    add(*db, bank, 300, "internal_transfer_in", "۱۴۰۳/۰۲/۰۲");
    add(*db, bank, 900, "sale", "۱۴۰۳/۰۲/۰۳");
    const QStringList after_inserts = rows_of(*db, FROM_MOVEMENTS);
    EXPECT_EQ(rows_of(*db, KEPT), after_inserts);
    // A lower bound, since the opening amount may bring a day of its own besides the three dates
    // written above.
    EXPECT_GE(after_inserts.size(), 3);

    db->write([&](Connection& c) {
        // A day moved, a kind changed into and out of a transfer, an amount changed, a day emptied.
        c.execute(QStringLiteral("UPDATE account_transactions SET transaction_date = '۱۴۰۳/۰۲/۰۴' WHERE amount = 900"));
        // The 300 on its day goes from uncounted to counted, so inflow there rises from 0 to 300
        // with moves still 1.
        c.execute(QStringLiteral("UPDATE account_transactions SET entry_kind = 'sale' WHERE entry_kind = 'internal_transfer_in'"));
        // The reverse case: the first day keeps 3 moves, but counted falls from 2 to 1 and outflow
        // from 200 to 0.
        c.execute(QStringLiteral("UPDATE account_transactions SET entry_kind = 'internal_transfer_out' WHERE amount = -200"));
        c.execute(QStringLiteral("UPDATE account_transactions SET amount = 650 WHERE amount = 700"));
        // Touches every row but no summed column, so the figures must come out unchanged.
        c.execute(QStringLiteral("UPDATE account_transactions SET description = 'x'"));
    });
    EXPECT_EQ(rows_of(*db, KEPT), rows_of(*db, FROM_MOVEMENTS));
    // Without this, updates that matched no row would let the comparison above pass.
    EXPECT_NE(rows_of(*db, KEPT), after_inserts);
    db->write([&](Connection& c) {
        // Only the moved 900 has this date, so the day's kept row must vanish, not stay behind
        // with zeros.
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE transaction_date = '۱۴۰۳/۰۲/۰۴'"));
    });
    EXPECT_EQ(rows_of(*db, KEPT), rows_of(*db, FROM_MOVEMENTS));
    EXPECT_FALSE(rows_of(*db, KEPT).join(u' ').contains(QStringLiteral("۱۴۰۳/۰۲/۰۴")));

    // Written while a trigger was away, or lost with their table: the next opening works them out anew.
    db->write([&](Connection& c) { c.raw().exec("DROP TRIGGER kept_movement_days_insert"); });
    // With the insert trigger gone, this 40 reaches the movements but not the kept figures until
    // the file is reopened.
    add(*db, bank, 40, "sale", "۱۴۰۳/۰۲/۰۵");
    db.reset();
    db = std::make_unique<Database>(path);
    EXPECT_EQ(rows_of(*db, KEPT), rows_of(*db, FROM_MOVEMENTS));
    db->write([&](Connection& c) { c.raw().exec("DROP TABLE movement_day_figures"); });
    db.reset();
    db = std::make_unique<Database>(path);
    EXPECT_EQ(rows_of(*db, KEPT), rows_of(*db, FROM_MOVEMENTS));
    // Shows that after the rebuild the triggers follow new writes again, not just that the old
    // sums were restored.
    add(*db, cash, -10, "expense", "۱۴۰۳/۰۲/۰۶");
    EXPECT_EQ(rows_of(*db, KEPT), rows_of(*db, FROM_MOVEMENTS));
}
