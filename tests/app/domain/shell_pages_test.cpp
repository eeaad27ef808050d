/*
 * Checks that the page index and title table agree: titles are present and distinct, dashboard
 * links reach the intended pages, and bad indexes throw.
 */
#include "app/domain/shell_pages.h"

#include <gtest/gtest.h>

#include <QSet>

#include <stdexcept>

using namespace shell_pages;

TEST(ShellPages, EveryStackIndexHasATitleOfItsOwn)
{
    QSet<QString> titles;
    for (int index = 0; index < kPageCount; ++index) {
        EXPECT_FALSE(page_title(index).isEmpty()) << index;
        titles.insert(page_title(index));
    }
    // The set folds equal titles together, so its size reaches kPageCount only when no two pages
    // share one.
    EXPECT_EQ(titles.size(), kPageCount);
}

TEST(ShellPages, TheLinksOfTheDashboardNameTheirSidebarPages)
{
    const struct {
        int index;
        QString title;
    } cases[] = {
        {kPurchases, QStringLiteral("فاکتورهای خرید")}, {kChecks, QStringLiteral("چکها")},
        {kExpenses, QStringLiteral("هزینهها و پرداختها")}, {kSales, QStringLiteral("فروش روزانه")},
        {kLoans, QStringLiteral("وامها و تسهیلات")},       {kSalesInvoices, QStringLiteral("فاکتورهای فروش")},
    };
    for (const auto& c : cases) EXPECT_EQ(page_title(c.index), c.title) << c.index;
}

TEST(ShellPages, AnIndexOutsideTheStackIsRefused)
{
    // Indexes start at 0, which makes kPageCount itself the first one past the end.
    for (int index : {-1, kPageCount, kPageCount + 5}) EXPECT_THROW(page_title(index), std::out_of_range) << index;
}
