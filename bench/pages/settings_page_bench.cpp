// The settings page: a small page, here so the harness itself is measured.

#include "../page_bench.h"

#include "ui/shell/page_registry.h"
#include "ui/widgets/shell_page.h"

PAGE_BENCH(settings)
{
    ShellPage* page = nullptr;
    rec.time("settings", "first show", 300, [&] { page = env.first_show(shell_pages::kSettings); });
    rec.repeat("settings", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
}
