/*
 * Covers how announcements are read from a JSON feed and prepared for display. Missing fields get
 * defaults, a pending rule decides what still needs the user, links are filtered by scheme, and
 * timestamps become Jalali dates in Persian digits.
 */
#include "app/domain/announcements.h"

#include <QJsonArray>

#include <gtest/gtest.h>

TEST(Announcements, FeedDefaultsAndThePendingRule)
{
    const QJsonObject feed{{"ok", true},
                           {"announcements",
                            QJsonArray{QJsonObject{{"id", 3}, {"title", "t"}, {"link_label", ""}},
                                       QJsonObject{{"id", 4}, {"is_read", true}, {"requires_acknowledgement", true}},
                                       QJsonObject{{"id", 5}, {"is_read", true}, {"requires_acknowledgement", true},
                                                   {"is_acknowledged", true}},
                                       QJsonValue("not an object")}}};
    const std::vector<Announcement> list = announcements_of_feed(feed);
    // The string entry is skipped without failing the feed. The assertion stops the test before
    // the indexing below could run past the end.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].level, QStringLiteral("info"));
    EXPECT_EQ(list[0].level_label, QStringLiteral("اطلاعرسانی"));
    // The feed sends an empty label here, so empty text gets the default just as an absent field
    // would.
    EXPECT_EQ(list[0].link_label, QStringLiteral("مشاهده جزئیات"));
    EXPECT_TRUE(list[0].pending());
    EXPECT_TRUE(list[1].pending());  // read, but the confirmation is still owed
    EXPECT_FALSE(list[2].pending());
    // Entry 3 is unread and entry 4 lacks its acknowledgement; entry 5 has both, so two remain.
    EXPECT_EQ(pending_count(list), 2);
}

TEST(Announcements, LinksOpenOnlyForWebAddresses)
{
    // The scheme is compared without regard to case.
    for (const char* ok : {"https://example.com/a?b=1", "HTTP://example.com", "Https://example.com/x#y"})
        EXPECT_TRUE(is_openable_link(QString::fromUtf8(ok))) << ok;
    // Besides other schemes, a bare path, an address without a host and a host containing a space
    // are refused.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "JAVASCRIPT:alert(1)", "data:text/html,x",
                                "ftp://example.com", "/tmp/x.pdf", "https://", "https://exa mple.com", ""})
        EXPECT_FALSE(is_openable_link(QString::fromUtf8(refused))) << refused;
}

TEST(Announcements, TheDateIsJalaliInPersianDigits)
{
    EXPECT_EQ(announcement_date_text(QStringLiteral("2024-03-20T08:30:00+03:30")), QStringLiteral("۱۴۰۳/۰۱/۰۱"));
    EXPECT_EQ(announcement_date_text(QStringLiteral("2025-03-21")), QStringLiteral("۱۴۰۴/۰۱/۰۱"));
    // Text that holds no date shows a dash rather than the raw input.
    EXPECT_EQ(announcement_date_text(QStringLiteral("soon")), QStringLiteral("—"));
    EXPECT_EQ(announcement_date_text(QString()), QStringLiteral("—"));
}
