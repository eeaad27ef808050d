// The cheques page on the ten-year file: its first show and refresh, sort
// clicks, a page turn, and the due calendar's opening and month turn.

#include "../page_bench.h"

#include "app/application/app_container.h"
#include "app/application/services/check_service.h"
#include "ui/checks/check_calendar_dialog.h"
#include "ui/checks/checks_page.h"
#include "ui/widgets/list_tools.h"
#include "ui/shell/page_registry.h"
#include "ui/widgets/shell_page.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

// Drives one cheques page through a fixed chain of measured steps. The first show fills `page`,
// and the later steps work on that same object, so it has to run before them. Sort order, pager
// position and search text carry over from step to step. The settle call sits inside the timed
// lambdas, so its wait counts towards the figure.
PAGE_BENCH(checks)
{
    ShellPage* page = nullptr;
    rec.time("checks", "first show", 300, [&] { page = env.first_show(shell_pages::kChecks); });
    rec.repeat("checks", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    auto* checks = static_cast<ChecksPage*>(page);
    bool descending = false;
    // The flag flips before the sort, so the runs go descending, ascending, descending and none
    // asks for the order just set. The number sort below shares the flag and starts from wherever
    // this one stopped.
    rec.repeat("checks", "sort click (amount)", 100, [&] {
        descending = !descending;
        checks->sort_by(CheckColumn::amount, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        env.settle(checks);
    });
    rec.repeat("checks", "page turn", 100, [&] {
        checks->pager()->next()->click();
        env.settle(checks);
    });
    rec.repeat("checks", "sort click (number)", 100, [&] {
        descending = !descending;
        checks->sort_by(CheckColumn::number, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        env.settle(checks);
    });
    int keystroke = 0;
    rec.repeat("checks", "search keystroke", 100, [&] {
        // Odd runs set "12" and even ones "1", so the text differs each time; QLineEdit emits no
        // textChanged for an unchanged text.
        checks->search_field()->setText(++keystroke % 2 ? QStringLiteral("12") : QStringLiteral("1"));
        env.settle(checks);
    });
    checks->search_field()->clear();
    // Held outside the timed lambda because the month turns below need the same open dialog.
    std::unique_ptr<CheckCalendarDialog> calendar;
    rec.time("checks", "calendar open", 300, [&] {
        calendar = std::make_unique<CheckCalendarDialog>(env.container().check_service);
        calendar->show();
        env.settle(calendar.get());
    });
    rec.repeat("checks", "calendar month turn", 100, [&] {
        calendar->next_month();
        env.settle(calendar.get());
    });
}
