/*
 * Shows one sales invoice with its lines and receipts, and starts editing, receipt changes,
 * printing and PDF output from it. build reads the invoice by id and creates the contents from
 * that copy; after a successful change it runs again, so the figures come from the service and are
 * not adjusted here. The copy in m_invoice is also what the preview and the PDF are made from.
 * When the invoice no longer exists, m_invoice is empty and the dialog rejects itself.
 */
#include "ui/sales_invoices/sales_invoice_detail_dialog.h"

#include "app/application/sales_invoice_document.h"
#include "app/application/services/sales_invoice_service.h"
#include "app/core/formatting.h"
#include "app/domain/sales_invoice_rules.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/pdf_output.h"
#include "ui/sales_invoices/sales_invoice_dialogs.h"
#include "ui/sales_invoices/sales_invoice_widgets.h"
#include "ui/widgets/ui_seams.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString PDF_TITLE = QStringLiteral("خروجی فاکتور");

QTableWidget* read_only_table(const QStringList& headers)
{
    auto* table = new QTableWidget(0, int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

void put(QTableWidget* table, int row, int column, const QString& text)
{
    // Text is converted with fa here, so callers can pass it as it is. The row must already exist,
    // which is why setRowCount comes before the filling loops.
    auto* item = new QTableWidgetItem(fa(text));
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, column, item);
}


}  // namespace

SalesInvoiceDetailDialog::SalesInvoiceDetailDialog(std::shared_ptr<SalesInvoiceService> service, qint64 invoice_id,
                                                   QWidget* parent)
    : QDialog(parent)
    , m_service(std::move(service))
    , m_id(invoice_id)
{
    setObjectName(QStringLiteral("salesInvoiceDetail"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("جزئیات فاکتور فروش"));
    resize(1080, 780);
    setMinimumSize(920, 690);
    // build casts layout() to this type and adds to it, so the root layout must exist before the
    // call. It survives rebuilds; only its contents are replaced.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(12);
    build();
}

namespace {
// Widgets of nested layouts too: a label left behind would stay on screen.
void empty_layout(QLayout* layout)
{
    // takeAt hands over the item but deleting it does not delete its widget, so the two are
    // handled separately. Deletion of widgets is deferred because a rebuild can start from a click
    // on a button in this very layout. They are hidden at once so they do not show among the new
    // ones until then.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // For a nested layout the item is the layout itself, so it must be emptied before the
        // delete below.
        if (QLayout* inner = item->layout()) empty_layout(inner);
        delete item;
    }
}
}  // namespace

void SalesInvoiceDetailDialog::clear_layout() { empty_layout(layout()); }

void SalesInvoiceDetailDialog::build()
{
    // Assigned before the check, so for a missing invoice the handlers that test m_invoice do
    // nothing while the dialog waits to close.
    m_invoice = m_service->get(m_id);
    if (!m_invoice) {
        m_gone = true;
        // Closing inside the constructor would be lost; close once the loop runs.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // Cleared only once the invoice has been read. m_edit, m_receive and m_tabs are replaced
    // below, so pointers to the earlier widgets must not be kept across a rebuild.
    clear_layout();
    const SalesInvoice& inv = *m_invoice;
    auto* root = static_cast<QVBoxLayout*>(layout());

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("فاکتور فروش ") + fa(inv.invoice_number), "dialogTitle"));
    titles->addWidget(make_label(inv.customer_name + QStringLiteral("  •  تاریخ ") + fa(inv.invoice_date), "dialogHint"));
    header->addLayout(titles, 1);
    auto* close = make_button(QStringLiteral("بستن"), "secondaryButton");
    close->setDefault(true);
    auto* pdf = make_button(QStringLiteral("ذخیره PDF"), "secondaryButton");
    auto* preview = make_button(QStringLiteral("پیشنمایش چاپ"), "secondaryButton");
    m_edit = make_button(QStringLiteral("ویرایش فاکتور"), "secondaryButton");
    m_receive = make_button(QStringLiteral("＋ ثبت دریافت"), "primaryButton");
    // A receipt can be started only while something is owed: a remaining amount of 0 disables the
    // button, and so does a cancelled invoice whatever its remaining amount.
    m_receive->setEnabled(inv.document_status != sales_document_status::CANCELLED && inv.remaining_amount > 0);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(pdf, &QPushButton::clicked, this, &SalesInvoiceDetailDialog::export_pdf);
    connect(preview, &QPushButton::clicked, this, &SalesInvoiceDetailDialog::print_preview);
    connect(m_edit, &QPushButton::clicked, this, &SalesInvoiceDetailDialog::edit_invoice);
    connect(m_receive, &QPushButton::clicked, this, &SalesInvoiceDetailDialog::add_receipt);
    for (QPushButton* b : {close, pdf, preview, m_edit, m_receive}) header->addWidget(b);
    root->addLayout(header);

    auto* summary = new QFrame;
    summary->setObjectName(QStringLiteral("salesInvoiceDetailSummary"));
    auto* grid = new QGridLayout(summary);
    const std::pair<QString, QString> boxes[] = {
        {QStringLiteral("وضعیت"), payment_label(inv.payment_status)},
        {QStringLiteral("مبلغ کل"), rials(inv.total_amount)},
        {QStringLiteral("دریافتشده"), rials(inv.received_amount)},
        {QStringLiteral("مانده"), rials(inv.remaining_amount)},
        {QStringLiteral("سررسید"), inv.due_date.isEmpty() ? QStringLiteral("بدون سررسید") : fa(inv.due_date)},
        {QStringLiteral("تماس خریدار"), inv.customer_phone.isEmpty() ? QStringLiteral("—") : fa(inv.customer_phone)},
    };
    // Fills two rows of three: index 4, the due date, goes to row 1, column 1. The bound must
    // match the number of boxes.
    for (int i = 0; i < 6; ++i) {
        auto* box = new QVBoxLayout;
        box->addWidget(make_label(boxes[i].first, "metricTitle"));
        box->addWidget(make_label(boxes[i].second, "detailMetricValue"));
        grid->addLayout(box, i / 3, i % 3);
    }
    root->addWidget(summary);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("salesInvoiceTabs"));
    auto* items = read_only_table({QStringLiteral("شرح"), QStringLiteral("تعداد"), QStringLiteral("واحد"),
                                   QStringLiteral("قیمت واحد"), QStringLiteral("تخفیف"), QStringLiteral("جمع")});
    items->setRowCount(int(inv.items.size()));
    for (int r = 0; r < int(inv.items.size()); ++r) {
        const SalesInvoiceLine& line = inv.items[std::size_t(r)];
        put(items, r, 0, line.description);
        put(items, r, 1, sales_quantity_text(line.quantity));
        put(items, r, 2, line.unit);
        put(items, r, 3, rials(line.unit_price));
        put(items, r, 4, rials(line.discount_amount));
        put(items, r, 5, rials(line.total));
    }
    m_tabs->addTab(items, QStringLiteral("اقلام فاکتور"));

    auto* receipts = read_only_table({QStringLiteral("تاریخ"), QStringLiteral("مبلغ"), QStringLiteral("روش"),
                                      QStringLiteral("شماره پیگیری"), QStringLiteral("توضیحات"), QStringLiteral("زمان ثبت"),
                                      QStringLiteral("عملیات")});
    receipts->setRowCount(int(inv.receipts.size()));
    for (int r = 0; r < int(inv.receipts.size()); ++r) {
        const SalesInvoiceReceipt& receipt = inv.receipts[std::size_t(r)];
        put(receipts, r, 0, receipt.receipt_date);
        put(receipts, r, 1, rials(receipt.amount));
        put(receipts, r, 2, receipt_method_label(receipt.method));
        put(receipts, r, 3, receipt.reference.isEmpty() ? QStringLiteral("—") : receipt.reference);
        put(receipts, r, 4, receipt.description.isEmpty() ? QStringLiteral("—") : receipt.description);
        // Works on a copy because replace changes the string in place and the receipt is const. A
        // time such as 2024-05-01T10:30 is shown as 2024-05-01 10:30.
        put(receipts, r, 5, QString(receipt.created_at).replace(QLatin1Char('T'), QLatin1Char(' ')));
        auto* remove = make_button(QStringLiteral("حذف"), "accountDeleteButton");
        // The id is copied because receipt refers into m_invoice, which the next build replaces
        // while handlers may still exist.
        const qint64 receipt_id = receipt.id;
        connect(remove, &QPushButton::clicked, this, [this, receipt_id] { remove_receipt(receipt_id); });
        receipts->setCellWidget(r, 6, remove);
    }
    m_tabs->addTab(receipts, QStringLiteral("سوابق دریافت (") + fa(qint64(inv.receipts.size())) + QLatin1Char(')'));
    root->addWidget(m_tabs, 1);

    auto* notes = make_label(QStringLiteral("توضیحات: ") + (inv.notes.isEmpty() ? QStringLiteral("—") : fa(inv.notes)),
                              "detailNotes");
    notes->setWordWrap(true);
    root->addWidget(notes);
}

void SalesInvoiceDetailDialog::edit_invoice()
{
    if (!m_invoice) return;
    SalesInvoiceEditorDialog editor(m_service, m_invoice, this);
    // Nothing is saved here: the editor receives the service, and an accepted result leads to
    // reading the invoice again.
    if (ui_seams().run_dialog(&editor) == QDialog::Accepted) build();
}

void SalesInvoiceDetailDialog::add_receipt()
{
    if (!m_invoice) return;
    ReceiptDialog dialog(m_invoice->remaining_amount, this);
    if (ui_seams().run_dialog(&dialog) != QDialog::Accepted) return;
    const SalesInvoiceReceiptValues values = dialog.values();
    // The view is rebuilt only after the service call succeeds; if it fails, the invoice stays on
    // screen as last read.
    if (run_guarded(this, QStringLiteral("ثبت دریافت"), [&] { m_service->add_receipt(m_id, values); })) build();
}

void SalesInvoiceDetailDialog::remove_receipt(qint64 receipt_id)
{
    if (!ui_seams().question(this, QStringLiteral("حذف دریافت"), QStringLiteral("این سابقه دریافت حذف شود؟"))) return;
    if (run_guarded(this, QStringLiteral("حذف دریافت"), [&] { m_service->delete_receipt(receipt_id); })) build();
}

// Returns a new document without a parent, so the caller must delete it. Without an invoice it is
// blank.
QTextDocument* SalesInvoiceDetailDialog::document() const
{
    auto* doc = new QTextDocument;
    if (m_invoice) doc->setHtml(build_sales_invoice_html(*m_invoice));
    return doc;
}

void SalesInvoiceDetailDialog::print_preview()
{
    if (!m_invoice) return;
    QPrinter printer(QPrinter::HighResolution);
    // The preview can ask for painting several times, for instance after a page setup change, and
    // the handler uses this document by reference. Printer and document are declared before the
    // preview so that they are destroyed after it.
    std::unique_ptr<QTextDocument> doc(document());
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&doc](QPrinter* target) { doc->print(target); });
    ui_seams().run_dialog(&preview);
}

void SalesInvoiceDetailDialog::export_pdf()
{
    if (!m_invoice) return;
    QString path = ui_seams().save_file(this, QStringLiteral("ذخیره فاکتور PDF"),
                                        sales_invoice_pdf_name(m_invoice->invoice_number), QStringLiteral("PDF (*.pdf)"));
    // An empty path means no file was chosen, so the export ends without a message.
    if (path.isEmpty()) return;
    // The test ignores case: "a.PDF" stays as it is, while "a" becomes "a.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    // An empty string means success; other text is the reason shown to the user. The HTML comes
    // from the same builder as the preview, so both show the same invoice data.
    const QString failure = print_html_to_pdf(build_sales_invoice_html(*m_invoice), path);
    if (!failure.isEmpty()) {
        ui_seams().warning(this, PDF_TITLE, QStringLiteral("ذخیره فایل PDF ممکن نشد: ") + failure);
        return;
    }
    ui_seams().information(this, PDF_TITLE, QStringLiteral("فایل PDF با موفقیت ذخیره شد."));
}
