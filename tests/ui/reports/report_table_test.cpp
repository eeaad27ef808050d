#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportTable, SortsByValueStablyAndMixedKindsByTheirTexts)
{
    ReportTable table({QStringLiteral("a"), QStringLiteral("b")}, 100);
    std::vector<ReportRow> rows;
    const ReportSortValue values[] = {qint64(10), qint64(9), std::monostate{}, 2.5, qint64(9)};
    qint64 key = 0;
    for (const ReportSortValue& v : values) rows.push_back({{{QStringLiteral("x"), v}, {QString(), {}}}, key++});
    table.set_rows(std::move(rows));
    table.sortByColumn(0, Qt::AscendingOrder);
    std::vector<qint64> order;
    for (int r = 0; r < table.row_count(); ++r) order.push_back(table.key_at(r));
    // Numbers by value, equal ones in their earlier order; the cell without a
    // value sorts by its text "x", which follows the numbers' texts.
    EXPECT_EQ(order, (std::vector<qint64>{3, 1, 4, 0, 2}));

    EXPECT_TRUE(report_value_less(LocalDateKey{1402, 12, 29}, LocalDateKey{1403, 1, 1}));
    EXPECT_TRUE(report_value_less(QStringLiteral("B"), QStringLiteral("a")));  // by code point
    EXPECT_FALSE(report_value_less(qint64(3), 3.0));
    EXPECT_EQ(table.key_at(99), -1);
}

TEST(ReportWidgets, PercentAndChangeForms)
{
    EXPECT_EQ(percent_text(50000.0), QStringLiteral("۵۰۰۰۰.۰٪"));
    EXPECT_EQ(change_text(12.345), QStringLiteral("▲ ۱۲.۳٪"));
    EXPECT_EQ(change_text(-20.0), QStringLiteral("▼ ۲۰.۰٪"));
    EXPECT_EQ(change_text(0.0), QStringLiteral("● ۰.۰٪"));
}

}  // namespace
