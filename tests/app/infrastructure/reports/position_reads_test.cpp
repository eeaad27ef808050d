// The cash and bank balances by a date come from the kept balances less the
// movements not on or before that date; edits, deletes and odd date texts included.
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

qint64 balance_of(const FinancialPosition& p, const QString& name)
{
    for (const PositionAccountRow& row : p.account_rows)
        if (row.name == name) return row.balance;
    ADD_FAILURE() << "no row";
    return 0;
}

TEST(PositionReads, BalancesByTheDateFollowEditsDeletesAndSkipDatesNotOnOrBeforeIt)
{
    Database db = fresh_store(QStringLiteral("position-reads"));
    {
        Connection c = db.connect();
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        insert_movement(c, cash, 1'000'000, jdate(1403, 6, 1));
        const qint64 edited = insert_movement(c, cash, 50'000, jdate(1403, 6, 2));
        const qint64 moved = insert_movement(c, cash, 300'000, jdate(1403, 6, 3));
        const qint64 deleted = insert_movement(c, cash, 4'000, jdate(1403, 6, 4));
        insert_movement(c, cash, 20'000, jdate(1403, 6, 16));
        insert_movement(c, cash, 7, QStringLiteral("2024-03-20"));  // Gregorian: after every Solar Hijri day
        insert_movement(c, cash, 8, QStringLiteral("۱۴۰۳/۰۱"));     // cannot be read
        c.execute(QStringLiteral("UPDATE account_transactions SET amount = 60000 WHERE id = ?"), edited);
        c.execute(QStringLiteral("UPDATE account_transactions SET transaction_date = ? WHERE id = ?"), jdate(1403, 7, 1),
                  moved);
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), deleted);
    }
    const std::pair<QString, qint64> cases[] = {
        {jdate(1403, 5, 31), 0},
        {jdate(1403, 6, 15), 1'060'000},
        {jdate(1403, 6, 30), 1'080'000},
        {jdate(1403, 7, 1), 1'380'000},
    };
    for (const auto& [as_of, balance] : cases)
        EXPECT_EQ(balance_of(db.reports().financial_position(as_of), QStringLiteral("صندوق")), balance) << qPrintable(as_of);
}

}  // namespace
