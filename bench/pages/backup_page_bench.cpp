// The cloud backup page without a service address: the page itself, no network.

#include "../page_bench.h"

#include "ui/shell/page_registry.h"
#include "ui/widgets/shell_page.h"

PAGE_BENCH(backup)
{
    ShellPage* page = nullptr;
    rec.time("backup", "first show", 300, [&] { page = env.first_show(shell_pages::kBackup); });
    rec.repeat("backup", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
}
