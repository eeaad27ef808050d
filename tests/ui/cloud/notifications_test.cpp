/*
 * Checks the notifications dialog alone and then together with the bell in the main window. The
 * dialog tests build announcements in memory and inspect labels, buttons and signals. The bell
 * tests let a real window poll a local HTTPS server, whose routed answers are swapped midway to
 * move the badge, the tooltip and the dialog from one state to the next. Since the bell learns of
 * changes only through answers, those tests wait on a condition before they compare. The last test
 * renders the screens to image files.
 */
#include "app/application/pharmacy_opener.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "ui/cloud/notifications_dialog.h"

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/device_identity.h"
#include "app/infrastructure/cloud/notification_api_client.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "support/tls_test_server.h"
#include "ui/shell/main_window.h"
#include "ui/shell/notification_bell.h"
#include "ui/widgets/ui_seams.h"
#include "ui/shell/app_startup.h"
#include "support/test_environment.h"

#include "support/catalog_builders.h"
#include <QDir>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// The fixed start date is what the date check relies on: 20 March 2024 is shown as 1403/01/01 in
// the Persian calendar.
Announcement announcement(qint64 id, bool read = false, const QString& level = QStringLiteral("info"))
{
    Announcement a;
    a.id = id;
    a.title = QStringLiteral("اطلاعیه %1").arg(id);
    a.body = QStringLiteral("متن اطلاعیه");
    a.level = level;
    a.starts_at = QStringLiteral("2024-03-20T08:30:00Z");
    a.is_read = read;
    return a;
}

// Uses isVisibleTo(&root) because several dialogs here are never shown, and isVisible() would be
// false for each of their labels. Labels hidden explicitly within the root are still left out.
QStringList texts_of(QWidget& root, const char* object_name)
{
    QStringList out;
    for (QLabel* label : root.findChildren<QLabel*>(QString::fromLatin1(object_name)))
        if (label->isVisibleTo(&root)) out << label->text();
    return out;
}

// Matches the whole text, so a button whose caption changes, say to its busy text, is no longer
// found under the old one.
QList<QPushButton*> buttons_named(QWidget& root, const QString& text)
{
    QList<QPushButton*> out;
    for (QPushButton* b : root.findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(&root)) out << b;
    return out;
}

// Callers should ask again after each change to the list, as a rebuilt dialog may have replaced
// the cards.
QList<ClickableNotificationCard*> cards_of(QWidget& root)
{
    QList<ClickableNotificationCard*> out;
    for (auto* card : root.findChildren<ClickableNotificationCard*>())
        if (card->isVisibleTo(&root)) out << card;
    return out;
}

// The unread count is passed separately and need not match the array, which lets a test claim 150
// unread with a single announcement.
QByteArray feed_json(const QJsonArray& announcements, int unread)
{
    return QJsonDocument(QJsonObject{{"ok", true}, {"announcements", announcements}, {"unread_count", unread}})
        .toJson(QJsonDocument::Compact);
}

// Unlike the in-memory helper, the start time here carries no zone suffix.
QJsonObject announcement_json(qint64 id, const QString& level, bool read)
{
    return {{"id", id}, {"title", QStringLiteral("عنوان %1").arg(id)}, {"body", "متن"}, {"level", level},
            {"starts_at", "2024-03-20T08:30:00"}, {"is_read", read}};
}
}  // namespace

TEST(NotificationsDialog, AnEmptyListSaysSo)
{
    NotificationsDialog dialog({});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("اعلانها"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("notificationsDialog"));
    EXPECT_GE(dialog.minimumWidth(), 650);
    EXPECT_GE(dialog.minimumHeight(), 620);
    // Comparing with a one-element list also proves that the label is visible exactly once.
    EXPECT_EQ(texts_of(dialog, "notificationEmpty"), QStringList{QStringLiteral("اعلانی برای نمایش وجود ندارد.")});
    EXPECT_EQ(texts_of(dialog, "pageSubtitle"), QStringList{QStringLiteral("همه اعلانها خوانده شدهاند")});
}

TEST(NotificationsDialog, CardsShowServiceTextLiterallyAndPendingOnesInFull)
{
    Announcement markup = announcement(1);
    markup.title = QStringLiteral("<b>x</b>");
    markup.body = QStringLiteral("<a href='https://e.example'>link</a>");
    // Already read, but it asks for an acknowledgement that was not given, so it still counts as
    // pending and gets a full card.
    Announcement confirm = announcement(2, true, QStringLiteral("warning"));
    confirm.requires_acknowledgement = true;
    const Announcement read = announcement(3, true);
    // Parsed from JSON without a level, to show that the parser falls back to info.
    const Announcement plain = announcement_from_json(QJsonObject{{"id", 4}, {"title", "بی سطح"}, {"is_read", false}});
    NotificationsDialog dialog({markup, confirm, read, plain});

    // Three of the four count as unread: markup, confirm and plain. Only the third announcement is
    // settled.
    EXPECT_EQ(texts_of(dialog, "pageSubtitle"), QStringList{QStringLiteral("۳ اعلان خواندهنشده")});
    const QList<QLabel*> titles = dialog.findChildren<QLabel*>(QStringLiteral("notificationTitle"));
    // Full titles belong to the three pending cards; the read one uses the compact title checked
    // further down.
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), QStringLiteral("<b>x</b>"));
    // Plain text format is what keeps the service's markup from being rendered, so the format is
    // checked as well as the string.
    EXPECT_EQ(titles[0]->textFormat(), Qt::PlainText);
    for (QLabel* body : dialog.findChildren<QLabel*>(QStringLiteral("notificationBody")))
        EXPECT_EQ(body->textFormat(), Qt::PlainText);
    // The simple read button appears for markup and plain, while confirm gets the acknowledgement
    // button instead.
    EXPECT_EQ(buttons_named(dialog, QStringLiteral("خواندم")).size(), 2);
    EXPECT_EQ(buttons_named(dialog, QStringLiteral("متوجه شدم")).size(), 1);
    EXPECT_EQ(texts_of(dialog, "notificationCompactTitle"), QStringList{QStringLiteral("اطلاعیه 3")});
    EXPECT_EQ(texts_of(dialog, "notificationRead"), QStringList{QStringLiteral("✓ خواندهشده")});
    const QStringList levels = texts_of(dialog, "notificationLevel");
    EXPECT_EQ(levels.last(), QStringLiteral("اطلاعرسانی"));
    EXPECT_EQ(plain.level, QStringLiteral("info"));
    EXPECT_EQ(texts_of(dialog, "notificationDate").first(), QStringLiteral("۱۴۰۳/۰۱/۰۱"));
}

TEST(NotificationsDialog, AnExpandedReadCardStaysExpandedAcrossANewList)
{
    NotificationsDialog dialog({announcement(7, true), announcement(8, true)});
    dialog.show();
    ASSERT_EQ(cards_of(dialog).size(), 2);
    // The first card is the one with id 7; a real mouse click is sent because the card itself, not
    // a button, is the target.
    QTest::mouseClick(cards_of(dialog).first(), Qt::LeftButton);
    // Lets the dialog finish handling the click, including work it has queued, before its widgets
    // are searched again.
    QApplication::processEvents();
    EXPECT_TRUE(dialog.expanded_ids().contains(7));
    EXPECT_EQ(buttons_named(dialog, QStringLiteral("جمع کردن")).size(), 1);
    // Id 7 must keep its collapse button across the new list. Id 9 is unread and so shown in full,
    // which leaves 8 as the only compact title.
    dialog.update_announcements({announcement(7, true), announcement(8, true), announcement(9)});
    QApplication::processEvents();
    EXPECT_EQ(buttons_named(dialog, QStringLiteral("جمع کردن")).size(), 1);
    EXPECT_EQ(texts_of(dialog, "notificationCompactTitle"), QStringList{QStringLiteral("اطلاعیه 8")});
    // The button is looked up afresh, since the update may have replaced the one seen before.
    buttons_named(dialog, QStringLiteral("جمع کردن")).first()->click();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.expanded_ids().isEmpty());
}

TEST(NotificationsDialog, MarkingDisablesTheButtonAndAsksTheWindow)
{
    Announcement confirm = announcement(5);
    confirm.requires_acknowledgement = true;
    NotificationsDialog dialog({announcement(4), confirm});
    // The dialog does not send anything itself: it reports the id and whether this is an
    // acknowledgement, and the owner acts on it.
    QSignalSpy spy(&dialog, &NotificationsDialog::markRequested);
    // The pointer is kept because the click changes the caption, after which a search by the old
    // text would miss the button.
    QPushButton* read = buttons_named(dialog, QStringLiteral("خواندم")).first();
    read->click();
    EXPECT_FALSE(read->isEnabled());
    EXPECT_EQ(read->text(), QStringLiteral("در حال ثبت..."));
    buttons_named(dialog, QStringLiteral("متوجه شدم")).first()->click();
    ASSERT_EQ(spy.count(), 2);
    // Id 4 was marked as merely read, so its flag is false; id 5 came from the acknowledgement
    // button and carries true.
    EXPECT_EQ(spy[0][0].toLongLong(), 4);
    EXPECT_FALSE(spy[0][1].toBool());
    EXPECT_EQ(spy[1][0].toLongLong(), 5);
    EXPECT_TRUE(spy[1][1].toBool());
}

TEST(NotificationsDialog, OnlyWebLinksOpen)
{
    QList<QUrl> opened;
    // Stands in for the system's URL opener and captures a local list by reference, so it must not
    // outlive this test.
    ui_seams().open_url = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    NotificationsDialog dialog({});
    // Besides other schemes, the list has a path without a scheme and an https address whose host
    // contains a space, which is not a valid URL.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "/home/user/a.pdf", "mailto:a@b.c",
                                "https://exa mple.com/", "ftp://example.com/x"})
        dialog.open_link(QString::fromUtf8(address));
    EXPECT_TRUE(opened.isEmpty());
    // Schemes are case-insensitive and QUrl lowercases them, so the capital letters must not cause
    // a refusal.
    dialog.open_link(QStringLiteral("HTTPS://example.com/news?id=1"));
    dialog.open_link(QStringLiteral("http://example.com/"));
    // Reset before the assertion below, which returns from the test on failure and would otherwise
    // leave the seam pointing at a dead list.
    reset_ui_seams();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].host(), QStringLiteral("example.com"));
}

namespace {
// Signs in an owner and starts a local HTTPS server, but leaves building the window to each test,
// because polling starts with the window and the route has to be in place first.
class BellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!auth->repository().has_users())
            auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("maryam"), QStringLiteral("secret"));
        session = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("maryam"), QStringLiteral("secret")));
        pharmacies->sign_in(session);
        m_certificates = make_test_certificates();
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        m_trust = std::make_unique<TrustedTestCa>(m_certificates);
        // Swallows warnings so that none can block a test with a dialog.
        ui_seams().warning = [](QWidget*, const QString&, const QString&) {};
    }
    void TearDown() override { reset_ui_seams(); }

    std::unique_ptr<MainWindow> window(const CloudContext& cloud)
    {
        return std::make_unique<MainWindow>(pharmacies, cloud, session, auth);
    }
    CloudContext cloud() const { return {m_server->base_url(), QStringLiteral("tok-bell")}; }
    // Several header buttons share the object name, so the tooltip tells them apart. The word
    // looked for stays in the tooltip when an error is appended, so the bell is found in that
    // state too; null means there is none.
    QPushButton* bell(MainWindow& w) const
    {
        for (QPushButton* b : w.findChildren<QPushButton*>(QStringLiteral("headerButton")))
            if (b->toolTip().contains(QStringLiteral("اعلانها"))) return b;
        return nullptr;
    }
    QLabel* badge(MainWindow& w) const { return w.findChild<QLabel*>(QStringLiteral("notificationBadge")); }

    // Initialised before auth, which takes its catalog path from here.
    std::shared_ptr<PharmacyService> pharmacies = open_catalog();
    std::shared_ptr<AuthService> auth =
        std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies->repository().catalog_path()));
    std::shared_ptr<const UserSession> session;
    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<TrustedTestCa> m_trust;
};
}  // namespace

TEST_F(BellTest, WithoutTheCloudTheBellIsDisabledAndNothingIsAsked)
{
    // Same host and port, but with plain http: that alone is enough for the bell to have no
    // service.
    const auto w = window(CloudContext{m_server->base_url().replace("https:", "http:"), QStringLiteral("tok")});
    ASSERT_TRUE(bell(*w));
    EXPECT_FALSE(bell(*w)->isEnabled());
    EXPECT_EQ(w->notifications()->service(), nullptr);
    // A condition that is never true makes this a fixed wait of 900 ms with events running, longer
    // than the 550 ms after which a working bell may send its first request.
    wait_until([] { return false; }, 900);
    EXPECT_EQ(m_server->requests(), 0);
}

TEST_F(BellTest, PolledOnScheduleWithTheCountOnTheBell)
{
    // The badge follows unread_count, not the length of the list: 150 is above two digits and
    // appears as 99+.
    m_server->route("GET", QStringLiteral("/api/v1/notifications/"),
                    FakeResponse::json(feed_json({announcement_json(1, "info", false)}, 150)));
    QElapsedTimer clock;
    clock.start();
    const auto w = window(cloud());
    EXPECT_TRUE(bell(*w)->isEnabled());
    EXPECT_EQ(w->notifications()->timer()->interval(), 10000);
    EXPECT_TRUE(w->notifications()->timer()->isActive());
    // The window's other pages speak to the service too: follow the feed only.
    ASSERT_TRUE(wait_until([&] { return !m_server->log_of(QStringLiteral("/api/v1/notifications/")).isEmpty(); }));
    // The first request comes well ahead of the 10 second timer, yet not at once: between 550 ms
    // and 3 s after the window is built.
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_LT(clock.elapsed(), 3000);
    const LoggedRequest request = m_server->log_of(QStringLiteral("/api/v1/notifications/")).front();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-bell"));
    // A logged request only means that the server has received it; the badge changes later, when
    // the answer has been handled, so a second wait is needed.
    ASSERT_TRUE(wait_until([&] { return !badge(*w)->isHidden(); }));
    EXPECT_EQ(badge(*w)->text(), QStringLiteral("۹۹+"));
    EXPECT_EQ(bell(*w)->toolTip(), QStringLiteral("اعلانها"));

    m_server->route("GET", QStringLiteral("/api/v1/notifications/"),
                    FakeResponse::json(R"({"ok":false,"error":{"message":"سرویس در دسترس نیست"}})", 503));
    // Fetches directly instead of waiting up to 10 seconds for the next tick.
    w->notifications()->fetch_notifications();
    ASSERT_TRUE(wait_until([&] { return bell(*w)->toolTip() != QStringLiteral("اعلانها"); }));
    EXPECT_EQ(bell(*w)->toolTip(), QStringLiteral("اعلانها — سرویس در دسترس نیست"));

    m_server->route("GET", QStringLiteral("/api/v1/notifications/"),
                    FakeResponse::json(R"({"ok":false,"error":{"message":"<b>x</b>"}})", 500));
    w->notifications()->fetch_notifications();
    // The previous tooltip has no x in it, so its appearance marks the arrival of the new error.
    ASSERT_TRUE(wait_until([&] { return bell(*w)->toolTip().contains(QStringLiteral("x")); }));
    EXPECT_EQ(bell(*w)->toolTip(), QStringLiteral("<p>اعلانها — &lt;b&gt;x&lt;/b&gt;</p>"));  // shown literally
    w->close();
}

TEST_F(BellTest, ACriticalAnnouncementOpensTheDialogOnceAndAMarkIsSent)
{
    m_server->route("GET", QStringLiteral("/api/v1/notifications/"),
                    FakeResponse::json(feed_json({announcement_json(5, "critical", false)}, 1)));
    m_server->route("POST", QStringLiteral("/api/v1/notifications/5/read/"), FakeResponse::json(R"({"ok":true})"));
    const auto w = window(cloud());
    NotificationBell* bell_logic = w->notifications();
    ASSERT_TRUE(wait_until([&] { return bell_logic->dialog() != nullptr; }));
    // A QPointer turns null if the dialog is deleted, so holding on to it across close() leaves no
    // dangling pointer.
    QPointer<NotificationsDialog> first = bell_logic->dialog();
    EXPECT_TRUE(first->isModal());
    first->close();
    QApplication::processEvents();
    bell_logic->fetch_notifications();
    ASSERT_TRUE(wait_until([&] { return m_server->log_of(QStringLiteral("/api/v1/notifications/")).size() >= 2; }));
    // The second request is in the log, but its answer may still be on the way. Without this pause
    // the check below could pass before the bell had any chance to open the dialog again.
    wait_until([] { return false; }, 300);
    EXPECT_EQ(bell_logic->dialog(), nullptr);  // prompted once per window

    bell(*w)->click();  // the bell opens it after the next answer
    ASSERT_TRUE(wait_until([&] { return bell_logic->dialog() != nullptr; }));
    // Switched before the click, so that a fetch following the mark already reports the
    // announcement as read; the old answer could make it pending again.
    m_server->route("GET", QStringLiteral("/api/v1/notifications/"),
                    FakeResponse::json(feed_json({announcement_json(5, "critical", true)}, 0)));
    buttons_named(*bell_logic->dialog(), QStringLiteral("خواندم")).first()->click();
    ASSERT_TRUE(wait_until([&] { return !m_server->log_of(QStringLiteral("/api/v1/notifications/5/read/")).isEmpty(); }));
    const LoggedRequest mark = m_server->log_of(QStringLiteral("/api/v1/notifications/5/read/")).front();
    EXPECT_EQ(mark.method, QByteArray("POST"));
    // Pins the order of the fields in the body, which parsing into a QJsonObject would lose.
    EXPECT_EQ(mark.json_field_order(), QByteArray("hardware_id,acknowledge"));
    const QJsonObject body = QJsonDocument::fromJson(mark.body).object();
    EXPECT_EQ(body.value("hardware_id").toString(), device_fingerprint());
    // Compared as a JSON value because toBool() would also give false for a missing field.
    EXPECT_EQ(body.value("acknowledge"), QJsonValue(false));
    ASSERT_TRUE(wait_until([&] { return !bell_logic->announcements().front().pending(); }));
    EXPECT_TRUE(badge(*w)->isHidden());
    bell_logic->dialog()->close();
    w->close();
}

TEST(NotificationScreens, DialogAndBellRenderRightToLeft)
{
    apply_application_look(*qApp);
    // The environment variable lets someone keep the images in a folder of their choice; otherwise
    // they go to a temporary one.
    const QString chosen = qEnvironmentVariable("KALVENTORA_SHELL_SHOTS");
    const QString folder = chosen.isEmpty() ? make_temp_folder(QStringLiteral("notification-shots")) : chosen;
    QDir().mkpath(folder);

    Announcement critical = announcement(1, false, QStringLiteral("critical"));
    critical.title = QStringLiteral("قطعی سرویس پشتیبان در شب جمعه");
    critical.body = QStringLiteral("سرویس پشتیبان ابری از ساعت ۲ تا ۴ بامداد در دسترس نخواهد بود. لطفا پیش از آن یک پشتیبان محلی بگیرید.");
    critical.level_label = QStringLiteral("بحرانی");
    critical.requires_acknowledgement = true;
    critical.link_url = QStringLiteral("https://example.com/status");
    Announcement warning = announcement(2, false, QStringLiteral("warning"));
    warning.title = QStringLiteral("<b>x</b>");
    warning.level_label = QStringLiteral("هشدار");
    Announcement success = announcement(3, true, QStringLiteral("success"));
    success.title = QStringLiteral("نسخه ۱.۱.۲ منتشر شد");
    Announcement info = announcement(4, true);
    info.title = QStringLiteral("راهنمای تازه گزارشها");
    NotificationsDialog dialog({critical, warning, success, info});
    dialog.resize(650, 620);
    dialog.show();
    // Opens the read card 4, while the read card 3 stays compact, so one image shows both forms
    // next to the pending cards.
    dialog.toggle_expanded(4);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/notifications-dialog.png")));
    NotificationsDialog empty({});
    empty.show();
    QApplication::processEvents();
    EXPECT_TRUE(empty.grab().save(folder + QStringLiteral("/notifications-empty.png")));

    auto pharmacies = open_catalog();
    const auto [auth, session] = sign_in_owner(*pharmacies);
    // The address is on the local machine, so rendering needs no outside service; the badge number
    // is set by hand below.
    MainWindow window(pharmacies, CloudContext{QStringLiteral("https://127.0.0.1:9"), QStringLiteral("tok")}, session, auth);
    window.show_page(15);
    window.update_notification_badge(3);
    // The image name uses only the width, giving bell-1366.png and bell-1920.png, so two sizes of
    // equal width would overwrite each other.
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        window.resize(size);
        window.show();
        QApplication::processEvents();
        const QLabel* badge = window.findChild<QLabel*>(QStringLiteral("notificationBadge"));
        // Checked before the text is read, as the badge pointer may be null.
        ASSERT_TRUE(badge && badge->isVisible());
        EXPECT_EQ(badge->text(), QStringLiteral("۳"));
        EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/bell-%1.png").arg(size.width())));
    }
    // This window is not closed before it goes out of scope, so the bell is told to shut down
    // explicitly.
    window.notifications()->prepare_for_shutdown();
}
