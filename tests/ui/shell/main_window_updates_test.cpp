/*
 * Checks the count badges on the sidebar entries, from the data behind them to the space they get.
 * One test passes a release to the window's constructor and follows it to the maintenance page's
 * alert count and the badge; the other sets two counts by hand and measures the labels on a small
 * window. All badges share one object name, so the tests pick out those not hidden.
 */
#include "app/application/pharmacy_opener.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "ui/shell/main_window.h"

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "ui/cloud/maintenance_page.h"
#include "ui/shell/app_startup.h"

#include "support/catalog_builders.h"
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

// The release found at start-up reaches the update centre and its badge.
TEST(MainWindowUpdates, AReleaseFromStartUpShowsOnTheUpdateBadge)
{
    auto pharmacies = open_catalog();
    const auto [auth, session] = sign_in_owner(*pharmacies);
    const ReleaseInfo release = ReleaseInfo::from_json(
        QJsonObject{{QStringLiteral("version"), QStringLiteral("1.3")}, {QStringLiteral("mandatory"), false}});

    // The release goes in through the constructor, so it has to reach the page and the badge
    // without any online check.
    MainWindow window(pharmacies, CloudContext{}, session, auth, nullptr, release);
    auto* page = qobject_cast<MaintenancePage*>(window.page(shell_pages::kMaintenance));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->alert_count(), 1);
    QLabel* badge = nullptr;
    // The window is not shown, so isVisible() would be false for all badges; isHidden() still
    // tells the active one from the rest.
    for (QLabel* b : window.findChildren<QLabel*>(QStringLiteral("sidebarBadge")))
        if (!b->isHidden()) badge = b;
    ASSERT_NE(badge, nullptr);
    // The count is written in Persian digits.
    EXPECT_EQ(badge->text(), QStringLiteral("۱"));
    EXPECT_EQ(badge->toolTip(), QStringLiteral("۱ مورد نیازمند توجه در بهروزرسانی"));

    // The counterpart: with no release passed in, no badge may appear.
    MainWindow without(pharmacies, CloudContext{}, session, auth);
    for (QLabel* b : without.findChildren<QLabel*>(QStringLiteral("sidebarBadge"))) EXPECT_TRUE(b->isHidden());
}

// On the smallest screen the entries take their compact look; a badge stays
// whole inside its entry with room for its digits.
TEST(MainWindowUpdates, ABadgeOnACompactEntryShowsItsWholeCount)
{
    apply_application_look(*qApp);
    auto pharmacies = open_catalog();
    const auto [auth, session] = sign_in_owner(*pharmacies);
    MainWindow window(pharmacies, CloudContext{}, session, auth);
    window.resize(1366, 740);
    window.show();
    QApplication::processEvents();
    // One count has a single digit and the other two, so the width is tested for both a short and
    // a longer text.
    window.update_support_badge(7);
    window.update_maintenance_badge(12);
    QApplication::processEvents();
    int shown = 0;
    for (QLabel* badge : window.findChildren<QLabel*>(QStringLiteral("sidebarBadge"))) {
        // Unused badges have no count to measure; the final count of 2 ensures that both set
        // badges were.
        if (badge->isHidden()) continue;
        ++shown;
        SCOPED_TRACE(badge->text().toStdString());
        const QWidget* entry = badge->parentWidget();
        // A badge is a child of its entry, so its geometry is already in the entry's coordinates
        // and needs no mapping.
        EXPECT_TRUE(entry->rect().contains(badge->geometry()))
            << "entry " << entry->height() << ", badge " << badge->y() << "+" << badge->height();
        const QFontMetrics metrics(badge->font());
        // contentsRect() is what is left after frame and margins. A badge may lie inside its entry
        // and still clip its digits, so the text is measured against this smaller area.
        EXPECT_GE(badge->contentsRect().height(), metrics.height());
        EXPECT_GE(badge->contentsRect().width(), metrics.horizontalAdvance(badge->text()));
    }
    EXPECT_EQ(shown, 2);
}
