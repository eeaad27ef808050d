// Hostile pharmacy and user names through the catalog: kept as given, never
// able to reach the SQL around them, and a login made of SQL finds nobody.
#include "app/domain/records/catalog_records.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "support/catalog_builders.h"
#include "support/hostile_text.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// Each text goes through three fields of a new pharmacy and must come back unchanged, without
// being trimmed, escaped or cut.
TEST(CatalogHostileText, PharmacyNamesAndDetailsAreKeptAsGiven)
{
    const PharmacyRepository pharmacies(fresh_catalog_path());
    // A new catalog already holds a pharmacy, so the final count is measured from here and not
    // from zero.
    const size_t before = pharmacies.list(true).size();
    int serial = 0;
    for (const QString& text : HOSTILE_TEXTS()) {
        const qint64 id = pharmacies.create(PharmacyValues{.name = text,
                                                           .code = QStringLiteral("PH-%1").arg(++serial),
                                                           .manager_name = text,
                                                           .address = text});
        const Pharmacy stored = *pharmacies.get(id);
        EXPECT_EQ(stored.name, text);
        EXPECT_EQ(stored.manager_name, text);
        EXPECT_EQ(stored.address, text);
        // The file's name never comes from the text.
        const QFileInfo file(pharmacies.database_path(id));
        EXPECT_TRUE(file.exists());
        // The slash added to the root keeps a sibling folder whose name merely begins with the
        // root's name from passing.
        EXPECT_TRUE(file.absoluteFilePath().startsWith(QFileInfo(pharmacies.data_root()).absoluteFilePath() + '/'));
    }
    // One row more for each text shows that none of them removed or added rows.
    EXPECT_EQ(pharmacies.list(true).size(), before + size_t(HOSTILE_TEXTS().size()));
}

TEST(CatalogHostileText, UserNamesAreKeptAndASqlLoginFindsNobody)
{
    const QString catalog = fresh_catalog_path();
    const PharmacyRepository pharmacies(catalog);
    const UserRepository users(catalog);
    // The only account with the owner role; the logins and the count at the end refer to it.
    users.create(QStringLiteral("owner"), QStringLiteral("مالک"), QStringLiteral("secret-1"), QStringLiteral("owner"),
                 true, {});
    int serial = 0;
    for (const QString& text : HOSTILE_TEXTS()) {
        const qint64 id = users.create(QStringLiteral("user%1").arg(++serial), text, QStringLiteral("pass-1"),
                                       QStringLiteral("cashier"), false, {});
        EXPECT_EQ(users.get(id)->full_name, text);
    }
    for (const QString& attempt : {QStringLiteral("' OR '1'='1"), QStringLiteral("owner' --"),
                                   QStringLiteral("owner'; UPDATE app_users SET role = 'owner'; --")}) {
        // The SQL is tried as user name and password together, then as the password of a user who
        // exists.
        EXPECT_FALSE(users.authenticate(attempt, attempt).has_value()) << attempt.toStdString();
        EXPECT_FALSE(users.authenticate(QStringLiteral("owner"), attempt).has_value()) << attempt.toStdString();
    }
    // Every other user was created as a cashier, so a count above 1 would mean the UPDATE in the
    // third attempt had run.
    int owners = 0;
    for (const AppUser& user : users.list()) owners += user.role == QStringLiteral("owner");
    EXPECT_EQ(owners, 1);
    // The owner's real password still works, so the failed logins changed nothing about that
    // account.
    EXPECT_TRUE(users.authenticate(QStringLiteral("owner"), QStringLiteral("secret-1")).has_value());
}
