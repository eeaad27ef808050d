/*
 * Checks how initialize() posts journal entries for account movements and purchase invoices that
 * were stored before the ledger was set up. The fixture writes raw rows first and builds the
 * repository without initializing it, so the tests themselves choose when the first set-up runs.
 * They then read entry numbers, lines and descriptions back through the support helpers, or
 * compare the integrity report and row counts around repeated set-ups, a closed period, dropped
 * triggers and a set-up that fails halfway.
 */
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/accounts/account_store.h"

#include "app/infrastructure/sqlite_database.h"
#include "support/ledger_rows.h"
#include "support/store_rows.h"
#include "support/refusal.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A file written before the ledger existed: its rows carry no journal entry yet.
class LedgerBackfill : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = shared_store(QStringLiteral("older"));
        database->write([&](Connection& c) {
            cash = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
            // This has to stay the first movement inserted, because the first test looks its entry
            // up by the literal number AT-1-M, which contains row id 1. The spaces around the
            // description are there to be trimmed on posting.
            money_in = insert_movement_row(c, cash, 2'000'000, QStringLiteral("opening"), day("1403/01/01"), QStringLiteral(" موجودی "));
            money_out = insert_movement_row(c, cash, -300, QStringLiteral("owner_withdrawal"), day("1403/01/02"));
            // An amount of 0 has no side to debit or credit. It can only be stored here because
            // the ledger triggers are not installed yet; once they are, such an insert is refused.
            zero = insert_movement_row(c, cash, 0, QStringLiteral("sale"), day("1403/01/03"));
            invoice = insert_purchase_invoice_row(c, insert_company_row(c), QStringLiteral("F-9"), 12'000);
            // Runs after the movements are in, so initialize() meets history that belongs to an
            // account already switched off and must post it all the same.
            c.execute(QStringLiteral("UPDATE accounts SET is_active = 0 WHERE id = ?"), cash);
        });
        repository = std::make_shared<AccountingRepository>(database);
    }

    std::shared_ptr<Database> database;
    std::shared_ptr<AccountingRepository> repository;
    qint64 cash = 0;
    qint64 money_in = 0;
    qint64 money_out = 0;
    qint64 zero = 0;
    qint64 invoice = 0;
};

}  // namespace

TEST_F(LedgerBackfill, OlderMovementsAndSourcesArePostedUnderTheirFixedNumbersEvenOnAnInactiveAccount)
{
    repository->initialize();
    database->read([&](Connection& c) {
        EXPECT_EQ(source_entries(c, QStringLiteral("account_transaction"), money_in), QStringList{"AT-1-M|posted"});
        // Each line reads code:debit:credit:memo. The 2,000,000 received debits the account's own
        // code 11000001 and credits 3100; the memo stays empty although the entry itself has a
        // description.
        EXPECT_EQ(entry_lines(c, *posted_entry_id(c, QStringLiteral("account_transaction"), money_in)),
                  (QStringList{"11000001:2000000:0:", "3100:0:2000000:"}));
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT description FROM journal_entries WHERE journal_number = 'AT-1-M'")),
                  QStringLiteral("موجودی"));
        // Money out: the counter account's debit comes first.
        EXPECT_EQ(entry_lines(c, *posted_entry_id(c, QStringLiteral("account_transaction"), money_out)),
                  (QStringList{"3200:300:0:", "11000001:0:300:"}));
        EXPECT_TRUE(source_entries(c, QStringLiteral("account_transaction"), zero).isEmpty());
        // Invoices get a number built from the source type and row id, so the expected text
        // follows the id instead of a fixed literal.
        EXPECT_EQ(source_entries(c, QStringLiteral("purchase_invoice"), invoice),
                  QStringList{QStringLiteral("BF-purchase_invoice-%1|posted").arg(invoice)});
        // The lowest audit id carries the total 2000000, which shows that money_in was audited
        // before the withdrawal of 300 and the invoice of 12,000.
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT details FROM accounting_audit_log WHERE entity_type = 'journal_entry' "
                                                "ORDER BY id LIMIT 1")),
                  QStringLiteral("{\"total\":2000000}"));
    });
    const LedgerIntegrityReport report = repository->integrity_report();
    EXPECT_EQ(report.unmigrated_transactions, 0);  // the movement of 0 is not waiting for a mirror
    EXPECT_TRUE(report.ok);

    // A repeated initialize() must add nothing: the entry count is taken after the first set-up
    // and has to be unchanged after the second.
    const qint64 entries = database->read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries")); });
    repository->initialize();
    EXPECT_EQ(database->read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries")); }),
              entries);
}

TEST_F(LedgerBackfill, RowsInsideAClosedPeriodWaitUntilItIsReopened)
{
    repository->initialize();
    // A movement that lost its mirror while the trigger was missing, then its period was closed.
    database->write([&](Connection& c) {
        // With the insert trigger gone, the movement of 50 is stored without a journal entry. It
        // has to go in before the close, since a movement dated inside a closed period is refused.
        c.raw().exec("DROP TRIGGER ledger_after_transaction_insert");
        insert_movement_row(c, cash, 50, QStringLiteral("sale"), day("1403/02/10"));
    });
    const qint64 period =
        repository->close_period(QStringLiteral("اردیبهشت"), day("1403/02/01"), day("1403/02/31"), QStringLiteral("بستن"));
    // Set-up must get through without throwing, yet leave the row dated 1403/02/10 alone because
    // the closed range 02/01 to 02/31 covers it. The report then counts 1 unmigrated movement and
    // is not ok.
    repository->initialize();
    LedgerIntegrityReport report = repository->integrity_report();
    EXPECT_EQ(report.unmigrated_transactions, 1);
    EXPECT_FALSE(report.ok);

    repository->reopen_period(period, QStringLiteral("اصلاح"));
    // The report is read again only after another initialize(), which can now post the waiting row
    // because its period is open.
    repository->initialize();
    report = repository->integrity_report();
    EXPECT_EQ(report.unmigrated_transactions, 0);
    EXPECT_TRUE(report.ok);
}

// A set-up that left nothing unposted lets the next one skip the search only
// while the schema stands as it left it.
TEST_F(LedgerBackfill, RowsWrittenWhileTheTriggersWereAwayArePostedEvenAfterASettledSetUp)
{
    repository->initialize();
    // The second call finds nothing left to post and so reaches the settled state from which a
    // later set-up may skip its search.
    repository->initialize();
    qint64 movement = 0;
    qint64 later_invoice = 0;
    database->write([&](Connection& c) {
        QStringList definitions;
        for (const char* name : {"ledger_after_transaction_insert", "ledger_purchase_invoices_accrual_insert"}) {
            // The definition has to be read before the drop, because DROP TRIGGER also removes the
            // row from sqlite_master.
            definitions << *c.scalar_text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), name);
            c.raw().exec(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(name)).toStdString());
        }
        movement = insert_movement_row(c, cash, 70, QStringLiteral("sale"), day("1403/03/01"));
        later_invoice = insert_purchase_invoice_row(c, insert_company_row(c, QStringLiteral("پخش دیگر")), QStringLiteral("F-10"), 5'000);
        // From here the trigger texts equal the ones from before, so comparing definitions alone
        // would not reveal that two rows slipped in unposted.
        for (const QString& sql : definitions) c.raw().exec(sql.toStdString());  // put back word for word
    });
    repository->initialize();
    database->read([&](Connection& c) {
        EXPECT_EQ(source_entries(c, QStringLiteral("account_transaction"), movement),
                  QStringList{QStringLiteral("AT-%1-M|posted").arg(movement)});
        EXPECT_EQ(source_entries(c, QStringLiteral("purchase_invoice"), later_invoice),
                  QStringList{QStringLiteral("BF-purchase_invoice-%1|posted").arg(later_invoice)});
    });
    EXPECT_TRUE(repository->integrity_report().ok);
}

TEST_F(LedgerBackfill, AFailingSetUpLeavesTheFileAsItWas)
{
    database->write([](Connection& c) {
        // A stray chart row holding the code the first operational account needs.
        c.raw().exec("CREATE TABLE ledger_accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL UNIQUE, "
                     "name TEXT NOT NULL, account_type TEXT NOT NULL, parent_id INTEGER, operational_account_id INTEGER UNIQUE, "
                     "is_system INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL)");
        // The fixture's cash account has id 1 and therefore needs code 11000001. This row already
        // holds it, so the UNIQUE constraint on code makes set-up throw after it has begun its
        // work.
        c.execute(QStringLiteral("INSERT INTO ledger_accounts(code, name, account_type, created_at, updated_at) "
                                 "VALUES ('11000001', 'x', 'asset', 'x', 'x')"));
    });
    EXPECT_THROW(repository->initialize(), ConstraintError);
    database->read([](Connection& c) {
        // Set-up has to be all or nothing: the journal table must not exist afterwards, and the
        // chart must still hold just the stray row. An empty result from scalar_int means that no
        // such table was found.
        EXPECT_FALSE(c.scalar_int(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'journal_entries'")));
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM ledger_accounts")), 1);
    });
}

TEST_F(LedgerBackfill, ReconcilingAnOlderMovementOfZeroIsAUserErrorNotAnEngineError)
{
    repository->initialize();
    // The fixture left the account inactive; switching it on keeps that state from being the cause
    // of the refusal below.
    database->write([&](Connection& c) { c.execute(QStringLiteral("UPDATE accounts SET is_active = 1 WHERE id = ?"), cash); });
    // Changing the reconciled flag makes the update trigger post the movement anew, which is
    // impossible for 0. The store has to refuse first, with a readable message, before the engine
    // raises a constraint error.
    EXPECT_EQ(refusal_of([&] { database->accounts().set_transaction_reconciled(zero, true, QString()); }), QStringLiteral("گردش با مبلغ صفر قابل تطبیق نیست.")) << "reconciled a movement of 0";
    database->accounts().set_transaction_reconciled(money_in, true, QStringLiteral("صورتحساب"));
    // The two entries are the backfilled one, now reversed, and its replacement. The reversal
    // entry is stored under a source type of its own and is not counted.
    EXPECT_EQ(database->read([&](Connection& c) {
        return source_entries(c, QStringLiteral("account_transaction"), money_in).size();
    }),
              2);
}

TEST_F(LedgerBackfill, OnlyAnEmptyDescriptionFallsBackAndTheRestIsTrimmed)
{
    struct Case {
        QString stored;
        QString posted;
    };
    // Only a description of length zero gets the fixed text. Three spaces count as present and are
    // trimmed down to an empty string, while a padded word just loses its padding.
    const Case cases[] = {{QString(), QStringLiteral("گردش حساب")},
                          {QStringLiteral("   "), QString()},
                          {QStringLiteral(" فروش "), QStringLiteral("فروش")}};
    // Ids are collected in the order of cases, so index i below pairs a movement with its expected
    // text.
    std::vector<qint64> ids;
    database->write([&](Connection& c) {
        for (const Case& k : cases) ids.push_back(insert_movement_row(c, cash, 10, QStringLiteral("sale"), day("1403/01/05"), k.stored));
    });
    repository->initialize();
    database->read([&](Connection& c) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT description FROM journal_entries WHERE journal_number = ?"),
                                     QStringLiteral("AT-%1-M").arg(ids[i])),
                      cases[i].posted)
                << cases[i].stored.toStdString();
    });
}
