// The main window over time: the page stack of a pharmacy, switching,
// badges, logout and the ordered shut-down.

#include "ui/shell/main_window.h"

#include "app/application/app_container.h"
#include "app/application/pharmacy_opener.h"
#include "app/application/health_reporter.h"
#include "ui/shell/notification_bell.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/formatting.h"
#include "ui/cloud/backup_page.h"
#include "ui/shell/change_password_dialog.h"
#include "ui/cloud/maintenance_page.h"
#include "ui/users/pharmacies_dialog.h"
#include "ui/widgets/shell_page.h"
#include "ui/cloud/support_page.h"
#include "ui/widgets/ui_seams.h"
#include "ui/users/users_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

using namespace shell_pages;

namespace {

// Capped, 99 is shown as it is and 100 becomes the "99+" text; uncapped, 100 is written out
// through fa().
QString badge_text(int count, bool capped)
{
    return capped && count > 99 ? QStringLiteral("۹۹+") : fa(count);
}

// The shared way to show a counter: a null badge is ignored, and zero or a negative count hides
// it.
void set_badge(QLabel* badge, int count, bool capped)
{
    if (!badge) return;
    if (count <= 0) {
        badge->hide();
        return;
    }
    badge->setText(badge_text(count, capped));
    badge->show();
    badge->raise();
}

// A pharmacy-bound page's share of the container it was built over, released
// with the page.
class ContainerShare : public QObject {
public:
    // The page becomes the parent, so this share is released as the page's base class deletes its
    // children, after the page's own destructor has run. The page can still use the container
    // while it is torn down.
    ContainerShare(std::shared_ptr<AppContainer> container, QObject* page)
        : QObject(page), m_container(std::move(container))
    {
    }

private:
    std::shared_ptr<AppContainer> m_container;
};

// Marks the empty widget that holds an unvisited page's place in the stack.
const char* const kUnbuiltPage = "unbuiltPage";

// Returned without a parent; the stack takes ownership when the widget is inserted.
QWidget* placeholder_page()
{
    auto* placeholder = new QWidget;
    placeholder->setProperty(kUnbuiltPage, true);
    return placeholder;
}
}  // namespace

// Makes a page through its registry entry and connects its navigation requests to the window. The
// context is a local object that ends with this call.
ShellPage* MainWindow::build_page(const PageEntry& entry)
{
    const PageContext context{*m_container, m_current_pharmacy, m_session.get(), actor_name(), m_cloud_context,
                              m_pharmacy_service, &m_available_release};
    ShellPage* page = entry.make(context);
    // Window-long pages get no share, otherwise the first pharmacy's container would stay open for
    // as long as the window does.
    if (entry.info.pharmacy_bound) new ContainerShare(m_container, page);
    connect(page, &ShellPage::navigateRequested, this, &MainWindow::open_dashboard_target);
    connect(page, &ShellPage::openPurchasesRequested, this, &MainWindow::open_company_purchases);
    connect(page, &ShellPage::openChecksRequested, this, &MainWindow::show_invoice_checks);
    return page;
}

void MainWindow::populate_pages()
{
    // The window-long pages are built once; every other page is built over the
    // current container on its first visit, so signing in or switching pays
    // for the page shown alone. An empty placeholder holds its place meanwhile.
    const bool first = m_pages->count() == 0;
    // Pages are appended in table order and later replaced by index, so each entry's index has to
    // match its position in the table.
    for (const PageInfo& info : PAGE_TABLE()) {
        if (first) {
            m_pages->addWidget(info.pharmacy_bound ? placeholder_page() : build_page(page_entry(info.index)));
        } else if (!info.pharmacy_bound) {
            shell_page(info.index)->pharmacy_changed(m_current_pharmacy);
        } else {
            // Taking the old page out and putting a placeholder in at the same index leaves all
            // other positions as they were.
            QWidget* old = m_pages->widget(info.index);
            m_pages->removeWidget(old);
            // Deferred, because a switch may have begun in an event or signal that is still
            // running inside the old page.
            old->deleteLater();
            m_pages->insertWidget(info.index, placeholder_page());
        }
    }
    show_first_page();
}

// Swaps a placeholder for the real page on first access; later calls return the same widget. An
// index outside the stack gives null.
QWidget* MainWindow::page(int index)
{
    QWidget* held = m_pages->widget(index);
    if (!held || !held->property(kUnbuiltPage).toBool()) return held;
    ShellPage* built = build_page(page_entry(index));
    // For index 3 the new page takes position 3 and pushes the placeholder to 4; removing that one
    // moves the following pages back to their old numbers.
    m_pages->insertWidget(index, built);
    m_pages->removeWidget(held);
    // removeWidget() does not delete. The placeholder is an empty widget with no code of its own
    // running, so it can go at once.
    delete held;
    return built;
}

ShellPage* MainWindow::shell_page(int index) { return qobject_cast<ShellPage*>(page(index)); }

void MainWindow::refresh_page(int index)
{
    if (ShellPage* page = shell_page(index)) page->refresh();
}

// Opens the page that first_page_for() picks for the session. The page is built before it becomes
// current, otherwise the empty placeholder would be shown.
void MainWindow::show_first_page()
{
    const int first = first_page_for(m_session.get());
    page(first);
    m_pages->setCurrentIndex(first);
    refresh_page(first);
    m_greeting->setVisible(first == kDashboard);
    tick(first);
}

void MainWindow::tick(int index)
{
    if (QAbstractButton* b = nav_button_for(index)) b->setChecked(true);
}

// Builds the page if needed, shows it, refreshes it on every visit and adapts the header. It
// checks the range but not the permission; the slots that jump to a page test page_visible()
// before they call it.
void MainWindow::show_page(int index)
{
    if (index < 0 || index >= m_pages->count()) return;
    page(index);
    m_pages->setCurrentIndex(index);
    refresh_page(index);
    const bool on_dashboard = index == kDashboard;
    m_greeting->setText(QStringLiteral("سلام، ") + display_name());
    m_greeting->setVisible(on_dashboard);
    m_switcher->show();
    m_color_dot->show();
    m_menu_button->setVisible(!on_dashboard);
    m_bell->setVisible(!on_dashboard);
    m_manage_button->setVisible(!m_session || m_session->can(QStringLiteral("pharmacies.manage")));
}

// The title is not used. A target that is out of range or hidden from this user is ignored without
// a message.
void MainWindow::open_dashboard_target(int index, const QString&)
{
    if (index < 0 || index >= int(PAGE_TABLE().size())) return;
    // Follows the range test, because it indexes the table.
    if (!page_visible(m_session.get(), PAGE_TABLE()[index])) return;
    show_page(index);
    tick(index);
}

void MainWindow::open_company_purchases(qint64 company_id, const QString& company_name)
{
    if (!page_visible(m_session.get(), PAGE_TABLE()[kPurchases])) return;
    show_page(kPurchases);
    tick(kPurchases);
    // Comes after show_page(), which builds and refreshes the page, so the selection is made on
    // loaded data.
    shell_page(kPurchases)->select_company_node(QStringLiteral("company"), company_id, company_name);
}

void MainWindow::show_invoice_checks(qint64 invoice_id)
{
    if (!page_visible(m_session.get(), PAGE_TABLE()[kChecks])) return;
    show_page(kChecks);
    tick(kChecks);
    // Applied after the refresh in show_page(), as the last word on what the list shows.
    shell_page(kChecks)->filter_by_invoice(invoice_id);
}

// Reads the current pharmacy again and refills the switcher with those the session may open. Also
// used after a failed or declined switch, to move the selection back to the pharmacy that is still
// open.
void MainWindow::reload_pharmacy_combo()
{
    // clear(), addItem() and setCurrentIndex() change the index; unblocked, each change could call
    // switch_pharmacy() in the middle of the refill.
    const QSignalBlocker block(m_switcher);
    m_current_pharmacy = m_pharmacy_service->current();
    m_switcher->clear();
    int selected = 0;
    for (const Pharmacy& p : m_pharmacy_service->list(false)) {
        if (m_session && !m_session->can_access_pharmacy(p.id)) continue;
        // The id travels as the item's data, and switch_pharmacy() reads it from there: with
        // entries skipped, the row number says nothing about the pharmacy.
        m_switcher->addItem(p.name + QStringLiteral("  •  ") + p.code, p.id);
        m_switcher->setItemData(m_switcher->count() - 1, p.color.isEmpty() ? kDefaultColor : p.color, Qt::UserRole + 1);
        // The new item is the last one, so its row is count - 1: a match on the third entry added
        // selects row 2.
        if (p.id == m_current_pharmacy.id) selected = m_switcher->count() - 1;
    }
    if (m_switcher->count() > 0) m_switcher->setCurrentIndex(selected);
}

void MainWindow::update_pharmacy_indicator()
{
    const QString color = m_current_pharmacy.color.isEmpty() ? kDefaultColor : m_current_pharmacy.color;
    // The colour is a catalog value: only a valid #RRGGBB reaches the sheet.
    const QColor parsed = QColor::fromString(color);
    // name() writes the parsed colour as #rrggbb, so the raw text does not reach the sheet: "red"
    // becomes "#ff0000", and unparsable text gives the default colour.
    const QString safe = parsed.isValid() ? parsed.name() : kDefaultColor;
    m_color_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(safe));
}

void MainWindow::update_pharmacy_texts()
{
    m_greeting->setText(QStringLiteral("سلام، ") + display_name());
    m_brand_title->setText(m_current_pharmacy.name);
    setWindowTitle(kWindowTitle + QStringLiteral(" — ") + m_current_pharmacy.name);
    update_pharmacy_indicator();
}

// Runs when the user picks an entry. Every failed or declined path after the opening starts must
// reload the switcher, because it already shows the new choice.
void MainWindow::switch_pharmacy(int combo_index)
{
    // The index is -1 when the switcher has no selection.
    if (combo_index < 0) return;
    const QVariant data = m_switcher->itemData(combo_index);
    if (!data.isValid()) return;
    const qint64 id = data.toLongLong();
    // Picking the open pharmacy again must not throw away its pages.
    if (id == m_current_pharmacy.id) return;
    if (m_session && !m_session->can_access_pharmacy(id)) return;
    // Open the new pharmacy first; only then record the choice and swap pages,
    // so a file that fails to open leaves the window and the catalog as they were.
    try {
        std::shared_ptr<AppContainer> next;
        try {
            next = open_pharmacy(*m_pharmacy_service, id, m_session, actor_name());
        } catch (const EmptyPharmacyFileError& e) {
            // A file a disk fault emptied must not silently become empty books.
            if (!ui_seams().question(this, QStringLiteral("تغییر داروخانه"),
                                     e.message() + QStringLiteral("\nآیا این فایل به عنوان دفاتر جدید و خالی آماده شود؟"))) {
                reload_pharmacy_combo();
                return;
            }
            // The extra true is passed after the user has agreed to start with empty books; the
            // first attempt leaves it out, so an emptied file raises the question.
            next = open_pharmacy(*m_pharmacy_service, id, m_session, actor_name(), true);
        }
        m_current_pharmacy = m_pharmacy_service->select(id);
        // Gives up the window's share of the old container; the old pages still hold theirs until
        // they are deleted.
        m_container = std::move(next);
        // The backup page survives the switch, so it has to be pointed at the new pharmacy's
        // database.
        if (m_backup_page) m_backup_page->set_current_store(m_container->database);
    } catch (const std::exception& e) {
        ui_seams().warning(this, QStringLiteral("تغییر داروخانه"), failure_message(e));
        reload_pharmacy_combo();
        return;
    }
    // Follows the change of m_container and m_current_pharmacy, because the first page is built
    // over both right away.
    populate_pages();
    m_greeting->show();
    update_pharmacy_texts();
    tick(m_pages->currentIndex());
}

// Tests the permission itself and does not rely on the button being disabled, as this is a public
// slot.
void MainWindow::manage_pharmacies()
{
    if (m_session && !m_session->can(QStringLiteral("pharmacies.manage"))) return;
    PharmaciesDialog dialog(m_pharmacy_service, this);
    ui_seams().run_dialog(&dialog);
    // Comes before the texts: it reads the current pharmacy again, whose name or colour the dialog
    // may have changed.
    reload_pharmacy_combo();
    update_pharmacy_texts();
}

void MainWindow::show_user_menu()
{
    if (!m_auth_service || !m_session) return;
    QMenu menu(this);
    QAction* role = menu.addAction(QStringLiteral("نقش: ") + m_session->role_label());
    // A disabled entry, there to show the role and not to be chosen.
    role->setEnabled(false);
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("تغییر رمز عبور")), &QAction::triggered, this, &MainWindow::change_password);
    if (m_session->can(QStringLiteral("users.manage")))
        connect(menu.addAction(QStringLiteral("مدیریت کاربران و دسترسیها")), &QAction::triggered, this,
                &MainWindow::manage_users);
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("خروج از حساب")), &QAction::triggered, this, &MainWindow::logout);
    // Opens at the button's lower right corner: for a button of 120 × 34 that is point (120, 34),
    // turned into screen coordinates. exec() blocks until the menu closes, so the menu can live on
    // the stack.
    menu.exec(m_user_button->mapToGlobal(QPoint(m_user_button->width(), m_user_button->height())));
}

void MainWindow::change_password()
{
    if (!m_auth_service || !m_session) return;
    // Passing false makes this the optional form of the dialog, which the user may cancel.
    ChangePasswordDialog dialog(m_auth_service, *m_session, false, this);
    ui_seams().run_dialog(&dialog);
}

void MainWindow::manage_users()
{
    // Repeats the check made for the menu entry, since the slot can be called from elsewhere.
    if (!m_auth_service || !m_session || !m_session->can(QStringLiteral("users.manage"))) return;
    UsersDialog dialog(m_auth_service, m_pharmacy_service->list(true), *m_session, this);
    ui_seams().run_dialog(&dialog);
}

void MainWindow::update_support_badge(int count)
{
    set_badge(m_support_badge, count, true);
    // The tooltip carries the full number: at 150 the badge shows the capped text and the tooltip
    // 150.
    if (m_support_badge) m_support_badge->setToolTip(fa(count) + QStringLiteral(" پاسخ جدید پشتیبانی"));
}

void MainWindow::update_maintenance_badge(int count)
{
    // Not capped, unlike the support badge, so the exact count is shown.
    set_badge(m_update_badge, count, false);
    if (m_update_badge) m_update_badge->setToolTip(fa(count) + QStringLiteral(" مورد نیازمند توجه در بهروزرسانی"));
}

void MainWindow::update_notification_badge(int count)
{
    if (count == 0) {
        m_bell_badge->hide();
        return;
    }
    set_badge(m_bell_badge, count, true);
}

// Closes the window first and signs out afterwards, so a close that is refused leaves the user
// signed in.
void MainWindow::logout()
{
    // Set before close(), because closeEvent() reads it during that call and would otherwise queue
    // the program's end.
    m_logout_in_progress = true;
    if (!close()) {
        // The window stays open, so a later ordinary close must quit the program again.
        m_logout_in_progress = false;
        return;
    }
    if (m_auth_service && m_session) m_auth_service->logout(*m_session);
    Q_EMIT logoutRequested();
}

// Like a logout, over the restored catalog: when it no longer holds the
// signed-in user, nobody can be signed out and the program ends.
void MainWindow::end_session_after_restore()
{
    m_logout_in_progress = true;
    if (!close()) {
        m_logout_in_progress = false;
        return;
    }
    // Differs from logout() here: an exception from the service is caught and ends the program,
    // and no new sign-in is requested.
    try {
        if (m_auth_service && m_session) m_auth_service->logout(*m_session);
    } catch (const std::exception&) {
        QCoreApplication::quit();
        return;
    }
    Q_EMIT logoutRequested();
}

// Stops the periodic work, then asks the backup and maintenance pages whether they can end. A
// repeated call during a shut-down that is under way returns true without running the steps again.
bool MainWindow::prepare_for_shutdown()
{
    if (m_shutdown_in_progress) return true;
    m_shutdown_in_progress = true;
    if (m_maintenance_timer) m_maintenance_timer->stop();
    if (m_notifications) m_notifications->prepare_for_shutdown();
    if (m_support_page) m_support_page->prepare_for_shutdown();
    if (m_health_reporter) m_health_reporter->stop();
    bool ready = true;
    if (m_backup_page) ready = m_backup_page->prepare_for_shutdown();
    // The page's call stands left of &&, so it is made even if the backup page has refused; with
    // the operands swapped, a false value would skip it.
    if (m_maintenance_page) ready = m_maintenance_page->prepare_for_shutdown() && ready;
    if (!ready) m_shutdown_in_progress = false;
    return ready;
}

// Delayed by a zero timer, so the page that launched the installer returns from its signal before
// the window closes.
void MainWindow::request_application_shutdown()
{
    QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!prepare_for_shutdown()) {
        // An ignored event makes close() return false, which is how logout() learns that the
        // window stayed open.
        event->ignore();
        ui_seams().warning(this, QStringLiteral("بستن نرمافزار"),
                           QStringLiteral("یک عملیات پشتیبانگیری یا ارتباط در حال تکمیل است. چند لحظه دیگر دوباره تلاش کنید."));
        return;
    }
    event->accept();
    // A logout leaves the program running for the next sign-in. Any other close quits it, through
    // the event loop so that this handler can finish first.
    if (!m_logout_in_progress) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
