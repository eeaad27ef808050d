// The sales invoices page over three thousand invoices (written into the file
// the first time): the first show, a filter click and a page turn.

#include "../page_bench.h"

#include "app/application/app_container.h"
#include "app/application/services/sales_invoice_service.h"
#include "ui/widgets/list_tools.h"
#include "ui/shell/page_registry.h"
#include "ui/sales_invoices/sales_invoices_page.h"

#include <QComboBox>
#include <QPushButton>

namespace {
// Tops the file up to `wanted` invoices, counting those the service already lists, so a later run
// on the same file adds only what is lacking. With 60 present and 3000 wanted, i runs from 60 to
// 2999 and the numbers from BENCH-61 to BENCH-3000.
void ensure_invoices(const SalesInvoiceService& service, int wanted)
{
    const int have = int(service.list(QString(), QStringLiteral("all")).size());
    for (int i = have; i < wanted; ++i) {
        SalesInvoiceValues v;
        v.invoice_number = QStringLiteral("BENCH-%1").arg(i + 1);
        v.customer_name = QStringLiteral("خریدار %1").arg(i % 150);
        // i = 13 gives 1403/2/14. Days stop at 28, so the date exists in whichever month it falls.
        v.invoice_date = QStringLiteral("1403/%1/%2").arg(1 + i % 12).arg(1 + i % 28);
        if (i % 3 == 0) v.due_date = QStringLiteral("1404/01/15");
        if (i % 17 == 0) v.document_status = QStringLiteral("draft");
        // The two lines add up to 2 × (10,000 + i) + 5,000, which is 25,008 for i = 4, so the
        // receipt of 5,000 below covers only part of it.
        const qint64 id = service.create(v, {{.description = QStringLiteral("قلم"), .quantity = 2, .unit_price = 10'000 + i},
                                             {.description = QStringLiteral("خدمت"), .quantity = 1, .unit_price = 5'000}});
        // The remainders mix the cases: i = 12 has a due date and a receipt, i = 58 is only
        // cancelled. Both calls need the id that create returned.
        if (i % 4 == 0) service.add_receipt(id, {.amount = 5'000, .receipt_date = v.invoice_date});
        if (i % 29 == 0) service.cancel(id);
    }
}
}  // namespace

// The invoices are written before the first timing starts, so filling the file is not part of a
// figure; a smoke run makes do with 60.
PAGE_BENCH(sales_invoices)
{
    ensure_invoices(*env.container().sales_invoice_service, env.smoke() ? 60 : 3000);
    ShellPage* shown = nullptr;
    rec.time("sales invoices", "first show", 300, [&] { shown = env.first_show(16); });
    auto* page = static_cast<SalesInvoicesPage*>(shown);
    rec.repeat("sales invoices", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    int filter = 0;
    rec.repeat("sales invoices", "document filter click", 100, [&] {
        filter = (filter + 1) % page->document_filter()->count();
        page->document_filter()->setCurrentIndex(filter);
        env.settle(page);
    });
    page->document_filter()->setCurrentIndex(0);
    rec.repeat("sales invoices", "page turn", 100, [&] {
        // Checked before the click: once the last page is reached the pager is reset, so a long
        // series of turns does not stay there pressing next.
        if (page->pager()->current_page() >= page->pager()->page_count()) page->pager()->reset();
        page->pager()->next()->click();
        env.settle(page);
    });
}
