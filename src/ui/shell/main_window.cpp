/*
 * Builds the main window: it opens the current pharmacy, creates header, page stack and sidebar,
 * then fills the stack and connects the pages that report counts or ask for a shut-down. The order
 * matters, because pages are built over the opened container and showing the first one touches
 * header labels and sidebar buttons. Sidebar entries are generated from the page table, and their
 * ids equal the page indexes in the stack. A helper object watches the sidebar's scroll area and
 * switches its entries between two heights.
 */
#include "ui/shell/main_window.h"

#include "ui/shell/notification_bell.h"

#include "app/application/app_container.h"
#include "app/application/pharmacy_opener.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/paths.h"
#include "ui/cloud/backup_page.h"
#include "ui/widgets/icon_factory.h"
#include "ui/cloud/maintenance_page.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/shell_page.h"
#include "ui/cloud/support_page.h"
#include "ui/widgets/ui_seams.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace shell_pages;

namespace {
// Short windows (1366 × 768) would leave the sidebar's second group below the
// fold: there the entries take their compact look, so every entry shows
// without scrolling; the full look returns once it fits again.
class SidebarFit : public QObject {
public:
    // Parented to the scroll area it watches, so it goes away together with it and needs no owner
    // elsewhere.
    SidebarFit(QWidget* sidebar, QScrollArea* scroller, QWidget* entries, QVBoxLayout* column)
        : QObject(scroller), m_sidebar(sidebar), m_scroller(scroller), m_entries(entries), m_column(column)
    {
        scroller->installEventFilter(this);
    }

    // Only looks on: returning false lets the scroll area handle its resize and show events as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_scroller && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) fit();
        return false;
    }

private:
    // Compares the height the entries need in the full look with the height on offer. If they need
    // 700 and the area has 600, they turn compact; at 700 or more they turn back.
    void fit()
    {
        const bool compact = m_sidebar->property("compact").toBool();
        // Measured in the full look alone. A compact measurement would be smaller, seem to fit,
        // bring the full look back and make the sidebar flip between the two on each resize.
        if (!compact) m_full_height = m_entries->sizeHint().height();
        const bool wanted = m_full_height > m_scroller->height();
        // Without a change of look there is nothing to restyle, which also ends the chain when the
        // new look itself causes a resize.
        if (wanted == compact) return;
        m_sidebar->setProperty("compact", wanted);
        m_column->setSpacing(wanted ? 2 : 4);
        // Style sheet rules that depend on a property are not evaluated again when it changes;
        // unpolish and polish make each entry pick up the new look.
        for (QPushButton* entry : m_entries->findChildren<QPushButton*>()) {
            entry->style()->unpolish(entry);
            entry->style()->polish(entry);
        }
        // Drops the cached size hints, so the scroll area works with the new entry heights.
        m_column->invalidate();
        m_entries->updateGeometry();
    }

    QWidget* m_sidebar;
    QScrollArea* m_scroller;
    QWidget* m_entries;
    QVBoxLayout* m_column;
    int m_full_height = 0;
};
}  // namespace

// Takes 94% of the width and 90% of the height, each kept within limits. 1920 × 1080 gives 1804 ×
// 972, cut to 1720 × 960; 1366 × 768 gives 1284 × 691, and the height is raised to 760. The result
// can therefore exceed a small screen, and the caller fits the window afterwards.
QSize initial_window_size(const std::optional<QSize>& available)
{
    if (!available) return {1680, 900};
    const int width = std::min(1720, std::max(1280, int(available->width() * 94 / 100)));
    const int height = std::min(960, std::max(760, int(available->height() * 90 / 100)));
    return {width, height};
}

// A null pharmacy service is replaced by the opened catalog, so later code uses m_pharmacy_service
// without a check. A null session is allowed and means work without a signed-in user, for whom the
// permission checks in this class let everything through.
MainWindow::MainWindow(std::shared_ptr<PharmacyService> pharmacy_service, CloudContext cloud_context,
                       std::shared_ptr<const UserSession> session, std::shared_ptr<AuthService> auth_service,
                       QWidget* parent, std::optional<ReleaseInfo> available_release)
    : QMainWindow(parent),
      m_pharmacy_service(pharmacy_service ? std::move(pharmacy_service) : open_catalog()),
      m_cloud_context(std::move(cloud_context)),
      m_session(std::move(session)),
      m_auth_service(std::move(auth_service)),
      m_available_release(std::move(available_release))
{
    setWindowTitle(kWindowTitle);
    setMinimumSize(1280, 700);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The available geometry leaves out task bars and docks; without a primary screen the
    // function's fixed size applies.
    resize(initial_window_size(screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt));
    fit_to_screen(this);
    setLayoutDirection(Qt::RightToLeft);

    // Read before the container is opened, because its id decides which pharmacy's data that is.
    m_current_pharmacy = m_pharmacy_service->current();
    setWindowTitle(kWindowTitle + QStringLiteral(" — ") + m_current_pharmacy.name);
    // Must be in place before populate_pages(), as build_page() dereferences the container for
    // every page.
    m_container = open_pharmacy(*m_pharmacy_service, m_current_pharmacy.id, m_session, actor_name());

    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("appRoot"));
    auto* root_layout = new QHBoxLayout(root);
    root->setLayoutDirection(Qt::LeftToRight);  // main area on the left, sidebar on the right
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);
    auto* main_area = new QWidget(root);
    main_area->setObjectName(QStringLiteral("mainArea"));
    // Undoes the left-to-right direction set on the root, which serves the placing of the two
    // columns and not their contents.
    main_area->setLayoutDirection(Qt::RightToLeft);
    auto* main_layout = new QVBoxLayout(main_area);
    main_layout->setContentsMargins(0, 0, 0, 0);
    main_layout->setSpacing(0);
    // Adds the header to main_area's layout, so that layout must already exist; called before the
    // stack is added, it puts the header on top.
    build_header(main_area);
    m_pages = new QStackedWidget(main_area);
    m_pages->setObjectName(QStringLiteral("pages"));
    main_layout->addWidget(m_pages, 1);
    root_layout->addWidget(main_area, 1);
    // Comes after the main area was added: in the left-to-right root, the later widget stands on
    // the right.
    build_sidebar(root);
    setCentralWidget(root);

    // Needs the header and the sidebar, since showing the first page sets the greeting's
    // visibility and checks a navigation button.
    populate_pages();
    // These pages outlive a pharmacy switch, so the pointers are looked up once and kept for the
    // badges and the shut-down.
    m_support_page = qobject_cast<SupportPage*>(shell_page(kSupport));
    m_maintenance_page = qobject_cast<MaintenancePage*>(shell_page(kMaintenance));
    MaintenancePage* maintenance = m_maintenance_page;
    // May be null, and its users test for that. The restore signal is answered through a zero
    // timer, so the page has returned from emitting it before the window starts to close.
    m_backup_page = qobject_cast<BackupPage*>(shell_page(kBackup));
    // A restore replaced the files under this session: back to sign-in.
    if (m_backup_page)
        connect(m_backup_page, &BackupPage::restoreCompleted, this,
                [this] { QTimer::singleShot(0, this, &MainWindow::end_session_after_restore); });
    connect(m_support_page, &SupportPage::unreadCountChanged, this, &MainWindow::update_support_badge);
    // Fills the switcher with its signals blocked, so selecting the current pharmacy here does not
    // start a switch.
    reload_pharmacy_combo();
    update_pharmacy_indicator();
    // The count is fetched once by hand, because changes made before the connection below would
    // not reach the badge.
    update_maintenance_badge(maintenance->alert_count());
    connect(maintenance, &MaintenancePage::alertCountChanged, this, &MainWindow::update_maintenance_badge);
    // A launched installer leads to closing the program, by way of the same orderly shut-down as a
    // normal close.
    connect(maintenance, &MaintenancePage::installerLaunched, this, &MainWindow::request_application_shutdown);

    m_maintenance_timer = new QTimer(this);
    // In milliseconds: 1800000 / 1000 / 60 = 30 minutes between refreshes.
    m_maintenance_timer->setInterval(1800000);
    connect(m_maintenance_timer, &QTimer::timeout, maintenance, &MaintenancePage::refresh);
    m_maintenance_timer->start();
    // The first refresh waits 700 ms, so it does not hold up construction. With the page as
    // context object, the call is dropped if the page is gone by then.
    QTimer::singleShot(700, maintenance, &MaintenancePage::refresh);
    // Takes the bell button that build_header() created, so it cannot be made earlier.
    m_notifications = new NotificationBell(m_bell, m_cloud_context, this);
    connect(m_notifications, &NotificationBell::countChanged, this, &MainWindow::update_notification_badge);
}

// Each pharmacy-bound page holds its own share of the container, so the pages
// may go before or after the window's share.
MainWindow::~MainWindow() = default;

// The name handed to the container and the pages as the acting user; without a session a fixed one
// stands in.
QString MainWindow::actor_name() const { return m_session ? m_session->username : QStringLiteral("local-user"); }

QString MainWindow::display_name() const
{
    if (!m_session) return QStringLiteral("مدیر سیستم");
    return m_session->full_name;
}

// Uses find() and not operator[], which would insert a null button for an unknown index. Such an
// index yields null.
QAbstractButton* MainWindow::nav_button_for(int index) const
{
    const auto it = m_nav_buttons.find(index);
    return it == m_nav_buttons.end() ? nullptr : it->second;
}

// Creates the header row and adds it to the parent's layout, which must be set beforehand. Several
// buttons start hidden, and show_page() later decides which of them appear.
void MainWindow::build_header(QWidget* parent)
{
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("topHeader"));
    header->setFixedHeight(66);
    header->setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 0, 22, 0);
    row->setSpacing(12);

    m_menu_button = new QPushButton(header);
    m_menu_button->setObjectName(QStringLiteral("headerButton"));
    m_menu_button->setFixedSize(34, 34);
    m_menu_button->setText(QStringLiteral("☰"));
    m_menu_button->hide();
    row->addWidget(m_menu_button);

    m_greeting = new QLabel(header);
    m_greeting->setObjectName(QStringLiteral("headerTitle"));
    // Names are data: as plain text, a name that contains markup is shown as typed and not
    // rendered.
    m_greeting->setTextFormat(Qt::PlainText);
    m_greeting->setText(QStringLiteral("سلام، ") + display_name());
    row->addWidget(m_greeting);

    m_switcher = new QComboBox(header);
    m_switcher->setObjectName(QStringLiteral("pharmacySwitcher"));
    m_switcher->setMinimumWidth(210);
    row->addWidget(m_switcher);
    // This signal also fires when code changes the selection, which is why reload_pharmacy_combo()
    // blocks the switcher's signals while it refills the list.
    connect(m_switcher, &QComboBox::currentIndexChanged, this, &MainWindow::switch_pharmacy);

    m_color_dot = new QLabel(header);
    m_color_dot->setFixedSize(9, 9);
    row->addWidget(m_color_dot);

    m_manage_button = new QPushButton(QStringLiteral("مدیریت داروخانهها"), header);
    m_manage_button->setObjectName(QStringLiteral("pharmacyManageButton"));
    // Without a session the button is enabled, in line with the check in manage_pharmacies().
    m_manage_button->setEnabled(!m_session || m_session->can(QStringLiteral("pharmacies.manage")));
    m_manage_button->hide();
    row->addWidget(m_manage_button);
    connect(m_manage_button, &QPushButton::clicked, this, &MainWindow::manage_pharmacies);

    row->addStretch(1);

    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("topSearch"));
    m_search->setMaximumWidth(330);
    m_search->setPlaceholderText(QStringLiteral("جستوجو..."));
    row->addWidget(m_search);

    m_bell = new QPushButton(header);
    m_bell->setObjectName(QStringLiteral("headerButton"));
    m_bell->setFixedSize(34, 34);
    m_bell->setIcon(QIcon(resource_path({QStringLiteral("ui"), QStringLiteral("assets"), QStringLiteral("notification-bell.svg")})));
    m_bell->setIconSize(QSize(19, 19));
    m_bell->setToolTip(QStringLiteral("اعلانها"));
    m_bell->hide();
    row->addWidget(m_bell);
    // A child of the bell button outside any layout: it lies over the icon's corner and disappears
    // whenever the bell is hidden.
    m_bell_badge = new QLabel(m_bell);
    m_bell_badge->setObjectName(QStringLiteral("notificationBadge"));
    m_bell_badge->setFixedSize(18, 18);
    m_bell_badge->setAlignment(Qt::AlignCenter);
    m_bell_badge->move(0, 0);
    m_bell_badge->hide();

    m_avatar = new QLabel(header);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setFixedSize(36, 36);
    m_avatar->setAlignment(Qt::AlignCenter);
    // Trimmed first, so a leading space does not become the initial; a blank name falls back to a
    // fixed letter.
    const QString trimmed = display_name().trimmed();
    m_avatar->setText(trimmed.isEmpty() ? QStringLiteral("م") : trimmed.left(1));
    row->addWidget(m_avatar);

    m_user_button = new QPushButton(display_name() + QStringLiteral("  ⌄"), header);
    m_user_button->setObjectName(QStringLiteral("userMenuButton"));
    m_user_button->setToolTip((m_session ? m_session->role_label() : QString()) + QStringLiteral(" — مدیریت کاربران"));
    row->addWidget(m_user_button);
    connect(m_user_button, &QPushButton::clicked, this, &MainWindow::show_user_menu);

    parent->layout()->addWidget(header);
}

// Makes one checkable entry and registers it in the button group and in the index map. The group
// must exist by now, so build_sidebar() creates it before its loop.
QPushButton* MainWindow::nav_button(const PageInfo& page, QWidget* parent)
{
    auto* button = new QPushButton(page.title, parent);
    button->setToolTip(page.title);
    button->setCheckable(true);
    button->setIcon(app_icon(page.icon));
    button->setIconSize(QSize(19, 19));
    button->setObjectName(QStringLiteral("navButton"));
    button->setLayoutDirection(Qt::RightToLeft);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-right: 14px; padding-left: 8px;"));
    m_nav_group->addButton(button, page.index);
    // Copied for the lambda, which outlives this call and must not hold on to the page reference.
    const int index = page.index;
    // Tied to clicked and not to toggled: when tick() checks the button from code, the page is not
    // shown and refreshed a second time.
    connect(button, &QPushButton::clicked, this, [this, index] { show_page(index); });
    m_nav_buttons[page.index] = button;
    return button;
}

// Stacks the brand row, the scrolling entries and the exit button, then adds the column to the
// parent's layout. The entries get the stretch, so the brand row and the exit button stay visible
// while the middle scrolls.
void MainWindow::build_sidebar(QWidget* parent)
{
    auto* sidebar = new QFrame(parent);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(225);
    sidebar->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(14, 22, 14, 18);
    column->setSpacing(4);

    // A layout, not a widget: when the entries squeeze the column, the logo
    // keeps its square instead of being cut by a shorter row. Reversed in the
    // right-to-left sidebar, the row reads left to right.
    auto* brand = new QHBoxLayout;
    brand->setDirection(QBoxLayout::RightToLeft);
    brand->addStretch(1);
    m_brand_title = new QLabel(m_current_pharmacy.name, sidebar);
    m_brand_title->setObjectName(QStringLiteral("brandTitle"));
    m_brand_title->setTextFormat(Qt::PlainText);
    m_brand_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    brand->addWidget(m_brand_title);
    auto* logo = new QLabel(QStringLiteral("+"), sidebar);
    logo->setObjectName(QStringLiteral("brandLogo"));
    logo->setFixedSize(38, 38);
    logo->setAlignment(Qt::AlignCenter);
    brand->addWidget(logo);
    column->addLayout(brand);

    // The entries scroll when the window is too short for all of them, so no
    // entry is squeezed onto its neighbour.
    auto* entries = new QWidget;
    entries->setObjectName(QStringLiteral("sidebarEntries"));
    auto* entry_column = new QVBoxLayout(entries);
    entry_column->setContentsMargins(0, 0, 0, 0);
    entry_column->setSpacing(4);
    m_nav_group = new QButtonGroup(this);
    // Checking one entry unchecks the previous one, so tick() need not clear the old mark.
    m_nav_group->setExclusive(true);
    entry_column->addSpacing(24);
    bool divider_done = false;
    // The order list decides where an entry stands, while each value in it is a page index into
    // the table; the two orders may differ.
    for (int index : SIDEBAR_ORDER()) {
        const PageInfo& info = PAGE_TABLE()[index];
        // The divider goes in once, before the first entry of group 2: groups 1, 1, 2, 2 give a
        // line between the second and the third entry.
        if (info.group == 2 && !divider_done) {
            entry_column->addSpacing(22);
            auto* divider = new QFrame(entries);
            divider->setObjectName(QStringLiteral("sideDivider"));
            divider->setFixedHeight(1);
            entry_column->addWidget(divider);
            entry_column->addSpacing(12);
            divider_done = true;
        }
        QPushButton* button = nav_button(info, entries);
        // An entry the user may not open is still created and only hidden, so nav_button_for()
        // finds it like the others.
        button->setVisible(page_visible(m_session.get(), info));
        entry_column->addWidget(button);
        // Two entries carry a counter, kept in m_support_badge or m_update_badge for the update
        // slots.
        if (index == kSupport || index == kMaintenance) {
            auto* badge = new QLabel(button);
            badge->setObjectName(QStringLiteral("sidebarBadge"));
            badge->setFixedHeight(20);
            badge->setMinimumWidth(20);
            badge->setAlignment(Qt::AlignCenter);
            // Centred on the entry's height, which the compact look makes smaller than the full one.
            auto* place = new QHBoxLayout(button);
            place->setContentsMargins(9, 0, 9, 0);
            // AlignAbsolute keeps the badge at the physical left edge; without it, the
            // right-to-left direction would mirror it to the right.
            place->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
            // Stays hidden until an update slot brings a count above zero.
            badge->hide();
            (index == kSupport ? m_support_badge : m_update_badge) = badge;
        }
    }
    entry_column->addStretch(1);
    QScrollArea* scroller = scrolling_form(entries, sidebar);
    scroller->setObjectName(QStringLiteral("sidebarScroll"));
    column->addWidget(scroller, 1);
    // Not stored here: the scroll area passed in becomes its parent and deletes it.
    new SidebarFit(sidebar, scroller, entries, entry_column);

    auto* exit_button = new QPushButton(QStringLiteral("خروج"), sidebar);
    exit_button->setObjectName(QStringLiteral("exitButton"));
    exit_button->setIcon(app_icon(QStringLiteral("exit")));
    exit_button->setIconSize(QSize(19, 19));
    exit_button->setToolTip(QStringLiteral("خروج"));
    exit_button->setLayoutDirection(Qt::RightToLeft);
    exit_button->setStyleSheet(QStringLiteral("text-align: left; padding-right: 14px; padding-left: 8px;"));
    column->addWidget(exit_button);
    // Leaves through logout(), so this button leads back to sign-in and does not quit the program
    // by itself.
    connect(exit_button, &QPushButton::clicked, this, &MainWindow::logout);

    parent->layout()->addWidget(sidebar);
}
