// The suppliers page: every refresh reads each supplier's figures in one grouped read;
// the filters and the search work on that read.

#include "../page_bench.h"

#include "ui/widgets/form_widgets.h"
#include "ui/shell/page_registry.h"
#include "ui/widgets/shell_page.h"
#include "ui/suppliers/companies_page.h"

#include <QLineEdit>

PAGE_BENCH(suppliers)
{
    ShellPage* page = nullptr;
    rec.time("suppliers", "first show", 300, [&] { page = env.first_show(shell_pages::kSuppliers); });
    auto* companies = qobject_cast<CompaniesPage*>(page);
    if (!companies) return;
    rec.repeat("suppliers", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    int typed = 0;
    rec.repeat("suppliers", "search keystroke", 100, [&] {
        // Alternates one letter on and off, as typing and erasing do.
        companies->search()->setText(typed++ % 2 ? QString() : QStringLiteral("پ"));
        env.settle(page);
    });
    companies->search()->clear();
    int chosen = 0;
    rec.repeat("suppliers", "status filter", 100, [&] {
        // Between the active suppliers and every supplier.
        companies->status_filter()->setCurrentIndex(++chosen % 2 ? 2 : 0);
        env.settle(page);
    });
}
