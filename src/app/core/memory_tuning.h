#pragma once
// How the process's allocator treats large blocks: the tuning is called once
// at start-up, before any other thread runs.

// Reports and whole-book lists build row vectors of tens of megabytes. By
// default the C library maps each block above 32 MiB afresh and unmaps it when
// freed, so every report of a large file faults all its pages in again. This
// keeps such blocks in the heap and keeps up to 64 MiB of freed heap for the
// next one; the peak size of the process is unchanged.
void keep_large_blocks_in_heap();

// Gives the pages of freed blocks back to the system. Each report of a large
// file frees its working rows when it is done; kept by the heap beside the
// rows of the reports that follow, they would add to the peak of a whole set.
void give_back_free_memory();
