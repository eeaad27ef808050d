// The dashboard: built and refreshed on every sign-in and visit; a week-strip
// turn loads another day of the kept timeline, a jump of weeks reads the
// week it lands in.

#include "../page_bench.h"

#include "ui/dashboard/dashboard_page.h"
#include "ui/shell/page_registry.h"

PAGE_BENCH(dashboard)
{
    ShellPage* page = nullptr;
    rec.time("dashboard", "first show", 150, [&] { page = env.first_show(shell_pages::kDashboard); });
    rec.repeat("dashboard", "refresh", 150, [&] {
        page->refresh();
        env.settle(page);
    });
    auto* dashboard = static_cast<DashboardPage*>(page);
    int step = 1;
    rec.repeat("dashboard", "week-strip turn", 50, [&] {
        dashboard->calendar_move(step);
        step = -step;
        env.settle(page);
    });
    int jump = 21;
    rec.repeat("dashboard", "jump of three weeks", 100, [&] {
        dashboard->calendar_move(jump);
        jump = -jump;
        env.settle(page);
    });
}
