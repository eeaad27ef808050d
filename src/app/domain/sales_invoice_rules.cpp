/*
 * Checks a standalone sales invoice, works out its amounts and payment status, and numbers it.
 * Line amounts build on each other: sales_line_gross rounds and range-checks the product,
 * sales_line_total takes off the discount, and the invoice functions add the lines with an
 * overflow check. validate_sales_invoice runs the form checks first, then the amount limits, then
 * the final total, and the first failure is thrown as a UserError with a message for the user. The
 * functions keep no state between calls.
 */
#include "app/domain/sales_invoice_rules.h"

#include "app/core/errors.h"
#include "app/core/money_limits.h"
#include "app/domain/sales_invoice_item.h"
#include "app/domain/stored_words.h"

#include <cmath>
#include <limits>

const QString SALES_AMOUNT_TOO_LARGE_MESSAGE = QStringLiteral("مبلغ فاکتور از حد مجاز بیشتر است.");

namespace {

const QString NUMBER_REQUIRED = QStringLiteral("شماره فاکتور الزامی است.");
const QString BUYER_REQUIRED = QStringLiteral("نام خریدار الزامی است.");
const QString INVOICE_DATE_CAPTION = QStringLiteral("تاریخ فاکتور");
const QString DUE_DATE_CAPTION = QStringLiteral("تاریخ سررسید");
const QString LINES_REQUIRED = QStringLiteral("حداقل یک ردیف کالا یا خدمت وارد کنید.");
const QString TOTAL_NOT_POSITIVE = QStringLiteral("مبلغ نهایی فاکتور باید بیشتر از صفر باشد.");
const QString DISCOUNT_INVALID = QStringLiteral("تخفیف فاکتور معتبر نیست.");

// 2^63 exactly; every double below it converts to a qint64.
constexpr double TWO_TO_63 = 9223372036854775808.0;

qint64 checked_add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // The builtin reports a sum beyond 64 bits instead of letting signed overflow happen, which is
    // undefined in C++.
    if (__builtin_add_overflow(a, b, &sum)) throw UserError(SALES_AMOUNT_TOO_LARGE_MESSAGE);
    return sum;
}

}  // namespace

qint64 sales_line_gross(double quantity, qint64 unit_price)
{
    // nearbyint under the default rounding mode rounds ties to even.
    const double gross = std::nearbyint(quantity * double(unit_price));
    // Tested on its own because NaN compares false with everything and would pass the range test
    // below; an infinite quantity times a price of 0 gives one.
    if (std::isnan(gross)) throw UserError(SALES_AMOUNT_TOO_LARGE_MESSAGE);
    // The upper test is >= because 2^63 itself does not fit a qint64, while -2^63 does. Converting
    // a double outside the range would be undefined.
    if (gross >= TWO_TO_63 || gross < -TWO_TO_63) throw UserError(SALES_AMOUNT_TOO_LARGE_MESSAGE);
    return qint64(gross);
}

// A quantity of 2.5 at 1001 is 2502.5, rounded to the even 2502; a discount of 500 leaves 2002.
qint64 sales_line_total(double quantity, qint64 unit_price, qint64 discount_amount)
{
    const qint64 gross = sales_line_gross(quantity, unit_price);
    // Settles a discount as large as the line before the subtraction, which can then overflow only
    // through a negative discount.
    if (discount_amount >= gross) return 0;
    qint64 total = 0;
    if (__builtin_sub_overflow(gross, discount_amount, &total)) throw UserError(SALES_AMOUNT_TOO_LARGE_MESSAGE);
    return total;
}

qint64 calculate_sales_invoice_total(const std::vector<SalesInvoiceLineValues>& lines, qint64 invoice_discount)
{
    qint64 subtotal = 0;
    for (const SalesInvoiceLineValues& line : lines) {
        const SalesInvoiceItem item{.description = line.description,
                                    .quantity = line.quantity,
                                    .unit = line.unit,
                                    .unit_price = line.unit_price,
                                    .discount_amount = line.discount_amount};
        subtotal = checked_add(subtotal, item.total());
    }
    if (invoice_discount < 0) throw UserError(DISCOUNT_INVALID);
    // The invoice discount can take the total down to 0 but not below; validate_sales_invoice
    // refuses that 0 afterwards.
    return invoice_discount >= subtotal ? 0 : subtotal - invoice_discount;
}

// Repeats the sign checks rather than relying on validate_sales_invoice, so it also holds when
// called alone. It does not ask for a positive total.
void check_sales_invoice_amounts(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines)
{
    if (values.discount_amount < 0) throw UserError(DISCOUNT_INVALID);
    require_amounts_fit({values.discount_amount}, SALES_AMOUNT_TOO_LARGE_MESSAGE);
    qint64 subtotal = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SalesInvoiceLineValues& line = lines[i];
        if (line.unit_price < 0 || line.discount_amount < 0)
            throw UserError(QStringLiteral("مبالغ ردیف %1 معتبر نیست.").arg(QString::number(i + 1)));
        const qint64 gross = sales_line_gross(line.quantity, line.unit_price);
        // The gross is checked along with the price and discount, so a large discount cannot hide
        // a line whose product is over the limit.
        require_amounts_fit({line.unit_price, line.discount_amount, gross}, SALES_AMOUNT_TOO_LARGE_MESSAGE);
        subtotal = checked_add(subtotal, sales_line_total(line.quantity, line.unit_price, line.discount_amount));
    }
    // Lines that fit one by one can still add up to too much, so the subtotal gets its own check.
    require_amounts_fit({subtotal}, SALES_AMOUNT_TOO_LARGE_MESSAGE);
}

// Reads the discount from the invoice, which must be set beforehand. With a subtotal of 1000, a
// discount of 200 and 300 received, the total is 800 and 500 remains; with 900 received, the
// remaining amount is 0, not -100.
void apply_sales_invoice_figures(SalesInvoice& invoice, qint64 subtotal, qint64 received)
{
    invoice.subtotal = subtotal;
    invoice.total_amount = invoice.discount_amount >= subtotal ? 0 : subtotal - invoice.discount_amount;
    invoice.received_amount = received;
    // Uses the total set just above, so the order of these lines matters.
    invoice.remaining_amount = received >= invoice.total_amount ? 0 : invoice.total_amount - received;
}

// The first match wins. Cancelled outranks the money received, and a part payment outranks the due
// date, so a partly paid invoice past its date is still PARTIAL. PAID needs a total above 0, or an
// invoice of 0 with nothing received would count as paid.
QString sales_payment_status(const SalesInvoice& invoice, const LocalDateKey& today)
{
    if (invoice.document_status == sales_document_status::CANCELLED) return sales_invoice_payment_status::CANCELLED;
    if (invoice.total_amount > 0 && invoice.received_amount >= invoice.total_amount) return sales_invoice_payment_status::PAID;
    if (invoice.received_amount > 0) return sales_invoice_payment_status::PARTIAL;
    if (!invoice.due_date.trimmed().isEmpty()) {
        try {
            // Strictly before today: an invoice due today is not yet overdue.
            if (local_date_key(invoice.due_date) < today) return sales_invoice_payment_status::OVERDUE;
        } catch (const UserError&) {
            // an unreadable due date is never overdue
        }
    }
    return sales_invoice_payment_status::UNPAID;
}

void require_valid_sales_date(const QString& date_text, const QString& caption)
{
    // The key is thrown away; only whether the text parses matters. The parser's own message is
    // replaced by one that names the field.
    try {
        local_date_key(date_text);
    } catch (const UserError&) {
        throw UserError(caption + QStringLiteral(" معتبر نیست."));
    }
}

void validate_sales_invoice(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines)
{
    if (values.invoice_number.trimmed().isEmpty()) throw UserError(NUMBER_REQUIRED);
    if (values.customer_name.trimmed().isEmpty()) throw UserError(BUYER_REQUIRED);
    require_valid_sales_date(values.invoice_date, INVOICE_DATE_CAPTION);
    // The due date is optional, so only a filled one must be readable.
    if (!values.due_date.trimmed().isEmpty()) require_valid_sales_date(values.due_date, DUE_DATE_CAPTION);
    if (lines.empty()) throw UserError(LINES_REQUIRED);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SalesInvoiceLineValues& line = lines[i];
        const QString n = QString::number(i + 1);
        if (line.description.trimmed().isEmpty()) throw UserError(QStringLiteral("شرح ردیف %1 را وارد کنید.").arg(n));
        // Written as a negated comparison so that NaN is refused along with 0 and negative
        // quantities.
        if (!(line.quantity > 0)) throw UserError(QStringLiteral("تعداد ردیف %1 باید بیشتر از صفر باشد.").arg(n));
        if (line.unit_price < 0 || line.discount_amount < 0)
            throw UserError(QStringLiteral("مبالغ ردیف %1 معتبر نیست.").arg(n));
        // sales_line_total would quietly turn such a line into 0, so the excess is refused here. A
        // discount equal to the line is allowed.
        if (line.discount_amount > sales_line_gross(line.quantity, line.unit_price))
            throw UserError(QStringLiteral("تخفیف ردیف %1 از مبلغ آن بیشتر است.").arg(n));
    }
    check_sales_invoice_amounts(values, lines);
    if (calculate_sales_invoice_total(lines, values.discount_amount) <= 0) throw UserError(TOTAL_NOT_POSITIVE);
}

QString sales_invoice_number_prefix(const QString& date_text)
{
    QString digits;
    for (const QChar ch : date_text) {
        const char16_t u = ch.unicode();
        // Turns Persian digits into ASCII ones and drops the slashes, so ۱۴۰۳/۰۵/۰۷ gives
        // "SF-14030507-". Other characters are kept as they are.
        if (u >= 0x06F0 && u <= 0x06F9) digits += QChar(u'0' + (u - 0x06F0));
        else if (ch != QLatin1Char('/')) digits += ch;
    }
    return QStringLiteral("SF-") + digits + QLatin1Char('-');
}

QString next_sales_invoice_number(const QString& prefix, const std::optional<QString>& last_number)
{
    qint64 sequence = 1;
    if (last_number) {
        bool ok = false;
        // Reads only what follows the last hyphen: "SF-14030507-009" gives 9, so the next number
        // ends in "010". If that part is not a number, the sequence starts again at 1.
        const qint64 last = last_number->section(QLatin1Char('-'), -1).toLongLong(&ok);
        // The upper test keeps last + 1 from overflowing.
        if (ok && last >= 0 && last < std::numeric_limits<qint64>::max()) sequence = last + 1;
    }
    // Three digits is the least width, not a limit: 999 is followed by 1000.
    return prefix + QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0'));
}

SalesInvoiceListTotals sales_invoice_list_totals(const std::vector<SalesInvoice>& invoices)
{
    SalesInvoiceListTotals t;
    // Counts cancelled invoices too, though the loop leaves them out of the three sums.
    t.count = qint64(invoices.size());
    for (const SalesInvoice& i : invoices) {
        if (i.document_status == QLatin1String("cancelled")) continue;
        t.total_amount = checked_sum(t.total_amount, i.total_amount);
        t.received_amount = checked_sum(t.received_amount, i.received_amount);
        t.remaining_amount = checked_sum(t.remaining_amount, i.remaining_amount);
    }
    return t;
}

// Up to six significant digits without trailing zeros, so 2.0 shows as "2" and 2.50 as "2.5".
QString sales_quantity_text(double quantity) { return QString::number(quantity, 'g', 6); }
