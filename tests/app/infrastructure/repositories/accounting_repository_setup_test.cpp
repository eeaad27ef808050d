/*
 * Checks how the ledger is set up inside a store: the system chart, the ledger accounts that
 * follow operational accounts, and the triggers that keep them in step. The tests change rows or
 * triggers with direct SQL, run the repository's initialize where a repeated set-up matters, and
 * read the tables and the schema back. Together they pin down that set-up can be repeated, what it
 * repairs, and what it leaves as found.
 */
#include "app/infrastructure/repositories/accounting_repository.h"

#include "app/infrastructure/sqlite_database.h"
#include "support/ledger_rows.h"
#include "support/store_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Rows come in id order, which is the order of insertion, so the test sees the chart as it was
// built. Ledger accounts tied to an operational account are left out. The last field joins two
// flags: 11 means a system account that is active.
QStringList chart_rows(Connection& c)
{
    SQLite::Statement st = c.query(QStringLiteral(
        "SELECT a.code, a.name, a.account_type, COALESCE(p.code, '') AS parent, a.is_system, a.is_active "
        "FROM ledger_accounts a LEFT JOIN ledger_accounts p ON p.id = a.parent_id "
        "WHERE a.operational_account_id IS NULL ORDER BY a.id"));
    QStringList out;
    while (st.executeStep())
        out << QStringLiteral("%1|%2|%3|%4|%5%6")
                   .arg(sql::text(st, "code"), sql::text(st, "name"), sql::text(st, "account_type"), sql::text(st, "parent"))
                   .arg(sql::int64(st, "is_system"))
                   .arg(sql::int64(st, "is_active"));
    return out;
}

// Adds up the rows of five ledger tables into one figure, so a set-up that posts or adds anything
// twice shows as a higher total.
qint64 ledger_row_count(Connection& c)
{
    qint64 total = 0;
    for (const char* table :
         {"ledger_accounts", "accounting_periods", "journal_entries", "journal_lines", "accounting_audit_log"})
        total += *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM ") + sql::quote_identifier(QString::fromLatin1(table)));
    return total;
}

}  // namespace

TEST(LedgerSetup, FreshFileReceivesTheSystemChartInOrder)
{
    FreshLedger s = fresh_ledger(QStringLiteral("chart"));
    s.database->read([](Connection& c) {
        EXPECT_EQ(chart_rows(c), (QStringList{
                                     "1000|داراییها|asset||11",
                                     "1100|وجوه نقد، بانک و کارتخوان|asset|1000|11",
                                     "1200|مطالبات بیمهها|asset|1000|11",
                                     "1300|داراییهای ثابت|asset|1000|11",
                                     "2000|بدهیها|liability||11",
                                     "2100|حسابهای پرداختنی شرکتهای پخش|liability|2000|11",
                                     "2200|اصل وامهای پرداختنی|liability|2000|11",
                                     "2300|مالیات پرداختنی|liability|2000|11",
                                     "3000|حقوق مالکانه|equity||11",
                                     "3100|سرمایه و مانده افتتاحیه|equity|3000|11",
                                     "3200|برداشت مالک و شرکا|equity|3000|11",
                                     "4000|درآمدها|revenue||11",
                                     "4100|فروش داروخانه|revenue|4000|11",
                                     "4200|سایر درآمدها|revenue|4000|11",
                                     "4300|تخفیف نقدی خرید|revenue|4000|11",
                                     "5000|هزینهها|expense||11",
                                     "5100|هزینههای عملیاتی|expense|5000|11",
                                     "5200|کارمزد بانکی و انتقال|expense|5000|11",
                                     "5300|جریمه و خسارت|expense|5000|11",
                                     "5400|سود و کارمزد وام|expense|5000|11",
                                     "5500|برگشت از فروش|expense|5000|11",
                                     "5600|هزینه مالیات|expense|5000|11",
                                     "5700|خرید دوره از شرکتهای پخش|expense|5000|11",
                                     "9999|حساب واسط کنترل انتقال|asset||11",
                                 }));
        // Set-up builds the chart but posts nothing while there are no movements or documents.
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries")), 0);
    });
}

// Nothing calls the repository between the changes and the checks, so the ledger account has to be
// kept up by the database itself while the accounts table is written.
TEST(LedgerSetup, OperationalAccountGetsItsLedgerAccountAndFollowsRenameAndDeactivation)
{
    FreshLedger s = fresh_ledger(QStringLiteral("operational"));
    s.database->write([](Connection& c) {
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
        // The query below names operational account 1 directly, so the id has to be checked first.
        ASSERT_EQ(cash, 1);
        auto row = [&] {
            return *c.scalar_text(QStringLiteral(
                "SELECT a.code || '|' || a.name || '|' || a.account_type || '|' || p.code || '|' || a.is_active "
                "FROM ledger_accounts a JOIN ledger_accounts p ON p.id = a.parent_id WHERE a.operational_account_id = 1"));
        };
        EXPECT_EQ(row(), QStringLiteral("11000001|صندوق اصلی|asset|1100|1"));
        c.execute(QStringLiteral("UPDATE accounts SET name = 'صندوق شعبه', is_active = 0 WHERE id = 1"));
        // The rename and the cleared active flag reach the ledger row at once, while its code,
        // type and parent stay as they were.
        EXPECT_EQ(row(), QStringLiteral("11000001|صندوق شعبه|asset|1100|0"));
    });
}

TEST(LedgerSetup, CodesPadTheAccountIdToSixDigitsAndKeepLongerIds)
{
    // Starts from a store on which the test has not yet run the ledger set-up, so both accounts
    // exist before their ledger accounts do.
    auto database = shared_store(QStringLiteral("codes"));
    database->write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO accounts(id, name, account_type, created_at, updated_at) "
                                 "VALUES (7, 'الف', 'bank', 'x', 'x'), (1234567, 'ب', 'cash', 'x', 'x')"));
    });
    AccountingRepository(database).initialize();  // accounts older than the ledger: the set-up adds them
    database->read([](Connection& c) {
        // The code is 11 followed by the id padded to six digits: 7 becomes 000007 and gives
        // 11000007.
        EXPECT_EQ(c.scalar_text(QStringLiteral("SELECT code FROM ledger_accounts WHERE operational_account_id = 7")).value(),
                  QStringLiteral("11000007"));
        // An id of seven digits is neither cut nor padded: 11 followed by 1234567 gives 111234567.
        // Cutting it to six digits could make two accounts share a code.
        EXPECT_EQ(
            c.scalar_text(QStringLiteral("SELECT code FROM ledger_accounts WHERE operational_account_id = 1234567")).value(),
            QStringLiteral("111234567"));
    });
}

TEST(LedgerSetup, SecondSetUpChangesNoRowCountAndNoSchemaObject)
{
    FreshLedger s = fresh_ledger(QStringLiteral("twice"));
    // A movement and an invoice are stored first, so that a second set-up has existing postings it
    // could wrongly repeat.
    s.database->write([](Connection& c) {
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
        insert_movement_row(c, cash, 2'000'000, QStringLiteral("opening"));
        insert_purchase_invoice_row(c, insert_company_row(c), QStringLiteral("F-1"), 500);
    });
    auto snapshot = [&] {
        return s.database->read([](Connection& c) {
            // SQLite raises schema_version with every schema change. Dropping a trigger and
            // creating it again with the same text would leave the object count alone but still
            // show here.
            return std::pair{ledger_row_count(c), *c.scalar_int(QStringLiteral("PRAGMA schema_version"))};
        });
    };
    const auto before = snapshot();
    s.repository->initialize();
    EXPECT_EQ(snapshot(), before);
}

// Set-up owns the name, type and parent of a system account, but whether it is active is left to
// the user, so the flag must survive.
TEST(LedgerSetup, HandEditedSystemAccountGetsNameTypeAndParentBackButKeepsItsInactiveFlag)
{
    FreshLedger s = fresh_ledger(QStringLiteral("restore"));
    s.database->write([](Connection& c) {
        c.execute(QStringLiteral("UPDATE ledger_accounts SET name = 'x', account_type = 'revenue', parent_id = NULL, "
                                 "is_active = 0 WHERE code = '5200'"));
    });
    s.repository->initialize();
    s.database->read([](Connection& c) {
        // The inner join gives a row only if the parent link, set to NULL above, has been
        // restored.
        EXPECT_EQ(*c.scalar_text(QStringLiteral(
                      "SELECT a.name || '|' || a.account_type || '|' || p.code || '|' || a.is_active FROM ledger_accounts a "
                      "JOIN ledger_accounts p ON p.id = a.parent_id WHERE a.code = '5200'")),
                  QStringLiteral("کارمزد بانکی و انتقال|expense|5000|0"));
    });
}

// The two kinds of trigger are treated differently on a repeated set-up: an accrual trigger with a
// changed definition is rebuilt, while a movement trigger that exists under its name is left
// alone, whatever its body.
TEST(LedgerSetup, ChangedAccrualTriggerIsReplacedButAMovementTriggerKeepsItsDefinition)
{
    FreshLedger s = fresh_ledger(QStringLiteral("definitions"));
    // A valid trigger whose body does nothing. It takes the real name but never mentions
    // journal_entries, so the stored SQL shows whether it was replaced.
    const QString stale = QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN SELECT 1; END");
    s.database->write([&](Connection& c) {
        c.raw().exec("DROP TRIGGER ledger_purchase_invoices_accrual_insert");
        c.raw().exec(stale.arg(QStringLiteral("ledger_purchase_invoices_accrual_insert"), QStringLiteral("purchase_invoices"))
                         .toStdString());
        c.raw().exec("DROP TRIGGER ledger_after_transaction_insert");
        c.raw().exec(stale.arg(QStringLiteral("ledger_after_transaction_insert"), QStringLiteral("account_transactions"))
                         .toStdString());
    });
    s.repository->initialize();
    s.database->read([](Connection& c) {
        const QString sql_of_accrual =
            *c.scalar_text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ledger_purchase_invoices_accrual_insert'"));
        EXPECT_TRUE(sql_of_accrual.contains(QStringLiteral("journal_entries")));
        const QString sql_of_mirror =
            *c.scalar_text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ledger_after_transaction_insert'"));
        // The do-nothing body is still in place, so set-up did not touch this trigger.
        EXPECT_FALSE(sql_of_mirror.contains(QStringLiteral("journal_entries")));
    });
}

TEST(LedgerSetup, EveryLedgerTriggerNameStartsWithLedgerOrGuard)
{
    FreshLedger s = fresh_ledger(QStringLiteral("names"));
    s.database->read([](Connection& c) {
        // An underscore matches any single character in LIKE, so it is escaped to stand for
        // itself. The sum is 31; a ledger trigger named outside both prefixes would fall out of
        // the count, and a new one has to be added to it.
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                               "(name LIKE 'ledger\\_%' ESCAPE '\\' OR name LIKE 'guard\\_%' ESCAPE '\\')")),
                  2 + 4 + 9 + 16);
    });
}
