/*
 * Adjusts glibc's malloc thresholds and trims its free memory; under another C library both
 * functions do nothing.
 */
#include "app/core/memory_tuning.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

void keep_large_blocks_in_heap()
{
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void give_back_free_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
