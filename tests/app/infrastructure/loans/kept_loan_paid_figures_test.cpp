// What each loan's payments have paid is kept by triggers: it must match the
// payments after every write, edit and delete, and come back at opening when a
// trigger or a row was lost.
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Runs a query with three integer columns and renders each row as "id:principal:interest". The
// order is the query's own, so queries meant for comparison need the same ORDER BY.
QStringList loan_rows_of(const Database& db, const QString& query)
{
    return db.read([&](Connection& c) {
        QStringList rows;
        SQLite::Statement st = c.query(query);
        while (st.executeStep()) rows << QStringLiteral("%1:%2:%3").arg(sql::int64(st, 0)).arg(sql::int64(st, 1)).arg(sql::int64(st, 2));
        return rows;
    });
}

// Each loan's kept principal and interest paid (none kept counts as nothing paid).
QStringList kept_paid(const Database& db)
{
    // Starts from loans, so a loan without a kept row still shows, as 0:0. A kept row whose loan
    // is gone would not show here; kept_paid_rows is what catches that.
    return loan_rows_of(db, QStringLiteral("SELECT l.id, COALESCE(k.principal_paid, 0), COALESCE(k.interest_paid, 0) FROM loans l"
                                      " LEFT JOIN loan_paid_figures k ON k.loan_id = l.id ORDER BY l.id"));
}

// The reference side: sums the payments afresh, for the same loans in the same order as kept_paid.
// SUM over no payments is NULL, hence the COALESCE to 0.
QStringList paid_from_rows(const Database& db)
{
    return loan_rows_of(db, QStringLiteral("SELECT l.id, COALESCE(SUM(p.principal_amount), 0), COALESCE(SUM(p.interest_amount), 0)"
                                      " FROM loans l LEFT JOIN loan_payments p ON p.loan_id = l.id GROUP BY l.id ORDER BY l.id"));
}

// Falls back to -1 when the query gives no value, which no expected count can equal.
qint64 kept_paid_rows(const Database& db)
{
    return db.read([](Connection& c) { return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM loan_paid_figures")).value_or(-1); });
}

// Two loans, a and b, received into one bank account, with no payments yet. The path is kept
// beside the database so that a test can close the file and open it again; it is declared first
// because db is initialised from it.
class KeptLoanPaidFiguresTest : public ::testing::Test {
protected:
    QString path = fresh_store_path(QStringLiteral("kept-loans"));
    std::shared_ptr<Database> db = std::make_shared<Database>(path);
    qint64 bank = 0, a = 0, b = 0;

    void SetUp() override
    {
        db->write([&](Connection& c) {
            bank = insert_account_row(c, QStringLiteral("بانک ملت"), QStringLiteral("bank"));
            a = insert_loan(c, QStringLiteral("بانک ملت"), jdate(1402, 1, 10), 10'000, 1'000, bank);
            b = insert_loan(c, QStringLiteral("بانک سپه"), jdate(1402, 3, 1), 6'000, 600, bank);
        });
    }

    void run_sql(const QString& statement) const
    {
        db->write([&](Connection& c) { c.execute(statement); });
    }
};

// Takes the kept figures through each kind of change and compares them with fresh sums after every
// step. Loan a goes from 4000:350 to 4500:150 with the edit, to 2000:150 when the payment moves
// away, and to 0:0 when its payments go; loan b rises from 1000:100 to 3500:100 with the moved
// payment.
TEST_F(KeptLoanPaidFiguresTest, FollowEveryWriteEditAndDeleteOfPayments)
{
    qint64 first = 0;
    db->write([&](Connection& c) {
        first = insert_loan_payment(c, a, std::nullopt, jdate(1402, 2, 10), 2'000, 200, bank);
        insert_loan_payment(c, a, std::nullopt, jdate(1402, 3, 10), 2'000, 150, bank);
        insert_loan_payment(c, b, std::nullopt, jdate(1402, 4, 1), 1'000, 100, bank);
    });
    // Fixed numbers once, so the later comparisons do not rest on two queries that could be wrong
    // in the same way.
    EXPECT_EQ(kept_paid(*db), (QStringList{QStringLiteral("%1:4000:350").arg(a), QStringLiteral("%1:1000:100").arg(b)}));
    run_sql(QStringLiteral("UPDATE loan_payments SET principal_amount = 2500, interest_amount = 0 WHERE id = %1").arg(first));
    EXPECT_EQ(kept_paid(*db), paid_from_rows(*db)) << "a payment changed";
    // A move has to change two loans at once: 2500 leaves a and is added to b.
    run_sql(QStringLiteral("UPDATE loan_payments SET loan_id = %1 WHERE id = %2").arg(b).arg(first));
    EXPECT_EQ(kept_paid(*db), paid_from_rows(*db)) << "a payment moved to another loan";
    run_sql(QStringLiteral("UPDATE loan_payments SET payment_date = '%1' WHERE id = %2").arg(jdate(1402, 5, 1)).arg(first));
    EXPECT_EQ(kept_paid(*db), paid_from_rows(*db)) << "a payment's date changed";
    run_sql(QStringLiteral("DELETE FROM loan_payments WHERE loan_id = %1").arg(a));
    EXPECT_EQ(kept_paid(*db), paid_from_rows(*db)) << "payments deleted";
    run_sql(QStringLiteral("DELETE FROM loans WHERE id = %1").arg(b));
    EXPECT_EQ(kept_paid(*db), paid_from_rows(*db)) << "a loan deleted with its payments";
    // Loan a keeps its row although its payments are gone, so one row remains.
    EXPECT_EQ(kept_paid_rows(*db), 1) << "the deleted loan keeps no row";
}

// Breaks the kept figures in two ways, by a lost trigger and by a lost row, and expects each
// opening to bring them back from the payments.
TEST_F(KeptLoanPaidFiguresTest, OpeningRebuildsThemWhenATriggerOrTheNewestRowIsMissing)
{
    db->write([&](Connection& c) { insert_loan_payment(c, a, std::nullopt, jdate(1402, 2, 10), 2'000, 200, bank); });
    run_sql(QStringLiteral("DROP TRIGGER kept_loan_paid_payment_insert"));
    db->write([&](Connection& c) { insert_loan_payment(c, a, std::nullopt, jdate(1402, 3, 10), 1'000, 100, bank); });
    // Shows that the damage is real before the repair is tested: the second payment went
    // uncounted, so a is kept at 2000:200 while its payments sum to 3000:300.
    EXPECT_NE(kept_paid(*db), paid_from_rows(*db));
    // Lets go of the old database before the new one is made; assigning straight away would open
    // the file a second time while the first was still open.
    db.reset();
    db = std::make_shared<Database>(path);
    EXPECT_EQ(kept_paid(*db), paid_from_rows(*db)) << "after a lost trigger";

    db->write([&](Connection& c) { insert_loan_payment(c, b, std::nullopt, jdate(1402, 4, 1), 700, 70, bank); });
    // Loan b now reads as 0:0 although 700:70 was paid on it. This time the triggers are intact
    // and just the row is missing.
    run_sql(QStringLiteral("DELETE FROM loan_paid_figures WHERE loan_id = %1").arg(b));
    db.reset();
    db = std::make_shared<Database>(path);
    EXPECT_EQ(kept_paid(*db), paid_from_rows(*db)) << "after a lost row";
    // The new payment must add to the rebuilt row: 700 + 300 and 70 + 30 give 1000:100.
    db->write([&](Connection& c) { insert_loan_payment(c, b, std::nullopt, jdate(1402, 5, 1), 300, 30, bank); });
    EXPECT_EQ(kept_paid(*db), paid_from_rows(*db)) << "the trigger is back";
}

}  // namespace
