/*
 * Checks the rules behind the main window without building one: which entries a session may see,
 * which page opens first, the sidebar's order, the first window size and the page registry.
 * Sessions come from a role name, in places with an explicit permission set, and are run against
 * the page table. A page's index ties the table, the sidebar and the registry together, so several
 * tests guard that it stays unique and equal to its position.
 */
#include "ui/shell/main_window.h"

#include "support/catalog_builders.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {
std::set<int> visible_entries(const UserSession& s)
{
    std::set<int> out;
    for (const PageInfo& p : PAGE_TABLE())
        if (page_visible(&s, p)) out.insert(p.index);
    return out;
}
}  // namespace

TEST(MainWindowRules, EachRoleSeesExactlyItsEntries)
{
    // Lacks 16, the sales invoices, and 12, 13 and 14, which in the table below only the owner
    // sees.
    const std::set<int> group_one_but_sales_invoices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15};
    const std::vector<std::pair<QString, std::set<int>>> table = {
        {QStringLiteral("owner"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {QStringLiteral("manager"), group_one_but_sales_invoices},
        {QStringLiteral("accountant"), group_one_but_sales_invoices},
        {QStringLiteral("cashier"), {0, 2, 5, 16, 11, 15}},
        {QStringLiteral("viewer"), {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 15}},
    };
    for (const auto& [role, expected] : table) EXPECT_EQ(visible_entries(session_of(role)), expected) << role.toStdString();
}

TEST(MainWindowRules, ManageKeyShowsViewEntryAndFirstPageFollowsTheSidebar)
{
    // The explicit set stands in place of the role's usual keys: a viewer normally sees page 0,
    // this one does not.
    const UserSession buyer = session_of(QStringLiteral("viewer"), QStringLiteral("admin"), QSet<QString>{QStringLiteral("purchases.manage")});
    EXPECT_TRUE(page_visible(&buyer, PAGE_TABLE()[1]));
    EXPECT_FALSE(page_visible(&buyer, PAGE_TABLE()[0]));
    EXPECT_EQ(first_page_for(&buyer), 1);
    const UserSession nothing = session_of(QStringLiteral("viewer"), QStringLiteral("admin"), QSet<QString>{});
    // Page 15 has an empty permission key, so it is what remains for a session that holds no
    // permission.
    EXPECT_EQ(first_page_for(&nothing), 15);
    const UserSession cashier = session_of(QStringLiteral("cashier"));
    EXPECT_EQ(first_page_for(&cashier), 0);
    EXPECT_EQ(first_page_for(nullptr), 0);
}

TEST(MainWindowRules, SidebarHoldsSeventeenEntriesInOrder)
{
    ASSERT_EQ(PAGE_TABLE().size(), 17u);
    // Entry 16 sits between 5 and 6, so a sidebar position is not a page index.
    EXPECT_EQ(SIDEBAR_ORDER(), (std::vector<int>{0, 2, 1, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // Code that subscripts the table by page index, as these tests do, is right only while this
    // holds.
    for (std::size_t i = 0; i < PAGE_TABLE().size(); ++i) EXPECT_EQ(PAGE_TABLE()[i].index, int(i));
    EXPECT_EQ(PAGE_TABLE()[7].title, QStringLiteral("برداشت مالک/شرکا"));
    EXPECT_EQ(PAGE_TABLE()[14].title, QStringLiteral("پشتیبانگیری ابری"));
}

TEST(MainWindowRules, InitialSizeFollowsTheScreen)
{
    EXPECT_EQ(initial_window_size(QSize(1920, 1080)), QSize(1720, 960));
    EXPECT_EQ(initial_window_size(QSize(1366, 728)), QSize(1284, 760));
    // With no screen known the size is a fixed one.
    EXPECT_EQ(initial_window_size(std::nullopt), QSize(1680, 900));
}

TEST(PageRegistry, EveryStackIndexOnceAndOnlyTheCloudPagesLiveWithTheWindow)
{
    ASSERT_EQ(PAGE_REGISTRY().size(), 17u);
    // Gathers the pages not bound to a pharmacy, which outlive a switch to another one.
    std::set<int> window_long;
    for (const PageEntry& e : PAGE_REGISTRY()) {
        EXPECT_TRUE(e.make) << e.info.index;
        EXPECT_EQ(page_entry(e.info.index).info.title, e.info.title);
        if (!e.info.pharmacy_bound) window_long.insert(e.info.index);
    }
    EXPECT_EQ(window_long, (std::set<int>{11, 13, 14}));
    const std::vector<std::pair<int, QString>> keys = {
        {0, QStringLiteral("dashboard.view")}, {10, QStringLiteral("companies.manage")},
        {12, QStringLiteral("settings.manage")}, {15, QString()}, {16, QStringLiteral("sales_invoices.manage")}};
    for (const auto& [index, key] : keys) EXPECT_EQ(PAGE_TABLE()[index].permission, key) << index;
    EXPECT_EQ(PAGE_TABLE()[6].icon, QStringLiteral("bank"));
    // 17 is one past the last index, 16, and must throw rather than give some other page.
    EXPECT_THROW(page_entry(17), std::out_of_range);
}
