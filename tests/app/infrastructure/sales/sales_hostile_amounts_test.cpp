// Amounts a careless or hostile user types into the sales registers, the
// sales invoices and the other money a person enters by hand: each is refused
// in Persian before the engine sees it, and the file's bytes stay as they were.
#include "app/core/money_limits.h"
#include "app/domain/accounting.h"
#include "app/domain/daily_sale_rules.h"
#include "app/domain/records/purchase_records.h"
#include "app/domain/records/sales_records.h"
#include "app/domain/sales_invoice_rules.h"
#include "app/infrastructure/ledger/ledger_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/sales/sales_invoice_store.h"
#include "app/infrastructure/sales/sales_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/purchase_builders.h"
#include "support/refusal.h"
#include "support/sales_builders.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// The ends of the qint64 range. Adding to MAX or negating MIN has no representable result, so a
// check that does the arithmetic first can't be relied on.
constexpr qint64 MAX = std::numeric_limits<qint64>::max();
constexpr qint64 MIN = std::numeric_limits<qint64>::min();
const QString DAY = QStringLiteral("1403/05/10");

// The call is stored and run later, so the whole table can be built before the file's bytes are
// captured. The name is printed only when an expectation fails.
struct Case {
    const char* name;
    std::function<void()> call;
    QString message;
};

}  // namespace

// Valid records are created first, because the update and receipt cases need existing ids. Each
// case then runs through refusal_of and must give its exact message, and one byte comparison at
// the end covers the whole table.
TEST(HostileAmounts, SalesAndTypedAmountsBeyondOneDocumentAreRefusedAndWriteNothing)
{
    const SalesBooks b = make_sales_books(QStringLiteral("hostile-sales"));
    const Database& db = *b.db;
    // Used twice: to create the sale and, later, as the starting point of the update case.
    DailySaleValues insured = whole_day(QStringLiteral("1403/05/01"));
    insured.insurance_lines = {insurance_line(QStringLiteral("تامین اجتماعی"), 2'000'000, QStringLiteral("1403/08/01"))};
    const qint64 sale = db.sales().create_daily_sale(insured);
    const qint64 receivable = db.sales().list_daily_sale_insurance_lines(sale)[0].id;
    const qint64 invoice = db.sales_invoices().create_sales_invoice(invoice_values(QStringLiteral("SF-1")),
                                                                    {invoice_line(1, 1'000)});
    const qint64 supplier = add_company(db, QStringLiteral("پخش"));
    const qint64 purchase = add_invoice(db, supplier, QStringLiteral("P-1"), 1'000);
    // Finds a ledger account's id by its code. The result is dereferenced without a check, so the
    // code must already exist in the new books.
    const auto ledger_account = [&](const char* code) {
        return db.read([&](Connection& c) {
            return *c.scalar_int(QStringLiteral("SELECT id FROM ledger_accounts WHERE code = ?"), QString::fromLatin1(code));
        });
    };
    const qint64 fees = ledger_account("5200");
    const qint64 capital = ledger_account("3100");

    // Starts from a whole-day sale with zero cash and applies one change, so the refusal can be
    // traced to that change.
    const auto day_with = [&](const std::function<void(DailySaleValues&)>& change) {
        DailySaleValues v = whole_day(DAY, 0, b.cash);
        change(v);
        return v;
    };
    // Builds one named shift of the day. In the batch case the first shift holds an ordinary 10
    // and only the second holds INT64_MAX, so the byte comparison also shows that the first shift
    // isn't kept when the second is refused.
    const auto shift = [&](const QString& name, qint64 cash) {
        DailySaleValues v = shift_of(DAY, name);
        v.cash_sales = cash;
        v.cash_account_id = b.cash;
        return v;
    };
    // With the default quantity of 1 the price is the line's amount. The quantity matters for the
    // 10^6 x 10^10 case: both factors are below 10^15, but their product, 10^16, is not.
    const auto lines_priced = [](qint64 price, double quantity = 1) {
        return std::vector<SalesInvoiceLineValues>{invoice_line(quantity, price)};
    };
    // Uses SF-2 because SF-1 already belongs to the invoice created above.
    const auto discounted = [](qint64 discount) {
        SalesInvoiceValues v = invoice_values(QStringLiteral("SF-2"));
        v.discount_amount = discount;
        return v;
    };
    const QString too_large = AMOUNT_TOO_LARGE_MESSAGE;
    // Sales invoices report an excessive amount with their own constant, so the table needs two
    // "too large" messages.
    const QString invoice_too_large = SALES_AMOUNT_TOO_LARGE_MESSAGE;
    const QString bad_discount = QStringLiteral("تخفیف فاکتور معتبر نیست.");
    const Case cases[] = {
        {"a cash sale of INT64_MAX",
         [&] { db.sales().create_daily_sale(day_with([](DailySaleValues& v) { v.cash_sales = MAX; })); }, too_large},
        {"a cash sale of 5x10^18",
         [&] { db.sales().create_daily_sale(day_with([](DailySaleValues& v) { v.cash_sales = 5'000'000'000'000'000'000; })); },
         too_large},
        {"card-terminal lines of INT64_MAX + INT64_MAX",
         [&] {
             // Two INT64_MAX values added in 64 bits would wrap to -2, which looks smaller than
             // any upper limit. The size has to be caught before or during the addition.
             db.sales().create_daily_sale(day_with([&](DailySaleValues& v) {
                 v.pos_lines = {pos_line(b.terminal_a, MAX), pos_line(b.terminal_b, MAX)};
             }));
         },
         too_large},
        {"insurance lines of INT64_MAX + 2",
         [&] {
             // INT64_MAX + 2 would wrap to a large negative number, yet the expected message is
             // "too large" and not the one for negative amounts.
             db.sales().create_daily_sale(day_with([](DailySaleValues& v) {
                 v.insurance_lines = {insurance_line(QStringLiteral("الف"), MAX, DAY),
                                      insurance_line(QStringLiteral("ب"), 2, DAY)};
             }));
         },
         too_large},
        {"insurance lines of 10^15 + 10^15",
         [&] {
             // Each line is exactly at the limit for one document, so it is their sum of 2 x 10^15
             // that must be refused.
             db.sales().create_daily_sale(day_with([](DailySaleValues& v) {
                 v.insurance_lines = {insurance_line(QStringLiteral("الف"), MAX_DOCUMENT_AMOUNT, DAY),
                                      insurance_line(QStringLiteral("ب"), MAX_DOCUMENT_AMOUNT, DAY)};
             }));
         },
         too_large},
        {"a card-terminal line of INT64_MIN",
         [&] {
             // INT64_MIN has no positive counterpart in qint64, so it must be recognized by its
             // sign and not by its absolute value.
             db.sales().create_daily_sale(day_with([&](DailySaleValues& v) { v.pos_lines = {pos_line(b.terminal_a, MIN)}; }));
         },
         NEGATIVE_AMOUNT_MESSAGE},
        {"a discount of INT64_MAX",
         [&] { db.sales().create_daily_sale(day_with([](DailySaleValues& v) { v.discounts = MAX; })); }, too_large},
        {"returns of 10^15 + 1",
         [&] {
             // One above the limit. The return account is filled in so that a missing account
             // can't be the reason for the refusal.
             db.sales().create_daily_sale(day_with([&](DailySaleValues& v) {
                 v.returns_amount = MAX_DOCUMENT_AMOUNT + 1;
                 v.return_account_id = b.cash;
             }));
         },
         too_large},
        {"an opening cash of 2^62",
         [&] { db.sales().create_daily_sale(day_with([](DailySaleValues& v) { v.opening_cash = qint64(1) << 62; })); },
         too_large},
        {"a batch whose second shift holds INT64_MAX",
         [&] { db.sales().create_daily_sales({shift(QStringLiteral("صبح"), 10), shift(QStringLiteral("عصر"), MAX)}); },
         too_large},
        {"an update to a closing cash of INT64_MAX",
         [&] {
             // Only the closing cash differs from the stored sale, which shows that an update
             // checks amounts as a create does.
             DailySaleValues v = insured;
             v.closing_cash = MAX;
             db.sales().update_daily_sale(sale, v);
         },
         too_large},
        {"an insurance receipt of INT64_MAX",
         [&] {
             // INT64_MAX is also far above the 2,000,000 remaining on the claim, so the expected
             // message shows that the size limit is checked before the remaining amount. The
             // invoice receipt case further down expects the message about the remaining amount
             // instead.
             db.sales().receive_insurance(receivable, {.amount = MAX, .receipt_date = DAY, .account_id = b.bank_a});
         },
         too_large},
        {"an invoice line priced 6x10^18",
         [&] { db.sales_invoices().create_sales_invoice(discounted(0), lines_priced(6'000'000'000'000'000'000)); },
         invoice_too_large},
        {"an invoice line of 10^6 x 10^10",
         [&] { db.sales_invoices().create_sales_invoice(discounted(0), lines_priced(10'000'000'000, 1e6)); },
         invoice_too_large},
        {"an invoice discount of -1",
         [&] { db.sales_invoices().create_sales_invoice(discounted(-1), lines_priced(1'000)); }, bad_discount},
        {"an invoice discount of INT64_MIN",
         [&] { db.sales_invoices().create_sales_invoice(discounted(MIN), lines_priced(1'000)); }, bad_discount},
        {"an invoice updated to a price of INT64_MAX",
         [&] { db.sales_invoices().update_sales_invoice(invoice, invoice_values(QStringLiteral("SF-1")), lines_priced(MAX)); },
         invoice_too_large},
        {"an invoice receipt of INT64_MAX",
         [&] { db.sales_invoices().add_sales_invoice_receipt(invoice, {.amount = MAX, .receipt_date = DAY}); },
         QStringLiteral("مبلغ دریافت از مانده فاکتور بیشتر است.")},
        {"a purchase invoice updated to -5",
         [&] {
             // Company and number repeat the existing invoice's, leaving the total of -5 to break
             // the rule that an invoice must be above zero.
             db.purchases().update_purchase_invoice(purchase, {.company_id = supplier, .invoice_number = QStringLiteral("P-1"),
                                                               .invoice_date = QStringLiteral("۱۴۰۳/۰۱/۱۰"), .total_amount = -5});
         },
         QStringLiteral("مبلغ فاکتور باید بیشتر از صفر باشد.")},
        {"a manual journal entry of INT64_MAX",
         [&] { db.ledger().post_entry(DAY, QStringLiteral("دستی"), {JournalLine(fees, MAX, 0), JournalLine(capital, 0, MAX)}); },
         too_large},
        {"a manual journal entry of 10^15 + 1 in two lines",
         [&] {
             // The two fees lines, 10^15 and 1, add up to the capital line, so the entry balances
             // and its size is what gets refused.
             db.ledger().post_entry(DAY, QStringLiteral("دستی"),
                                    {JournalLine(fees, MAX_DOCUMENT_AMOUNT, 0), JournalLine(fees, 1, 0),
                                     JournalLine(capital, 0, MAX_DOCUMENT_AMOUNT + 1)});
         },
         too_large},
    };
    // Captured after the setup writes, so any difference later comes from the refused calls.
    const QByteArray before = file_bytes(db);
    for (const Case& c : cases) EXPECT_EQ(refusal_of(c.call), c.message) << c.name;
    EXPECT_EQ(file_bytes(db), before);
    // The largest amount one document may carry is taken.
    EXPECT_GT(db.sales().create_daily_sale(whole_day(DAY, MAX_DOCUMENT_AMOUNT, b.cash)), 0);
}

// Calls the summing and checking functions directly, with no database open, so the refusals must
// come from the C++ code itself.
TEST(HostileAmounts, SalesSumsTakenInCodeNeverWrap)
{
    // Total and received are both INT64_MAX, so adding up two such invoices would leave the qint64
    // range.
    SalesInvoice huge{.total_amount = MAX, .received_amount = MAX};
    const std::vector<SalesInvoice> two = {huge, huge};
    DailySaleValues cards{.sale_date = DAY};
    // These two lines add up to 2 x 10^15, which fits easily in qint64, so here it is the limit
    // for one document that applies and not overflow.
    cards.pos_lines = {pos_line(1, MAX_DOCUMENT_AMOUNT), pos_line(2, MAX_DOCUMENT_AMOUNT)};
    // Taking INT64_MIN from 1,000 would give 1,000 + 2^63, beyond the range, so the discount has
    // to be refused before the subtraction. The card lines are normalized first, so the amount
    // check sees the normalized record.
    const Case cases[] = {
        {"the page cards of two invoices of INT64_MAX", [&] { sales_invoice_list_totals(two); }, TOTAL_TOO_LARGE_MESSAGE},
        {"an invoice total less a discount of INT64_MIN",
         [] { calculate_sales_invoice_total({invoice_line(1, 1'000)}, MIN); }, QStringLiteral("تخفیف فاکتور معتبر نیست.")},
        {"two card-terminal lines of 10^15 each",
         [&] { check_daily_sale_amounts(normalize_daily_sale_values(cards)); }, AMOUNT_TOO_LARGE_MESSAGE},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_of(c.call), c.message) << c.name;
}
