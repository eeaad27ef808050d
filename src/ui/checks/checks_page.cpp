/*
 * Lists the managed cheques with figure cards, filters, sorting and paging, and starts each action
 * on a cheque. A change of filter or sort order goes through show_list, which builds m_request;
 * show_page adds the day and the page range, reads that part through the service and hands it to
 * fill_table. m_page_rows holds the rows now on screen, and the row menus and double clicks find
 * their cheque in it by row number. After a successful change refresh() reads the cards and the
 * list again with a new day.
 */
#include "ui/checks/checks_page.h"

#include "app/application/app_container.h"
#include "app/application/services/account_service.h"
#include "app/application/services/check_service.h"
#include "app/application/services/company_service.h"
#include "app/application/services/invoice_service.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/purchase_labels.h"
#include "app/domain/stored_words.h"
#include "ui/checks/check_screens.h"
#include "ui/checks/check_calendar_dialog.h"
#include "ui/checks/check_details_dialog.h"
#include "ui/checks/check_edit_dialog.h"
#include "ui/checks/check_status_dialog.h"
#include "ui/checks/check_widgets.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/sortable_table_widget_item.h"
#include "ui/widgets/ui_seams.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kZeroCard = QStringLiteral("۰ فقره  •  ۰ ریال");

QString figure_text(const CheckFigure& f)
{
    return QStringLiteral("%1 فقره  •  %2 ریال").arg(fa(f.count), money(f.amount));
}

// Where a cheque may move from its status, in the menu's order.
std::vector<QString> targets_of(const QString& status)
{
    if (status == check_status::WAITING) return {check_status::DELIVERED, check_status::RETURNED};
    if (status == check_status::DELIVERED)
        return {check_status::WAITING, check_status::CLEARED, check_status::RETURNED};
    if (status == check_status::RETURNED) return {check_status::WAITING, check_status::DELIVERED};
    if (status == check_status::CLEARED) return {check_status::RETURNED};
    return {};
}

// Negative days are past due: -3 reads as three days late, 0 as due today and 3 as three days
// left. Without a day count the text is empty, which also wipes the tip of a reused badge.
QString due_tooltip(std::optional<qint64> days)
{
    if (!days) return {};
    if (*days < 0) return QStringLiteral("%1 روز از سررسید گذشته است").arg(fa(-*days));
    if (*days == 0) return QStringLiteral("سررسید امروز");
    return QStringLiteral("%1 روز تا سررسید").arg(fa(*days));
}

// Measured in the sheet's look, with room for the heavy face the sheet asks
// for and the packaged font draws wider than it measures.
void fit_badge(QLabel* badge)
{
    // The style sheet sets font and padding, so measuring before it is applied would give the
    // wrong width.
    badge->ensurePolished();
    badge->setMinimumWidth(0);
    // A hint of 60 makes the badge at least 70 wide and the cell around it 78.
    badge->setMinimumWidth(badge->sizeHint().width() + 10);
    // The cell around it, whose margins are 4 on each side, sets the column.
    if (QWidget* cell = badge->parentWidget()) cell->setMinimumWidth(badge->minimumWidth() + 8);
}

// Wraps a badge so that it sits in the middle of its table cell. Adding it to the layout makes the
// cell its parent, which fit_badge relies on.
QWidget* centred_badge(QLabel* badge, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(badge, 0, Qt::AlignCenter);
    // Clicks fall through to the table, so a double click on a badge opens the details like one on
    // any plain cell.
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    return cell;
}
}  // namespace

ChecksPage::ChecksPage(AppContainer& container, QWidget* parent)
    : ShellPage(parent),
      m_container(container),
      m_service(container.check_service)
{
    setObjectName(QStringLiteral("checksPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("مدیریت چکها"), "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("ثبت برنامه جدید، پیگیری تحویل، وصول و چکهای برگشتی"), "pageSubtitle", this));
    header->addLayout(titles, 1);
    QPushButton* calendar = make_button(QStringLiteral("▦  تقویم شمسی"), "secondaryButton", this);
    m_new_plan = make_button(QStringLiteral("＋  برنامه چکی جدید"), "primaryButton", this);
    // The right is asked once, while the page is built; build_row_menu asks again for each menu.
    m_new_plan->setVisible(m_service->can_manage());
    header->addWidget(calendar);
    header->addWidget(m_new_plan);
    layout->addLayout(header);
    connect(calendar, &QPushButton::clicked, this, &ChecksPage::open_calendar);
    connect(m_new_plan, &QPushButton::clicked, this, &ChecksPage::new_plan);

    // Cards and filters are built before the table and the pager exist, so nothing in them may run
    // show_list yet.
    layout->addWidget(build_cards());
    layout->addWidget(build_filters());

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("managedChecksTable"));
    m_table->setColumnCount(8);
    m_table->setHorizontalHeaderLabels({QStringLiteral("عملیات"), QStringLiteral("وضعیت"), QStringLiteral("سررسید"),
                                        QStringLiteral("مبلغ"), QStringLiteral("شرکت"), QStringLiteral("شماره چک"),
                                        QStringLiteral("فاکتورهای مرتبط"), QStringLiteral("حساب")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(42);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stretch is set for the whole header first and then lifted for the first three columns, since
    // a stretched column ignores resizeColumnToContents.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The menu and the two badges are measured after each fill (fill_table).
    for (int column : {0, 1, 2}) m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    // No column is sorted at the start. It is set before the signal is connected, so it does not
    // set off a read.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    layout->addWidget(m_table, 1);
    m_pager = new PaginationBar(20);
    layout->addWidget(m_pager);

    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { open_row_details(row); });
    // Filters, sorting and paging read one page of the list through the service.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &ChecksPage::show_list);
    connect(m_pager, &PaginationBar::pageChanged, this, &ChecksPage::show_page);
    // Needs the cards, filters, table and pager, so it ends the constructor.
    refresh();
}

// Builds two rows of cards, the first by status and the second by due date. The value labels go
// into m_cards, where show_cards finds them later.
QWidget* ChecksPage::build_cards()
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto add_row = [&](const std::vector<std::pair<QString, QString>>& cards, bool due) {
        auto* row = new QHBoxLayout;
        for (const auto& [key, title] : cards) {
            auto* card = new QFrame(box);
            card->setObjectName(due ? QStringLiteral("checkDueMetricCard") : QStringLiteral("checkMetricCard"));
            // The frame and its value label carry the same key as a property, so the style sheet
            // can colour a card by its status or metric.
            card->setProperty(due ? "metric" : "status", key);
            auto* inner = new QVBoxLayout(card);
            inner->addWidget(make_label(title, due ? "checkDueMetricTitle" : "checkMetricTitle", card));
            QLabel* value = make_label(due ? kZeroCard : QStringLiteral("۰ فقره"),
                                       due ? "checkDueMetricValue" : "checkMetricValue", card);
            value->setProperty(due ? "metric" : "status", key);
            inner->addWidget(value);
            // Both rows share one map, so a due key must not equal a status word.
            m_cards[key] = value;
            row->addWidget(card, 1);
        }
        layout->addLayout(row);
    };
    add_row({{check_status::WAITING, QStringLiteral("در انتظار تحویل")},
             {check_status::DELIVERED, QStringLiteral("در انتظار وصول")},
             {check_status::CLEARED, QStringLiteral("وصولشده")},
             {check_status::RETURNED, QStringLiteral("برگشتی")}},
            false);
    // show_cards looks up these four keys with at(), which throws when one is missing. Rename a
    // key in both places.
    add_row({{QStringLiteral("open"), QStringLiteral("جمع چکهای باز")},
             {QStringLiteral("week"), QStringLiteral("سررسید ۷ روز آینده")},
             {QStringLiteral("month"), QStringLiteral("سررسید این ماه")},
             {QStringLiteral("overdue"), QStringLiteral("چکهای عقبافتاده")}},
            true);
    return box;
}

QWidget* ChecksPage::build_filters()
{
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(box);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی شماره چک، شرکت، فاکتور یا حساب..."));
    m_status = new ModernComboBox(box);
    m_company = new ModernComboBox(box);
    m_account = new ModernComboBox(box);
    m_due = new ModernComboBox(box);
    m_invoice_button = make_button(QStringLiteral("×  نمایش همه چکها"), "secondaryButton", box);
    m_invoice_button->hide();
    layout->addWidget(m_search, 2);
    for (ModernComboBox* combo : {m_status, m_company, m_account, m_due}) layout->addWidget(combo, 1);
    layout->addWidget(m_invoice_button);
    // Filling comes before connecting: the first item added to an empty combo changes its index,
    // and show_list would then reach for a table that does not exist yet.
    fill_filter_combos();
    connect(m_search, &QLineEdit::textChanged, this, &ChecksPage::show_list);
    for (ModernComboBox* combo : {m_status, m_company, m_account, m_due})
        connect(combo, &QComboBox::currentIndexChanged, this, &ChecksPage::show_list);
    connect(m_invoice_button, &QPushButton::clicked, this, &ChecksPage::clear_invoice_filter);
    return box;
}

void ChecksPage::fill_filter_combos()
{
    m_status->addItem(QStringLiteral("همه وضعیتها"), QString());
    for (const StatusLabel& s : CHECK_STATUS_LABELS()) m_status->addItem(s.second, s.first);
    // The first entry has no id. show_list goes by the index, and 0 means no limit on the company;
    // the accounts work the same way.
    m_company->addItem(QStringLiteral("همه شرکتها"));
    for (const Company& c : m_container.company_service->names(QStringLiteral("all")))
        m_company->addItem(c.name, c.id);
    m_account->addItem(QStringLiteral("همه حسابها"));
    for (const Account& a : m_container.account_service->list()) m_account->addItem(a.name, a.id);
    m_due->addItem(QStringLiteral("همه سررسیدها"), QString());
    m_due->addItem(QStringLiteral("عقبافتاده"), QStringLiteral("overdue"));
    m_due->addItem(QStringLiteral("سررسید امروز"), QStringLiteral("today"));
    // The day windows travel as text, like the words above them, because the filter takes
    // due_window as a string.
    m_due->addItem(QStringLiteral("تا ۷ روز آینده"), QStringLiteral("7"));
    m_due->addItem(QStringLiteral("تا ۳۰ روز آینده"), QStringLiteral("30"));
}

// The day is fixed here once, so cards, due distances and later page turns agree until the next
// refresh, even past midnight.
void ChecksPage::refresh()
{
    m_today = today_local_key();
    show_cards(m_service->summary(m_today));
    show_list();
}

// Turns the widgets into m_request and then reads. The request is kept, so turning a page repeats
// the same filter and order without looking at the widgets again.
void ChecksPage::show_list()
{
    if (m_refreshing) return;
    m_refreshing = true;
    CheckListFilter filter{.search = m_search->text(),
                           .status = m_status->currentData().toString(),
                           .invoice_checks = m_invoice_filter,
                           .due_window = m_due->currentData().toString()};
    if (m_company->currentIndex() > 0) filter.company_id = m_company->currentData().toLongLong();
    if (m_account->currentIndex() > 0) filter.account_id = m_account->currentData().toLongLong();
    m_request = CheckListRequest{.filter = std::move(filter)};
    const int column = m_table->horizontalHeader()->sortIndicatorSection();
    // Section -1 means unsorted and leaves the request's default order. Otherwise the section
    // number is cast straight to CheckColumn, so the enum and the table columns must stay in the
    // same order.
    if (column >= 0 && column < 8) {
        m_request.sort_column = CheckColumn(column);
        m_request.descending = m_table->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
    }
    m_refreshing = false;
    show_page();
}

// Works on a copy of m_request and adds what changes from read to read: the day, the page size and
// the offset.
void ChecksPage::show_page()
{
    CheckListRequest request = m_request;
    request.today = m_today;
    request.limit = m_pager->page_size();
    // Pages count from 1. With 20 rows a page, page 3 starts at offset 40.
    request.offset = qint64(m_pager->current_page() - 1) * m_pager->page_size();
    CheckListPage page = m_service->list_page(request);
    // A shorter list than the page stood on moves the pager back; read where it lands.
    const qsizetype first = m_pager->page_start(qsizetype(page.total));
    // If page 3 was asked for and 25 cheques remain, the pager lands on page 2, whose start is 20
    // and not 40, so the rows are read a second time from there.
    if (first != request.offset) {
        request.offset = first;
        page = m_service->list_page(request);
    }
    m_page_rows = with_days_until_due(page.rows, m_today);
    fill_table();
}

void ChecksPage::show_cards(const CheckSummary& summary)
{
    // A status without a card is passed over. A card whose status is missing from the summary
    // keeps the text it had.
    for (const auto& [status, figure] : summary.by_status)
        if (m_cards.count(status)) m_cards.at(status)->setText(figure_text(figure));
    m_cards.at(QStringLiteral("open"))->setText(figure_text(summary.open));
    m_cards.at(QStringLiteral("week"))->setText(figure_text(summary.week));
    m_cards.at(QStringLiteral("month"))->setText(figure_text(summary.month));
    m_cards.at(QStringLiteral("overdue"))->setText(figure_text(summary.overdue));
}

// Writes m_page_rows into the table row by row. Items are replaced on each fill, while the menu
// button and the two badges are made when a row first appears and then updated.
void ChecksPage::fill_table()
{
    // The row widgets of a page are kept and refilled: building and styling
    // them anew costs more than a page turn may take.
    const int count = int(m_page_rows.size());
    m_table->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const ListedCheck& row = m_page_rows[std::size_t(r)];
        const ManagedCheck& c = row.check;
        // Source and id together name a cheque, here and in the service calls. Each item of the
        // row carries the pair.
        const QVariant ref = QVariant::fromValue(QStringList{c.source, QString::number(c.id)});
        const auto put = [&](int col, const QString& text, SortableTableWidgetItem::SortValue key) {
            auto* item = new SortableTableWidgetItem(text, std::move(key));
            item->setTextAlignment(Qt::AlignCenter);
            item->setData(Qt::UserRole, ref);
            // The table takes the new item and deletes the one it held in that cell.
            m_table->setItem(r, col, item);
            return item;
        };
        put(0, QString(), c.id);
        if (!m_table->cellWidget(r, 0)) {
            QPushButton* menu = make_button(QStringLiteral("•••"), "rowMenuButton", m_table);
            // The button keeps its row number and not a cheque. It stays in its row while the
            // content changes, so open_menu finds whatever cheque is there at the click.
            connect(menu, &QPushButton::clicked, this, [this, r, menu] { open_menu(r, menu); });
            m_table->setCellWidget(r, 0, menu);
            m_table->setCellWidget(r, 1, centred_badge(make_label(QString(), "checkStatusBadge", m_table), m_table));
            m_table->setCellWidget(r, 2, centred_badge(make_label(QString(), "checkDueBadge", m_table), m_table));
        }
        put(1, QString(), qint64(check_status_rank(c.status)));
        auto* status = m_table->cellWidget(r, 1)->findChild<QLabel*>();
        status->setText(check_status_text(c.status));
        // Polishing again is costly, so it is done just when the value differs from what the
        // reused badge already shows.
        if (status->property("status").toString() != c.status) set_style_property(status, "status", c.status);
        fit_badge(status);
        const std::optional<LocalDateKey> key = due_key(c.due_date);
        // The date becomes one number that sorts by year, month and day: 1403/7/5 gives 14030705.
        // A date that cannot be read gets 0 and so comes before the real ones.
        QTableWidgetItem* due = put(2, QString(), key ? qint64(key->year) * 10000 + key->month * 100 + key->day : 0);
        auto* badge = m_table->cellWidget(r, 2)->findChild<QLabel*>();
        badge->setText(c.due_date);
        const QString urgency = due_urgency(c.status, row.days_until_due);
        if (badge->property("urgency").toString() != urgency) set_style_property(badge, "urgency", urgency);
        const QString tip = due_tooltip(row.days_until_due);
        badge->setToolTip(tip);
        fit_badge(badge);
        // The badge lets the mouse through to the table, so the item beneath needs the tip as
        // well.
        due->setToolTip(tip);
        put(3, money(c.amount), c.amount);
        put(4, c.company_name, c.company_name.toCaseFolded());
        put(5, c.check_number, natural_sort_key(c.check_number));
        put(6, c.invoice_numbers, natural_sort_key(c.invoice_numbers));
        put(7, c.account_name, c.account_name.toCaseFolded());
    }
    // The badges keep their whole text; their columns follow what they now hold.
    for (int column : {0, 1, 2}) m_table->resizeColumnToContents(column);
}

// Narrows the list to the cheques of one invoice. The filter stays through later refreshes until
// clear_invoice_filter drops it.
void ChecksPage::filter_by_invoice(qint64 invoice_id)
{
    QSet<CheckRef> refs;
    for (const InvoiceCheckEntry& e : m_service->invoice_checks(invoice_id)) refs.insert({e.source, e.id});
    // An invoice without cheques leaves an empty set, which is still a filter and differs from the
    // unset optional that clear_invoice_filter leaves.
    m_invoice_filter = refs;
    const std::optional<PurchaseInvoice> invoice = m_container.invoice_service->get_invoice(invoice_id);
    {
        // Resetting five inputs would otherwise read the list after each change. The blockers end
        // with this block, and the one refresh below does the reading.
        const QSignalBlocker a(m_search), b(m_status), c(m_company), d(m_account), e(m_due);
        m_search->clear();
        for (ModernComboBox* combo : {m_status, m_company, m_account, m_due}) combo->setCurrentIndex(0);
    }
    // If the invoice is not found, its id stands in for the number on the button.
    m_invoice_button->setText(QStringLiteral("×  فاکتور %1؛ نمایش همه چکها")
                                  .arg(invoice ? invoice->invoice_number : fa(invoice_id)));
    m_invoice_button->show();
    refresh();
    if (m_table->rowCount() > 0) {
        m_table->selectRow(0);
        m_table->scrollToTop();
    }
}

// The search and the combos keep their values. The cards need no new reading, since their summary
// depends on the day and not on the filters.
void ChecksPage::clear_invoice_filter()
{
    m_invoice_filter.reset();
    m_invoice_button->hide();
    show_list();
}

// Goes through the header, whose change signal runs show_list, so a call behaves like a click on
// the column and the arrow shows the order.
void ChecksPage::sort_by(CheckColumn column, Qt::SortOrder order)
{
    m_table->horizontalHeader()->setSortIndicator(int(column), order);
}

void ChecksPage::new_plan()
{
    if (open_check_plan_wizard(this, m_container, std::nullopt)) refresh();
}

void ChecksPage::open_calendar()
{
    CheckCalendarDialog dialog(m_service, this);
    ui_seams().run_dialog(&dialog);
}

void ChecksPage::open_row_details(int row)
{
    if (row < 0 || row >= int(m_page_rows.size())) return;
    const ManagedCheck& c = m_page_rows[std::size_t(row)].check;
    // The cheque is read again so that the dialog shows its present state and not that of the last
    // fill. If it is gone by now, nothing opens.
    const std::optional<ManagedCheck> fresh = m_service->details(c.id, c.source);
    if (!fresh) return;
    CheckDetailsDialog dialog(m_service, *fresh, this);
    ui_seams().run_dialog(&dialog);
}

// Builds the menu from the status as last listed. The edit, print, move and delete actions keep
// the row number and look the cheque up when triggered, while the details action keeps its own
// copy.
QMenu* ChecksPage::build_row_menu(int row)
{
    const ManagedCheck c = m_page_rows.at(std::size_t(row)).check;
    auto* menu = new QMenu(this);
    menu->setLayoutDirection(Qt::RightToLeft);
    connect(menu->addAction(QStringLiteral("مشاهده جزئیات")), &QAction::triggered, this, [this, c] {
        CheckDetailsDialog dialog(m_service, c, this);
        ui_seams().run_dialog(&dialog);
    });
    const bool open = is_open_check(c.status);
    const bool cleared = c.status == check_status::CLEARED;
    if (m_service->can_manage()) {
        QAction* print = menu->addAction(QStringLiteral("چاپ روی چک"));
        // Printing needs an open cheque, while editing and deleting are closed to cleared ones.
        // The entries stay visible but greyed out.
        print->setEnabled(open);
        connect(print, &QAction::triggered, this, [this, row] { print_check(row); });
    }
    // Without the right to manage, the menu ends here with the details entry alone.
    if (!m_service->can_manage()) return menu;
    QAction* edit = menu->addAction(QStringLiteral("ویرایش مشخصات"));
    edit->setEnabled(!cleared);
    connect(edit, &QAction::triggered, this, [this, row] { edit_check(row); });
    menu->addSeparator();
    for (const QString& target : targets_of(c.status)) {
        // A cleared cheque has one way on, so its entry says that the clearance is undone instead
        // of naming the target status.
        const QString text = cleared ? QStringLiteral("ابطال وصول و ثبت برگشت")
                                     : QStringLiteral("تغییر به %1").arg(check_status_text(target));
        connect(menu->addAction(text), &QAction::triggered, this, [this, row, target] { change_status(row, target); });
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("حذف چک"));
    remove->setEnabled(!cleared);
    connect(remove, &QAction::triggered, this, [this, row] { delete_check(row); });
    return menu;
}

void ChecksPage::open_menu(int row, QPushButton* button)
{
    QMenu* menu = build_row_menu(row);
    // popup returns at once, so the menu has to outlive this call; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(button->mapToGlobal(button->rect().bottomRight()));
}

void ChecksPage::print_check(int row)
{
    open_check_printing(this, m_container, m_page_rows.at(std::size_t(row)).check);
    // Runs however the print dialog ended, since no result comes back to tell.
    refresh();
}

void ChecksPage::edit_check(int row)
{
    // A copy, because a refresh while the dialog is open would replace m_page_rows and leave a
    // reference dangling.
    const ManagedCheck c = m_page_rows.at(std::size_t(row)).check;
    CheckEditDialog dialog(c, this);
    if (ui_seams().run_dialog(&dialog) != QDialog::Accepted) return;
    const CheckEditValues values = dialog.values();
    // The list is read again when the guarded call reports success. Otherwise the rows on screen
    // stay as they are.
    if (run_guarded(this, QStringLiteral("ویرایش چک"), [&] { m_service->update_details(c.id, c.source, values); }))
        refresh();
}

// The dialog gathers what the target status needs, and the service makes the change. Cancelling
// leaves before anything is written.
void ChecksPage::change_status(int row, const QString& status)
{
    const ManagedCheck c = m_page_rows.at(std::size_t(row)).check;
    CheckStatusDialog dialog(c, status, recipient_names(), this);
    if (ui_seams().run_dialog(&dialog) != QDialog::Accepted) return;
    const CheckStatusDetails details = dialog.values();
    if (run_guarded(this, QStringLiteral("تغییر وضعیت"),
                    [&] { m_service->update_status(c.id, status, details, c.source); }))
        refresh();
}

// Asks first, and a refusal leaves the cheque alone. The refresh afterwards also moves the pager
// back when the last row of the last page was removed.
void ChecksPage::delete_check(int row)
{
    const ManagedCheck c = m_page_rows.at(std::size_t(row)).check;
    if (!ui_seams().question(this, QStringLiteral("حذف چک"), QStringLiteral("این چک از برنامه حذف شود؟"))) return;
    if (run_guarded(this, QStringLiteral("حذف چک"), [&] { m_service->remove(c.id, c.source); })) refresh();
}

// Feeds the recipient suggestions of the status dialog with names the service supplies.
QStringList ChecksPage::recipient_names() const { return m_service->names(CheckNameField::recipient); }
