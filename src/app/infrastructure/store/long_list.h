#pragma once
// Whole-book lists of wide rows. A list of a large book spans tens of
// megabytes, every page of which is faulted in when it is first written; the
// kernel is asked for large pages there, one fault for hundreds of small ones. Putting such a list in order moves each row once, in place:
// sorting the rows moves each many times, and a second vector of them doubles
// the list's memory and touches as many fresh pages.

#include <cstddef>
#include <utility>
#include <vector>

// Asks for large pages over the bytes given, when they span several; a hint only.
void advise_large_pages(void* start, std::size_t bytes);

template <class Row>
void reserve_rows(std::vector<Row>& rows, std::size_t count)
{
    rows.reserve(count);
    advise_large_pages(rows.data(), rows.capacity() * sizeof(Row));
}

// Afterwards rows[k] holds what rows[order[k]] held. `order` names every
// place of `rows` exactly once.
template <class Row>
void reorder_in_place(std::vector<Row>& rows, const std::vector<std::size_t>& order)
{
    std::vector<bool> placed(rows.size(), false);
    for (std::size_t start = 0; start < rows.size(); ++start) {
        if (placed[start]) continue;
        Row held = std::move(rows[start]);
        for (std::size_t at = start;;) {
            placed[at] = true;
            const std::size_t from = order[at];
            if (from == start) {
                rows[at] = std::move(held);
                break;
            }
            rows[at] = std::move(rows[from]);
            at = from;
        }
    }
}
