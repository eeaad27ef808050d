// The expenses page on the ten-year file: first show, refresh, a filter change,
// a search keystroke and a page turn.

#include "../page_bench.h"

#include "ui/expenses/expenses_page.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/shell/page_registry.h"

#include <QLineEdit>
#include <QPushButton>

// Measures the expenses page step by step on one instance: show, refresh, two filters, search,
// then page turns. Filters and search text stay on the page between steps, so each is put back,
// outside the timing, before the next step starts.
PAGE_BENCH(expenses)
{
    ShellPage* shown = nullptr;
    rec.time("expenses", "first show", 300, [&] { shown = env.first_show(4); });
    auto* page = qobject_cast<ExpensesPage*>(shown);
    // The cast gives null when page 4 is not an ExpensesPage, and the remaining steps are then
    // left out.
    if (!page) return;
    rec.repeat("expenses", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    int status = 0;
    rec.repeat("expenses", "status filter click", 100, [&] {
        // Steps through the entries and wraps at the end: with four entries the runs select 1, 2,
        // 3, 0, 1. The count is read from the filter, so added entries are visited too.
        status = (status + 1) % page->status_filter()->count();
        page->status_filter()->setCurrentIndex(status);
        env.settle(page);
    });
    page->status_filter()->setCurrentIndex(0);
    int period = 0;
    rec.repeat("expenses", "period filter click", 100, [&] {
        period = (period + 1) % page->period_filter()->count();
        page->period_filter()->setCurrentIndex(period);
        env.settle(page);
    });
    page->period_filter()->setCurrentIndex(0);
    int typed = 0;
    rec.repeat("expenses", "search keystroke", 100, [&] {
        // Odd runs search for the word and even runs empty the field, so narrowing and widening
        // the list are both measured.
        page->search_field()->setText(++typed % 2 ? QStringLiteral("قبض") : QString());
        env.settle(page);
    });
    page->search_field()->clear();
    rec.repeat("expenses", "page turn", 100, [&] {
        page->pagination()->next()->click();
        env.settle(page);
    });
}
