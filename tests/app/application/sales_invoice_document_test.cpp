/*
 * Checks the HTML built for a sales invoice and the small text and total helpers around it. One
 * sample invoice feeds both tests: the first searches the generated HTML for exact fragments, the
 * second calls the helpers directly and sums two altered copies. Stored ASCII digits are expected
 * as Persian digits in the HTML, while the PDF name and the quantity helper keep them ASCII.
 */
#include "app/application/sales_invoice_document.h"
#include "app/domain/sales_invoice_rules.h"

#include <gtest/gtest.h>

namespace {

SalesInvoice worked_invoice()
{
    SalesInvoice i;
    i.invoice_number = QStringLiteral("SF-14030507-001");
    i.customer_name = QStringLiteral("A & <b>B</b> 'x'");
    i.invoice_date = QStringLiteral("1403/05/07");
    // The first total drops the half rial: 2.5 × 45,001 = 112,502.5, kept as 112,502. With the
    // second line's 3,000 that gives the 115,502 used below.
    i.items = {{.description = QStringLiteral("قرص <i>"), .quantity = 2.5, .unit = QStringLiteral("بسته"),
                .unit_price = 45'001, .total = 112'502},
               {.description = QStringLiteral("سرم"), .quantity = 3, .unit = QStringLiteral("عدد"), .unit_price = 1'000,
                .total = 3'000}};
    i.subtotal = 115'502;
    i.total_amount = 115'502;
    i.remaining_amount = 115'502;
    return i;
}

TEST(SalesInvoiceDocument, EscapesEveryStoredTextAndPutsTheFirstColumnAtTheRight)
{
    const QString html = build_sales_invoice_html(worked_invoice());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html dir=\"rtl\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("شماره SF-۱۴۰۳۰۵۰۷-۰۰۱")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>A &amp; &lt;b&gt;B&lt;/b&gt; &#x27;x&#x27;</b>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<i>")));
    // The description is written as the last cell of the row, so the order here is the reverse of
    // reading order.
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<tr><th>جمع</th><th>تخفیف</th><th>قیمت واحد</th><th>واحد</th><th>تعداد</th><th>شرح</th></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>۲.۵</td><td>قرص &lt;i&gt;</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>۳</td><td>سرم</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>۱۱۲٬۵۰۲</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td colspan=\"4\">دریافتی ثبت نشده است</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("سررسید: بدون سررسید")));
    EXPECT_TRUE(html.contains(QStringLiteral("شماره تماس: —")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>مبلغ نهایی: ۱۱۵٬۵۰۲ ریال</b>")));
}

TEST(SalesInvoiceDocument, NamesQuantitiesAndCards)
{
    EXPECT_EQ(sales_invoice_pdf_name(QStringLiteral("SF-14030507-001")), QStringLiteral("فاکتور-SF-14030507-001.pdf"));
    // Slashes, the colon, the asterisk and the question mark turn into dashes one for one; dots
    // stay.
    EXPECT_EQ(sales_invoice_pdf_name(QStringLiteral("../a/b:c*?")), QStringLiteral("فاکتور-..-a-b-c--.pdf"));
    EXPECT_EQ(sales_quantity_text(1), QStringLiteral("1"));
    EXPECT_EQ(sales_quantity_text(2.5), QStringLiteral("2.5"));
    // Six significant digits are kept, so 123456.78 rounds to 123457.
    EXPECT_EQ(sales_quantity_text(123456.78), QStringLiteral("123457"));
    EXPECT_EQ(receipt_method_label(QStringLiteral("bank")), QStringLiteral("واریز بانکی"));
    EXPECT_EQ(receipt_method_label(QStringLiteral("barter")), QStringLiteral("barter"));

    SalesInvoice open = worked_invoice(), cancelled = worked_invoice();
    open.received_amount = 2'000;
    open.remaining_amount = 113'502;
    // A cancelled invoice still counts as a row but adds nothing to the three sums.
    cancelled.document_status = QStringLiteral("cancelled");
    const SalesInvoiceListTotals t = sales_invoice_list_totals({open, cancelled});
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.total_amount, 115'502);
    EXPECT_EQ(t.received_amount, 2'000);
    EXPECT_EQ(t.remaining_amount, 113'502);
}

}  // namespace
