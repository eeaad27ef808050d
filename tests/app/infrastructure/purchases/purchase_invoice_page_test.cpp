/*
 * Checks the paged invoice list against a plain model that reads the whole list, filters it and
 * cuts out one page. Both results are turned into text, so the rows, count, offset and totals are
 * compared together. The first two tests cover filters, offsets, totals and order on a fixed book
 * of 32 invoices. The last two repeat the same reads between writes, from this connection and from
 * a second one, and after a change of day, because a page answered from something kept must still
 * equal a fresh reading.
 */
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/domain/purchase_due_filter.h"
#include "app/domain/records/purchase_invoice_page.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/purchase_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The list as the page once worked it out from the whole book: every invoice of
// the supplier and status filter, searched, the near-due rule, then a slice.
PurchaseInvoicePage whole_list_page(const Database& db, const PurchaseInvoiceFilter& f, qint64 offset, qint64 limit)
{
    // With a due filter the status is left out, so the near-due rule works on every status. A
    // filter holding both "settled" and a due filter therefore isn't narrowed to settled invoices.
    std::vector<PurchaseInvoice> rows =
        db.purchases().list_purchase_invoices(f.company_id, f.search, f.due_filter ? QString() : f.status);
    if (f.due_filter) rows = apply_due_filter(rows, *f.due_filter);
    PurchaseInvoicePage page;
    page.count = qint64(rows.size());
    page.totals = invoice_totals(rows);
    // An offset past the end falls back to the start of the last page: with 32 rows and a limit of
    // 7, 700 becomes 31 / 7 * 7 = 28. An offset within range is kept as given, not rounded to a
    // page start. The empty list is handled apart because with a limit of 1 the upper bound would
    // be -1, below the lower one, which std::clamp doesn't allow. The limit must not be zero.
    page.offset = page.count == 0 ? 0 : std::clamp<qint64>(offset, 0, (page.count - 1) / limit * limit);
    for (qint64 i = page.offset; i < std::min<qint64>(page.count, page.offset + limit); ++i)
        page.rows.push_back(rows[std::size_t(i)]);
    return page;
}

// The first line holds the count, offset and totals, and each row follows as one line, so a
// mismatch prints readably. Missing days left show as "-", which keeps them distinct from 0, due
// today.
QStringList described(const PurchaseInvoicePage& page)
{
    QStringList out{QStringLiteral("count %1 offset %2 totals %3/%4/%5")
                        .arg(page.count)
                        .arg(page.offset)
                        .arg(page.totals.total)
                        .arg(page.totals.paid)
                        .arg(page.totals.remaining)};
    for (const PurchaseInvoice& r : page.rows)
        out << QStringList{QString::number(r.id), r.invoice_number, r.company_name, r.invoice_date, r.status,
                           QString::number(r.total_amount), QString::number(r.paid_amount),
                           QString::number(r.reserved_check_amount), QString::number(r.remaining_amount),
                           QString::number(r.available_payment_amount), r.due_date,
                           r.days_until_due ? QString::number(*r.days_until_due) : QStringLiteral("-")}
                   .join(QLatin1Char('|'));
    return out;
}

// Builds the same 32 invoices for each test, with today pinned to 1403/02/15. Suppliers, dates,
// terms, payments and cheques repeat at different intervals, so the filters meet many mixtures of
// them.
class PurchaseInvoicePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_clock_override([] { return QDateTime(JALALI().dateFromParts(1403, 2, 15), QTime(9, 0)); });
        const qint64 bank = add_account(*db, QStringLiteral("بانک"), "bank", 900'000'000);
        const qint64 suppliers[] = {add_company(*db, QStringLiteral("پخش البرز")), add_company(*db, QStringLiteral("Daru Co")),
                                    add_company(*db, QStringLiteral("پخش هجرت"))};
        first_supplier = suppliers[0];
        const char* dates[] = {"۱۴۰۳/۰۱/۰۵", "۱۴۰۳/۰۱/۲۰", "۱۴۰۳/۰۲/۰۱", "۱۴۰۳/۰۲/۱۵", "۱۴۰۲/۱۲/۲۹"};
        // The index moves at half the pace of the dates, so one date comes with two terms: the
        // first date gets 0 days at i = 0 and 30 at i = 5.
        const qint64 terms[] = {0, 10, 30, 45, 60};
        for (int i = 0; i < 32; ++i) {
            const qint64 id = add_invoice(*db, suppliers[i % 3], QStringLiteral("INV-%1").arg(i + 1), 1'000 + 250 * i,
                                          QString::fromUtf8(dates[i % 5]), terms[(i / 2) % 5]);
            if (i % 4 == 1)
                db->purchases().create_invoice_payment({.invoice_id = id, .account_id = bank, .payment_method = "cash",
                                                        .amount = 400, .payment_date = QStringLiteral("۱۴۰۳/۰۲/۰۱")});
            // Pays whatever is left, so these invoices are settled. At i = 17 both payments apply:
            // the total is 5,250, 400 is already paid, and this one is 4,850.
            if (i % 7 == 3)
                db->purchases().create_invoice_payment({.invoice_id = id, .account_id = bank, .payment_method = "cash",
                                                        .amount = 1'000 + 250 * i - (i % 4 == 1 ? 400 : 0), .payment_date = QStringLiteral("۱۴۰۳/۰۲/۰۲")});
            if (i % 9 == 5) add_legacy_check(*db, id, bank, QString::number(100 + i), 300);
            if (i == 12) db->purchases().set_invoice_consignment(id, true);
        }
    }
    // Takes the pinned time away again, so it doesn't carry over into later tests.
    void TearDown() override { set_clock_override({}); }

    QString path = fresh_store_path(QStringLiteral("invoice-page"));
    std::shared_ptr<Database> db = std::make_shared<Database>(path);
    qint64 first_supplier = 0;
};

TEST_F(PurchaseInvoicePageTest, GivesWhatTheWholeListGaveForEveryFilterAndPage)
{
    const InvoiceDueFilterValues by_count{.mode = QStringLiteral("count"), .count = 5};
    // More than the 32 invoices in the book, so the count cuts nothing off.
    const InvoiceDueFilterValues many{.mode = QStringLiteral("count"), .count = 200};
    const InvoiceDueFilterValues by_date{.mode = QStringLiteral("date"), .date = QStringLiteral("۱۴۰۳/۰۳/۰۱")};
    // The order matters: the filters are read one after another on one database, so a search may
    // be answered from what an earlier one found. Keep the narrowing searches after the wider
    // ones.
    const std::vector<PurchaseInvoiceFilter> filters = {
        {},
        {.company_id = first_supplier},
        {.status = QStringLiteral("partial")},
        {.status = QStringLiteral("settled")},
        {.company_id = first_supplier, .status = QStringLiteral("unpaid")},
        {.search = QStringLiteral("7")},
        {.search = QStringLiteral("inv")},
        {.search = QStringLiteral("inv-1")},
        // Narrower than the searches before it: looked for among what they found.
        {.search = QStringLiteral("inv-12")},
        {.search = QStringLiteral("INV-1 ")},
        {.search = QStringLiteral("daru")},
        {.search = QStringLiteral("۱۴۰۳/۰۲")},
        {.search = QStringLiteral("روز مانده")},
        {.search = QStringLiteral("بدون مهلت")},
        {.search = QStringLiteral("تسویهشده")},
        {.search = QStringLiteral("1,250")},
        {.search = QStringLiteral("   ")},
        {.search = QStringLiteral("nothing-like-it")},
        // Across the end of one invoice's text and the start of the next one's: no invoice holds it.
        {.search = QStringLiteral("شدهinv")},
        {.search = QStringLiteral("چکیinv-")},
        {.search = QStringLiteral("inv-32")},
        {.company_id = first_supplier, .search = QStringLiteral("پخش"), .status = QStringLiteral("check")},
        {.due_filter = by_count},
        {.status = QStringLiteral("settled"), .due_filter = many},
        {.due_filter = by_date},
        {.company_id = first_supplier, .search = QStringLiteral("INV"), .due_filter = by_date},
    };
    // Offsets 0, 7 and 14 are page starts for a limit of 7. 700 lies past every list and tests the
    // fall back to the last page.
    for (std::size_t i = 0; i < filters.size(); ++i)
        for (const qint64 offset : {0, 7, 14, 700}) {
            const auto expected = described(whole_list_page(*db, filters[i], offset, 7));
            EXPECT_EQ(described(db->purchases().read_purchase_invoice_page(filters[i], offset, 7)), expected)
                << "filter " << i << " offset " << offset;
        }
}

TEST_F(PurchaseInvoicePageTest, TotalsCoverEveryPageAndTheOrderIsNewestFirst)
{
    const PurchaseInvoicePage page = db->purchases().read_purchase_invoice_page({}, 0, 5);
    EXPECT_EQ(page.count, 32);
    // The totals run over all 32 invoices although only 5 are returned: 32,000 + 250 * 496 =
    // 156,000, where 496 is the sum of 0 to 31.
    EXPECT_EQ(page.totals.total, 32 * 1'000 + 250 * (31 * 32 / 2));
    ASSERT_EQ(page.rows.size(), 5u);
    for (std::size_t i = 1; i < page.rows.size(); ++i) {
        const PurchaseInvoice& before = page.rows[i - 1];
        const PurchaseInvoice& after = page.rows[i];
        // Dates compare as text, which works because year, month and day are zero-padded and in
        // that order. On equal dates the higher id comes first.
        EXPECT_TRUE(before.invoice_date > after.invoice_date ||
                    (before.invoice_date == after.invoice_date && before.id > after.id));
    }
    // Starts from an offset of 40, so the 0 expected below shows that an empty result resets it.
    const PurchaseInvoicePage none = db->purchases().read_purchase_invoice_page({.search = QStringLiteral("zzz")}, 40, 5);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.offset, 0);
    EXPECT_TRUE(none.rows.empty());
}

// A search keeps the list it read while the file is unchanged; any write, from
// this connection or another, is seen by the next keystroke.
TEST_F(PurchaseInvoicePageTest, ASearchSeesEveryWriteSinceTheLastKeystroke)
{
    const PurchaseInvoiceFilter search{.search = QStringLiteral("INV")};
    // The same search is read each time, so a list kept from the previous call would show up as a
    // difference from the whole list.
    const auto same_as_whole_list = [&](const char* when) {
        EXPECT_EQ(described(db->purchases().read_purchase_invoice_page(search, 0, 50)),
                  described(whole_list_page(*db, search, 0, 50)))
            << when;
    };
    same_as_whole_list("first");
    // Copies the invoice out of the page, so its ids stay at hand for the writes below. at(0)
    // throws if no invoice is unpaid, which fails the test there.
    const PurchaseInvoice unpaid = db->purchases().read_purchase_invoice_page({.status = QStringLiteral("unpaid")}, 0, 1).rows.at(0);
    // Only the companies table is written, yet the supplier's name is part of what a search looks
    // through.
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE companies SET name = 'Hejrat' WHERE id = ?"), unpaid.company_id);
    });
    EXPECT_EQ(db->purchases().read_purchase_invoice_page({.search = QStringLiteral("hejrat")}, 0, 50).count,
              whole_list_page(*db, {.search = QStringLiteral("hejrat")}, 0, 50).count);
    // Two empty results would also be equal, so this makes sure the new name is really found, and
    // in another letter case.
    EXPECT_GT(db->purchases().read_purchase_invoice_page({.search = QStringLiteral("hejrat")}, 0, 50).count, 0);
    same_as_whole_list("after a rename");
    {
        // A second connection to the same file writes here, so the first can't learn of the change
        // from its own calls. The block closes it before the list is read again.
        Database other(path);
        const qint64 bank = add_account(other, QStringLiteral("صندوق"), "cash", 50'000'000);
        other.purchases().create_invoice_payment({.invoice_id = unpaid.id, .account_id = bank, .payment_method = "cash",
                                                  .amount = 100, .payment_date = QStringLiteral("۱۴۰۳/۰۲/۰۱")});
    }
    same_as_whole_list("after a payment on another connection");
    // Nothing is written this time. Only the day moves on by 36, and the days left with it: INV-8,
    // due 1403/03/15, goes from 31 to -5. A kept list must not outlast the day it was read on.
    set_clock_override([] { return QDateTime(JALALI().dateFromParts(1403, 3, 20), QTime(9, 0)); });
    same_as_whole_list("on another day");
}

// A page turn without a search keeps the count and the totals while the file
// is unchanged; any write, from this connection or another, is seen by the next page.
TEST_F(PurchaseInvoicePageTest, APlainPageSeesEveryWriteSinceTheLastTurn)
{
    const PurchaseInvoiceFilter filters[] = {{}, {.status = QStringLiteral("unpaid")}, {.company_id = first_supplier}};
    // Going to offset 7 and back to 0 reads the first page both after a change of filter and after
    // a page turn.
    const auto same_as_whole_list = [&](const char* when) {
        for (const PurchaseInvoiceFilter& f : filters)
            for (const qint64 offset : {0, 7, 0})
                EXPECT_EQ(described(db->purchases().read_purchase_invoice_page(f, offset, 7)),
                          described(whole_list_page(*db, f, offset, 7)))
                    << when << " offset " << offset;
        // The next check begins with the filter read last.
        db->purchases().read_purchase_invoice_page(filters[0], 0, 7);
    };
    same_as_whole_list("first");
    const PurchaseInvoice unpaid = db->purchases().read_purchase_invoice_page({.status = QStringLiteral("unpaid")}, 0, 1).rows.at(0);
    const qint64 bank = add_account(*db, QStringLiteral("بانک دوم"), "bank", 50'000'000);
    // Part payment means the invoice is no longer wholly unpaid, so the filter on that status is
    // tested along with the totals.
    db->purchases().create_invoice_payment({.invoice_id = unpaid.id, .account_id = bank, .payment_method = "cash",
                                            .amount = 100, .payment_date = QStringLiteral("۱۴۰۳/۰۲/۰۱")});
    same_as_whole_list("after a payment");
    // Dated 1403/02/10, before the newest invoices, so it lands inside the order and pushes later
    // rows along, as well as raising the count and totals.
    add_invoice(*db, first_supplier, QStringLiteral("INV-NEW"), 9'000, QStringLiteral("۱۴۰۳/۰۲/۱۰"), 0);
    same_as_whole_list("after a new invoice");
    {
        Database other(path);
        // The remaining amount was read before the first 100 was paid, so taking 100 off it pays
        // exactly the rest.
        other.purchases().create_invoice_payment({.invoice_id = unpaid.id, .account_id = bank, .payment_method = "cash",
                                                  .amount = unpaid.remaining_amount - 100,
                                                  .payment_date = QStringLiteral("۱۴۰۳/۰۲/۰۱")});
    }
    same_as_whole_list("after the invoice was settled on another connection");
}

}  // namespace
