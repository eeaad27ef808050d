/*
 * Builds the container on stores in temporary folders and asks SQLite itself what the opening left
 * behind. The first test looks for the ledger table and triggers, the second opens a file twice
 * and compares the stored ledger mark with the live schema version, and the last passes no store
 * at all. Queries go through the container's own database, so they see the file after its set-up.
 */
#include "app/application/app_container.h"

#include "app/application/services/check_service.h"
#include "app/application/services/invoice_service.h"
#include "app/core/paths.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/test_environment.h"

#include <QDir>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

TEST(AppContainer, NewPharmacyFileGetsItsLedgerAndTheServicesShareOneInvoiceRepository)
{
    const QString path = make_temp_folder(QStringLiteral("container")) + QStringLiteral("/new.db");
    AppContainer container(std::make_shared<Database>(path), nullptr);
    const auto count = [&](const QString& sql) {
        return container.database->read([&](Connection& c) { return c.scalar_int(sql).value_or(0); });
    };
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'journal_entries'")), 1);
    // One trigger of each name group is enough, so adding more does not break the test.
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'ledger_%'")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'guard_%'")), 0);
    EXPECT_EQ(container.check_service->invoices(), container.invoice_service->invoices());
}

// A second opening of a file whose first one changed nothing since finds the
// ledger settled and skips the search through every row: nothing made after
// the ledger's set-up may move the schema on.
TEST(AppContainer, LeavesTheLedgerSettledAtTheSchemaItMade)
{
    const auto read_text = [](const Database& db, const QString& sql) {
        return db.read([&](Connection& c) { return c.scalar_text(sql).value_or(QString()); });
    };
    // As the composition root opens a pharmacy, and as a bare store is handed over.
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<Database>(const QString&)>>> openers = {
        {"whole opening", [](const QString& path) { return open_pharmacy_file(path); }},
        {"bare store", [](const QString& path) { return std::make_shared<Database>(path); }},
    };
    for (const auto& [name, open] : openers) {
        const QString path = make_temp_folder(QStringLiteral("container")) + QStringLiteral("/settled.db");
        // The container of the first pass is destroyed before the second pass opens the same file
        // again.
        for (int opening = 0; opening < 2; ++opening) {
            AppContainer container(open(path), nullptr);
            // SQLite raises schema_version with each schema change, so a table or trigger made
            // after the mark was stored leaves the two texts unequal. A missing mark reads as an
            // empty text and fails too.
            const QString schema = read_text(*container.database, QStringLiteral("PRAGMA schema_version"));
            const QString settled = read_text(*container.database, QStringLiteral("SELECT setting_value FROM app_settings "
                                                                                  "WHERE setting_key = 'ledger_backfill_settled_schema_version'"));
            EXPECT_EQ(settled, schema) << name << ", opening " << opening;
        }
    }
}

TEST(AppContainer, IsRefusedWithoutAStoreAndCreatesNoFile)
{
    EXPECT_THROW(AppContainer(nullptr, nullptr), std::invalid_argument);
    // The refusal must also not fall back on a default file in the data folder.
    EXPECT_FALSE(QFile::exists(QDir(DATA_ROOT()).filePath(QStringLiteral("pharmacy.db"))));
}
