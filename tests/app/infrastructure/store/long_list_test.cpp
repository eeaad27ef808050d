/*
 * Runs reorder_in_place over orders of many shapes and compares each result with the rows copied
 * one by one into a second vector.
 */
#include "app/infrastructure/store/long_list.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

std::vector<QString> numbered(std::size_t count)
{
    std::vector<QString> rows;
    for (std::size_t i = 0; i < count; ++i) rows.push_back(QStringLiteral("row %1").arg(i));
    return rows;
}

std::vector<std::size_t> shuffled(std::size_t count)
{
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // The seed is fixed, so a failure on the 1,000 rows comes back on the next run.
    std::shuffle(order.begin(), order.end(), std::mt19937(1404));
    return order;
}

}  // namespace

// Every row lands where the order puts it, whatever the order's cycles: none,
// one long one, pairs, several of different lengths.
TEST(LongListTest, ReorderInPlacePutsEachRowWhereTheOrderSays)
{
    const std::vector<std::vector<std::size_t>> orders = {
        {}, {0}, {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 2, 3, 0}, {2, 0, 1, 4, 3}, {4, 3, 0, 1, 2, 5}, shuffled(1000)};
    for (const std::vector<std::size_t>& order : orders) {
        std::vector<QString> rows = numbered(order.size());
        std::vector<QString> expected;
        // order[i] is the old position of the row that ends at i, so {2, 0, 1, 4, 3} gives row 2,
        // row 0, row 1, row 4, row 3. This must be read before the call below moves the rows.
        for (const std::size_t from : order) expected.push_back(rows[from]);
        reorder_in_place(rows, order);
        EXPECT_EQ(rows, expected) << "order of " << order.size() << " rows";
    }
}
