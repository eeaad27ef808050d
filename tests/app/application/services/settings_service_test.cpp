/*
 * Shows that saving the invoice due settings depends on the session's role while reading them does
 * not. A viewer and an owner service share one new database, so a refused save and an accepted one
 * can both be judged by what that database holds afterwards.
 */
#include "app/application/services/settings_service.h"
#include "app/core/errors.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/catalog_builders.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsService, SavingNeedsTheSettingsRightAndReadingDoesNot)
{
    auto db = std::make_shared<Database>(make_temp_folder(QStringLiteral("settings-service")) + QStringLiteral("/p.db"));
    const SettingsService viewer(db, AccessGuard(std::make_shared<UserSession>(session_of(QStringLiteral("viewer")))));
    EXPECT_EQ(viewer.invoice_due_settings().days, 7);
    try {
        viewer.save_invoice_due_settings(false, 30);
        ADD_FAILURE() << "a viewer saved the settings";
    } catch (const PermissionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("شما اجازه انجام این کار را ندارید."));
    }
    // Read from the database itself: the refused save has not changed the stored flag.
    EXPECT_TRUE(db->invoice_due_settings().enabled);

    const SettingsService owner(db, AccessGuard(std::make_shared<UserSession>(session_of(QStringLiteral("owner")))));
    owner.save_invoice_due_settings(false, 30);
    EXPECT_FALSE(db->invoice_due_settings().enabled);
    EXPECT_EQ(db->invoice_due_settings().days, 30);
}

}  // namespace
