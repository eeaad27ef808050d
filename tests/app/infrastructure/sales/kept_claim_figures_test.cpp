// What each insurance claim has received is kept by triggers: it must match
// the receipts after every write, edit and delete, and come back at opening
// when a trigger or a row was lost.
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Turns the first three columns of each row into "x:y:z", read as integers. Queries passed here
// must therefore select three numeric columns, which is why the callers pad with a literal 0 and
// use the length of an insurer's name in place of the name. Row order is part of the result, so
// queries returning several rows need an ORDER BY.
QStringList rows_of(const Database& db, const QString& query)
{
    return db.read([&](Connection& c) {
        QStringList rows;
        SQLite::Statement st = c.query(query);
        while (st.executeStep()) rows << QStringLiteral("%1:%2:%3").arg(sql::int64(st, 0)).arg(sql::int64(st, 1)).arg(sql::int64(st, 2));
        return rows;
    });
}

// Each claim's amount and receipts, then each insurer's sum of what its claims owe (none below nothing),
// then how many claims owe and how much in all.
QStringList kept(const Database& db)
{
    // Insurer and total rows that stand at zero are left out, so a leftover zero row doesn't count
    // as a difference from the recomputed list. Claim rows have no such filter.
    return rows_of(db, QStringLiteral("SELECT receivable_id, amount, received FROM insurance_claim_figures"
                                      " ORDER BY receivable_id")) +
           rows_of(db, QStringLiteral("SELECT length(insurer_name), owing, 0 FROM insurance_insurer_figures"
                                      " WHERE owing <> 0 ORDER BY insurer_name")) +
           rows_of(db, QStringLiteral("SELECT owing_count, owing, 0 FROM insurance_claim_totals"
                                      " WHERE owing_count <> 0 OR owing <> 0"));
}

// Recomputes the same three sections from the claims and receipts themselves, giving the tests
// something independent to compare the kept figures with. COALESCE is needed because SUM over no
// receipts is NULL, not 0.
QStringList from_rows(const Database& db)
{
    const QString claims = QStringLiteral(
        "SELECT r.id, r.insurer_name, r.amount, COALESCE((SELECT SUM(p.amount) FROM insurance_receipts p"
        " WHERE p.receivable_id = r.id), 0) AS received FROM insurance_receivables r");
    // An overpaid claim must not reduce what others owe: with 2,000 claimed and 2,500 received,
    // MAX turns -500 into 0 for the insurer, and the totals query drops the claim altogether. Its
    // HAVING removes the single row an aggregate returns even when nothing matches.
    return rows_of(db, QStringLiteral("SELECT id, amount, received FROM (%1) ORDER BY id").arg(claims)) +
           rows_of(db, QStringLiteral("SELECT length(insurer_name), SUM(MAX(0, amount - received)) AS owing, 0 FROM (%1)"
                                      " GROUP BY insurer_name HAVING owing <> 0 ORDER BY insurer_name")
                           .arg(claims)) +
           rows_of(db, QStringLiteral("SELECT COUNT(*), SUM(amount - received), 0 FROM (%1) WHERE amount > received"
                                      " HAVING COUNT(*) > 0")
                           .arg(claims));
}

class KeptClaimFiguresTest : public ::testing::Test {
protected:
    // The path is kept so that a test can reopen the same file. It must stay declared before db,
    // which is initialized from it.
    QString path = fresh_store_path(QStringLiteral("kept-claims"));
    std::shared_ptr<Database> db = std::make_shared<Database>(path);
    qint64 bank = 0, sale = 0, a = 0, b = 0;

    void SetUp() override
    {
        db->write([&](Connection& c) {
            bank = insert_account_row(c, QStringLiteral("بانک ملت"), QStringLiteral("bank"));
            sale = insert_sale(c, {.date = jdate(1403, 2, 1), .insurance = 5'000});
            a = insert_claim(c, sale, QStringLiteral("سلامت"), 3'000);
            b = insert_claim(c, sale, QStringLiteral("ارتش"), 2'000);
        });
    }

    // Writes plain SQL without going through a store, so only the triggers can keep the figures in
    // step.
    void run_sql(const QString& statement) const
    {
        db->write([&](Connection& c) { c.execute(statement); });
    }
};

TEST_F(KeptClaimFiguresTest, FollowEveryWriteEditAndDeleteOfClaimsAndReceipts)
{
    qint64 first = 0;
    db->write([&](Connection& c) {
        first = insert_claim_receipt(c, a, 1'000, jdate(1403, 2, 5), bank);
        insert_claim_receipt(c, a, 500, jdate(1403, 2, 6), bank);
        insert_claim_receipt(c, b, 2'500, jdate(1403, 2, 7), bank);
    });
    EXPECT_EQ(kept(*db), from_rows(*db)) << "receipts";
    // The claim received beyond its amount owes nothing, not less than nothing.
    EXPECT_EQ(kept(*db), (QStringList{QStringLiteral("%1:3000:1500").arg(a), QStringLiteral("%1:2000:2500").arg(b),
                                      QStringLiteral("5:1500:0"), QStringLiteral("1:1500:0")}));
    // The receipt of 1,000 leaves claim a and arrives at b as 700. Claim a has then received 500,
    // and b 3,200 of its 2,000, so both claims must be adjusted by one update.
    run_sql(QStringLiteral("UPDATE insurance_receipts SET amount = 700, receivable_id = %1 WHERE id = %2").arg(b).arg(first));
    run_sql(QStringLiteral("UPDATE insurance_receivables SET amount = 4000 WHERE id = %1").arg(a));
    EXPECT_EQ(kept(*db), from_rows(*db)) << "a receipt moved and changed, a claim changed";
    // Both claims now belong to one insurer. Claim a owes 4,000 - 500 = 3,500 and b's surplus of
    // 1,200 must not be set against it, so the insurer's sum is 3,500 and not 2,300.
    run_sql(QStringLiteral("UPDATE insurance_receivables SET insurer_name = 'ارتش' WHERE id = %1").arg(a));
    EXPECT_EQ(kept(*db), from_rows(*db)) << "a claim moved to another insurer";
    run_sql(QStringLiteral("DELETE FROM insurance_receipts WHERE receivable_id = %1").arg(a));
    EXPECT_EQ(kept(*db), from_rows(*db)) << "receipts deleted";
    // An empty result needs the claim rows gone, not just set to zero.
    run_sql(QStringLiteral("DELETE FROM daily_sales WHERE id = %1").arg(sale));
    EXPECT_EQ(kept(*db), QStringList()) << "the sale deleted with its claims and their receipts";
}

TEST_F(KeptClaimFiguresTest, OpeningRebuildsThemWhenATriggerATableOrTheNewestRowIsMissing)
{
    db->write([&](Connection& c) { insert_claim_receipt(c, a, 1'000, jdate(1403, 2, 5), bank); });
    run_sql(QStringLiteral("DROP TRIGGER kept_claims_receipt_insert"));
    db->write([&](Connection& c) { insert_claim_receipt(c, b, 600, jdate(1403, 2, 5), bank); });
    // Proves the 600 really went uncounted. Without this, the equality after reopening could hold
    // with nothing rebuilt.
    EXPECT_NE(kept(*db), from_rows(*db));
    // Lets go of the open database before the same file is opened again, since opening is what
    // triggers the rebuild.
    db.reset();
    db = std::make_shared<Database>(path);
    EXPECT_EQ(kept(*db), from_rows(*db)) << "after a lost trigger";

    // Claim b was inserted last, so this removes the newest row.
    run_sql(QStringLiteral("DELETE FROM insurance_claim_figures WHERE receivable_id = %1").arg(b));
    db.reset();
    db = std::make_shared<Database>(path);
    EXPECT_EQ(kept(*db), from_rows(*db)) << "after a lost row";

    run_sql(QStringLiteral("DROP TABLE insurance_claim_totals"));
    db.reset();
    db = std::make_shared<Database>(path);
    EXPECT_EQ(kept(*db), from_rows(*db)) << "after the lost totals";
    // The earlier checks show that the figures were rebuilt. This one inserts another receipt
    // after the last opening to show that the dropped trigger works again.
    db->write([&](Connection& c) { insert_claim_receipt(c, b, 400, jdate(1403, 2, 6), bank); });
    EXPECT_EQ(kept(*db), from_rows(*db)) << "the trigger is back";
}

}  // namespace
