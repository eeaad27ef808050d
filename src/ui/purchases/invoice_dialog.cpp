/*
 * Runs the form for one purchase invoice, from loading the suppliers to handing out its values.
 * The constructor lays out the widgets, fills the supplier box, copies in an edited invoice and
 * only then connects the signals that follow the supplier and the typed due days. accept() checks
 * the fields and closes the form without touching the store; values() is meant to come after it
 * and may create a supplier through resolve_company_id(). m_known backs the name matching, while
 * m_auto_due_text remembers the due days the form wrote itself, so that typed ones are kept.
 */
#include "ui/purchases/invoice_dialog.h"

#include "app/application/services/company_service.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_alignment.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/ui_seams.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
const QString kIncomplete = QStringLiteral("اطلاعات ناقص");

// parse_number() reports unreadable text by throwing std::invalid_argument; turning that into
// false lets accept() choose which field to focus.
bool reads_as_number(const QString& text)
{
    try {
        parse_number(text);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}
}  // namespace

InvoiceDialog::InvoiceDialog(std::shared_ptr<CompanyService> companies, std::optional<qint64> company_id,
                             const QString& company_name, const std::optional<PurchaseInvoice>& invoice,
                             QWidget* parent, std::optional<qint64> group_id)
    : QDialog(parent), m_companies(std::move(companies)), m_editing(invoice.has_value()), m_group_id(group_id)
{
    // Must come first: the steps below write to the widgets it creates. It reads m_editing for the
    // titles, which the initialiser list has already set.
    build();
    load_companies(invoice ? std::optional<qint64>(invoice->company_id) : company_id);
    if (m_company->currentIndex() < 0 && !company_name.isEmpty()) m_company->setEditText(company_name);
    if (invoice) fill(*invoice);
    // Called by hand because the signal is connected only below, after load_companies() has
    // already picked a supplier.
    apply_company_default_due_days();
    connect(m_company, &QComboBox::currentIndexChanged, this, &InvoiceDialog::apply_company_default_due_days);
    // textEdited fires for typing but not for setText(), so a default written by the form is not
    // mistaken for the user's own entry.
    connect(m_due_days, &QLineEdit::textEdited, this, &InvoiceDialog::clear_auto_due_days);
}

void InvoiceDialog::build()
{
    setObjectName(QStringLiteral("invoiceDialog"));
    setWindowTitle(m_editing ? QStringLiteral("ویرایش فاکتور") : QStringLiteral("ثبت فاکتور جدید"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(660);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);
    QLabel* title = make_label(m_editing ? QStringLiteral("ویرایش فاکتور خرید") : QStringLiteral("ثبت فاکتور خرید"),
                               "dialogTitle", this);
    QLabel* hint = make_label(QStringLiteral("نام شرکت را انتخاب کنید یا نام یک شرکت جدید را بنویسید؛ "
                                             "نحوه پرداخت بعداً ثبت میشود."),
                              "dialogHint", this, true);
    title->setAlignment(RIGHT_EDGE);
    hint->setAlignment(RIGHT_EDGE);
    layout->addWidget(title);
    layout->addWidget(hint);

    m_company = new ModernComboBox(this);
    m_company->setEditable(true);
    // Enter on an unknown name must not add an item, because the items carry a supplier id as
    // their data and typed text has none yet.
    m_company->setInsertPolicy(QComboBox::NoInsert);
    m_company->lineEdit()->setPlaceholderText(QStringLiteral("نام شرکت پخش"));
    m_number = new QLineEdit(this);
    m_number->setPlaceholderText(QStringLiteral("شماره فاکتور"));
    m_date = configure_date_input(new QDateEdit(this));
    m_date->setDate(key_to_date(today_local_key()));
    m_total = new QLineEdit(this);
    enable_money_input(m_total);
    m_total->setPlaceholderText(QStringLiteral("مبلغ به ریال"));
    m_due_days = new QLineEdit(this);
    m_due_days->setPlaceholderText(QStringLiteral("مثلاً ۳۰ روز"));
    m_notes = new QLineEdit(this);
    m_notes->setPlaceholderText(QStringLiteral("توضیحات اختیاری"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->addLayout(labeled(QStringLiteral("نام شرکت"), m_company), 0, 0, 1, 2);
    grid->addLayout(labeled(QStringLiteral("شماره فاکتور"), m_number), 1, 0);
    grid->addLayout(labeled(QStringLiteral("تاریخ فاکتور"), m_date), 1, 1);
    grid->addLayout(labeled(QStringLiteral("مبلغ کل (ریال)"), m_total), 2, 0);
    grid->addLayout(labeled(QStringLiteral("مهلت فاکتور"), m_due_days), 2, 1);
    grid->addLayout(labeled(QStringLiteral("توضیحات"), m_notes), 3, 0, 1, 2);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    m_save = make_button(QStringLiteral("ذخیره فاکتور"), "primaryButton", this);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &InvoiceDialog::accept);
}

void InvoiceDialog::load_companies(std::optional<qint64> keep_id)
{
    // Inactive suppliers go into m_known but not into the box, unless one is keep_id. Typing the
    // name of an inactive one therefore finds it instead of trying to create it again.
    m_known = m_companies->list(QString(), std::nullopt, QStringLiteral("all"));
    QStringList names;
    int selected = -1;
    for (const Company& company : m_known) {
        const bool kept = keep_id && company.id == *keep_id;
        if (!company.is_active && !kept) continue;
        m_default_due_days.insert(company.id, company.default_due_days);
        m_company->addItem(company.name, company.id);
        names << company.name;
        // The index of the item just added, which differs from the position in m_known once a
        // supplier is skipped. With ids 1, 2 and 3, where 2 is inactive and keep_id is 3, the box
        // holds 1 and 3 and selected is 1.
        if (kept) selected = m_company->count() - 1;
    }
    m_company->setCurrentIndex(selected >= 0 ? selected : (m_company->count() > 0 ? 0 : -1));
    enable_name_autocomplete(m_company->lineEdit(), names);
}

// Leaves the supplier box alone, since load_companies() has already selected the invoice's
// supplier by id.
void InvoiceDialog::fill(const PurchaseInvoice& invoice)
{
    m_number->setText(invoice.invoice_number);
    m_total->setText(money(invoice.total_amount));
    m_due_days->setText(fa(invoice.due_days));
    m_notes->setText(invoice.notes);
    try {
        const LocalDateKey key = local_date_key(invoice.invoice_date);
        // A year of 1900 or later is not taken over; the field then keeps the date build() gave
        // it.
        if (key.year < 1900) m_date->setDate(key_to_date(key));
    } catch (const UserError&) {
        // An unreadable stored date leaves today.
    }
}

void InvoiceDialog::apply_company_default_due_days()
{
    if (m_editing) return;
    // Overwrites the field only while it still shows what this method last wrote. If 30 was filled
    // in, choosing a supplier with 45 days replaces it; once the user types 10, the remembered
    // text is empty and no longer equal, so 10 stays. A field the user empties is equal again and
    // takes the next supplier's default.
    if (m_due_days->text() != m_auto_due_text) return;
    const int index = m_company->currentIndex();
    // An editable box can keep its old index while another name is typed, so the item's default
    // counts only when the text is still that item's.
    if (index < 0 || m_company->itemText(index) != m_company->currentText()) return;
    const qint64 days = m_default_due_days.value(m_company->itemData(index).toLongLong());
    m_auto_due_text = days > 0 ? fa(days) : QString();
    m_due_days->setText(m_auto_due_text);
}

void InvoiceDialog::clear_auto_due_days() { m_auto_due_text.clear(); }

// Expects a name that is already trimmed, as only the stored names are trimmed here. Case is
// ignored and the first match in list order wins.
std::optional<qint64> InvoiceDialog::match_company(const QString& name) const
{
    for (const Company& company : m_known)
        if (company.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) return company.id;
    return std::nullopt;
}

qint64 InvoiceDialog::resolve_company_id()
{
    // Remembering the id keeps a repeated values() call from creating the supplier again.
    if (m_resolved_company_id) return *m_resolved_company_id;
    const QString name = m_company->currentText().trimmed();
    std::optional<qint64> id = match_company(name);
    if (!id) {
        CompanyValues values;
        values.name = name;
        values.group_id = m_group_id;
        try {
            id = m_companies->create(values);
        } catch (const UserError&) {
            // Taken by a supplier this form did not list: use that one.
            m_known = m_companies->list(QString(), std::nullopt, QStringLiteral("all"));
            id = match_company(name);
            // Still no match means the name was refused for another reason, so the service's own
            // error goes on to the caller.
            if (!id) throw;
        }
    }
    m_resolved_company_id = id;
    return *id;
}

// Braced initialisers run left to right, so a new supplier is created before the numbers are
// parsed. Call it only after accept() has passed, or an unreadable number would throw with the
// supplier already stored.
PurchaseInvoiceValues InvoiceDialog::values()
{
    return {.company_id = resolve_company_id(),
            .invoice_number = m_number->text().trimmed(),
            .invoice_date = local_date_text(m_date->date()),
            .total_amount = parse_number(m_total->text()),
            .due_days = parse_number(m_due_days->text()),
            .notes = m_notes->text().trimmed()};
}

void InvoiceDialog::accept()
{
    const auto refuse = [this](const QString& title, const QString& text, QWidget* field) {
        ui_seams().warning(this, title, text);
        field->setFocus();
    };
    if (m_company->currentText().trimmed().isEmpty())
        return refuse(kIncomplete, QStringLiteral("نام شرکت را انتخاب یا وارد کنید."), m_company);
    if (m_number->text().trimmed().isEmpty())
        return refuse(kIncomplete, QStringLiteral("شماره فاکتور را وارد کنید."), m_number);
    if (!warn_unless_valid_dates(this, {m_date})) return;
    // Kept in a variable to pick the field to focus: when the total reads well, the due days must
    // be at fault; when both are unreadable, the total comes first.
    const bool total_ok = reads_as_number(m_total->text());
    if (!total_ok || !reads_as_number(m_due_days->text()))
        return refuse(QStringLiteral("عدد نامعتبر"), QStringLiteral("مبلغ و مهلت فاکتور را فقط بهصورت عدد وارد کنید."),
                      total_ok ? m_due_days : m_total);
    if (parse_number(m_total->text()) <= 0)
        return refuse(QStringLiteral("مبلغ نامعتبر"), QStringLiteral("مبلغ فاکتور باید بیشتر از صفر باشد."), m_total);
    // Zero days is accepted here, unlike a zero total above.
    if (parse_number(m_due_days->text()) < 0)
        return refuse(QStringLiteral("مهلت نامعتبر"), QStringLiteral("مهلت فاکتور نمیتواند منفی باشد."), m_due_days);
    QDialog::accept();
}
