/*
 * Covers the parts of the update code that need no server: comparing versions, naming the
 * platform, deciding whether a cached release still counts, and reading the file size. The cache
 * tests write text straight into a settings file and hand the same QSettings to an UpdateManager,
 * so they see both what it returns and what it leaves stored. Reading the cache is not passive:
 * cached_mandatory() also deletes an entry that no longer qualifies.
 */
#include "app/updates/update_manager.h"

#include "support/test_environment.h"

#include <QJsonDocument>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {
std::unique_ptr<QSettings> fresh_settings(const QString& name)
{
    return std::make_unique<QSettings>(make_temp_folder(name) + QStringLiteral("/settings.ini"), QSettings::IniFormat);
}

// Gives the bare release object, without the "ok" and "update" envelope of a service answer,
// because that is the form the cache holds.
QString release_text(const QString& version, bool mandatory)
{
    QJsonObject release{{QStringLiteral("version"), version}, {QStringLiteral("mandatory"), mandatory},
                        {QStringLiteral("title"), QStringLiteral("نسخه تازه")}};
    return QString::fromUtf8(QJsonDocument(release).toJson(QJsonDocument::Compact));
}
}  // namespace

TEST(VersionNumbers, ReadAsFourWholeNumbersComparedAsNumbers)
{
    ASSERT_TRUE(parse_version(QStringLiteral("1.2")));
    EXPECT_EQ(*parse_version(QStringLiteral("1.2")), *parse_version(QStringLiteral("1.2.0.0")));
    EXPECT_EQ(*parse_version(QStringLiteral("1.2.3.4.5")), *parse_version(QStringLiteral("1.2.3.4")));
    // Compared as text, "1.1.10" would sort before "1.1.2"; as numbers, 10 is greater than 2.
    EXPECT_TRUE(version_newer(QStringLiteral("1.1.10"), QStringLiteral("1.1.2")));
    EXPECT_FALSE(version_newer(QStringLiteral("1.1.2"), QStringLiteral("1.1.10")));
    EXPECT_FALSE(version_newer(QStringLiteral("1.1.2"), QStringLiteral("1.1.2")));
    // Suffixes, empty parts, blanks, signs and Persian digits are all refused rather than
    // repaired, and so is a part too large for a 64-bit integer.
    for (const char* unreadable : {"1.2.0-beta", "1..2", "", "1.2.", " 1.2", "+1.2", "۱.۲", "99999999999999999999.1"})
        EXPECT_FALSE(parse_version(QString::fromUtf8(unreadable))) << unreadable;
}

TEST(UpdatePlatform, WindowsOnlyOnWindowsElseMacos)
{
    EXPECT_EQ(UpdateManager::platform_code_for(QStringLiteral("Windows")), QStringLiteral("windows"));
    EXPECT_EQ(UpdateManager::platform_code_for(QStringLiteral("WINDOWS")), QStringLiteral("windows"));
    // Any system name other than Windows falls to "macos", Linux included, so the code has just
    // two values here.
    EXPECT_EQ(UpdateManager::platform_code_for(QStringLiteral("Linux")), QStringLiteral("macos"));
    EXPECT_EQ(UpdateManager::platform_code_for(QStringLiteral("debian")), QStringLiteral("macos"));
#ifdef Q_OS_LINUX
    EXPECT_EQ(UpdateManager::platform_code(), QStringLiteral("macos"));
#endif
}

// Against the running 1.1.2: newer mandatory releases stay, everything else goes.
TEST(CachedMandatoryRelease, KeptOnlyWhileMandatoryAndNewer)
{
    struct Case {
        QString stored;
        bool given;
    };
    // 2.0-rc1 would be newer, but its version cannot be read, so it is dropped. "mandatory" must
    // be a real boolean: the string "true" does not count.
    const Case cases[] = {
        {release_text(QStringLiteral("1.1.10"), true), true},
        {release_text(QStringLiteral("1.2"), true), true},
        {release_text(QStringLiteral("1.1.2"), true), false},
        {release_text(QStringLiteral("1.1.1"), true), false},
        {release_text(QStringLiteral("2.0-rc1"), true), false},
        {release_text(QStringLiteral("1.2"), false), false},
        {QStringLiteral("{\"mandatory\":true}"), false},
        {QStringLiteral("{\"version\":\"1.3\",\"mandatory\":\"true\"}"), false},
        {QStringLiteral("[1,2]"), false},
        {QStringLiteral("not json"), false},
    };
    for (const Case& c : cases) {
        auto settings = fresh_settings(QStringLiteral("cache"));
        settings->setValue(MANDATORY_RELEASE_KEY, c.stored);
        UpdateManager manager(QStringLiteral("https://127.0.0.1:1"), QStringLiteral("t"), 6.0, settings.get());
        const auto release = manager.cached_mandatory();
        EXPECT_EQ(release.has_value(), c.given) << c.stored.toStdString();
        // The key must vanish together with the result, so a rejected entry is not judged again at
        // the next start.
        EXPECT_EQ(settings->contains(MANDATORY_RELEASE_KEY), c.given) << c.stored.toStdString();
        if (release) {
            EXPECT_EQ(release->title(), QStringLiteral("نسخه تازه"));
        }
    }
    // With no entry at all the result is empty too, and neither address nor token is needed to
    // read the cache.
    auto empty = fresh_settings(QStringLiteral("cache-empty"));
    EXPECT_FALSE(UpdateManager(QString(), QString(), 6.0, empty.get()).cached_mandatory());
}

TEST(UpdateCheck, WithoutAddressOrTokenSendsNothingAndKeepsTheCache)
{
    auto settings = fresh_settings(QStringLiteral("no-context"));
    const QString stored = release_text(QStringLiteral("1.2"), true);
    settings->setValue(MANDATORY_RELEASE_KEY, stored);
    // A closed port would throw a connection failure if anything were sent.
    EXPECT_FALSE(UpdateManager(QString(), QStringLiteral("t"), 6.0, settings.get()).check());
    EXPECT_FALSE(UpdateManager(QStringLiteral("https://127.0.0.1:1"), QString(), 6.0, settings.get()).check());
    // No answer was received, so nothing may be concluded about the release; treating this like a
    // null update would have removed it.
    EXPECT_EQ(settings->value(MANDATORY_RELEASE_KEY).toString(), stored);
}

TEST(ReleaseInfoFields, SizeIsAPositiveWholeNumberOrZero)
{
    const auto size_of = [](const QJsonValue& v) {
        return ReleaseInfo::from_json(QJsonObject{{QStringLiteral("file_size"), v}}).file_size();
    };
    EXPECT_EQ(size_of(52428800), 52428800);
    EXPECT_EQ(size_of(0), 0);
    EXPECT_EQ(size_of(-5), 0);
    // A fraction is not rounded, and the numeric string below is not converted; both give 0, the
    // same as a missing size.
    EXPECT_EQ(size_of(1.5), 0);
    EXPECT_EQ(size_of(QStringLiteral("100")), 0);
    EXPECT_EQ(ReleaseInfo{}.file_size(), 0);
}
