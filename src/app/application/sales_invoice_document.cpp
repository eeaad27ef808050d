/*
 * Turns one invoice record into an HTML string by appending, in reading order, the styled head,
 * the buyer block, the item table, the totals and the receipt table, and makes a PDF file name out
 * of an invoice number. Free text goes through html_escaped before it is joined in, directly or by
 * way of the digits helper, while amounts come from money and rials. Both tables build their rows
 * with one helper that reverses the cells, so callers list columns in reading order.
 */
#include "app/application/sales_invoice_document.h"

#include "app/core/formatting.h"
#include "app/core/html_text.h"
#include "app/domain/sales_invoice_rules.h"
#include "app/domain/stored_words.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

// The match is exact: a method stored with other casing or with spaces around it comes back as it
// is, so callers must still escape the result.
QString receipt_method_label(const QString& method)
{
    // Only pointers are kept here, so each key must end in a null character for QLatin1String to
    // find its length.
    static const std::pair<const char*, const char*> labels[] = {
        {sales_receipt_method::CASH.data(), "نقدی"},         {sales_receipt_method::CARD.data(), "کارتخوان"},
        {sales_receipt_method::BANK.data(), "واریز بانکی"}, {sales_receipt_method::CHECK.data(), "چک"},
        {sales_receipt_method::OTHER.data(), "سایر"},
    };
    for (const auto& [key, label] : labels)
        if (method == QLatin1String(key)) return QString::fromUtf8(label);
    return method;
}

namespace {

// Tests for emptiness only and returns other text untouched, so HTML callers escape before they
// call it; a single space gets no dash.
QString or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// Qt's rich text lays table cells out left to right in a right-to-left page,
// so each row is emitted last column first to put the first at the right.
QString row(const char* tag, const std::vector<QString>& cells)
{
    // Cells are inserted as they come and must already be HTML. {a, b, c} is written as c, b, a.
    QString out = QStringLiteral("<tr>");
    // The two-argument arg() fills both places in one pass, so a "%1" inside a cell's text is not
    // taken for a placeholder.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        out += QStringLiteral("<%1>%2</%1>").arg(QString::fromLatin1(tag), *it);
    return out + QStringLiteral("</tr>");
}

}  // namespace

// No sum is worked out here: line totals, subtotal and remainder are printed as the record holds
// them, so they agree only if the record does.
QString build_sales_invoice_html(const SalesInvoice& invoice)
{
    // Escaping comes last, so that fa works on the stored text and not on entities such as
    // "&amp;".
    const auto digits = [](const QString& text) { return html_escaped(fa(text)); };
    const QString nbsp = QStringLiteral("&nbsp;");
    QString h = QStringLiteral(
        "<html dir=\"rtl\"><head><meta charset=\"utf-8\"><style>"
        "body { font-family: 'IRANSansX', 'Tahoma'; color: #26354B; font-size: 10pt; }"
        "h1 { color: #245FAC; margin-bottom: 4px; }"
        ".muted { color: #6F7D91; }"
        ".info { background: #F2F6FA; padding: 12px; line-height: 2; }"
        "table { width: 100%; border-collapse: collapse; margin-top: 14px; }"
        "th, td { border: 1px solid #D6DFE9; padding: 7px; text-align: center; }"
        "th { background: #EAF1F8; }"
        ".totals { margin-top: 14px; line-height: 2; font-size: 11pt; }"
        "</style></head><body>");
    h += QStringLiteral("<h1>فاکتور فروش</h1><p class=\"muted\">شماره ") + digits(invoice.invoice_number) +
         QStringLiteral("</p>");
    // An empty due date is tested on the raw value and gets words of its own, where empty contact
    // fields get a dash.
    h += QStringLiteral("<div class=\"info\">خریدار: <b>") + html_escaped(invoice.customer_name) +
         QStringLiteral("</b><br>شماره تماس: ") + or_dash(digits(invoice.customer_phone)) + nbsp +
         QStringLiteral("شناسه ملی: ") + or_dash(digits(invoice.customer_national_id)) + QStringLiteral("<br>نشانی: ") +
         or_dash(html_escaped(invoice.customer_address)) + QStringLiteral("<br>تاریخ: ") + digits(invoice.invoice_date) +
         nbsp + QStringLiteral("سررسید: ") +
         (invoice.due_date.isEmpty() ? QStringLiteral("بدون سررسید") : digits(invoice.due_date)) +
         QStringLiteral("</div>");

    h += QStringLiteral("<table width=\"100%\">");
    // These six headings and the cells of the loop below must keep the same order; an invoice
    // without items leaves the heading row alone.
    h += row("th", {QStringLiteral("شرح"), QStringLiteral("تعداد"), QStringLiteral("واحد"), QStringLiteral("قیمت واحد"),
                    QStringLiteral("تخفیف"), QStringLiteral("جمع")});
    for (const SalesInvoiceLine& line : invoice.items)
        h += row("td", {html_escaped(line.description), fa(sales_quantity_text(line.quantity)), html_escaped(line.unit),
                        money(line.unit_price), money(line.discount_amount), money(line.total)});
    h += QStringLiteral("</table>");

    h += QStringLiteral("<div class=\"totals\">جمع اقلام: ") + rials(invoice.subtotal) +
         QStringLiteral("<br>تخفیف کلی: ") + rials(invoice.discount_amount) + QStringLiteral("<br><b>مبلغ نهایی: ") +
         rials(invoice.total_amount) + QStringLiteral("</b><br>دریافتشده: ") + rials(invoice.received_amount) + nbsp +
         QStringLiteral("مانده: ") + rials(invoice.remaining_amount) + QStringLiteral("</div>");

    h += QStringLiteral("<h3>سوابق دریافت</h3><table width=\"100%\">");
    h += row("th", {QStringLiteral("تاریخ"), QStringLiteral("مبلغ"), QStringLiteral("روش"), QStringLiteral("پیگیری")});
    // Written by hand because row() cannot set attributes; the colspan must equal the number of
    // receipt headings.
    if (invoice.receipts.empty())
        h += QStringLiteral("<tr><td colspan=\"4\">دریافتی ثبت نشده است</td></tr>");
    for (const SalesInvoiceReceipt& r : invoice.receipts)
        h += row("td", {digits(r.receipt_date), money(r.amount), html_escaped(receipt_method_label(r.method)),
                        or_dash(html_escaped(r.reference))});
    h += QStringLiteral("</table>");
    h += QStringLiteral("<p>توضیحات: ") + or_dash(html_escaped(invoice.notes)) + QStringLiteral("</p></body></html>");
    return h;
}

QString sales_invoice_pdf_name(const QString& invoice_number)
{
    QString number = invoice_number;
    // Each reserved character becomes its own dash: "12/3:4" gives "12-3-4" and "a//b" gives
    // "a--b". The pattern is static, so it is built once.
    static const QRegularExpression reserved(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1F]"));
    number.replace(reserved, QStringLiteral("-"));
    return QStringLiteral("فاکتور-") + number + QStringLiteral(".pdf");
}
