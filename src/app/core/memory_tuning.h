#pragma once
// How the process's allocator treats large blocks: the tuning is called once
// at start-up, before any other thread runs.

// Reports and whole-book lists build row vectors of tens of megabytes. By
// default the C library maps each block above 32 MiB afresh and unmaps it when
// freed, so every report of a large file faults all its pages in again. This
// keeps such blocks in the heap and keeps up to 64 MiB of freed heap for the
// next one; the peak size of the process is unchanged.
void keep_large_blocks_in_heap();

// Gives the pages of freed blocks back to the system. It walks every heap, so
// it costs up to a few hundred milliseconds on a large book: call it once after a large
// piece of work, not after each step of it.
void give_back_free_memory();
