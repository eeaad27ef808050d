/*
 * Checks how settings are kept as text and turned back into usable values, and how the invoice due
 * settings are limited. store_raw writes rows directly, so reading can be tested on values that
 * saving would refuse. stored_row returns a value with its time stamp, so a rewrite with a new
 * time shows even if the value stays the same. Reading pulls a number into the range 1 to 90,
 * while saving refuses one outside it and leaves both rows as they were.
 */
#include "app/infrastructure/sqlite_database.h"

#include "app/core/clock.h"
#include "app/domain/records/settings_records.h"
#include "support/store_rows.h"
#include "support/refusal.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Deletes first, so the insert cannot meet an older row and an absent value leaves the key
// missing. The insert goes by column position: key, value, then updated_at, which gets a dummy
// text.
void store_raw(const Database& db, const char* key, const std::optional<QString>& value)
{
    db.write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM app_settings WHERE setting_key = ?"), key);
        if (value)
            c.execute(QStringLiteral("INSERT INTO app_settings VALUES (?, ?, 'x')"), key, *value);
    });
}

QString stored_row(const Database& db, const char* key)
{
    return db.read([&](Connection& c) {
        return c.scalar_text(QStringLiteral("SELECT setting_value || '@' || updated_at FROM app_settings WHERE setting_key = ?"), key)
            .value_or(QStringLiteral("<missing>"));
    });
}

}  // namespace

// Numbers are clamped, so 120 gives 90 and -4 gives 1, while abc or a missing row gives 7. Blanks
// around the number and a plus sign are accepted. The two 20-digit values do not fit in 64 bits,
// yet must end at 90 and 1 by their sign instead of falling back to 7.
TEST(InvoiceDueSettings, StoredDaysAreReadClampedOrDefaulted)
{
    const struct {
        std::optional<QString> stored;
        int days;
    } cases[] = {
        {QStringLiteral("120"), 90}, {QStringLiteral("0"), 1}, {QStringLiteral("-4"), 1},
        {QStringLiteral("abc"), 7},  {std::nullopt, 7},        {QStringLiteral("15"), 15},
        {QStringLiteral(" 12 "), 12}, {QStringLiteral("+30"), 30}, {QStringLiteral("7.5"), 7},
        {QStringLiteral("99999999999999999999"), 90}, {QStringLiteral("-99999999999999999999"), 1},
    };
    Database db = fresh_store(QStringLiteral("due-days"));
    for (const auto& c : cases) {
        store_raw(db, "invoice_due_alert_days", c.stored);
        EXPECT_EQ(db.invoice_due_settings().days, c.days) << c.stored.value_or(QStringLiteral("<missing>")).toStdString();
    }
}

// The flag is not read as a general truth value: the word true counts as off.
TEST(InvoiceDueSettings, OnlyTheTextOneOrAMissingFlagMeansEnabled)
{
    const struct {
        std::optional<QString> stored;
        bool enabled;
    } cases[] = {
        {QStringLiteral("1"), true}, {std::nullopt, true}, {QStringLiteral("0"), false},
        {QStringLiteral("true"), false}, {QStringLiteral(""), false},
    };
    Database db = fresh_store(QStringLiteral("due-flag"));
    for (const auto& c : cases) {
        store_raw(db, "invoice_due_alert_enabled", c.stored);
        EXPECT_EQ(db.invoice_due_settings().enabled, c.enabled) << c.stored.value_or(QStringLiteral("<missing>")).toStdString();
    }
}

TEST(InvoiceDueSettings, DaysOutsideOneToNinetyAreRefusedBeforeAnyWrite)
{
    Database db = fresh_store(QStringLiteral("due-save"));
    const QString enabled_before = stored_row(db, "invoice_due_alert_enabled");
    const QString days_before = stored_row(db, "invoice_due_alert_days");
    // 0 and 91 lie just outside the range. Each call also passes false for the flag, so writing
    // the flag before checking the days would show in the comparison below.
    for (qint64 days : {qint64(0), qint64(91), qint64(-1)}) {
        EXPECT_EQ(refusal_of([&] { db.save_invoice_due_settings(false, days); }), QStringLiteral("بازه هشدار باید بین ۱ تا ۹۰ روز باشد.")) << "saved " << days;
    }
    EXPECT_EQ(stored_row(db, "invoice_due_alert_enabled"), enabled_before);
    EXPECT_EQ(stored_row(db, "invoice_due_alert_days"), days_before);
}

TEST(InvoiceDueSettings, SavedBoundsReadBackWithOneTimeStamp)
{
    Database db = fresh_store(QStringLiteral("due-bounds"));
    // A fixed clock makes the stamp predictable, so both rows can be expected to carry the same
    // second. The empty function passed after saving lifts the override, which later code would
    // otherwise still see.
    set_clock_override([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 30, 5)); });
    db.save_invoice_due_settings(false, 90);
    set_clock_override({});
    EXPECT_EQ(stored_row(db, "invoice_due_alert_enabled"), QStringLiteral("0@2024-05-01T09:30:05"));
    EXPECT_EQ(stored_row(db, "invoice_due_alert_days"), QStringLiteral("90@2024-05-01T09:30:05"));
    db.save_invoice_due_settings(true, 1);
    const InvoiceDueSettings s = db.invoice_due_settings();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.days, 1);
}

// Booleans become 1 and 0, numbers their digits, and blanks around a text survive.
TEST(Settings, ValuesAreStoredAsTextAndMissingKeysGiveTheDefault)
{
    Database db = fresh_store(QStringLiteral("settings"));
    EXPECT_EQ(db.get_setting(QStringLiteral("nothing")), QString());
    EXPECT_EQ(db.get_setting(QStringLiteral("nothing"), QStringLiteral("d")), QStringLiteral("d"));
    db.set_setting(QStringLiteral("flag"), true);
    db.set_setting(QStringLiteral("off"), false);
    db.set_setting(QStringLiteral("count"), 15);
    db.set_setting(QStringLiteral("name"), QStringLiteral(" متن "));
    EXPECT_EQ(db.get_setting(QStringLiteral("flag")), QStringLiteral("1"));
    EXPECT_EQ(db.get_setting(QStringLiteral("off")), QStringLiteral("0"));
    EXPECT_EQ(db.get_setting(QStringLiteral("count")), QStringLiteral("15"));
    EXPECT_EQ(db.get_setting(QStringLiteral("name")), QStringLiteral(" متن "));
    db.set_setting(QStringLiteral("count"), 16);
    EXPECT_EQ(db.get_setting(QStringLiteral("count")), QStringLiteral("16"));
    // Setting a key again must replace its row; a second row for it would make this 2.
    EXPECT_EQ(db.read([](Connection& c) {
        return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE setting_key = 'count'"));
    }), 1);
}
