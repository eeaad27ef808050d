/*
 * Drives a real MainWindow over a signed-in catalog and checks page building, pharmacy switching,
 * jumps between pages, sign-out, closing and the sidebar's layout. Each test starts from a Shell,
 * which signs the owner in and supplies the services and session for the window. A switch is made
 * by moving the combo box, and its outcome is read from page pointers, the title, the container
 * and the audit tables. A test that replaces the warning box or clears and sets the style sheet
 * puts it back, because both are shared by the whole process.
 */
#include "ui/shell/main_window.h"
#include "ui/shell/app_startup.h"

#include "app/application/app_container.h"
#include "app/application/services/account_service.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/application/services/withdrawal_service.h"
#include "app/domain/records/withdrawal_records.h"
#include "app/domain/records/account_records.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/settings_page.h"
#include "ui/widgets/shell_page.h"
#include "ui/widgets/ui_seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QPointer>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {
// The services and the owner's session that a window needs. Members are built in the order they
// are declared: auth takes its catalog path from pharmacies, so pharmacies has to stay first, and
// both then work on the same catalog file.
struct Shell {
    std::shared_ptr<PharmacyService> pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>());
    std::shared_ptr<AuthService> auth =
        std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies->repository().catalog_path()));
    std::shared_ptr<const UserSession> session;

    Shell()
    {
        // Skipped when the catalog already holds users, so a Shell opened on an existing catalog
        // signs in with the owner made earlier.
        if (!auth->repository().has_users())
            auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("maryam"), QStringLiteral("secret"));
        session = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("maryam"), QStringLiteral("secret")));
        // The pharmacy service gets the same session as the window, so that both act for the same
        // user.
        pharmacies->sign_in(session);
    }

    std::unique_ptr<MainWindow> window() { return std::make_unique<MainWindow>(pharmacies, CloudContext{}, session, auth); }

    // The sign-outs the catalog's audit holds.
    qint64 logouts() const
    {
        // Opens the catalog afresh instead of asking the window, so the count is what was really
        // stored.
        UserRepository users(pharmacies->repository().catalog_path());
        return users.connect().run(TxMode::Read, [](Connection& c) {
            return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM auth_audit_log WHERE action = 'logout'")).value_or(0);
        });
    }
};

// Counts through a connection of its own, apart from the window's, so it sees what reached the
// file. It binds exactly one value, hence the SQL passed in must hold one placeholder.
qint64 count(const QString& path, const QString& sql, const QString& arg)
{
    Database db(path);
    return db.read([&](Connection& c) { return c.scalar_int(sql, arg).value_or(0); });
}
}  // namespace

TEST(MainWindow, OpensTheCurrentPharmacyWithSeventeenPagesAndAuditsTheSignedInUser)
{
    Shell shell;
    auto window = shell.window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("حسابداری داروخانه — داروخانه اصلی"));
    EXPECT_EQ(window->pages()->count(), 17);
    EXPECT_EQ(window->pages()->currentIndex(), 0);
    EXPECT_TRUE(window->nav_button_for(0)->isChecked());
    const QString db_path = window->container().database->path();
    EXPECT_EQ(QFileInfo(db_path).fileName(), QStringLiteral("pharmacy.db"));

    // The account is made first because the withdrawal refers to it by id; its opening balance of
    // 1000 covers the 400 taken out.
    const qint64 cash = window->container().account_service->create(
        AccountValues{.name = QStringLiteral("صندوق اصلی"), .account_type = QStringLiteral("cash"), .opening_balance = 1000});
    window->container().withdrawal_service->create(WithdrawalValues{.owner_name = QStringLiteral("مالک"), .account_id = cash,
                                                                    .amount = 400, .withdrawal_date = QStringLiteral("1403/01/05")});
    // The condition compares the bound 'x' with an empty text, which is true for each row, so this
    // counts the whole table while still giving count() its one placeholder.
    const qint64 total = count(db_path, QStringLiteral("SELECT COUNT(*) FROM operation_audit_log WHERE ? <> ''"), QStringLiteral("x"));
    // Without at least one row the two comparisons below would hold on an empty table and prove
    // nothing.
    EXPECT_GE(total, 1);
    // Comparing with the total also catches rows whose actor is NULL; the <> in the next query
    // passes over those, since NULL compares as neither equal nor different in SQL.
    EXPECT_EQ(count(db_path, QStringLiteral("SELECT COUNT(*) FROM operation_audit_log WHERE actor = ?"), QStringLiteral("maryam")), total);
    EXPECT_EQ(count(db_path, QStringLiteral("SELECT COUNT(*) FROM operation_audit_log WHERE actor <> ?"), QStringLiteral("maryam")), 0);
}

TEST(MainWindow, BellAndMenuButtonHideOnTheDashboardOnly)
{
    Shell shell;
    auto window = shell.window();
    // isVisible() is true only when the ancestors are shown too, so the window has to be on screen
    // before the bell can be judged.
    window->show();
    // The bell is reached through its badge: the badge has the object name, and the bell is its
    // parent.
    auto* bell = window->findChild<QWidget*>(QStringLiteral("notificationBadge"))->parentWidget();
    EXPECT_FALSE(bell->isVisible());
    window->show_page(15);
    EXPECT_TRUE(bell->isVisible());
    EXPECT_FALSE(bell->isEnabled());  // no cloud service configured
    window->show_page(0);
    EXPECT_FALSE(bell->isVisible());
}

TEST(MainWindow, PharmacyButtonIsHiddenUntilTheFirstPageChange)
{
    Shell shell;
    auto window = shell.window();
    window->show();
    auto* manage = window->findChild<QWidget*>(QStringLiteral("pharmacyManageButton"));
    // The window opens on the dashboard, and the button stays hidden there although the window
    // itself is shown.
    EXPECT_FALSE(manage->isVisible());
    window->show_page(2);
    EXPECT_TRUE(manage->isVisible());
}

TEST(MainWindow, ASwitchWhoseFileCannotOpenKeepsThePharmacyAndTheCatalogChoice)
{
    Shell shell;
    PharmacyValues second;
    second.name = QStringLiteral("داروخانه شمال");
    second.code = QStringLiteral("PH-003");
    const qint64 second_id = shell.pharmacies->create(second);
    const QString blocked = shell.pharmacies->database_path(second_id);
    // The path has to be free before a folder of the same name can be made. SQLite cannot open a
    // folder as a database, so the switch fails at that very step.
    QFile::remove(blocked);
    ASSERT_TRUE(QDir().mkpath(blocked));  // a folder where the file should be
    auto window = shell.window();
    // Kept to tell later whether the pages were rebuilt: the same pointer means that the old set
    // is still in place.
    QWidget* help = window->page(15);
    QStringList shown;
    // Takes the place of the modal box, which would wait for a click, and records the title of
    // each warning.
    ui_seams().warning = [&](QWidget*, const QString& t, const QString&) { shown << t; };
    QComboBox* combo = window->pharmacy_switcher();
    // Moving the index emits the combo's change signal, so the whole failed switch has run when
    // this call returns. The row is found by the pharmacy id stored as its data, not by position.
    combo->setCurrentIndex(combo->findData(second_id));
    reset_ui_seams();
    EXPECT_EQ(shown, QStringList{QStringLiteral("تغییر داروخانه")});
    // The window, the service and the combo each hold the choice on their own; all three must be
    // back at pharmacy 1, or the next action would work on a different pharmacy from the one
    // displayed.
    EXPECT_EQ(window->current_pharmacy().id, 1);
    EXPECT_EQ(shell.pharmacies->current().id, 1);
    EXPECT_EQ(combo->currentData().toLongLong(), 1);
    EXPECT_EQ(window->page(15), help);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("حسابداری داروخانه — داروخانه اصلی"));
}

TEST(MainWindow, SwitchingRebuildsThePharmacyPagesAndAuditsTheChoice)
{
    Shell shell;
    PharmacyValues second;
    second.name = QStringLiteral("داروخانه مرکزی");
    second.code = QStringLiteral("PH-002");
    const qint64 second_id = shell.pharmacies->create(second);
    auto window = shell.window();
    QWidget* support = window->page(11);
    QWidget* help = window->page(15);
    // QPointer turns null when its widget is destroyed, so a new page that happens to get a freed
    // page's address cannot be taken for the old one.
    std::map<int, QPointer<QWidget>> kept;
    for (int index = 0; index < 17; ++index) kept[index] = window->page(index);
    QComboBox* combo = window->pharmacy_switcher();
    ASSERT_EQ(combo->count(), 2);
    combo->setCurrentIndex(combo->findData(second_id));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("حسابداری داروخانه — داروخانه مرکزی"));
    EXPECT_EQ(window->current_pharmacy().id, second_id);
    // Page 11 is not bound to a pharmacy and stays; page 15 is bound and is replaced, even though
    // its entry needs no permission.
    EXPECT_EQ(window->page(11), support);
    EXPECT_NE(window->page(15), help);
    for (int index : {13, 14}) EXPECT_EQ(window->page(index), kept[index]) << index;
    for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16}) EXPECT_NE(window->page(index), kept[index]) << index;
    EXPECT_EQ(window->pages()->count(), 17);
    // The switch brings a new container with its own database, and the actor must be set on that
    // one too, or later audit rows would lose the user's name.
    EXPECT_EQ(window->container().database->current_actor(), QStringLiteral("maryam"));
    EXPECT_TRUE(window->container().database->path().contains(QStringLiteral("/pharmacies/")));
    const QString catalog = shell.pharmacies->repository().catalog_path();
    PharmacyRepository repo(catalog);
    // Read from the catalog, since the choice of a pharmacy is logged there and not in the
    // pharmacy's own database.
    const qint64 selected = repo.connect().run(TxMode::Read, [&](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM pharmacy_audit_log WHERE action = 'selected' AND actor = ?"),
                            QStringLiteral("maryam")).value_or(0);
    });
    EXPECT_EQ(selected, 1);

    // Choosing the pharmacy that is already current does nothing.
    QWidget* rebuilt_help = window->page(15);
    // The combo already stands on this row, so Qt emits no change and the page must be the same
    // object as before.
    combo->setCurrentIndex(combo->findData(second_id));
    EXPECT_EQ(window->page(15), rebuilt_help);
}

// Signing in pays for the page shown: the others are built on their first
// visit and kept for the next one.
TEST(MainWindow, BuildsAPharmacyPageOnItsFirstVisitOnly)
{
    Shell shell;
    auto window = shell.window();
    ASSERT_EQ(window->pages()->count(), 17);
    EXPECT_NE(qobject_cast<ShellPage*>(window->pages()->widget(shell_pages::kDashboard)), nullptr);
    EXPECT_EQ(qobject_cast<ShellPage*>(window->pages()->widget(shell_pages::kChecks)), nullptr);
    // The pages that are not bound to a pharmacy are built along with the window.
    for (int index : {11, 13, 14}) EXPECT_NE(qobject_cast<ShellPage*>(window->pages()->widget(index)), nullptr) << index;

    window->show_page(shell_pages::kChecks);
    QWidget* checks = window->pages()->currentWidget();
    EXPECT_NE(qobject_cast<ShellPage*>(checks), nullptr);
    EXPECT_EQ(window->pages()->currentIndex(), shell_pages::kChecks);
    EXPECT_EQ(window->pages()->indexOf(checks), shell_pages::kChecks);
    window->show_page(shell_pages::kDashboard);
    window->show_page(shell_pages::kChecks);
    EXPECT_EQ(window->pages()->currentWidget(), checks);
    // Visiting other pages must not build this one on the way.
    EXPECT_EQ(qobject_cast<ShellPage*>(window->pages()->widget(shell_pages::kPurchases)), nullptr);
}

TEST(MainWindow, LogoutClosesTheWindowWritesTheLogoutAndAsksForSignIn)
{
    Shell shell;
    auto window = shell.window();
    window->show();
    // Connected before the call, because a QSignalSpy records only what is emitted after it
    // exists.
    QSignalSpy spy(window.get(), &MainWindow::logoutRequested);
    window->logout();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shell.logouts(), 1);
}

TEST(MainWindow, ClosingTheWindowEndsTheProgramWithoutALogout)
{
    Shell shell;
    auto window = shell.window();
    window->show();
    QSignalSpy spy(window.get(), &MainWindow::logoutRequested);
    // The title bar's close, inside the running event loop: the program ends with 0.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    // A guard against hanging: if the close does not end the loop, exec() returns 7 after five
    // seconds and the comparison with 0 fails.
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    give_up.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    give_up.stop();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(window->isVisible());
    // Closing ends the program but is not a sign-out, so neither the signal nor an audit row may
    // appear.
    EXPECT_EQ(shell.logouts(), 0);
}

TEST(MainWindow, EverySidebarEntryShowsWithoutScrollingOnTheSmallestScreen)
{
    apply_application_look(*qApp);
    Shell shell;
    auto window = shell.window();
    // The owner sees all seventeen entries; the window of a 1366 × 768 screen.
    window->resize(1284, 730);
    window->show();
    // Sizes and positions are settled only once the pending layout events have been handled.
    QApplication::processEvents();
    auto* scroller = window->findChild<QScrollArea*>(QStringLiteral("sidebarScroll"));
    ASSERT_TRUE(scroller);
    // A scroll bar whose maximum is 0 has nowhere to go, which means the content fits the
    // viewport.
    EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0);
    int shown = 0;
    for (QPushButton* entry : scroller->findChildren<QPushButton*>(QStringLiteral("navButton"))) {
        // Hidden entries are left out here; the count of 17 after the loop makes sure that it did
        // not pass by skipping them.
        if (!entry->isVisible()) continue;
        ++shown;
        // An entry's own position is relative to its parent, so it is mapped to the viewport
        // before the two rectangles are compared.
        const QRect inside(entry->mapTo(scroller->viewport(), QPoint(0, 0)), entry->size());
        EXPECT_TRUE(scroller->viewport()->rect().contains(inside)) << entry->text().toStdString();
        // Squeezed entries still need the full height of a text line and four pixels more; a line
        // of 18 asks for at least 22.
        EXPECT_GE(entry->height(), entry->fontMetrics().height() + 4) << entry->text().toStdString();
    }
    EXPECT_EQ(shown, 17);
    // The look was set on the application itself, so it would otherwise reach the tests that run
    // afterwards.
    qApp->setStyleSheet(QString());
}

TEST(MainWindow, TheOldContainerLivesUntilTheLastOfItsPagesIsGone)
{
    Shell shell;
    PharmacyValues second;
    second.name = QStringLiteral("داروخانه غرب");
    second.code = QStringLiteral("PH-004");
    const qint64 second_id = shell.pharmacies->create(second);
    auto window = shell.window();
    // A weak pointer watches the container without keeping it alive; a shared one would make the
    // last checks fail.
    std::weak_ptr<AppContainer> first = window->shared_container();
    QPointer<QWidget> old_settings = window->page(shell_pages::kSettings);
    QComboBox* combo = window->pharmacy_switcher();
    combo->setCurrentIndex(combo->findData(second_id));
    ASSERT_EQ(window->current_pharmacy().id, second_id);
    // The old pages go once the current event is handled; until then their store stays open.
    ASSERT_TRUE(old_settings);
    EXPECT_FALSE(first.expired());
    // No event loop runs in this test, so the deferred deletions of the old pages are delivered by
    // hand. When the last page is gone, nothing owns the old container any more and it expires.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old_settings);
    EXPECT_TRUE(first.expired());
    EXPECT_NE(window->shared_container(), nullptr);
}

TEST(MainWindow, TypedJumpsOpenTheirTargetOnlyWhenItsEntryIsVisible)
{
    Shell shell;
    auto window = shell.window();
    // The signals are emitted from outside, as if the page had raised them, so the test covers the
    // window's response and not the page's own buttons.
    ShellPage* dashboard = window->shell_page(shell_pages::kDashboard);
    Q_EMIT dashboard->navigateRequested(shell_pages::kHelp, QStringLiteral("راهنما"));
    EXPECT_EQ(window->pages()->currentIndex(), shell_pages::kHelp);
    EXPECT_TRUE(window->nav_button_for(shell_pages::kHelp)->isChecked());
    // No record is made for 7 here or for 3 below; the checks look only at which page is opened
    // and which entry is marked.
    Q_EMIT window->shell_page(shell_pages::kSuppliers)->openPurchasesRequested(7, QStringLiteral("پخش البرز"));
    EXPECT_EQ(window->pages()->currentIndex(), shell_pages::kPurchases);
    EXPECT_TRUE(window->nav_button_for(shell_pages::kPurchases)->isChecked());
    Q_EMIT window->shell_page(shell_pages::kPurchases)->openChecksRequested(3);
    EXPECT_EQ(window->pages()->currentIndex(), shell_pages::kChecks);

    // A cashier may not see the purchases: the jump is not followed.
    UserValues cashier{.full_name = QStringLiteral("سارا"), .username = QStringLiteral("sara"),
                       .password = QStringLiteral("p"), .role = QStringLiteral("cashier"), .all_pharmacies = true};
    // The new account is created with the owner's session, then signed in on its own for a second
    // window over the same services.
    shell.auth->create_user(cashier, *shell.session);
    auto session = std::make_shared<const UserSession>(shell.auth->authenticate(QStringLiteral("sara"), QStringLiteral("p")));
    MainWindow limited(shell.pharmacies, CloudContext{}, session, shell.auth);
    // The signal comes from a page object asked for directly, so it arrives whatever the sidebar
    // shows. The target is what gets checked: the window stays on the dashboard, where a cashier
    // starts.
    Q_EMIT limited.shell_page(shell_pages::kSuppliers)->openPurchasesRequested(7, QStringLiteral("پخش البرز"));
    EXPECT_EQ(limited.pages()->currentIndex(), shell_pages::kDashboard);
}

TEST(MainWindow, FirstPageAndVisibleEntriesFollowTheSignedInRole)
{
    Shell shell;
    // With customized permissions the listed keys count and the role's usual ones do not, so this
    // viewer is left with the purchases alone.
    UserValues buyer{.full_name = QStringLiteral("خریدار"), .username = QStringLiteral("buyer"),
                     .password = QStringLiteral("p"), .role = QStringLiteral("viewer"), .all_pharmacies = true,
                     .permissions_customized = true, .permissions = {QStringLiteral("purchases.manage")}};
    shell.auth->create_user(buyer, *shell.session);
    auto session = std::make_shared<const UserSession>(shell.auth->authenticate(QStringLiteral("buyer"), QStringLiteral("p")));
    MainWindow window(shell.pharmacies, CloudContext{}, session, shell.auth);
    EXPECT_EQ(window.pages()->currentIndex(), shell_pages::kPurchases);
    EXPECT_TRUE(window.nav_button_for(shell_pages::kPurchases)->isChecked());
    for (const PageInfo& info : PAGE_TABLE()) {
        // The purchases come from the one key held; help needs no key, so it is there as well.
        const bool expected = info.index == shell_pages::kPurchases || info.index == shell_pages::kHelp;
        // isHidden() tells whether the entry itself was hidden. The window is never shown in this
        // test, so isVisible() would be false for each entry.
        EXPECT_EQ(!window.nav_button_for(info.index)->isHidden(), expected) << info.index;
    }
}

TEST(MainWindow, AtItsSmallestSizeNoSidebarEntryLiesOverAnother)
{
    Shell shell;
    auto window = shell.window();
    window->resize(window->minimumSize());
    window->show();
    QApplication::processEvents();
    std::vector<QRect> entries;
    for (int index : SIDEBAR_ORDER()) {
        QAbstractButton* entry = window->nav_button_for(index);
        // A layout short of room can press a widget below its size hint, which would cut the text
        // without any overlap to notice.
        EXPECT_GE(entry->height(), entry->sizeHint().height()) << index;
        // Mapped to the window, because rectangles in the coordinates of different parents could
        // not be compared.
        entries.emplace_back(entry->mapTo(window.get(), QPoint(0, 0)), entry->size());
    }
    // Each entry is compared with the one above it in sidebar order. Touching is fine: an entry at
    // y 0 with height 40 covers rows 0 to 39, so a next one starting at 40 does not intersect it.
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_FALSE(entries[i].intersects(entries[i - 1])) << i;
}
