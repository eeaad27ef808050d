/*
 * Asks the kernel for large pages over the part of a buffer that whole 2 MiB pages can cover.
 */
#include "app/infrastructure/store/long_list.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void advise_large_pages(void* start, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    // Only whole large pages inside the buffer; smaller buffers gain nothing.
    constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
    // Start rounds up, end rounds down: 7 MiB from address 1 MiB gives 2 to 8 MiB.
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + large - 1) & ~(large - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(large - 1);
    if (start == nullptr || end <= first || end - first < 2 * large) return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}
