/*
 * Exercises the accounting service on a fresh store: setup of the ledger, closing and reopening
 * periods, posting and reversing entries, and the names left in the audit trail. Services for
 * different roles share one repository, so a period closed by the owner is the one the viewer
 * reads and the accountant reopens. Ledger account ids are looked up by code because journal lines
 * take ids.
 */
#include "app/application/services/accounting_service.h"

#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/ledger_rows.h"
#include "support/store_rows.h"

#include "support/catalog_builders.h"

#include <gtest/gtest.h>

namespace {

struct ServiceStore {
    std::shared_ptr<Database> database;
    std::shared_ptr<AccountingRepository> repository;
};

// The repository holds the same database that is returned beside it, so a test can query rows
// behind the service's back.
ServiceStore plain_store(const QString& name)
{
    auto database = shared_store(name);
    return {database, std::make_shared<AccountingRepository>(database)};
}

}  // namespace

TEST(AccountingService, BuildingItSetsTheLedgerUpAndANullRepositoryIsRefused)
{
    ServiceStore s = plain_store(QStringLiteral("service"));
    const AccountingService service(s.repository, owner_guard());
    // Nothing is inserted by the test, so the 24 accounts come from setting up the store and
    // building the service.
    EXPECT_EQ(service.accounts().size(), 24u);
    EXPECT_TRUE(service.integrity().ok);
    EXPECT_THROW(AccountingService(nullptr, owner_guard()), std::invalid_argument);
}

TEST(AccountingService, AViewOnlyRoleReadsThePeriodsAndTheAccountantChangesThem)
{
    ServiceStore s = plain_store(QStringLiteral("viewer"));
    const AccountingService owner(s.repository, owner_guard());
    const qint64 period = owner.close_period(QStringLiteral("بهار"), day("1403/01/01"), day("1403/03/31"), QStringLiteral("بستن"));
    const AccountingService viewer(s.repository, guard_of(QStringLiteral("viewer")));
    const qint64 fees = s.database->read([](Connection& c) { return ledger_account_id(c, QStringLiteral("5200")); });
    const qint64 capital = s.database->read([](Connection& c) { return ledger_account_id(c, QStringLiteral("3100")); });
    // Two lines of 5 on opposite sides, so the entry balances.
    const std::vector<JournalLine> lines = {JournalLine(fees, 5, 0), JournalLine(capital, 0, 5)};

    EXPECT_EQ(viewer.periods().size(), 1u);
    EXPECT_EQ(viewer.periods()[0].status, QStringLiteral("closed"));

    const AccountingService accountant(s.repository, guard_of(QStringLiteral("accountant")));
    accountant.reopen_period(period, QStringLiteral("بازبینی"));
    const qint64 entry = accountant.post(day("1403/05/01"), QStringLiteral("کارمزد"), lines);
    EXPECT_EQ(accountant.entry(entry)->journal_number, QStringLiteral("SJ-1403-000001"));
    // A reversal is an entry of its own with a later id; the original stays, hence two entries
    // below.
    EXPECT_GT(accountant.reverse(entry, day("1403/05/02"), QStringLiteral("اشتباه")), entry);
    EXPECT_EQ(accountant.entries().size(), 2u);
}

TEST(AccountingService, TheSignedInUserIsTheAuthorOfEntriesAndPeriods)
{
    ServiceStore s = plain_store(QStringLiteral("actor"));
    s.database->set_current_actor(QStringLiteral("مریم"));
    // The guard shares ownership of the session, which therefore outlives this statement.
    const AccountingService service(s.repository, AccessGuard(std::make_shared<const UserSession>(
                                                      session_of(QStringLiteral("manager"), QStringLiteral("مریم")))));
    const qint64 period = service.close_period(QStringLiteral("بهار"), day("1403/01/01"), day("1403/03/31"), QStringLiteral("بستن"));
    service.reopen_period(period, QStringLiteral("بازبینی"));
    const qint64 fees = s.database->read([](Connection& c) { return ledger_account_id(c, QStringLiteral("5200")); });
    const qint64 capital = s.database->read([](Connection& c) { return ledger_account_id(c, QStringLiteral("3100")); });
    const qint64 entry = service.post(day("1403/05/01"), QStringLiteral("کارمزد"), {JournalLine(fees, 5, 0), JournalLine(capital, 0, 5)});
    s.database->read([&](Connection& c) {
        // The expected row reads table, row id, action, actor, joined by colons.
        EXPECT_TRUE(audit_rows(c).contains(QStringLiteral("accounting_periods:%1:created:مریم").arg(period)));
        // The action is streamed into the failure message, since the three checks share one line
        // of code.
        for (const char* action : {"closed", "reopened", "posted"})
            EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT actor FROM accounting_audit_log WHERE action = ?"),
                                     QString::fromLatin1(action)),
                      QStringLiteral("مریم"))
                << action;
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT created_by FROM journal_entries WHERE id = ?"), entry),
                  QStringLiteral("مریم"));
    });
}
