/*
 * Builds the invoice list screen and keeps it in step with the service. A filter or page change
 * leads to refresh(), which reads the matching invoices, shows one page of them and totals the
 * whole result in the cards. Row buttons, menu entries and double clicks carry only an invoice id
 * into open(), edit(), cancel() or delete_invoice(). Those work through the service or a dialog
 * and then reload the list, so rows are not patched one by one.
 */
#include "ui/sales_invoices/sales_invoices_page.h"

#include "app/application/services/sales_invoice_service.h"
#include "app/core/formatting.h"
#include "app/domain/sales_invoice_rules.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/sales_invoices/sales_invoice_detail_dialog.h"
#include "ui/sales_invoices/sales_invoice_dialogs.h"
#include "ui/sales_invoices/sales_invoice_widgets.h"
#include "ui/widgets/ui_seams.h"

#include <QBrush>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// The invoice id travels in Qt::UserRole of the item, so selected_id() can map a row back to its
// invoice without reading the displayed text, which has been through fa().
QTableWidgetItem* cell(const QString& text, qint64 id)
{
    auto* item = new QTableWidgetItem(fa(text));
    item->setTextAlignment(Qt::AlignCenter);
    item->setData(Qt::UserRole, id);
    return item;
}

}  // namespace

// Returns the number label beside the frame because only that label changes later: the constructor
// keeps it in m_cards and refresh() rewrites it. The layout adopts both labels into the frame, but
// the frame itself has no parent until the caller places it in a layout.
std::pair<QFrame*, QLabel*> SalesInvoicesPage::summary_card(const QString& caption, const QString& value,
                                                            const QString& colour)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("salesInvoiceSummaryCard"));
    auto* layout = new QVBoxLayout(frame);
    auto* title = new QLabel(caption);
    title->setObjectName(QStringLiteral("metricTitle"));
    auto* number = new QLabel(value);
    number->setObjectName(QStringLiteral("salesInvoiceMetric_") + colour);
    layout->addWidget(title);
    layout->addWidget(number);
    return {frame, number};
}

SalesInvoicesPage::SalesInvoicesPage(std::shared_ptr<SalesInvoiceService> service, QWidget* parent)
    : ShellPage(parent)
    , m_service(std::move(service))
{
    setObjectName(QStringLiteral("salesInvoicesPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 24, 28, 24);
    root->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* heading = new QLabel(QStringLiteral("فاکتورهای فروش"));
    heading->setObjectName(QStringLiteral("pageHeading"));
    auto* subtitle = new QLabel(QStringLiteral("صدور، چاپ و پیگیری مطالبات فروشهای موردی — مستقل از حسابداری"));
    subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    titles->addWidget(heading);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* create_button = new QPushButton(QStringLiteral("＋ صدور فاکتور فروش"));
    create_button->setObjectName(QStringLiteral("primaryButton"));
    connect(create_button, &QPushButton::clicked, this, &SalesInvoicesPage::create);
    header->addWidget(create_button, 0, Qt::AlignTop);
    root->addLayout(header);

    auto* cards = new QHBoxLayout;
    // The order of this list fixes the indexes in m_cards: 0 count, 1 total, 2 received, 3
    // remaining. refresh() writes by these indexes, so a card moved here must be moved there as
    // well. The zeros show until the first successful refresh.
    const std::tuple<const char*, const char*, const char*> shown[] = {
        {"تعداد فاکتورها", "۰", "blue"},
        {"جمع مبلغ فاکتورها", "۰ ریال", "purple"},
        {"جمع دریافتشده", "۰ ریال", "green"},
        {"جمع مانده", "۰ ریال", "orange"},
    };
    for (const auto& [caption, value, colour] : shown) {
        auto [frame, number] =
            summary_card(QString::fromUtf8(caption), QString::fromUtf8(value), QString::fromLatin1(colour));
        cards->addWidget(frame, 1);
        m_cards.push_back(number);
    }
    root->addLayout(cards);

    auto* filters = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("جستوجوی شماره فاکتور، خریدار، تماس، شناسه یا توضیحات..."));
    m_payment = new ModernComboBox;
    // Pairs a visible label with a key kept as item data. refresh() sends the key, so a label can
    // be reworded without touching the query. The first entry added becomes the current one, which
    // makes "all" the starting filter.
    for (const auto& [label, key] : std::initializer_list<std::pair<const char*, const char*>>{
             {"همه وضعیتهای پرداخت", "all"}, {"تسویهنشده", sales_invoice_payment_status::UNPAID.data()},
             {"پرداخت جزئی", sales_invoice_payment_status::PARTIAL.data()},
             {"تسویهشده", sales_invoice_payment_status::PAID.data()},
             {"سررسید گذشته", sales_invoice_payment_status::OVERDUE.data()}})
        m_payment->addItem(QString::fromUtf8(label), QString::fromLatin1(key));
    m_document = new ModernComboBox;
    for (const auto& [label, key] : std::initializer_list<std::pair<const char*, const char*>>{
             {"اسناد فعال", "active"}, {"نهایی", sales_document_status::FINAL.data()},
             {"پیشنویس", sales_document_status::DRAFT.data()}, {"باطلشده", sales_document_status::CANCELLED.data()},
             {"همه اسناد", "all"}})
        m_document->addItem(QString::fromUtf8(label), QString::fromLatin1(key));
    filters->addWidget(m_search, 1);
    filters->addWidget(m_payment);
    filters->addWidget(m_document);
    root->addLayout(filters);

    // Columns are numbered in the order of the header labels. refresh() fills 0 to 8 with items
    // and 9 with the buttons, and the resize modes follow the same split, so a new column means
    // changing all three places.
    m_table = new QTableWidget(0, 10);
    m_table->setObjectName(QStringLiteral("salesInvoicesTable"));
    m_table->setLayoutDirection(Qt::RightToLeft);
    m_table->setHorizontalHeaderLabels({QStringLiteral("شماره فاکتور"), QStringLiteral("تاریخ"), QStringLiteral("خریدار"),
                                        QStringLiteral("مبلغ کل"), QStringLiteral("دریافتشده"), QStringLiteral("مانده"),
                                        QStringLiteral("سررسید"), QStringLiteral("وضعیت"), QStringLiteral("سند"),
                                        QStringLiteral("عملیات")});
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(46);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    QHeaderView* columns = m_table->horizontalHeader();
    for (int c = 0; c < 9; ++c) columns->setSectionResizeMode(c, QHeaderView::Stretch);
    columns->setSectionResizeMode(9, QHeaderView::ResizeToContents);
    // The signal's row and column are dropped: the double click has already made its row current,
    // and open_selected() reads that.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { open_selected(); });
    root->addWidget(m_table, 1);

    m_pager = new PaginationBar(20);
    connect(m_pager, &PaginationBar::pageChanged, this, &SalesInvoicesPage::refresh);
    root->addWidget(m_pager);

    // Connected only after the combos are filled. The first addItem() moves the index from -1 to 0
    // and emits currentIndexChanged, which would otherwise run refresh() while m_table and m_pager
    // are still null.
    connect(m_search, &QLineEdit::textChanged, this, &SalesInvoicesPage::refresh);
    connect(m_payment, &QComboBox::currentIndexChanged, this, &SalesInvoicesPage::refresh);
    connect(m_document, &QComboBox::currentIndexChanged, this, &SalesInvoicesPage::refresh);
    refresh();
}

// Asks the service again on each call, page changes included; only the visible page is kept, in
// m_rows. If the read fails, the function leaves early and the old rows and cards remain as they
// were.
void SalesInvoicesPage::refresh()
{
    std::vector<SalesInvoice> all;
    if (!run_guarded(this, QStringLiteral("فاکتورهای فروش"), [&] {
            all = m_service->list(m_search->text(), m_document->currentData().toString(),
                                  m_payment->currentData().toString());
        }))
        return;
    // The page is cut from the full result, while the totals further down use the full result
    // itself. With 45 matching invoices and twenty to a page, the first page has 20 rows but the
    // count card shows 45.
    m_rows = m_pager->paginate(all);
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const SalesInvoice& inv = m_rows[std::size_t(r)];
        m_table->setItem(r, 0, cell(inv.invoice_number, inv.id));
        m_table->setItem(r, 1, cell(inv.invoice_date, inv.id));
        m_table->setItem(r, 2, cell(inv.customer_name, inv.id));
        m_table->setItem(r, 3, cell(rials(inv.total_amount), inv.id));
        m_table->setItem(r, 4, cell(rials(inv.received_amount), inv.id));
        m_table->setItem(r, 5, cell(rials(inv.remaining_amount), inv.id));
        m_table->setItem(r, 6, cell(inv.due_date.isEmpty() ? QStringLiteral("—") : inv.due_date, inv.id));
        QTableWidgetItem* status = cell(payment_label(inv.payment_status), inv.id);
        const PaymentColors colours = payment_colors(inv.payment_status);
        status->setBackground(QBrush(QColor(QString::fromLatin1(colours.background))));
        status->setForeground(QBrush(QColor(QString::fromLatin1(colours.text))));
        m_table->setItem(r, 7, status);
        m_table->setItem(r, 8, cell(document_status_label(inv.document_status), inv.id));
        m_table->setCellWidget(r, 9, actions(inv));
    }
    const SalesInvoiceListTotals totals = sales_invoice_list_totals(all);
    m_cards[0]->setText(fa(totals.count));
    m_cards[1]->setText(rials(totals.total_amount));
    m_cards[2]->setText(rials(totals.received_amount));
    m_cards[3]->setText(rials(totals.remaining_amount));
}

QWidget* SalesInvoicesPage::actions(const SalesInvoice& record)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    auto* view = new QPushButton(QStringLiteral("مشاهده"));
    view->setObjectName(QStringLiteral("tableTextButton"));
    view->setMinimumWidth(72);
    view->setToolTip(QStringLiteral("مشاهده جزئیات فاکتور"));
    // The handlers capture the id by value, not the record: the record lives in m_rows, and the
    // next refresh() replaces that vector.
    const qint64 id = record.id;
    connect(view, &QPushButton::clicked, this, [this, id] { open(id); });
    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("tableMenuButton"));
    more->setText(QStringLiteral("⋯"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("ویرایش فاکتور"), this, [this, id] { edit(id); });
    // A cancelled invoice loses only the cancel entry; editing and deleting stay on offer.
    if (record.document_status != sales_document_status::CANCELLED)
        menu->addAction(QStringLiteral("ابطال فاکتور"), this, [this, id] { cancel(id); });
    menu->addAction(QStringLiteral("حذف فاکتور"), this, [this, id] { delete_invoice(id); });
    more->setMenu(menu);
    layout->addWidget(view);
    layout->addWidget(more);
    return holder;
}

// currentRow() is -1 when no row is current, and item() is null for an unfilled cell. Both give an
// empty result, which open_selected() treats as nothing to do.
std::optional<qint64> SalesInvoicesPage::selected_id() const
{
    const int row = m_table->currentRow();
    if (row < 0 || !m_table->item(row, 0)) return std::nullopt;
    return m_table->item(row, 0)->data(Qt::UserRole).toLongLong();
}

void SalesInvoicesPage::open_selected()
{
    if (const auto id = selected_id()) open(*id);
}

// The list is refreshed before the new invoice is opened, so it is already up to date behind the
// detail dialog. A dismissed editor leaves the list alone.
void SalesInvoicesPage::create()
{
    SalesInvoiceEditorDialog editor(m_service, std::nullopt, this);
    if (ui_seams().run_dialog(&editor) != QDialog::Accepted) return;
    refresh();
    if (editor.saved_id) open(*editor.saved_id);
}

// The dialog's result is not looked at, so refresh() runs however it was closed. It also runs when
// gone() keeps the dialog from being shown.
void SalesInvoicesPage::open(qint64 invoice_id)
{
    SalesInvoiceDetailDialog detail(m_service, invoice_id, this);
    if (!detail.gone()) ui_seams().run_dialog(&detail);
    refresh();
}

// Reads the invoice anew by id rather than taking it from m_rows, which may be older than the
// stored state. A failed read or an empty answer ends the edit before the editor is built.
void SalesInvoicesPage::edit(qint64 invoice_id)
{
    std::optional<SalesInvoice> invoice;
    if (!run_guarded(this, QStringLiteral("ویرایش فاکتور"), [&] { invoice = m_service->get(invoice_id); }) || !invoice)
        return;
    SalesInvoiceEditorDialog editor(m_service, invoice, this);
    if (ui_seams().run_dialog(&editor) == QDialog::Accepted) refresh();
}

// A refused question leaves without touching the service. The reload depends on run_guarded()
// returning true, so a failed cancel keeps the table as it is; delete_invoice() follows the same
// path.
void SalesInvoicesPage::cancel(qint64 invoice_id)
{
    if (!ui_seams().question(this, QStringLiteral("ابطال فاکتور"),
                             QStringLiteral("فاکتور باطل شود؟ سوابق آن برای بایگانی باقی میماند.")))
        return;
    if (run_guarded(this, QStringLiteral("ابطال فاکتور"), [&] { m_service->cancel(invoice_id); })) refresh();
}

void SalesInvoicesPage::delete_invoice(qint64 invoice_id)
{
    if (!ui_seams().question(this, QStringLiteral("حذف فاکتور"), QStringLiteral("فاکتور برای همیشه حذف شود؟"))) return;
    if (run_guarded(this, QStringLiteral("حذف فاکتور"), [&] { m_service->delete_invoice(invoice_id); })) refresh();
}
