// The purchase page over every invoice of the file: the first visit, a
// refresh, one keystroke in the search field, the status filter and a page turn.

#include "../page_bench.h"

#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/shell/page_registry.h"
#include "ui/purchases/purchase_page.h"

#include <QLineEdit>
#include <QPushButton>

PAGE_BENCH(purchases)
{
    ShellPage* page = nullptr;
    rec.time("purchases", "first show", 300, [&] { page = env.first_show(shell_pages::kPurchases); });
    auto* purchases = dynamic_cast<PurchasePage*>(page);
    if (!purchases) return;
    rec.repeat("purchases", "refresh", 300, [&] {
        purchases->refresh();
        env.settle(purchases);
    });
    int keystroke = 0;
    rec.repeat("purchases", "search keystroke", 100, [&] {
        // Alternates between one typed digit and the cleared field.
        purchases->search_field()->setText(++keystroke % 2 ? QStringLiteral("7") : QString());
        env.settle(purchases);
    });
    purchases->search_field()->clear();
    int status = 0;
    rec.repeat("purchases", "status filter", 100, [&] {
        // Between the unpaid invoices and every invoice.
        purchases->status_filter()->setCurrentIndex(++status % 2 ? 1 : 0);
        env.settle(purchases);
    });
    int turn = 0;
    rec.repeat("purchases", "page turn", 100, [&] {
        (++turn % 2 ? purchases->pager()->next() : purchases->pager()->previous())->click();
        env.settle(purchases);
    });
}
