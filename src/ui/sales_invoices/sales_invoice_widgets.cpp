/*
 * Supplies the display texts and colours for stored status words, the date and quantity inputs,
 * and the object that ties the seven cell widgets of an invoice line together. Input is accepted
 * in Persian or Latin digits and normalised before it is parsed. A line row reports changes in
 * quantity, price or discount through a callback, and its owner then asks it for values and a
 * refreshed total. Unreadable amounts count as zero so that this cycle keeps running while the
 * user types.
 */
#include "ui/sales_invoices/sales_invoice_widgets.h"

#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/sales_invoice_rules.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/money_inputs.h"

#include <QCalendar>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

#include <exception>

namespace {
// One payment status with its label and colours, kept together so that both lookups below read the
// same table.
struct PaymentEntry {
    const char* key;
    const char* label;
    PaymentColors colors;
};
// The cancelled entry has to stay at index 4, because payment_colors falls back to it by position.
const PaymentEntry PAYMENTS[] = {
    {sales_invoice_payment_status::UNPAID.data(), "تسویهنشده", {"#FFF1E2", "#B96A10"}},
    {sales_invoice_payment_status::PARTIAL.data(), "پرداخت جزئی", {"#FFF7D8", "#946900"}},
    {sales_invoice_payment_status::PAID.data(), "تسویهشده", {"#E7F7EE", "#218153"}},
    {sales_invoice_payment_status::OVERDUE.data(), "سررسید گذشته", {"#FFE9EC", "#C53C4B"}},
    {sales_invoice_payment_status::CANCELLED.data(), "باطلشده", {"#EEF1F4", "#6E7886"}},
};

// Digits of any script and either decimal point, as the C locale reads them.
QString plain_number(QString text)
{
    // Digits are converted first, then grouping marks are dropped, so "۱٬۲۵۰٫۵" becomes "1250.5".
    // A Latin comma counts as grouping too: "1,250" becomes "1250".
    text = to_english_digits(text);
    text.replace(QChar(0x066B), QLatin1Char('.'));  // Arabic decimal separator
    text.replace(QChar(0x066C), QString());         // Arabic thousands separator
    text.replace(QLatin1Char(','), QString());
    return text.trimmed();
}
}  // namespace

QString payment_label(const QString& status)
{
    for (const PaymentEntry& e : PAYMENTS)
        if (status == QLatin1String(e.key)) return QString::fromUtf8(e.label);
    // An unknown status is shown as stored, so it remains visible instead of turning into a blank.
    return status;
}

PaymentColors payment_colors(const QString& status)
{
    for (const PaymentEntry& e : PAYMENTS)
        if (status == QLatin1String(e.key)) return e.colors;
    // An unknown status gets the muted colours of a cancelled invoice.
    return PAYMENTS[4].colors;
}

// Built once on the first call and shared afterwards, so the returned reference stays valid. The
// order is the order in the receipt dialog's box, where the first entry is preselected.
const std::vector<std::pair<QString, QString>>& RECEIPT_METHODS()
{
    static const std::vector<std::pair<QString, QString>> methods = {
        {sales_receipt_method::CASH, QStringLiteral("نقدی")},
        {sales_receipt_method::CARD, QStringLiteral("کارتخوان")},
        {sales_receipt_method::BANK, QStringLiteral("واریز بانکی")},
        {sales_receipt_method::CHECK, QStringLiteral("چک")},
        {sales_receipt_method::OTHER, QStringLiteral("سایر")},
    };
    return methods;
}

QString document_status_label(const QString& status)
{
    if (status == sales_document_status::FINAL) return QStringLiteral("نهایی");
    if (status == sales_document_status::DRAFT) return QStringLiteral("پیشنویس");
    if (status == sales_document_status::CANCELLED) return QStringLiteral("باطلشده");
    return status;
}

QDateEdit* date_editor(QWidget* parent)
{
    auto* editor = new QDateEdit(parent);
    editor->setCalendar(JALALI());
    editor->setCalendarPopup(true);
    // Starts on today's local date, which is also what remains if set_date later receives text it
    // cannot use.
    editor->setDate(key_to_date(today_local_key()));
    return configure_date_input(editor);
}

void set_date(QDateEdit* editor, const QString& text)
{
    try {
        const LocalDateKey key = local_date_key(text);
        const QDate date = key_to_date(key);
        if (date.isValid()) editor->setDate(date);
    } catch (const std::exception&) {
        // An unreadable stored date leaves the editor where it was.
    }
}

QuantitySpinBox::QuantitySpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    setLocale(QLocale::c());
    setDecimals(2);
    setRange(0.01, 999'999);
    setValue(1);
}

// Text that does not parse keeps the current value, so a stray entry does not reset the quantity.
double QuantitySpinBox::valueFromText(const QString& text) const
{
    bool ok = false;
    const double value = QLocale::c().toDouble(plain_number(text), &ok);
    return ok ? value : this->value();
}

// Decides for each keystroke whether the text is complete, may still become valid, or must be
// refused. It works on a normalised copy and leaves the typed text and cursor alone.
QValidator::State QuantitySpinBox::validate(QString& text, int& pos) const
{
    QString plain = plain_number(text);
    if (plain.isEmpty() || plain == QLatin1String(".")) return QValidator::Intermediate;
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok) return QValidator::Invalid;
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    // Counts the digits after the point: "1.234" has 5 - 1 - 1 = 3, more than the 2 allowed, and
    // is refused.
    if (point >= 0 && plain.size() - point - 1 > decimals()) return QValidator::Invalid;
    if (value > maximum()) return QValidator::Invalid;
    // Too small is only unfinished: "0" has to be allowed on the way to "0.5". Too large is
    // refused above, since further digits could not bring it back into range.
    if (value < minimum()) return QValidator::Intermediate;
    Q_UNUSED(pos);
    return QValidator::Acceptable;
}

// The widgets are created without a parent because setCellWidget hands them to the table. They go
// away with their table row, while this object belongs to the given parent, so it must not be used
// after the row is removed. The row index serves only for placement and is not kept.
InvoiceItemRow::InvoiceItemRow(QTableWidget* table, int row, std::function<void()> changed, QObject* parent)
    : QObject(parent)
    , description(new QLineEdit)
    , quantity(new QuantitySpinBox)
    , unit(new QComboBox)
    , unit_price(new QLineEdit)
    , discount(new QLineEdit)
    , total(new QLabel(QStringLiteral("۰ ریال")))
    , remove(new QPushButton(QStringLiteral("×")))
{
    description->setPlaceholderText(QStringLiteral("نام کالا یا شرح خدمت"));
    unit->setEditable(true);
    unit->addItems({QStringLiteral("عدد"), QStringLiteral("بسته"), QStringLiteral("کارتن"), QStringLiteral("قلم"),
                    QStringLiteral("خدمت")});
    enable_money_input({unit_price, discount});
    total->setAlignment(Qt::AlignCenter);
    remove->setObjectName(QStringLiteral("accountDeleteButton"));
    remove->setFixedSize(30, 30);
    remove->setToolTip(QStringLiteral("حذف ردیف"));
    table->setCellWidget(row, 0, description);
    table->setCellWidget(row, 1, quantity);
    table->setCellWidget(row, 2, unit);
    table->setCellWidget(row, 3, unit_price);
    table->setCellWidget(row, 4, discount);
    table->setCellWidget(row, 5, total);
    table->setCellWidget(row, 6, remove);
    // Connected after the editors have their starting values, so construction does not call back
    // into the owner. The description and the unit are left out because they do not affect the
    // total.
    connect(quantity, &QDoubleSpinBox::valueChanged, this, [changed] { changed(); });
    connect(unit_price, &QLineEdit::textChanged, this, [changed] { changed(); });
    connect(discount, &QLineEdit::textChanged, this, [changed] { changed(); });
}

namespace {
qint64 amount_of(const QLineEdit* field)
{
    try {
        return parse_number(field->text());
    } catch (const std::exception&) {
        return 0;
    }
}
}  // namespace

SalesInvoiceLineValues InvoiceItemRow::values() const
{
    SalesInvoiceLineValues v;
    v.description = description->text().trimmed();
    v.quantity = quantity->value();
    const QString typed_unit = unit->currentText().trimmed();
    // A unit that was cleared falls back to the first entry of the list, so a line is not handed
    // on without one.
    v.unit = typed_unit.isEmpty() ? QStringLiteral("عدد") : typed_unit;
    v.unit_price = amount_of(unit_price);
    v.discount_amount = amount_of(discount);
    return v;
}

// Each changed price, discount or quantity fires the callback, so the owner may recalculate
// several times with a partly filled line; the last change leaves the right result.
void InvoiceItemRow::load(const SalesInvoiceLine& line)
{
    description->setText(line.description);
    quantity->setValue(line.quantity);
    // The box is editable, so a stored unit that is not among the listed ones is still shown and
    // kept.
    unit->setCurrentText(line.unit);
    unit_price->setText(money(line.unit_price));
    discount->setText(money(line.discount_amount));
}

// Computes from the same values() that are saved and writes only the label. It does not fire the
// callback, so the owner can call it during a recalculation without starting another.
void InvoiceItemRow::update_total()
{
    const SalesInvoiceLineValues v = values();
    qint64 line_total = 0;
    try {
        line_total = sales_line_total(v.quantity, v.unit_price, v.discount_amount);
    } catch (const std::exception&) {
        line_total = 0;  // beyond 64 bits: the save refuses it with its own message
    }
    total->setText(money(line_total) + QStringLiteral(" ریال"));
}
