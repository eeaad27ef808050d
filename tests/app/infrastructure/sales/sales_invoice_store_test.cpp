#include "app/application/services/sales_invoice_service.h"
#include "app/domain/records/sales_records.h"
#include "app/infrastructure/repositories/sales_invoice_repository.h"
#include "app/infrastructure/sales/sales_invoice_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/refusal.h"
#include "support/account_builders.h"
#include "support/catalog_builders.h"
#include "support/sales_builders.h"

#include <gtest/gtest.h>

namespace {

class SalesInvoices : public ::testing::Test {
protected:
    void SetUp() override
    {
        b = make_sales_books(QStringLiteral("sales-invoices"));
        service = std::make_unique<SalesInvoiceService>(std::make_shared<SalesInvoiceRepository>(b.db), owner_guard());
    }

    qint64 invoice(const QString& number, std::vector<SalesInvoiceLineValues> lines = {invoice_line(1, 10'000)}) const
    {
        return service->create(invoice_values(number), lines);
    }

    SalesBooks b;
    std::unique_ptr<SalesInvoiceService> service;
};

TEST_F(SalesInvoices, FiguresFollowTheHalfToEvenLineRuleAndWriteNothingElse)
{
    SalesInvoiceValues v = invoice_values(QStringLiteral(" SF-1 "));
    v.discount_amount = 100;
    v.due_date = QStringLiteral("1403/06/07");
    const qint64 id = service->create(v, {invoice_line(0.5, 1'001), invoice_line(0.5, 1'001), invoice_line(1.5, 1'001, 2)});
    const SalesInvoice got = *service->get(id);
    EXPECT_EQ(got.invoice_number, QStringLiteral("SF-1"));
    EXPECT_EQ(got.invoice_date, QStringLiteral("۱۴۰۳/۰۵/۰۷"));
    EXPECT_EQ(got.due_date, QStringLiteral("۱۴۰۳/۰۶/۰۷"));
    ASSERT_EQ(got.items.size(), 3u);
    EXPECT_EQ(got.items[0].total, 500);
    EXPECT_EQ(got.items[2].total, 1'500);
    EXPECT_EQ(got.items[2].sort_order, 2);
    EXPECT_EQ(got.items[0].unit, QStringLiteral("عدد"));
    EXPECT_EQ(got.subtotal, 2'500);
    EXPECT_EQ(got.total_amount, 2'400);
    EXPECT_EQ(got.remaining_amount, 2'400);
    const std::vector<SalesInvoice> listed = service->list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].total_amount, 2'400);
    EXPECT_TRUE(listed[0].items.empty());

    service->add_receipt(id, {.amount = 400, .receipt_date = QStringLiteral("1403/05/08"), .method = QStringLiteral("card")});
    service->cancel(id);
    for (const char* table : {"account_transactions", "journal_entries", "daily_sales"})
        EXPECT_EQ(count_rows(*b.db, QString::fromLatin1(table)), 0) << table;
    EXPECT_TRUE(ledger_ok(*b.db));
}

TEST_F(SalesInvoices, ValidationRefusesInItsOrder)
{
    const auto values = [](auto change) {
        SalesInvoiceValues v = invoice_values(QStringLiteral("SF-9"));
        change(v);
        return v;
    };
    const auto keep = [](SalesInvoiceValues&) {};
    const std::vector<SalesInvoiceLineValues> one = {invoice_line(1, 100)};
    const struct {
        SalesInvoiceValues values;
        std::vector<SalesInvoiceLineValues> lines;
        QString message;
    } cases[] = {
        {values([](SalesInvoiceValues& v) { v.invoice_number = QStringLiteral(" "); v.customer_name.clear(); }), {},
         QStringLiteral("شماره فاکتور الزامی است.")},
        {values([](SalesInvoiceValues& v) { v.customer_name = QStringLiteral("  "); v.invoice_date.clear(); }), {},
         QStringLiteral("نام خریدار الزامی است.")},
        {values([](SalesInvoiceValues& v) { v.invoice_date = QStringLiteral("1403/12/31"); }), {},
         QStringLiteral("تاریخ فاکتور معتبر نیست.")},
        {values([](SalesInvoiceValues& v) { v.due_date = QStringLiteral("1403/02/32"); }), {},
         QStringLiteral("تاریخ سررسید معتبر نیست.")},
        {values(keep), {}, QStringLiteral("حداقل یک ردیف کالا یا خدمت وارد کنید.")},
        {values(keep), {invoice_line(1, 100), {.description = QStringLiteral(" "), .quantity = 1}},
         QStringLiteral("شرح ردیف 2 را وارد کنید.")},
        {values(keep), {invoice_line(0, 100)}, QStringLiteral("تعداد ردیف 1 باید بیشتر از صفر باشد.")},
        {values(keep), {invoice_line(1, -1)}, QStringLiteral("مبالغ ردیف 1 معتبر نیست.")},
        {values(keep), {invoice_line(1, 100, -1)}, QStringLiteral("مبالغ ردیف 1 معتبر نیست.")},
        {values(keep), {invoice_line(0.5, 1'001, 501)}, QStringLiteral("تخفیف ردیف 1 از مبلغ آن بیشتر است.")},
        {values(keep), {invoice_line(1, 100, 100)}, QStringLiteral("مبلغ نهایی فاکتور باید بیشتر از صفر باشد.")},
        {values([](SalesInvoiceValues& v) { v.discount_amount = 100; }), one,
         QStringLiteral("مبلغ نهایی فاکتور باید بیشتر از صفر باشد.")},
        {values(keep), {invoice_line(1e30, 1'000)}, QStringLiteral("مبلغ فاکتور از حد مجاز بیشتر است.")},
        {values(keep), {invoice_line(1, 9'000'000'000'000'000'000), invoice_line(1, 9'000'000'000'000'000'000)},
         QStringLiteral("مبلغ فاکتور از حد مجاز بیشتر است.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of([&] { service->create(c.values, c.lines); }), c.message) << c.message.toStdString();
    // A line whose discount equals its amount is accepted beside a positive one.
    EXPECT_GT(service->create(invoice_values(QStringLiteral("SF-10")), {invoice_line(1, 100, 100), invoice_line(1, 1)}), 0);
    EXPECT_EQ(count_rows(*b.db, QStringLiteral("sales_invoices")), 1);
}

TEST_F(SalesInvoices, NextNumberFollowsTheLastInvoiceCreatedWithTheDaysPrefix)
{
    const QString date = QStringLiteral("۱۴۰۳/۰۵/۰۷");
    EXPECT_EQ(service->next_number(date), QStringLiteral("SF-14030507-001"));
    const struct {
        const char* last;
        const char* next;
    } cases[] = {
        {"SF-14030507-009", "SF-14030507-010"},
        {"sf-14030507-999", "SF-14030507-1000"},
        {"SF-14030507-A", "SF-14030507-001"},
    };
    int other_day = 50;
    for (const auto& c : cases) {
        invoice(QString::fromLatin1(c.last));
        invoice(QStringLiteral("SF-14030508-%1").arg(++other_day));  // another day's prefix does not count
        EXPECT_EQ(service->next_number(date), QString::fromLatin1(c.next)) << c.last;
    }
}

TEST_F(SalesInvoices, NumbersAreUniqueWithoutRegardToCase)
{
    invoice(QStringLiteral("SF-14030507-001"));
    try {
        invoice(QStringLiteral("sf-14030507-001"));
        ADD_FAILURE() << "expected the uniqueness rule";
    } catch (const ConstraintError& e) {
        EXPECT_TRUE(e.is_unique());
    }
    EXPECT_EQ(count_rows(*b.db, QStringLiteral("sales_invoices")), 1);
}

TEST_F(SalesInvoices, ReceiptsUpdatesCancelAndDelete)
{
    const qint64 id = invoice(QStringLiteral("SF-2"), {invoice_line(1, 1'000)});
    const auto receipt = [](qint64 amount, const char* date = "1403/05/08") {
        return SalesInvoiceReceiptValues{.amount = amount, .receipt_date = QString::fromLatin1(date)};
    };
    EXPECT_EQ(refusal_of([&] { service->add_receipt(9999, receipt(1)); }), QStringLiteral("امکان ثبت دریافت برای این فاکتور وجود ندارد."));
    EXPECT_EQ(refusal_of([&] { service->add_receipt(id, receipt(0, "x")); }), QStringLiteral("مبلغ دریافت باید بیشتر از صفر باشد."));
    EXPECT_EQ(refusal_of([&] { service->add_receipt(id, receipt(1'001, "x")); }), QStringLiteral("مبلغ دریافت از مانده فاکتور بیشتر است."));
    EXPECT_EQ(refusal_of([&] { service->add_receipt(id, receipt(1, "x")); }), QStringLiteral("تاریخ دریافت معتبر نیست."));
    const qint64 first = service->add_receipt(id, receipt(600));
    EXPECT_EQ(service->get(id)->payment_status, QStringLiteral("partial"));

    EXPECT_EQ(refusal_of([&] { service->update(id, invoice_values(QStringLiteral("SF-2")), {invoice_line(1, 599)}); }),
              QStringLiteral("مبلغ جدید فاکتور نمیتواند از جمع دریافتهای ثبتشده کمتر باشد."));
    EXPECT_EQ(refusal_of([&] { service->update(9999, invoice_values(QStringLiteral("SF-3")), {invoice_line(1, 599)}); }),
              QStringLiteral("فاکتور فروش پیدا نشد."));
    SalesInvoiceValues draft = invoice_values(QStringLiteral("SF-2B"));
    draft.document_status = QStringLiteral("draft");
    service->update(id, draft, {invoice_line(2, 300)});
    const SalesInvoice paid = *service->get(id);
    EXPECT_EQ(paid.payment_status, QStringLiteral("paid"));
    EXPECT_EQ(paid.document_status, QStringLiteral("draft"));
    EXPECT_EQ(paid.items.size(), 1u);
    EXPECT_EQ(refusal_of([&] { service->add_receipt(id, receipt(1)); }), QStringLiteral("مبلغ دریافت از مانده فاکتور بیشتر است."));

    service->cancel(id);
    service->cancel(9999);
    EXPECT_TRUE(service->list().empty());
    EXPECT_EQ(service->list(QString(), QStringLiteral("all")).size(), 1u);
    EXPECT_EQ(service->list(QString(), QStringLiteral("cancelled"), QStringLiteral("cancelled")).size(), 1u);
    EXPECT_EQ(refusal_of([&] { service->add_receipt(id, receipt(1)); }), QStringLiteral("امکان ثبت دریافت برای این فاکتور وجود ندارد."));
    EXPECT_EQ(refusal_of([&] { service->delete_invoice(id); }),
              QStringLiteral("فاکتور دارای سابقه دریافت است؛ ابتدا دریافت اشتباه را حذف کنید."));
    service->delete_receipt(first);
    service->delete_invoice(id);
    service->delete_invoice(id);
    for (const char* table : {"sales_invoices", "sales_invoice_items", "sales_invoice_receipts"})
        EXPECT_EQ(count_rows(*b.db, QString::fromLatin1(table)), 0) << table;
}

TEST_F(SalesInvoices, ListSearchIsBoundAndFiltersByDocumentAndPayment)
{
    SalesInvoiceValues v = invoice_values(QStringLiteral("SF-5"));
    v.customer_phone = QStringLiteral("09121234567");
    v.notes = QStringLiteral("50% پیش");
    v.due_date = QStringLiteral("1400/01/01");
    service->create(v, {invoice_line(1, 100)});
    invoice(QStringLiteral("SF-6"));
    EXPECT_EQ(service->list(QStringLiteral("0912")).size(), 1u);
    EXPECT_TRUE(service->list(QStringLiteral("۰۹۱۲")).empty());
    EXPECT_EQ(service->list(QStringLiteral("%")).size(), 1u);
    EXPECT_EQ(service->list(QStringLiteral("sf-")).size(), 2u);
    EXPECT_EQ(service->list(QString(), QStringLiteral("all"), QStringLiteral("overdue")).size(), 1u);
    EXPECT_EQ(service->list(QString(), QStringLiteral("final"), QStringLiteral("unpaid")).size(), 1u);
    EXPECT_TRUE(service->list(QString(), QStringLiteral("draft")).empty());
}

}  // namespace
