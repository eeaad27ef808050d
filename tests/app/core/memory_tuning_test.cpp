#include "app/core/memory_tuning.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

namespace {

long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A block as large as a report's rows on a big file, written through and freed.
void fill_and_free(std::size_t size)
{
    char* block = static_cast<char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    asm volatile("" : : "r"(block) : "memory");  // the block must really be written
    std::free(block);
}

}  // namespace

TEST(MemoryTuning, ALargeBlockTakenAgainIsNotFaultedInAgain)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#elif !defined(__GLIBC__)
    GTEST_SKIP() << "tuned for the GNU C library only";
#else
    keep_large_blocks_in_heap();
    constexpr std::size_t size = std::size_t(48) << 20;  // 12,288 pages of 4 KiB
    fill_and_free(size);
    const long before = minor_faults();
    fill_and_free(size);
    EXPECT_LT(minor_faults() - before, 1000);
#endif
}
