/*
 * Builds the purchase invoice list and turns clicks, filter changes and company choices into
 * reloads or dialogs. build() lays out the widgets once and wires them to the slots; rows and
 * totals appear with the first reload_invoices() call, which refresh() and select_company_node()
 * both make. Filter state sits in members and in the search and status widgets, and
 * reload_invoices() reads it afresh on each run. Menu actions carry no invoice id: they work on
 * m_selected_invoice_id, so that must be set before the menu or the settlement dialog opens. Forms
 * and dialogs run through m_run, while the delete question goes through ui_seams().
 */
#include "ui/purchases/purchase_page.h"

#include "app/application/app_container.h"
#include "app/application/services/invoice_service.h"
#include "app/domain/purchase_labels.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/purchases/invoice_due_filter_dialog.h"
#include "ui/widgets/list_tools.h"
#include "ui/purchases/purchase_invoice_commands.h"
#include "ui/purchases/settlement_dialog.h"
#include "ui/widgets/ui_seams.h"

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
// Both build() and select_company_node() use these texts, so the page reads the same at start and
// after a company choice is undone.
const QString kAllTitle = QStringLiteral("همه فاکتورهای خرید");
const QString kAllSubtitle = QStringLiteral("فاکتورهای ثبتشده همه شرکتها");
const QString kAllCompanies = QStringLiteral("همه شرکتها");
}  // namespace

// The manage right is read once here, so a right that changes later does not alter this page's
// button or menu. Construction asks the service for no invoices; the table stays empty until a
// reload.
PurchasePage::PurchasePage(AppContainer& container, QWidget* parent)
    : ShellPage(parent), m_container(container), m_can_manage(container.invoice_service->can_manage()),
      m_company_name(kAllCompanies)
{
    build();
}

void PurchasePage::build()
{
    setObjectName(QStringLiteral("purchasePage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 20);
    layout->setSpacing(14);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    m_heading = make_label(kAllTitle, "invoicePageHeading", this);
    m_subtitle = make_label(kAllSubtitle, "pageSubtitle", this);
    titles->addWidget(m_heading);
    titles->addWidget(m_subtitle);
    head->addLayout(titles, 1);
    m_new_invoice = make_button(QStringLiteral("＋  ثبت فاکتور جدید"), "primaryButton", this);
    m_new_invoice->setVisible(m_can_manage);
    connect(m_new_invoice, &QPushButton::clicked, this, &PurchasePage::open_new_invoice);
    head->addWidget(m_new_invoice, 0, Qt::AlignVCenter);
    layout->addLayout(head);

    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("invoiceTableArea"));
    auto* area_layout = new QVBoxLayout(area);
    area_layout->setContentsMargins(16, 14, 16, 12);
    area_layout->setSpacing(10);
    // The tools are built before m_table and m_pager exist, so nothing in build_tools() may set
    // off reload_invoices(), which dereferences both.
    area_layout->addWidget(build_tools());

    m_table = new QTableWidget(0, ColumnCount, area);
    m_table->setObjectName(QStringLiteral("managedPurchaseTable"));
    // The labels must follow the order of the Column enum, since they are matched by position. The
    // empty string is the ninth label and belongs to Star, which has the value 8.
    m_table->setHorizontalHeaderLabels({QStringLiteral("عملیات"), QStringLiteral("وضعیت"), QStringLiteral("سررسید"),
                                        QStringLiteral("مانده"), QStringLiteral("پرداختشده"), QStringLiteral("مبلغ کل"),
                                        QStringLiteral("تاریخ"), QStringLiteral("شرکت"), QString(),
                                        QStringLiteral("شماره فاکتور")});
    for (int c = 0; c < ColumnCount; ++c)
        m_table->horizontalHeaderItem(c)->setToolTip(QStringLiteral("برای مرتبسازی کلیک کنید"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(42);
    QHeaderView* header = m_table->horizontalHeader();
    // This overload sets the mode of all sections at once, so it has to come before the per-column
    // modes below or it would overwrite them.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(Operations, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Status, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Star, QHeaderView::Fixed);
    header->resizeSection(Star, 30);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 means that no column is sorted, so the rows keep the order in which the service
    // returned them until a header is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &PurchasePage::open_invoice_actions);
    connect(m_table, &QTableWidget::cellClicked, this, &PurchasePage::handle_invoice_cell_clicked);
    area_layout->addWidget(m_table, 1);

    m_pager = new PaginationBar(20);
    m_pager->setParent(area);
    // A page turn runs the same reload as a filter change; reload_invoices() asks the pager for
    // the current page itself.
    connect(m_pager, &PaginationBar::pageChanged, this, &PurchasePage::reload_invoices);
    area_layout->addWidget(m_pager);
    m_empty = make_label(QStringLiteral("هنوز فاکتوری برای این شرکت ثبت نشده است"), "invoiceEmpty", area);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    area_layout->addWidget(m_empty);
    layout->addWidget(area, 1);
    layout->addWidget(build_summary_bar());
}

QWidget* PurchasePage::build_tools()
{
    auto* tools = new QWidget(this);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_search = new QLineEdit(tools);
    m_search->setObjectName(QStringLiteral("invoiceSearch"));
    m_search->setPlaceholderText(QStringLiteral("جستوجو در همه اطلاعات فاکتور..."));
    m_search->setClearButtonEnabled(true);
    // Typing reloads on each change of the text, so the service is queried for each keystroke, and
    // clearing the field reloads too.
    connect(m_search, &QLineEdit::textChanged, this, &PurchasePage::reload_invoices);
    row->addWidget(m_search, 1);

    m_status = new ModernComboBox(tools);
    m_status->setObjectName(QStringLiteral("filterCombo"));
    m_status->addItem(QStringLiteral("همه وضعیتها"), QString());
    // The item data, not the shown label, is what reload_invoices() passes on as the status
    // filter, so a label can be reworded without touching the query.
    for (QLatin1String status : {purchase_status::UNPAID, purchase_status::PARTIAL, purchase_status::CHECK, purchase_status::SETTLED})
        m_status->addItem(label_of(STATUS_LABELS(), status), QString(status));
    // Connected after the items are added: the first addItem() moves the current index from -1 to
    // 0, and that signal would run reload_invoices() while the table and pager are still null.
    connect(m_status, &QComboBox::currentIndexChanged, this, &PurchasePage::reload_invoices);
    row->addWidget(m_status);

    m_due_button = make_button(QStringLiteral("◷  سررسیدهای نزدیک"), "secondaryButton", tools);
    connect(m_due_button, &QPushButton::clicked, this, &PurchasePage::open_due_filter);
    row->addWidget(m_due_button);
    m_show_all = make_button(QStringLiteral("×  نمایش همه"), "secondaryButton", tools);
    // Hidden at first because no due filter is set; update_due_controls() shows it while one is
    // active.
    m_show_all->hide();
    connect(m_show_all, &QPushButton::clicked, this, &PurchasePage::clear_due_filter);
    row->addWidget(m_show_all);
    return tools;
}

QWidget* PurchasePage::build_summary_bar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("invoiceSummaryBar"));
    bar->setFixedHeight(70);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 16, 6);
    // Adds one caption and value pair to the bar and returns the value label, which the caller
    // keeps so that reload_invoices() can fill it. The dash stands there until the first reload.
    // value_name becomes the object name, which lets the style sheet treat the three sums
    // differently.
    const auto metric = [bar, row](const QString& caption, const char* value_name) {
        auto* frame = new QFrame(bar);
        frame->setObjectName(QStringLiteral("invoiceSummaryMetric"));
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(8, 2, 8, 2);
        column->setSpacing(2);
        QLabel* label = make_label(caption, "invoiceSummaryLabel", frame);
        QLabel* value = make_label(QStringLiteral("—"), value_name, frame);
        label->setAlignment(Qt::AlignCenter);
        value->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        column->addWidget(value);
        row->addWidget(frame, 1);
        return value;
    };
    const auto separator = [bar, row] {
        auto* line = new QFrame(bar);
        line->setObjectName(QStringLiteral("invoiceSummarySeparator"));
        line->setFixedWidth(1);
        row->addWidget(line);
    };
    m_sum_remaining = metric(QStringLiteral("جمع مانده فاکتورها"), "invoiceSummaryRemaining");
    separator();
    m_sum_paid = metric(QStringLiteral("جمع پرداختشده"), "invoiceSummaryPaid");
    separator();
    m_sum_total = metric(QStringLiteral("جمع مبلغ کل فاکتورها"), "invoiceSummaryTotal");
    return bar;
}

void PurchasePage::refresh() { reload_invoices(); }

// Kind "company" narrows the list to that id; any other kind lists all companies and ignores the
// id. The company branch leaves m_starred_invoice_id alone because toggle_company_star() sets it
// just before calling here; the other branch drops it, since a star makes no sense without a
// chosen company.
void PurchasePage::select_company_node(const QString& kind, qint64 id, const QString& name)
{
    if (kind == QLatin1String("company")) {
        m_company_id = id;
        m_company_name = name;
        m_heading->setText(QStringLiteral("فاکتورهای %1").arg(name));
        m_subtitle->setText(QStringLiteral("فاکتورهای ثبتشده برای شرکت انتخابشده"));
    } else {
        m_company_id.reset();
        m_company_name = name.isEmpty() ? kAllCompanies : name;
        m_starred_invoice_id.reset();
        m_heading->setText(kAllTitle);
        m_subtitle->setText(kAllSubtitle);
    }
    // The pager goes back before the reload, because the old page number belonged to a different
    // list and would give the wrong offset.
    m_pager->reset();
    reload_invoices();
}

// The star works as a switch. Clicking it on invoice 12 of company 3 stars 12 and lists company 3;
// clicking the same star again returns to all companies. Clicking invoice 15 of company 3 instead
// moves the star to 15 and keeps the company.
void PurchasePage::toggle_company_star(qint64 invoice_id, qint64 company_id, const QString& company_name)
{
    // Both ids must match: a company chosen elsewhere can leave an old star in place, and that
    // star alone must not count as the active narrowing. An empty optional equals no id, so the
    // first click falls through to the starring below.
    if (m_starred_invoice_id == invoice_id && m_company_id == company_id) {
        m_starred_invoice_id.reset();
        select_company_node(QStringLiteral("all"), 0, kAllCompanies);
        return;
    }
    m_starred_invoice_id = invoice_id;
    select_company_node(QStringLiteral("company"), company_id, company_name);
}

// Setting and clearing share this path; an empty optional removes the filter. The button text and
// the show-all button follow in the reload.
void PurchasePage::set_due_filter(const std::optional<InvoiceDueFilterValues>& filter)
{
    m_due_filter = filter;
    reload_invoices();
}

void PurchasePage::open_due_filter()
{
    // The dialog starts from the present filter, and a cancelled dialog leaves that filter and the
    // list untouched.
    InvoiceDueFilterDialog dialog(m_due_filter, this);
    if (m_run(dialog) == QDialog::Accepted) set_due_filter(dialog.values());
}

void PurchasePage::clear_due_filter() { set_due_filter(std::nullopt); }

// Maps a table row to its invoice through the id stored in the Number item. The id travels with
// the item when the table is sorted, so the row number need not match the position in m_visible.
// Returns nothing when the row has no such item.
std::optional<qint64> PurchasePage::invoice_at(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, Number);
    if (!item) return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

// Double click handler. The star column is left out, since its button has its own click action;
// the operations column opens the row menu, and the other columns open the settlement dialog for
// that invoice.
void PurchasePage::open_invoice_actions(int row, int column)
{
    if (column == Star) return;
    const std::optional<qint64> id = invoice_at(row);
    if (!id) return;
    m_selected_invoice_id = id;
    if (column == Operations) {
        QWidget* cell = m_table->cellWidget(row, Operations);
        // The menu is placed under the cell's widget; if the cell has none, the viewport serves as
        // the anchor so the pointer is not null.
        open_invoice_row_menu(*id, cell ? cell : m_table->viewport());
        return;
    }
    open_settlement_dialog();
}

void PurchasePage::handle_invoice_cell_clicked(int row, int column)
{
    if (column != Status) return;
    const std::optional<qint64> id = invoice_at(row);
    if (!id) return;
    // The lookup goes by id because a sorted table no longer has the order of m_visible. Invoices
    // whose status is not CHECK produce no signal, so a click on their badge does nothing beyond
    // selecting the row.
    for (const PurchaseInvoice& invoice : m_visible)
        if (invoice.id == *id && invoice.status == purchase_status::CHECK) Q_EMIT openChecksRequested(*id);
}

// The entries call slots that read m_selected_invoice_id when triggered, not when the menu is
// built. Without the manage right, the menu holds the settlement entry alone.
QMenu* PurchasePage::invoice_operations_menu()
{
    auto* menu = new QMenu(this);
    menu->setLayoutDirection(Qt::RightToLeft);
    connect(menu->addAction(QStringLiteral("مشاهده و تسویه فاکتور")), &QAction::triggered, this,
            &PurchasePage::open_settlement_dialog);
    if (m_can_manage) {
        connect(menu->addAction(QStringLiteral("ویرایش فاکتور")), &QAction::triggered, this,
                &PurchasePage::edit_invoice);
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("حذف فاکتور")), &QAction::triggered, this,
                &PurchasePage::delete_invoice);
    }
    return menu;
}

void PurchasePage::open_invoice_row_menu(qint64 invoice_id, QWidget* button)
{
    m_selected_invoice_id = invoice_id;
    // The page is the menu's parent and would keep it until the page dies; the unique_ptr deletes
    // it as soon as exec() returns, so opened menus do not pile up.
    std::unique_ptr<QMenu> menu(invoice_operations_menu());
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void PurchasePage::open_settlement_dialog()
{
    if (!m_selected_invoice_id) return;
    SettlementDialog dialog(m_container, *m_selected_invoice_id, this);
    // The dialog opens payment and invoice forms of its own, so it gets the page's runner before
    // it is run.
    dialog.set_dialog_runner(m_run);
    connect(&dialog, &SettlementDialog::manageChecksRequested, this, &ShellPage::openChecksRequested);
    // The dialog's constructor loads the invoice. If it no longer exists there is nothing to show,
    // so the dialog is not run, and the reload below takes the stale row out of the list.
    if (dialog.invoice()) m_run(dialog);
    // Reloads whatever the dialog returned, because payments and edits are stored while it is
    // open, and closing it with reject does not undo them.
    reload_invoices();
}

void PurchasePage::open_new_invoice()
{
    // The form receives the chosen company, or none. After a successful entry the page switches to
    // all companies, which also clears the star; search text, status and due filter stay as they
    // were.
    if (register_invoice_through_form(this, m_container, m_company_id, m_run))
        select_company_node(QStringLiteral("all"), 0, kAllCompanies);
}

void PurchasePage::edit_invoice()
{
    if (!m_selected_invoice_id) return;
    // Reads the invoice again instead of using the copy in m_visible, which may be older than the
    // stored record. If it has been deleted meanwhile, nothing opens.
    const std::optional<PurchaseInvoice> invoice = m_container.invoice_service->get_invoice(*m_selected_invoice_id);
    if (!invoice) return;
    if (edit_invoice_through_form(this, m_container, *invoice, m_run)) reload_invoices();
}

void PurchasePage::delete_invoice()
{
    if (!m_selected_invoice_id) return;
    if (!ui_seams().question(this, QStringLiteral("حذف فاکتور"), QStringLiteral("فاکتور انتخابشده حذف شود؟"))) return;
    // The id is copied out first, so the guarded call does not depend on the member. When the
    // deletion does not succeed, the selection and the list stay as they are.
    const qint64 id = *m_selected_invoice_id;
    if (run_guarded(this, QStringLiteral("حذف فاکتور"), [&] { m_container.invoice_service->delete_invoice(id); })) {
        m_selected_invoice_id.reset();
        reload_invoices();
    }
}
