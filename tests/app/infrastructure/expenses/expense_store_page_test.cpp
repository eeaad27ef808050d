/*
 * Checks the paged reading of expenses against the plain full list, which serves as the reference
 * for order, counts and sums. Expenses are added through the store, some are voided, and the same
 * filter is then passed to both kinds of read. A page read returns rows together with totals for
 * the whole filter, so the tests compare the two separately. The last test repeats reads between
 * writes, because totals kept from an earlier page must not outlive a change.
 */
#include "app/domain/records/expense_records.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/expense_builders.h"
#include "support/funded_accounts.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

class ExpensePageReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("expense-page"));
        db->expenses().seed_expense_categories();
        // Index 1 is the category named "اجاره" in list order, and the page tests later expect
        // that name in the joined rows.
        rent = db->expenses().list_expense_categories()[1].id;
        cash = insert_account(*db, QStringLiteral("صندوق"), QStringLiteral("cash"), 1000000);
    }
    // Goes through create_expense, so each row is stored the way the application stores it. The
    // returned id is needed by tests that void the expense later.
    qint64 add(qint64 amount, const QString& type, const QString& date, const QString& description)
    {
        ExpenseValues values = expense_values(rent, cash, amount, date, description);
        values.accounting_type = type;
        return db->expenses().create_expense(values);
    }
    ExpenseFilter filter(const QString& status, const QString& search = QString()) const
    {
        return ExpenseFilter{.search = search, .status = status};
    }
    std::shared_ptr<Database> db;
    qint64 rent = 0;
    qint64 cash = 0;
};

}  // namespace

TEST_F(ExpensePageReads, TotalsCountVoidedMoneyOutButNotInProfitAndLoss)
{
    add(1000, QStringLiteral("operating"), QStringLiteral("۱۴۰۳/۰۱/۰۵"), QStringLiteral("قبض برق"));
    add(2000, QStringLiteral("asset_purchase"), QStringLiteral("۱۴۰۳/۰۱/۰۶"), QStringLiteral("یخچال"));
    add(400, QStringLiteral("tax_expense"), QStringLiteral("۱۴۰۳/۰۱/۰۷"), QStringLiteral("مالیات"));
    const qint64 voided = add(500, QStringLiteral("operating"), QStringLiteral("۱۴۰۳/۰۱/۰۸"), QStringLiteral("قبض آب"));
    // Voiding keeps the row, so it can still be found with the status "all" or "voided".
    db->expenses().delete_expense(voided, QStringLiteral("اشتباه"));

    // With "all", the total is 1000 + 2000 + 400 + 500 = 3900, while profit and loss is 1000 + 400
    // = 1400: the asset purchase is no cost of the period and the voided 500 no longer counts. The
    // search "قبض" matches 1000 and the voided 500, giving 1500 and 1000.
    const struct {
        const char* status;
        const char* search;
        qint64 count, total, pnl;
    } cases[] = {
        {"all", "", 4, 3900, 1400},
        {"active", "", 3, 3400, 1400},
        {"voided", "", 1, 500, 0},
        {"all", "قبض", 2, 1500, 1000},
        {"all", "نیست", 0, 0, 0},
    };
    // The page holds at most 2 rows, yet the totals must cover the whole filter, so 4 matches
    // still count as 4.
    for (const auto& c : cases) {
        const ExpenseTotals totals =
            db->expenses().read_expense_page(filter(QString::fromUtf8(c.status), QString::fromUtf8(c.search)), 0, 2).totals;
        EXPECT_EQ(totals.count, c.count) << c.status << c.search;
        EXPECT_EQ(totals.total, c.total) << c.status << c.search;
        EXPECT_EQ(totals.pnl_total, c.pnl) << c.status << c.search;
        EXPECT_EQ(qint64(db->expenses().list_expenses(filter(QString::fromUtf8(c.status), QString::fromUtf8(c.search))).size()),
                  c.count);
    }
}

TEST_F(ExpensePageReads, APageIsASliceOfTheWholeListInItsOrder)
{
    // Seven expenses share three dates: the remainder puts days 1, 4 and 7 on the second of the
    // month. Such ties show whether the page and the full list break them in the same order.
    for (int day = 1; day <= 7; ++day)
        add(100 + day, QStringLiteral("operating"), QStringLiteral("۱۴۰۳/۰۲/۰%1").arg(day % 3 + 1), QString());
    const std::vector<Expense> all = db->expenses().list_expenses(filter(QStringLiteral("active")));
    const std::vector<Expense> page = db->expenses().list_expenses_page(filter(QStringLiteral("active")), 2, 3);
    // Asserted, because the loop and the checks on page[0] index into the result.
    ASSERT_EQ(page.size(), 3u);
    for (std::size_t i = 0; i < page.size(); ++i) EXPECT_EQ(page[i].id, all[i + 2].id);
    EXPECT_EQ(page[0].category_name, QStringLiteral("اجاره"));
    EXPECT_EQ(page[0].account_name, QStringLiteral("صندوق"));
    // A limit of -1 means no limit: from offset 5 of 7 rows the remaining 2 are returned.
    EXPECT_EQ(db->expenses().list_expenses_page(filter(QStringLiteral("active")), 5, -1).size(), 2u);
    // This read takes the offset literally and returns nothing past the end, unlike
    // read_expense_page, which moves back to the last page.
    EXPECT_TRUE(db->expenses().list_expenses_page(filter(QStringLiteral("active")), 7, 20).empty());
}

TEST_F(ExpensePageReads, OnePageReadGivesTheWholeTotalsAndPullsBackAPastTheEndOffset)
{
    // Each fifth expense is an asset purchase, so the profit and loss total differs from the plain
    // one. Odd numbers carry "قبض", which makes 13 matches out of 25.
    for (int i = 1; i <= 25; ++i)
        add(100 * i, i % 5 ? QStringLiteral("operating") : QStringLiteral("asset_purchase"),
            QStringLiteral("۱۴۰۳/۰۳/%1").arg(i, 2, 10, QLatin1Char('0')), i % 2 ? QStringLiteral("قبض") : QStringLiteral("خرید"));
    for (const char* search : {"", "قبض"}) {
        const ExpenseFilter f = filter(QStringLiteral("active"), QString::fromUtf8(search));
        const std::vector<Expense> all = db->expenses().list_expenses(f);
        const ExpenseTotals whole = db->expenses().read_expense_page(f, 0, 10).totals;
        const ExpenseListPage page = db->expenses().read_expense_page(f, 200, 10);
        EXPECT_EQ(whole.count, qint64(all.size())) << search;
        EXPECT_EQ(page.totals.count, whole.count) << search;
        EXPECT_EQ(page.totals.total, whole.total) << search;
        EXPECT_EQ(page.totals.pnl_total, whole.pnl_total) << search;
        // The last page starts at the last full multiple of ten below the count: 25 rows give 24 /
        // 10 * 10 = 20 and five rows, 13 rows give 10 and three rows. Subtracting one first keeps
        // a count of exactly 20 from landing on an empty page.
        EXPECT_EQ(page.offset, (whole.count - 1) / 10 * 10) << search;
        ASSERT_EQ(page.rows.size(), all.size() - std::size_t(page.offset)) << search;
        for (std::size_t i = 0; i < page.rows.size(); ++i) EXPECT_EQ(page.rows[i].id, all[std::size_t(page.offset) + i].id);
        EXPECT_EQ(page.rows.front().category_name, QStringLiteral("اجاره"));
    }
    // With no matches there is no last page, so the offset falls back to 0 and does not turn
    // negative.
    const ExpenseListPage none = db->expenses().read_expense_page(filter(QStringLiteral("voided")), 40, 20);
    EXPECT_EQ(none.offset, 0);
    EXPECT_EQ(none.totals.count, 0);
    EXPECT_TRUE(none.rows.empty());
}

// A page turn keeps the filter's totals (and a search's ids) while the file is
// unchanged; a write from this connection or another is seen by the next page.
TEST_F(ExpensePageReads, AKeptListingSeesEveryWriteSinceTheLastPage)
{
    for (int i = 1; i <= 12; ++i)
        add(100 * i, QStringLiteral("operating"), QStringLiteral("۱۴۰۳/۰۴/%1").arg(i, 2, 10, QLatin1Char('0')),
            i % 2 ? QStringLiteral("قبض") : QStringLiteral("خرید"));
    // One filter has no search and the other has one, to cover both kinds of kept state. The
    // second uses "all", so a voided expense stays in its results while it leaves the first.
    const ExpenseFilter filters[] = {filter(QStringLiteral("active")), filter(QStringLiteral("all"), QStringLiteral("قبض"))};
    const auto same_as_whole_list = [&](const char* when) {
        for (const ExpenseFilter& f : filters) {
            const std::vector<Expense> all = db->expenses().list_expenses(f);
            // Turning forward and back again makes the later reads eligible for what the first one
            // kept.
            for (const qint64 offset : {0, 5, 0}) {
                const ExpenseListPage page = db->expenses().read_expense_page(f, offset, 5);
                EXPECT_EQ(page.totals.count, qint64(all.size())) << when << " " << f.search.toStdString();
                qint64 total = 0;
                for (const Expense& e : all) total += e.amount;
                EXPECT_EQ(page.totals.total, total) << when << " " << f.search.toStdString();
                std::vector<qint64> ids, expected;
                for (const Expense& e : page.rows) ids.push_back(e.id);
                // The expected slice starts at the offset the page reports, not the requested one,
                // and stops at the end of the list, so a short last page compares correctly.
                for (std::size_t i = std::size_t(page.offset); i < std::min(all.size(), std::size_t(page.offset + 5)); ++i)
                    expected.push_back(all[i].id);
                EXPECT_EQ(ids, expected) << when << " " << f.search.toStdString() << " offset " << offset;
            }
        }
    };
    // This first round matters: without an earlier read there would be nothing kept that the
    // following writes could make stale.
    same_as_whole_list("first");
    const qint64 added = add(7'000, QStringLiteral("operating"), QStringLiteral("۱۴۰۳/۰۵/۰۱"), QStringLiteral("قبض گاز"));
    same_as_whole_list("after a new expense");
    db->expenses().delete_expense(added, QStringLiteral("اشتباه"));
    same_as_whole_list("after it was voided");
    {
        // A second Database on the same path writes without passing through db, so db must notice
        // the change from the file itself.
        Database other(db->path());
        ExpenseValues values = expense_values(rent, cash, 900, QStringLiteral("۱۴۰۳/۰۵/۰۲"), QStringLiteral("قبض تلفن"));
        other.expenses().create_expense(values);
    }
    same_as_whole_list("after an expense from another connection");
}
