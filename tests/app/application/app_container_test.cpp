#include "app/application/app_container.h"

#include "app/application/services/check_service.h"
#include "app/application/services/invoice_service.h"
#include "app/core/paths.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/test_environment.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(AppContainer, NewPharmacyFileGetsItsLedgerAndTheServicesShareOneInvoiceRepository)
{
    const QString path = make_temp_folder(QStringLiteral("container")) + QStringLiteral("/new.db");
    AppContainer container(std::make_shared<Database>(path), nullptr);
    const auto count = [&](const QString& sql) {
        return container.database->read([&](Connection& c) { return c.scalar_int(sql).value_or(0); });
    };
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'journal_entries'")), 1);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'ledger_%'")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'guard_%'")), 0);
    EXPECT_EQ(container.check_service->invoices(), container.invoice_service->invoices());
}

TEST(AppContainer, IsRefusedWithoutAStoreAndCreatesNoFile)
{
    EXPECT_THROW(AppContainer(nullptr, nullptr), std::invalid_argument);
    EXPECT_FALSE(QFile::exists(QDir(DATA_ROOT()).filePath(QStringLiteral("pharmacy.db"))));
}
