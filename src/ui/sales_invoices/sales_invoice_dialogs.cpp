/*
 * Builds two modal forms: one issues or edits a sales invoice with a variable number of item rows,
 * the other collects a single receipt against an outstanding amount. In the editor, edits to
 * quantities, prices and discounts lead back to one recalculation that reads the widgets afresh,
 * so the widgets themselves are the working state until saving. Saving collects the header and the
 * rows as separate value objects, passes both to the service and closes the dialog only when that
 * succeeded. The receipt form stores nothing itself: it checks the amount and date, closes, and
 * leaves its values for the caller to read.
 */
#include "ui/sales_invoices/sales_invoice_dialogs.h"

#include "app/application/services/sales_invoice_service.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/sales_invoice_rules.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/screen_fit.h"
#include "ui/sales_invoices/sales_invoice_widgets.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Pixels. add_row gives this height to every row, and the table's minimum height is computed from
// it, so the two stay in step through this constant.
constexpr int ITEM_ROW_HEIGHT = 42;
constexpr int SEEN_ITEM_ROWS = 3;  // rows the line table always has room for

// Reads a money field without throwing: text that parse_number rejects counts as 0. The live
// totals call this while the user is still typing, when the text may be half finished. The value
// objects use the same reading, so the amount shown and the amount handed on agree.
qint64 typed_amount(const QLineEdit* field)
{
    try {
        return parse_number(field->text());
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// Creates and connects all widgets first and fills them last, because load, add_row and
// recalculate dereference the table, the discount field and both total labels. A present invoice
// means edit mode; an absent one starts a new document with a proposed number and one blank row.
SalesInvoiceEditorDialog::SalesInvoiceEditorDialog(std::shared_ptr<SalesInvoiceService> service,
                                                   std::optional<SalesInvoice> invoice, QWidget* parent)
    : QDialog(parent)
    , m_service(std::move(service))
    , m_invoice(std::move(invoice))
{
    setObjectName(QStringLiteral("salesInvoiceEditor"));
    setLayoutDirection(Qt::RightToLeft);
    const QString title = m_invoice ? QStringLiteral("ویرایش فاکتور فروش") : QStringLiteral("صدور فاکتور فروش");
    setWindowTitle(title);
    resize(1040, 880);
    setMinimumSize(900, 680);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(14);
    root->addWidget(make_label(title, "dialogTitle", this));
    auto* hint = make_label(QStringLiteral("این سند مستقل است و در فروش روزانه، حسابها و گزارش سود و زیان ثبت نمیشود."),
                       "standaloneHint", this);
    hint->setWordWrap(true);
    root->addWidget(hint);

    m_number = new QLineEdit(this);
    m_date = date_editor(this);
    m_buyer = new QLineEdit(this);
    m_phone = new QLineEdit(this);
    m_national_id = new QLineEdit(this);
    m_status = new ModernComboBox(this);
    // The visible text is only a label; the item data is what values() returns and what load
    // searches for. The first entry is the one a new invoice starts with.
    m_status->addItem(QStringLiteral("نهایی"), QStringLiteral("final"));
    m_status->addItem(QStringLiteral("پیشنویس"), QStringLiteral("draft"));
    m_address = new QLineEdit(this);
    m_has_due = new QCheckBox(QStringLiteral("دارای مهلت پرداخت"), this);
    m_due = date_editor(this);
    // Matches the unticked check box. From here on the toggled signal keeps the two in step,
    // including when load ticks the box for an invoice that has a due date.
    m_due->setEnabled(false);
    connect(m_has_due, &QCheckBox::toggled, m_due, &QWidget::setEnabled);

    // Buyer names of every invoice, read once.
    QStringList buyers;
    // The set only answers whether a name was already taken, while the list keeps the names in the
    // order the service returned them. Empty names are skipped.
    QSet<QString> seen;
    for (const SalesInvoice& i : m_service->list(QString(), QStringLiteral("all"), QStringLiteral("all")))
        if (!i.customer_name.isEmpty() && !seen.contains(i.customer_name)) {
            seen.insert(i.customer_name);
            buyers << i.customer_name;
        }
    enable_name_autocomplete(m_buyer, buyers);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addLayout(labeled(QStringLiteral("شماره فاکتور"), m_number), 0, 0);
    grid->addLayout(labeled(QStringLiteral("تاریخ فاکتور"), m_date), 0, 1);
    grid->addLayout(labeled(QStringLiteral("نام خریدار"), m_buyer), 0, 2);
    grid->addLayout(labeled(QStringLiteral("شماره تماس"), m_phone), 1, 0);
    grid->addLayout(labeled(QStringLiteral("شناسه / کد ملی"), m_national_id), 1, 1);
    grid->addLayout(labeled(QStringLiteral("وضعیت سند"), m_status), 1, 2);
    grid->addLayout(labeled(QStringLiteral("نشانی خریدار"), m_address), 2, 0, 1, 2);
    auto* due_box = new QVBoxLayout;
    due_box->setSpacing(5);
    due_box->addWidget(m_has_due);
    due_box->addWidget(m_due);
    grid->addLayout(due_box, 2, 2);
    // Below the hint the form scrolls, so that on a small screen the lines keep room for several rows.
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("salesInvoiceForm"));
    auto* body = new QVBoxLayout(form);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(14);
    root->addWidget(scrolling_form(form, this), 1);
    body->addLayout(grid);

    auto* items_head = new QHBoxLayout;
    items_head->addWidget(make_label(QStringLiteral("اقلام فاکتور"), "sectionTitle", this));
    items_head->addStretch();
    auto* add = make_button(QStringLiteral("＋ افزودن ردیف"), "secondaryButton", this);
    // A lambda is needed because connecting the member function directly would not apply its
    // default argument, which is what makes the new row blank.
    connect(add, &QPushButton::clicked, this, [this] { add_row(); });
    items_head->addWidget(add);
    body->addLayout(items_head);

    m_table = new QTableWidget(0, 7, this);
    m_table->setObjectName(QStringLiteral("salesInvoiceItems"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("شرح کالا / خدمت"), QStringLiteral("تعداد"), QStringLiteral("واحد"),
                                        QStringLiteral("قیمت واحد (ریال)"), QStringLiteral("تخفیف ردیف"),
                                        QStringLiteral("جمع ردیف"), QString()});
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // The cells carry permanent editor widgets, so the table's own item editing is switched off.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = m_table->horizontalHeader();
    // The description takes whatever width is left over; the other columns keep the widths set in
    // code.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // The cells hold editors, which a content fit does not measure; add_row widens to them.
    for (int c = 1; c <= 5; ++c) header->setSectionResizeMode(c, QHeaderView::Fixed);
    header->setSectionResizeMode(6, QHeaderView::Fixed);
    m_table->setColumnWidth(6, 42);
    // Header height, plus 3 rows of 42 pixels (126), plus the frame at top and bottom. Without
    // this floor the layout could squeeze the table until hardly a row was visible.
    m_table->setMinimumHeight(header->sizeHint().height() + SEEN_ITEM_ROWS * ITEM_ROW_HEIGHT + 2 * m_table->frameWidth());
    body->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    m_notes = new QPlainTextEdit(this);
    m_notes->setMaximumHeight(64);
    m_notes->setPlaceholderText(QStringLiteral("توضیحات، شرایط تحویل یا یادداشت داخلی..."));
    bottom->addLayout(labeled(QStringLiteral("توضیحات"), m_notes), 1);
    auto* sums = new QVBoxLayout;
    m_discount = new QLineEdit(this);
    enable_money_input(m_discount);
    // This is connected before the two total labels below exist, and recalculate writes to both.
    // The discount text must therefore not change until they have been created, which holds
    // because load runs at the end of the constructor.
    connect(m_discount, &QLineEdit::textChanged, this, [this] { recalculate(); });
    sums->addLayout(labeled(QStringLiteral("تخفیف کلی فاکتور (ریال)"), m_discount));
    m_subtotal = make_label(QString(), "invoiceSubtotal", this);
    m_total = make_label(QString(), "invoiceGrandTotal", this);
    sums->addWidget(m_subtotal);
    sums->addWidget(m_total);
    bottom->addLayout(sums);
    body->addLayout(bottom);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    auto* save = make_button(QStringLiteral("ذخیره فاکتور"), "primaryButton", this);
    save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &SalesInvoiceEditorDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    root->addLayout(buttons);

    // For an edit, the stored lines supply the rows. For a new invoice, a blank row is added so
    // that the form starts with the minimum of one that remove_row enforces.
    if (m_invoice) {
        load(*m_invoice);
    } else {
        // Proposed once, for the day the date field starts on.
        m_number->setText(m_service->next_number(local_date_text(m_date->date())));
        add_row();
    }
    // A blank row emits no change signal, so without this call the total labels of a new invoice
    // would stay empty.
    recalculate();
}

// Appends a row at the end of both the table and m_rows, so that position i in one is position i
// in the other. remove_row depends on that match. With a line the row is filled from it; without
// one it keeps the defaults of its editors.
void SalesInvoiceEditorDialog::add_row(const std::optional<SalesInvoiceLine>& line)
{
    const int index = m_table->rowCount();
    m_table->insertRow(index);
    m_table->setRowHeight(index, ITEM_ROW_HEIGHT);
    auto* row = new InvoiceItemRow(m_table, index, [this] { recalculate(); }, this);
    // The handler captures the row object, not its index, because an index goes stale as soon as a
    // row above it is removed.
    connect(row->remove, &QPushButton::clicked, this, [this, row] { remove_row(row); });
    // Must come before row->load: loading changes the editors, their signals call recalculate, and
    // that sums only what is in m_rows.
    m_rows.push_back(row);
    // Entry c - 1 belongs to table column c. The description in column 0 and the remove button in
    // column 6 are left out because their widths are settled in the constructor.
    const QWidget* editors[] = {row->quantity, row->unit, row->unit_price, row->discount, row->total};
    for (int c = 1; c <= 5; ++c) {
        // The widest of three wins: the editor's hint plus 12 pixels, a floor of 110 (130 for the
        // row total), and the header text. With a hint of 90 and a narrow header, column 5 gets
        // max(102, 130) = 130, while a hint of 140 gives 152.
        const int wanted = std::max({editors[c - 1]->sizeHint().width() + 12, c == 5 ? 130 : 110,
                                     m_table->horizontalHeader()->sectionSizeHint(c)});
        // Columns only grow, so adding a narrower row does not shrink what an earlier row needed.
        if (m_table->columnWidth(c) < wanted) m_table->setColumnWidth(c, wanted);
    }
    if (line) row->load(*line);
    // Sets the row's own total label directly, since a blank row has triggered no recalculation.
    row->update_total();
}

// Refuses to remove the last remaining row and tells the user why. Otherwise it takes the row out
// of m_rows and the table together and refreshes the totals.
void SalesInvoiceEditorDialog::remove_row(InvoiceItemRow* row)
{
    if (m_rows.size() <= 1) {
        ui_seams().information(this, QStringLiteral("اقلام فاکتور"), QStringLiteral("فاکتور باید حداقل یک ردیف داشته باشد."));
        return;
    }
    // The current position is looked up at the moment of removal. A row that is no longer listed
    // is ignored, so a repeated request does nothing.
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it == m_rows.end()) return;
    const int index = int(it - m_rows.begin());
    // The row leaves m_rows before the table drops its cell widgets, because recalculate and
    // item_values follow the row's pointers to those widgets.
    m_rows.erase(it);
    m_table->removeRow(index);
    // Deletion waits for the event loop, as this runs inside the clicked signal of the row's own
    // button.
    row->deleteLater();
    recalculate();
}

// Copies a stored invoice into the widgets. Rows are appended, not replaced, so this expects a
// table without rows, as it is when the constructor calls it.
void SalesInvoiceEditorDialog::load(const SalesInvoice& invoice)
{
    m_number->setText(invoice.invoice_number);
    set_date(m_date, invoice.invoice_date);
    m_buyer->setText(invoice.customer_name);
    m_phone->setText(invoice.customer_phone);
    m_national_id->setText(invoice.customer_national_id);
    m_address->setText(invoice.customer_address);
    m_discount->setText(money(invoice.discount_amount));
    m_notes->setPlainText(invoice.notes);
    const int status = m_status->findData(invoice.document_status);
    // findData gives -1 for a status the box does not list. Index 0 is chosen then, since an index
    // of -1 would leave the box with no selection and values() with an empty status.
    m_status->setCurrentIndex(status >= 0 ? status : 0);
    if (!invoice.due_date.isEmpty()) {
        // An empty stored due date leaves the box unticked, the counterpart of values() writing an
        // empty string for an unticked box.
        m_has_due->setChecked(true);
        set_date(m_due, invoice.due_date);
    }
    for (const SalesInvoiceLine& line : invoice.items) add_row(line);
}

// Returns the lines in table order from top to bottom. Blank rows are included; nothing is
// filtered here.
std::vector<SalesInvoiceLineValues> SalesInvoiceEditorDialog::item_values() const
{
    std::vector<SalesInvoiceLineValues> lines;
    for (const InvoiceItemRow* row : m_rows) lines.push_back(row->values());
    return lines;
}

// Recomputes everything from the widgets instead of adjusting a running sum, so the result does
// not depend on the order of edits. It also refreshes each row's total label, which is why the
// change callback of a row needs to call nothing else.
void SalesInvoiceEditorDialog::recalculate()
{
    qint64 subtotal = 0;
    for (InvoiceItemRow* row : m_rows) {
        row->update_total();
        const SalesInvoiceLineValues v = row->values();
        // The try block covers one line at a time, so a line that cannot be computed leaves the
        // sum of the others intact.
        try {
            subtotal += sales_line_total(v.quantity, v.unit_price, v.discount_amount);
        } catch (const std::exception&) {
            // A line beyond 64 bits counts as nothing here; the save refuses it.
        }
    }
    // The displayed total stops at zero: items of 500,000 with a discount of 700,000 show 0, not
    // -200,000. Only the label is limited; values() passes on the discount as typed.
    const qint64 total = std::max<qint64>(0, subtotal - typed_amount(m_discount));
    m_subtotal->setText(QStringLiteral("جمع اقلام: ") + money(subtotal) + QStringLiteral(" ریال"));
    m_total->setText(QStringLiteral("مبلغ نهایی: ") + money(total) + QStringLiteral(" ریال"));
}

// Collects the header fields with surrounding spaces trimmed. The item lines are not part of it
// and come from item_values().
SalesInvoiceValues SalesInvoiceEditorDialog::values() const
{
    SalesInvoiceValues v;
    v.invoice_number = m_number->text().trimmed();
    v.customer_name = m_buyer->text().trimmed();
    v.customer_phone = m_phone->text().trimmed();
    v.customer_national_id = m_national_id->text().trimmed();
    v.customer_address = m_address->text().trimmed();
    v.notes = m_notes->toPlainText().trimmed();
    v.invoice_date = local_date_text(m_date->date());
    v.due_date = m_has_due->isChecked() ? local_date_text(m_due->date()) : QString();
    v.discount_amount = typed_amount(m_discount);
    v.document_status = m_status->currentData().toString();
    return v;
}

// Tries to save and closes the dialog only on success. After a failure the dialog stays open with
// everything the user typed.
void SalesInvoiceEditorDialog::accept()
{
    const QString title = QStringLiteral("ذخیره فاکتور");
    bool saved = false;
    try {
        saved = run_guarded(this, title, [this] {
            // The due date is checked only when its box is ticked, since otherwise it is not
            // saved. Checking comes before the service call, so a rejected date writes nothing.
            require_valid_dates({m_date, m_has_due->isChecked() ? m_due : nullptr});
            try {
                if (m_invoice) {
                    m_service->update(m_invoice->id, values(), item_values());
                    // Assigned only after the service call has returned, so a failed save leaves
                    // saved_id as it was.
                    saved_id = m_invoice->id;
                } else {
                    saved_id = m_service->create(values(), item_values());
                }
            } catch (const ConstraintError& e) {
                // A uniqueness violation is turned into a message about a duplicate invoice
                // number. Other constraint errors pass on unchanged.
                if (e.is_unique()) throw UserError(QStringLiteral("شماره فاکتور تکراری است."));
                throw;
            }
        });
    } catch (...) {
        saved = false;
    }
    // The qualified call runs the base class step that closes the dialog; an unqualified one would
    // call this override again.
    if (saved) QDialog::accept();
}

// The remaining amount serves three purposes: it appears in the hint, prefills the amount field
// and is the upper limit in accept().
ReceiptDialog::ReceiptDialog(qint64 remaining, QWidget* parent)
    : QDialog(parent)
    , m_remaining(remaining)
{
    setObjectName(QStringLiteral("salesInvoiceReceipt"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("ثبت دریافت وجه"));
    setMinimumWidth(570);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(12);
    root->addWidget(make_label(QStringLiteral("ثبت دریافت وجه از خریدار"), "dialogTitle", this));
    auto* hint = make_label(QStringLiteral("مانده قابل دریافت: ") + money(remaining) +
                           QStringLiteral(" ریال — این ثبت فقط اطلاعرسانی است و وارد حسابها نمیشود."),
                       "standaloneHint", this);
    hint->setWordWrap(true);
    root->addWidget(hint);

    m_amount = new QLineEdit(this);
    enable_money_input(m_amount);
    // Starts at the full remainder, so settling the invoice completely needs no typing and a
    // partial receipt means lowering the figure.
    m_amount->setText(money(remaining));
    m_date = date_editor(this);
    m_date->setMinimumWidth(160);  // the whole date, not its first digits
    auto* first = new QHBoxLayout;
    first->addLayout(labeled(QStringLiteral("مبلغ دریافت (ریال)"), m_amount));
    first->addLayout(labeled(QStringLiteral("تاریخ دریافت"), m_date));
    root->addLayout(first);

    m_method = new ModernComboBox(this);
    // The key becomes the item data and the text the label. values() returns the key, so rewording
    // a label does not change what is reported.
    for (const auto& [key, text] : RECEIPT_METHODS()) m_method->addItem(text, key);
    m_method->setCurrentIndex(0);
    m_reference = new QLineEdit(this);
    m_reference->setPlaceholderText(QStringLiteral("شماره پیگیری، چک یا رسید"));
    auto* second = new QHBoxLayout;
    second->addLayout(labeled(QStringLiteral("روش دریافت"), m_method));
    second->addLayout(labeled(QStringLiteral("شماره پیگیری / رسید"), m_reference));
    root->addLayout(second);

    m_description = new QLineEdit(this);
    m_description->setPlaceholderText(QStringLiteral("توضیحات اختیاری"));
    root->addLayout(labeled(QStringLiteral("توضیحات"), m_description));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    auto* save = make_button(QStringLiteral("ثبت دریافت"), "primaryButton", this);
    save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &ReceiptDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    root->addLayout(buttons);
}

// Reads the fields as they stand without checking them; the limits on the amount are enforced by
// accept().
SalesInvoiceReceiptValues ReceiptDialog::values() const
{
    SalesInvoiceReceiptValues v;
    v.amount = typed_amount(m_amount);
    v.receipt_date = local_date_text(m_date->date());
    v.method = m_method->currentData().toString();
    v.reference = m_reference->text().trimmed();
    v.description = m_description->text().trimmed();
    return v;
}

// Closes the dialog only for an amount from 1 up to the remainder and a valid date. With 500,000
// remaining, 500,000 passes while 0 and 500,001 are refused. Unreadable text counts as 0 and is
// refused the same way.
void ReceiptDialog::accept()
{
    const qint64 amount = typed_amount(m_amount);
    if (amount <= 0 || amount > m_remaining) {
        ui_seams().warning(this, QStringLiteral("مبلغ دریافت"),
                           QStringLiteral("مبلغ باید بیشتر از صفر و حداکثر برابر مانده فاکتور باشد."));
        // Puts the cursor back in the field that has to be corrected.
        m_amount->setFocus();
        return;
    }
    if (!warn_unless_valid_dates(this, {m_date})) return;
    QDialog::accept();
}
