/*
 * Covers expense categories and recurring expense templates as the store keeps them. Category
 * tests check seeding, unique names and the place of inactive entries in the list. Template tests
 * create a valid template, change it, its account or its category, and read it back from the list
 * to see what was stored. Posting joins both worlds: it writes an expense for the due date and
 * moves the template on, and a refusal must leave both untouched. Several tests rely on exact row
 * counts, so each needs a store without rows from another test.
 */
#include "app/domain/records/expense_records.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/expense_builders.h"
#include "support/funded_accounts.h"
#include "support/account_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

class ExpenseTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("templates"));
        db->expenses().seed_expense_categories();
        // The category is picked once, before any test deactivates one, so its id stays valid
        // however the list is reordered later.
        rent = db->expenses().list_expense_categories()[1].id;
        // 100000 is enough for one posting of 60000 but not for two, which the posting test
        // depends on.
        cash = insert_account(*db, QStringLiteral("صندوق"), QStringLiteral("cash"), 100000);
    }
    // Reads the list afresh on each call, so it shows what was really saved. An unknown id gives a
    // default template, and the comparison then fails without a crash.
    RecurringExpense stored(qint64 id)
    {
        for (const RecurringExpense& t : db->expenses().list_recurring_expenses())
            if (t.id == id) return t;
        return {};
    }
    std::shared_ptr<Database> db;
    qint64 rent = 0;
    qint64 cash = 0;
};

}  // namespace

TEST(ExpenseCategories, SeedingANewFileGivesTheEightDefaultsOnce)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("seed"));
    db->expenses().seed_expense_categories();
    // The second call must add nothing, or the count below would be sixteen.
    db->expenses().seed_expense_categories();
    const std::vector<ExpenseCategory> rows = db->expenses().list_expense_categories();
    // The list is sorted by name, so the seeding order is recovered from the ascending ids.
    const std::vector<qint64> ids = [&] {
        std::vector<qint64> v;
        for (const ExpenseCategory& c : rows) v.push_back(c.id);
        std::sort(v.begin(), v.end());
        return v;
    }();
    // Has to be an assertion: the loop reads eight ids and would run past the end of a shorter
    // list.
    ASSERT_EQ(rows.size(), 8u);
    const char* in_order[] = {"حقوق و دستمزد", "اجاره", "آب و برق", "حملونقل", "خرید ملزومات", "تعمیرات", "بازاریابی", "سایر"};
    for (int k = 0; k < 8; ++k) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const ExpenseCategory& c) { return c.id == ids[k]; });
        EXPECT_EQ(it->name, QString::fromUtf8(in_order[k]));
        EXPECT_TRUE(it->is_active);
    }
}

TEST(ExpenseCategories, NamesAreUniqueWithoutRegardToAsciiCase)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("names"));
    db->expenses().seed_expense_categories();
    // Surrounding spaces are trimmed before the comparison, so " سایر " collides with the seeded
    // name and a name of spaces alone counts as missing.
    EXPECT_EQ(refusal_of([&] { db->expenses().create_expense_category(QStringLiteral(" سایر ")); }),
              QStringLiteral("این دستهبندی قبلاً ثبت شده است."));
    EXPECT_EQ(refusal_of([&] { db->expenses().create_expense_category(QStringLiteral("  ")); }),
              QStringLiteral("نام دستهبندی هزینه الزامی است."));
    // Stored trimmed as "Web", which "WEB" then matches despite the different case.
    const qint64 web = db->expenses().create_expense_category(QStringLiteral(" Web "));
    EXPECT_EQ(refusal_of([&] { db->expenses().create_expense_category(QStringLiteral("WEB")); }),
              QStringLiteral("این دستهبندی قبلاً ثبت شده است."));

    const qint64 rent = db->expenses().list_expense_categories()[1].id;
    // Renaming has messages of its own for a duplicate and for a blank name, so the texts differ
    // from those of creation.
    EXPECT_EQ(refusal_of([&] { db->expenses().update_expense_category(rent, QStringLiteral("سایر")); }),
              QStringLiteral("این نام دستهبندی قبلاً استفاده شده است."));
    EXPECT_EQ(refusal_of([&] { db->expenses().update_expense_category(rent, QStringLiteral(" ")); }),
              QStringLiteral("نام دستهبندی الزامی است."));
    // A category does not collide with itself: "Web" may become "WEB". The last argument switches
    // it off in the same call, which is why it moves to the end of the list.
    db->expenses().update_expense_category(web, QStringLiteral("WEB"), false);
    const std::vector<ExpenseCategory> all = db->expenses().list_expense_categories(true);
    EXPECT_EQ(all.back().name, QStringLiteral("WEB"));
    EXPECT_FALSE(all.back().is_active);
    // Updating an unknown id is quietly accepted, whereas the template methods refuse one.
    EXPECT_NO_THROW(db->expenses().update_expense_category(999, QStringLiteral("هیچ")));
}

TEST(ExpenseCategories, AnInactiveCategoryIsListedOnlyOnRequestAfterTheActiveOnes)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("inactive"));
    db->expenses().seed_expense_categories();
    const qint64 salaries = db->expenses().list_expense_categories(true)[4].id;  // "حقوق و دستمزد" sorts fifth
    db->expenses().set_expense_category_active(salaries, false);
    const std::vector<ExpenseCategory> active = db->expenses().list_expense_categories();
    EXPECT_EQ(active.size(), 7u);
    // The size alone would not tell which category disappeared, so its absence is checked by id.
    EXPECT_TRUE(std::none_of(active.begin(), active.end(), [&](const ExpenseCategory& c) { return c.id == salaries; }));
    const std::vector<ExpenseCategory> all = db->expenses().list_expense_categories(true);
    ASSERT_EQ(all.size(), 8u);
    // Fifth by name while active, it is now last: activity is sorted before the name.
    EXPECT_EQ(all.back().id, salaries);
    EXPECT_EQ(all.back().name, QStringLiteral("حقوق و دستمزد"));
}

// Advancing takes the occurrence that was dealt with, records it as the last generated date and
// moves the due date on by one interval.
TEST_F(ExpenseTemplates, AdvancingMovesOnePeriodFromTheStoredDueDate)
{
    const struct {
        const char* frequency;
        qint64 interval;
        const char* due;
        const char* after_one;
        const char* after_two;
    } cases[] = {
        {"weekly", 2, "۱۴۰۳/۰۱/۰۱", "۱۴۰۳/۰۱/۱۵", "۱۴۰۳/۰۱/۲۹"},
        {"monthly", 3, "۱۴۰۳/۱۰/۱۵", "۱۴۰۴/۰۱/۱۵", "۱۴۰۴/۰۴/۱۵"},
        {"monthly", 1, "۱۴۰۳/۰۶/۳۱", "۱۴۰۳/۰۷/۳۰", "۱۴۰۳/۰۸/۳۰"},
        {"monthly", 1, "۱۴۰۴/۱۱/۳۰", "۱۴۰۴/۱۲/۲۹", "۱۴۰۵/۰۱/۲۹"},
    };
    for (const auto& test : cases) {
        const qint64 id = db->expenses().create_recurring_expense(recurring_values(
            rent, cash, QString::fromUtf8(test.frequency), test.interval, QString::fromUtf8(test.due)));
        db->expenses().advance_recurring_expense(id, QString::fromUtf8(test.due));
        EXPECT_EQ(stored(id).next_due_date, QString::fromUtf8(test.after_one)) << test.due;
        EXPECT_EQ(stored(id).last_generated_date, QString::fromUtf8(test.due));
        db->expenses().advance_recurring_expense(id, QString::fromUtf8(test.after_one));
        EXPECT_EQ(stored(id).next_due_date, QString::fromUtf8(test.after_two)) << test.due;
    }
    // An unknown template is refused, as there is no due date to count from.
    EXPECT_EQ(refusal_of([&] { db->expenses().advance_recurring_expense(999, QStringLiteral("۱۴۰۳/۰۱/۰۱")); }),
              QStringLiteral("هزینه تکرارشونده پیدا نشد."));
}

TEST_F(ExpenseTemplates, CreateAndUpdateRefuseEachBrokenRule)
{
    // The two inactive records are prepared first, since the last two cases point at them.
    // Switching off category 0 leaves the one used by the valid values active.
    const qint64 closed = insert_account(*db, QStringLiteral("بسته"), QStringLiteral("bank"), 100);
    set_account_active(*db, closed, false);
    const qint64 stopped_category = db->expenses().list_expense_categories()[0].id;
    db->expenses().set_expense_category_active(stopped_category, false);
    // Each change breaks one rule in otherwise valid values, so the message can come from that
    // rule alone. A zero amount and a zero interval share one message.
    const struct {
        std::function<void(RecurringExpenseValues&)> change;
        const char* message;
    } cases[] = {
        {[](RecurringExpenseValues& v) { v.amount = 0; }, "مبلغ و فاصله تکرار باید بیشتر از صفر باشد."},
        {[](RecurringExpenseValues& v) { v.interval_count = 0; }, "مبلغ و فاصله تکرار باید بیشتر از صفر باشد."},
        {[](RecurringExpenseValues& v) { v.frequency = QStringLiteral("daily"); }, "دوره تکرار معتبر نیست."},
        {[](RecurringExpenseValues& v) { v.next_due_date = QStringLiteral("x"); }, "تاریخ معتبر نیست."},
        {[](RecurringExpenseValues& v) { v.accounting_type = QString(); }, "نوع گردش حسابداری معتبر نیست."},
        {[&](RecurringExpenseValues& v) { v.category_id = stopped_category; }, "دستهبندی فعال نیست."},
        {[&](RecurringExpenseValues& v) { v.account_id = closed; }, "حساب پرداخت معتبر نیست."},
    };
    // An existing template is needed to send the same broken values through the update as well,
    // which must enforce the rules of creation.
    const qint64 existing =
        db->expenses().create_recurring_expense(recurring_values(rent, cash, QStringLiteral("monthly"), 1, QStringLiteral("۱۴۰۳/۰۱/۱۰")));
    for (const auto& test : cases) {
        RecurringExpenseValues values = recurring_values(rent, cash, QStringLiteral("monthly"), 1, QStringLiteral("۱۴۰۳/۰۱/۱۰"));
        test.change(values);
        EXPECT_EQ(refusal_of([&] { db->expenses().create_recurring_expense(values); }), QString::fromUtf8(test.message));
        EXPECT_EQ(refusal_of([&] { db->expenses().update_recurring_expense(existing, values); }),
                  QString::fromUtf8(test.message));
    }
    // Still the one valid template: no refused creation left a row.
    EXPECT_EQ(db->expenses().list_recurring_expenses().size(), 1u);
    EXPECT_EQ(refusal_of([&] {
                  db->expenses().update_recurring_expense(
                      999, recurring_values(rent, cash, QStringLiteral("monthly"), 1, QStringLiteral("۱۴۰۳/۰۱/۱۰")));
              }),
              QStringLiteral("هزینه تکرارشونده پیدا نشد."));
}

TEST_F(ExpenseTemplates, EditingATemplateWhoseAccountWasDeactivatedIsRefusedEvenUnchanged)
{
    const RecurringExpenseValues values =
        recurring_values(rent, cash, QStringLiteral("weekly"), 1, QStringLiteral("۱۴۰۳/۰۱/۱۰"));
    const qint64 id = db->expenses().create_recurring_expense(values);
    set_account_active(*db, cash, false);
    // The account is checked at each edit, even if the values repeat what is stored. It has to be
    // active again before anything in the template can change.
    EXPECT_EQ(refusal_of([&] { db->expenses().update_recurring_expense(id, values); }),
              QStringLiteral("حساب پرداخت معتبر نیست."));
    set_account_active(*db, cash, true);
    RecurringExpenseValues edit = values;
    // Latin digits without padding are accepted and stored in the padded Persian form, so
    // "1403/2/5" reads back as "۱۴۰۳/۰۲/۰۵". A uniform form is what lets dates be compared as
    // text.
    edit.next_due_date = QStringLiteral("1403/2/5");
    edit.amount = 777;
    db->expenses().update_recurring_expense(id, edit);
    EXPECT_EQ(stored(id).next_due_date, QStringLiteral("۱۴۰۳/۰۲/۰۵"));
    EXPECT_EQ(stored(id).amount, 777);
}

TEST_F(ExpenseTemplates, StoppingAndResumingKeepTheDueDateAndRunningTemplatesComeFirst)
{
    const qint64 early =
        db->expenses().create_recurring_expense(recurring_values(rent, cash, QStringLiteral("monthly"), 1, QStringLiteral("۱۴۰۳/۰۱/۰۱")));
    const qint64 late =
        db->expenses().create_recurring_expense(recurring_values(rent, cash, QStringLiteral("monthly"), 1, QStringLiteral("۱۴۰۳/۰۵/۰۱")));
    // The earlier template is the one stopped, so due date order alone would still put it first;
    // seeing it second proves that activity counts before the date.
    db->expenses().set_recurring_expense_active(early, false);
    std::vector<RecurringExpense> rows = db->expenses().list_recurring_expenses();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, late);
    EXPECT_FALSE(rows[1].is_active);
    EXPECT_EQ(rows[1].category_name, QStringLiteral("اجاره"));
    db->expenses().set_recurring_expense_active(early, true);
    rows = db->expenses().list_recurring_expenses();
    // Running again, it returns to the front by its old due date, so the pause neither skipped nor
    // moved an occurrence.
    EXPECT_EQ(rows[0].id, early);
    EXPECT_EQ(rows[0].next_due_date, QStringLiteral("۱۴۰۳/۰۱/۰۱"));
}

TEST_F(ExpenseTemplates, PostingRecordsTheDueOccurrenceAndAdvancesInOneTransaction)
{
    const qint64 id = db->expenses().create_recurring_expense(
        recurring_values(rent, cash, QStringLiteral("monthly"), 1, QStringLiteral("۱۴۰۳/۰۶/۳۱"), 60000));
    const qint64 expense = db->expenses().post_recurring_expense(id);
    const Expense posted = *db->expenses().get_expense(expense);
    // The expense carries the date it was due, not the day of posting, and the template records
    // that same date as generated.
    EXPECT_EQ(posted.expense_date, QStringLiteral("۱۴۰۳/۰۶/۳۱"));
    EXPECT_EQ(posted.amount, 60000);
    EXPECT_EQ(posted.description, QStringLiteral("اجاره ماهانه"));
    EXPECT_EQ(stored(id).next_due_date, QStringLiteral("۱۴۰۳/۰۷/۳۰"));
    EXPECT_EQ(stored(id).last_generated_date, QStringLiteral("۱۴۰۳/۰۶/۳۱"));

    // The first posting left 100000 - 60000 = 40000, too little for the next 60000. The unchanged
    // due date and the single expense row show that the refusal rolled back both halves.
    EXPECT_EQ(refusal_of([&] { db->expenses().post_recurring_expense(id); }),
              QStringLiteral("موجودی حساب برای ثبت این هزینه کافی نیست."));
    EXPECT_EQ(stored(id).next_due_date, QStringLiteral("۱۴۰۳/۰۷/۳۰"));
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 1);

    // The balance is still too low, yet the message is now about the stopped template, so that
    // check comes before the one on funds.
    db->expenses().set_recurring_expense_active(id, false);
    EXPECT_EQ(refusal_of([&] { db->expenses().post_recurring_expense(id); }), QStringLiteral("هزینه تکرارشونده فعال نیست."));
}
