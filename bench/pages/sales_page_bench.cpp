// The daily sales page over ten years of days: first show, a filter, a page turn.

#include "../page_bench.h"

#include "ui/widgets/list_tools.h"
#include "ui/shell/page_registry.h"
#include "ui/sales/sales_page.h"

#include <QComboBox>
#include <QPushButton>

// Measures one sales page through show, refresh, filter and page turns; if page 5 is not a
// SalesPage, it stops after the first show.
PAGE_BENCH(sales)
{
    ShellPage* shell_page = nullptr;
    rec.time("sales", "first show", 300, [&] { shell_page = env.first_show(5); });
    auto* page = dynamic_cast<SalesPage*>(shell_page);
    if (!page) return;
    rec.repeat("sales", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    int kind = 0;
    rec.repeat("sales", "filter click", 100, [&] {
        // The runs select 1, 2, 0 in turn. The 3 is fixed, not read from the filter, so entries
        // added after the third would not be visited.
        kind = (kind + 1) % 3;
        page->kind_filter()->setCurrentIndex(kind);
        env.settle(page);
    });
    page->kind_filter()->setCurrentIndex(0);
    rec.repeat("sales", "page turn", 100, [&] {
        page->pager()->next()->click();
        env.settle(page);
    });
}
