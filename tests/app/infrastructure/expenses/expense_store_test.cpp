/*
 * Exercises the expense store end to end against a real database: creating, editing, voiding,
 * restoring, listing, duplicate search and reporting. Each test starts from one cash account
 * holding 1,000,000 and two seeded categories, acts through db->expenses(), then checks the stored
 * expense together with the account movement and history rows the call leaves behind. Refused
 * calls are compared by their exact Persian message, so the wording is part of the contract. An
 * active expense has one negative movement and a voided one has none, which is what keeps
 * balance_of in step with the expenses.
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

#include <functional>

namespace {

class ExpenseStoreTest : public ::testing::Test {
protected:
    // Seeding must come before the category list is read, since both category ids are picked from
    // the seeded rows by position.
    void SetUp() override
    {
        db = shared_store(QStringLiteral("expenses"));
        db->expenses().seed_expense_categories();
        // The second seeded category is the one named اجاره; the first test checks that name, so a
        // change in seed order shows up there.
        rent = db->expenses().list_expense_categories()[1].id;
        // The last seeded category is سایر, a name the search and report tests rely on.
        other = db->expenses().list_expense_categories().back().id;
        // The tests' arithmetic rests on this opening balance of 1,000,000.
        cash = insert_account(*db, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"), 1000000);
    }
    qint64 category_named(const char* name)
    {
        for (const ExpenseCategory& c : db->expenses().list_expense_categories(true))
            if (c.name == QString::fromUtf8(name)) return c.id;
        return 0;
    }
    std::shared_ptr<Database> db;
    qint64 rent = 0;
    qint64 other = 0;
    qint64 cash = 0;
};

}  // namespace

// The balance check is inclusive: 500 out of 500 is accepted and leaves 0, while 501 is refused.
// The refused attempt runs first, so the second call also shows that a refusal takes nothing from
// the account.
TEST_F(ExpenseStoreTest, TheWholeBalancePassesAndOneRialMoreIsRefused)
{
    const qint64 second = insert_account(*db, QStringLiteral("بانک"), QStringLiteral("bank"), 500);
    EXPECT_EQ(refusal_of([&] { db->expenses().create_expense(expense_values(rent, second, 501)); }),
              QStringLiteral("موجودی حساب برای ثبت این هزینه کافی نیست."));
    // The description is only spaces: it is stored as empty, and the movement then carries the
    // fixed text ثبت هزینه instead.
    const qint64 id = db->expenses().create_expense(expense_values(rent, second, 500, QStringLiteral("۱۴۰۳/۰۲/۱۰"), QStringLiteral("  ")));
    EXPECT_EQ(balance_of(*db, second), 0);
    const std::vector<MovementRow> moved = movements_for(*db, QStringLiteral("expense"), id);
    ASSERT_EQ(moved.size(), 1u);
    // Spending is posted as a negative amount, so the balance is 500 - 500 = 0.
    EXPECT_EQ(moved[0].amount, -500);
    EXPECT_EQ(moved[0].entry_kind, QStringLiteral("expense"));
    EXPECT_EQ(moved[0].description, QStringLiteral("ثبت هزینه"));
    EXPECT_EQ(moved[0].transaction_date, QStringLiteral("۱۴۰۳/۰۲/۱۰"));
    // The expense comes back with its category and account names filled in, though the values
    // passed in held only their ids.
    const Expense stored = *db->expenses().get_expense(id);
    EXPECT_EQ(stored.description, QString());
    EXPECT_EQ(stored.accounting_type, QStringLiteral("operating"));
    EXPECT_EQ(stored.status, QStringLiteral("active"));
    EXPECT_EQ(stored.category_name, QStringLiteral("اجاره"));
    EXPECT_EQ(stored.account_name, QStringLiteral("بانک"));
}

// Each case takes values that would be accepted and breaks a single rule, so the message can only
// come from that rule. Inactive and unknown categories share one message, as do an account of the
// wrong kind and an inactive one.
TEST_F(ExpenseStoreTest, CreateRefusesEachBrokenRuleInOrder)
{
    const qint64 pos = insert_account(*db, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
    // The closed account is given 5,000, more than the 1,000 asked for, so its refusal is due to
    // being inactive and not to a short balance.
    const qint64 closed = insert_account(*db, QStringLiteral("بسته"), QStringLiteral("cash"), 5000);
    set_account_active(*db, closed, false);
    db->expenses().set_expense_category_active(other, false);
    // The date ۱۴۰۳/۱۲/۳۱ is well formed but does not exist, because the last Persian month has at
    // most 30 days. It shows that dates are checked against the calendar and not only by shape.
    const struct {
        std::function<void(ExpenseValues&)> change;
        const char* message;
    } cases[] = {
        {[](ExpenseValues& v) { v.amount = 0; }, "مبلغ هزینه باید بیشتر از صفر باشد."},
        {[](ExpenseValues& v) { v.expense_date = QStringLiteral("۱۴۰۳/۱۲/۳۱"); }, "تاریخ معتبر نیست."},
        {[](ExpenseValues& v) { v.accounting_type = QStringLiteral("other"); }, "نوع گردش حسابداری معتبر نیست."},
        {[&](ExpenseValues& v) { v.category_id = other; }, "دستهبندی هزینه معتبر نیست."},
        {[](ExpenseValues& v) { v.category_id = 999; }, "دستهبندی هزینه معتبر نیست."},
        {[&](ExpenseValues& v) { v.account_id = pos; }, "هزینه فقط میتواند از حساب بانکی یا صندوق پرداخت شود."},
        {[&](ExpenseValues& v) { v.account_id = closed; }, "هزینه فقط میتواند از حساب بانکی یا صندوق پرداخت شود."},
    };
    for (const auto& test : cases) {
        // Values are built afresh for each case so that one case's change does not leak into the
        // next.
        ExpenseValues values = expense_values(rent, cash, 1000);
        test.change(values);
        EXPECT_EQ(refusal_of([&] { db->expenses().create_expense(values); }), QString::fromUtf8(test.message));
    }
    // None of the refused calls may leave a row behind.
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 0);
    // The type unclassified is still accepted for a new expense, unlike the unknown type in the
    // cases above.
    ExpenseValues old_kind = expense_values(rent, cash, 1000);
    old_kind.accounting_type = QStringLiteral("unclassified");
    EXPECT_GT(db->expenses().create_expense(old_kind), 0);
}

// An edit must count the expense's own amount as available again. The balance is 0 after creation,
// yet keeping 1,000,000 passes because 0 + 1,000,000 covers it, while 1,000,001 is one too many.
TEST_F(ExpenseStoreTest, EditingTheExpenseThatTookTheWholeBalanceKeepsWorking)
{
    const qint64 id = db->expenses().create_expense(expense_values(rent, cash, 1000000));
    ExpenseValues edit = expense_values(rent, cash, 1000000);
    edit.notes = QStringLiteral("رسید دارد");
    db->expenses().update_expense(id, edit);
    EXPECT_EQ(balance_of(*db, cash), 0);
    // An edit leaves one movement for the expense; a second one would charge the account twice.
    EXPECT_EQ(movements_for(*db, QStringLiteral("expense"), id).size(), 1u);
    edit.amount = 1000001;
    EXPECT_EQ(refusal_of([&] { db->expenses().update_expense(id, edit); }),
              QStringLiteral("موجودی حساب برای ویرایش این هزینه کافی نیست."));
    // The refused edit must leave the earlier movement in place.
    EXPECT_EQ(movements_for(*db, QStringLiteral("expense"), id).size(), 1u);
}

// Being active is demanded only of a category or account that the edit switches to. Keeping the
// present one is allowed even after it was deactivated, so old expenses stay editable.
TEST_F(ExpenseStoreTest, AnUnchangedInactiveCategoryAndAccountStayAllowedOnEdit)
{
    const qint64 id = db->expenses().create_expense(expense_values(rent, cash, 2000));
    // The spare account has 9,000, enough for the 3,000 asked later, so only its inactive state
    // can cause the refusal.
    const qint64 spare = insert_account(*db, QStringLiteral("بانک دوم"), QStringLiteral("bank"), 9000);
    db->expenses().set_expense_category_active(rent, false);
    db->expenses().set_expense_category_active(other, false);
    set_account_active(*db, cash, false);
    set_account_active(*db, spare, false);

    // The amount rises from 2,000 to 3,000 while category and account stay the same, so the edit
    // really changes something on an inactive pair.
    ExpenseValues edit = expense_values(rent, cash, 3000);
    db->expenses().update_expense(id, edit);
    EXPECT_EQ(db->expenses().get_expense(id)->amount, 3000);
    edit.category_id = other;
    EXPECT_EQ(refusal_of([&] { db->expenses().update_expense(id, edit); }), QStringLiteral("دستهبندی هزینه معتبر نیست."));
    // The category is put back first, leaving the account as the one thing wrong with this edit.
    edit.category_id = rent;
    edit.account_id = spare;
    EXPECT_EQ(refusal_of([&] { db->expenses().update_expense(id, edit); }), QStringLiteral("حساب پرداخت معتبر نیست."));
    // The values still name the inactive spare account, yet the answer is that the expense was not
    // found: existence is checked before the values.
    EXPECT_EQ(refusal_of([&] { db->expenses().update_expense(999, edit); }), QStringLiteral("هزینه پیدا نشد."));
}

// Voiding and restoring can be repeated without effect. Restoring an active expense and voiding a
// voided one change nothing and add no history, which is why five calls end in three history rows.
TEST_F(ExpenseStoreTest, VoidRemovesTheMovementOnceAndRestorePostsItAgain)
{
    const qint64 id = db->expenses().create_expense(expense_values(rent, cash, 7000, QStringLiteral("۱۴۰۳/۰۲/۱۰"), QString()));
    db->expenses().restore_expense(id);
    db->expenses().delete_expense(id, QStringLiteral("  ثبت تکراری "));
    // The second reason must not overwrite the first, which is stored with its outer spaces
    // trimmed.
    db->expenses().delete_expense(id, QStringLiteral("دوباره"));
    const Expense voided = *db->expenses().get_expense(id);
    EXPECT_EQ(voided.status, QStringLiteral("voided"));
    EXPECT_EQ(voided.void_reason, QStringLiteral("ثبت تکراری"));
    EXPECT_FALSE(voided.voided_at.isEmpty());
    EXPECT_TRUE(movements_for(*db, QStringLiteral("expense"), id).empty());
    // With the movement gone the 7,000 is back, and the balance is the opening 1,000,000 again.
    EXPECT_EQ(balance_of(*db, cash), 1000000);
    EXPECT_EQ(refusal_of([&] { db->expenses().update_expense(id, expense_values(rent, cash, 7000)); }),
              QStringLiteral("هزینه ابطالشده قابل ویرایش نیست؛ ابتدا آن را بازگردانید."));

    // Restoring clears the void time and reason, and posts a movement of -7,000 labelled as a
    // restoration, the expense having no description of its own.
    db->expenses().restore_expense(id);
    const Expense back = *db->expenses().get_expense(id);
    EXPECT_EQ(back.status, QStringLiteral("active"));
    EXPECT_EQ(back.voided_at, QString());
    EXPECT_EQ(back.void_reason, QString());
    const std::vector<MovementRow> moved = movements_for(*db, QStringLiteral("expense"), id);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].amount, -7000);
    EXPECT_EQ(moved[0].description, QStringLiteral("بازگردانی هزینه"));

    // History is listed newest first, so index 0 is the restoration and the last entry is the
    // creation.
    const std::vector<ExpenseHistoryEntry> history = db->expenses().list_expense_history(id);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].action, QStringLiteral("restored"));
    EXPECT_EQ(history[0].details, QStringLiteral("{}"));
    EXPECT_EQ(history[1].action, QStringLiteral("voided"));
    EXPECT_EQ(history[1].details, QStringLiteral("{\"reason\":\"ثبت تکراری\"}"));
    EXPECT_EQ(history[2].action, QStringLiteral("created"));
}

// Each obstacle is removed before the next is set up, so each refusal has one cause. A restore is
// stricter than an edit: it needs an active category and account even though neither has changed.
TEST_F(ExpenseStoreTest, RestoreRefusesAnInactiveCategoryAccountOrShortBalance)
{
    const qint64 id = db->expenses().create_expense(expense_values(rent, cash, 1000));
    db->expenses().delete_expense(id);
    db->expenses().set_expense_category_active(rent, false);
    EXPECT_EQ(refusal_of([&] { db->expenses().restore_expense(id); }),
              QStringLiteral("برای بازگردانی، دستهبندی هزینه باید فعال باشد."));
    db->expenses().set_expense_category_active(rent, true);
    set_account_active(*db, cash, false);
    EXPECT_EQ(refusal_of([&] { db->expenses().restore_expense(id); }),
              QStringLiteral("برای بازگردانی، حساب پرداخت باید فعال باشد."));
    set_account_active(*db, cash, true);
    // Voiding gave back 1,000, so 1,000,000 was available; spending 999,500 leaves 500, too little
    // to restore 1,000.
    db->expenses().create_expense(expense_values(rent, cash, 999500));
    EXPECT_EQ(refusal_of([&] { db->expenses().restore_expense(id); }),
              QStringLiteral("موجودی حساب برای بازگردانی این هزینه کافی نیست."));
    // After three refusals the expense is still voided and no movement was posted.
    EXPECT_EQ(db->expenses().get_expense(id)->status, QStringLiteral("voided"));
    EXPECT_TRUE(movements_for(*db, QStringLiteral("expense"), id).empty());
}

// The details text is compared whole, so key order, spacing and trimming are fixed by this test,
// and a change to the snapshot's fields must be made here as well.
TEST_F(ExpenseStoreTest, HistoryHoldsOrderedSnapshotsAndAnEditOfNotesChangesOnlyNotes)
{
    ExpenseValues values = expense_values(rent, cash, 2500);
    values.accounting_details = QStringLiteral(" مغازه ");
    const qint64 id = db->expenses().create_expense(values);
    const QString created = db->expenses().list_expense_history(id)[0].details;
    // QString::arg fills the lowest numbered marker, so the two calls below set the category and
    // account and leave %3 open. Each later use fills in its own notes and can differ in nothing
    // else.
    const QString snapshot = QStringLiteral(
                                 "{\"category_id\":%1,\"account_id\":%2,\"amount\":2500,\"expense_date\":\"۱۴۰۳/۰۲/۱۰\","
                                 "\"description\":\"اجاره اردیبهشت\",\"notes\":\"%3\",\"attachment_path\":\"\","
                                 "\"accounting_type\":\"operating\",\"accounting_details\":\"مغازه\"}")
                                 .arg(rent)
                                 .arg(cash);
    // A creation records only a "new" snapshot; an update records "old" followed by "new".
    EXPECT_EQ(created, QStringLiteral("{\"new\":") + snapshot.arg(QString()) + QStringLiteral("}"));

    values.notes = QStringLiteral("پرداخت شد");
    db->expenses().update_expense(id, values);
    const ExpenseHistoryEntry updated = db->expenses().list_expense_history(id)[0];
    EXPECT_EQ(updated.action, QStringLiteral("updated"));
    EXPECT_EQ(updated.details, QStringLiteral("{\"old\":") + snapshot.arg(QString()) + QStringLiteral(",\"new\":") +
                                   snapshot.arg(QStringLiteral("پرداخت شد")) + QStringLiteral("}"));
}

// The search text is trimmed, matched without regard to letter case, and tried against
// description, category name, account name, date and amount.
TEST_F(ExpenseStoreTest, SearchMatchesTextsAndTheAmountsNumberForm)
{
    const qint64 big = db->expenses().create_expense(expense_values(rent, cash, 250000, QStringLiteral("۱۴۰۳/۰۲/۱۰"), QStringLiteral("Rent")));
    const qint64 small = db->expenses().create_expense(expense_values(other, cash, 1200, QStringLiteral("۱۴۰۳/۰۳/۰۱"), QStringLiteral("چای")));
    const auto ids = [&](const QString& search) {
        std::vector<qint64> found;
        for (const Expense& e : db->expenses().list_expenses({.search = search})) found.push_back(e.id);
        return found;
    };
    // Persian digits and the thousands separator are reduced to 2500, which is found inside 250000
    // but not in 1200. In the same way 1,2 becomes 12 and finds 1200.
    EXPECT_EQ(ids(QStringLiteral("۲٬۵۰۰")), std::vector<qint64>{big});
    EXPECT_EQ(ids(QStringLiteral("1,2")), std::vector<qint64>{small});
    EXPECT_EQ(ids(QStringLiteral(" rent ")), std::vector<qint64>{big});
    EXPECT_EQ(ids(QStringLiteral("سایر")), std::vector<qint64>{small});
    // Both expenses were paid from the same account, so both match, the later date first.
    EXPECT_EQ(ids(QStringLiteral("صندوق")), (std::vector<qint64>{small, big}));
    EXPECT_EQ(ids(QStringLiteral("۱۴۰۳/۰۳")), std::vector<qint64>{small});
    // A percent sign is searched for literally; taken as an SQL wildcard it would match both
    // expenses.
    EXPECT_TRUE(ids(QStringLiteral("%")).empty());
}

// Filter fields narrow the list together. Status is the one that restricts when left unset: an
// empty filter leaves voided expenses out, and the text all brings them in.
TEST_F(ExpenseStoreTest, FiltersCombineAndStatusAllListsBothNewestDateFirst)
{
    const qint64 early = db->expenses().create_expense(expense_values(rent, cash, 100, QStringLiteral("۱۴۰۳/۰۱/۰۵")));
    ExpenseValues tax = expense_values(other, cash, 200, QStringLiteral("۱۴۰۳/۰۲/۰۵"));
    tax.accounting_type = QStringLiteral("tax_expense");
    const qint64 late = db->expenses().create_expense(tax);
    db->expenses().delete_expense(early);
    const auto ids = [&](const ExpenseFilter& filter) {
        std::vector<qint64> found;
        for (const Expense& e : db->expenses().list_expenses(filter)) found.push_back(e.id);
        return found;
    };
    EXPECT_EQ(ids({}), std::vector<qint64>{late});
    EXPECT_EQ(ids({.status = QStringLiteral("voided")}), std::vector<qint64>{early});
    EXPECT_EQ(ids({.status = QStringLiteral("all")}), (std::vector<qint64>{late, early}));
    EXPECT_EQ(ids({.status = QStringLiteral("all"), .accounting_type = QStringLiteral("tax_expense")}),
              std::vector<qint64>{late});
    EXPECT_EQ(ids({.category_id = rent, .status = QStringLiteral("all")}), std::vector<qint64>{early});
    // Both bounds include their own day, and ASCII digits are accepted: the expense of ۱۴۰۳/۰۲/۰۵
    // is found from that day on. With an upper bound one day earlier it drops out.
    EXPECT_EQ(ids({.date_from = QStringLiteral("1403/02/05"), .status = QStringLiteral("all")}),
              std::vector<qint64>{late});
    EXPECT_EQ(ids({.date_to = QStringLiteral("۱۴۰۳/۰۲/۰۴"), .status = QStringLiteral("all")}),
              std::vector<qint64>{early});
    // A bad filter value is refused and not treated as matching nothing.
    EXPECT_EQ(refusal_of([&] { db->expenses().list_expenses({.accounting_type = QStringLiteral("x")}); }),
              QStringLiteral("نوع گردش حسابداری معتبر نیست."));
    EXPECT_EQ(refusal_of([&] { db->expenses().list_expenses({.date_from = QStringLiteral("فردا")}); }),
              QStringLiteral("تاریخ معتبر نیست."));
}

// A voided expense still counts as a duplicate. The comparison trims the description, ignores the
// notes and includes the accounting type.
TEST_F(ExpenseStoreTest, DuplicateSearchCountsVoidedExpensesAndHonoursTheExclusion)
{
    const ExpenseValues values = expense_values(rent, cash, 4000);
    const qint64 id = db->expenses().create_expense(values);
    db->expenses().delete_expense(id);
    ExpenseValues probe = values;
    probe.description = QStringLiteral(" اجاره اردیبهشت ");
    probe.notes = QStringLiteral("یادداشت دیگر");
    const std::optional<Expense> match = db->expenses().find_duplicate_expense(probe);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->id, id);
    // Passing an id leaves that expense out, so an expense being edited is not reported as a
    // duplicate of itself.
    EXPECT_FALSE(db->expenses().find_duplicate_expense(probe, id).has_value());
    probe.accounting_type = QStringLiteral("tax_expense");
    EXPECT_FALSE(db->expenses().find_duplicate_expense(probe).has_value());
}

// Of four expenses only two may count: the 9,000 is voided and the 100 falls outside the period.
// That leaves 3,000 + 5,000 = 8,000, of which only the operating 3,000 affects profit.
TEST_F(ExpenseStoreTest, ReportGroupsActiveExpensesAndSplitsProfitAndLoss)
{
    // Without expenses the report gives zeros and empty groups, and does not fail on sums over no
    // rows.
    ExpenseBreakdown empty = db->expenses().expense_report();
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.non_pnl_total, 0);
    EXPECT_TRUE(empty.by_type.empty() && empty.by_category.empty() && empty.by_account.empty());

    db->expenses().create_expense(expense_values(rent, cash, 3000, QStringLiteral("۱۴۰۳/۰۲/۰۱")));
    ExpenseValues old_kind = expense_values(other, cash, 5000, QStringLiteral("۱۴۰۳/۰۲/۰۲"));
    old_kind.accounting_type = QStringLiteral("unclassified");
    db->expenses().create_expense(old_kind);
    const qint64 voided = db->expenses().create_expense(expense_values(rent, cash, 9000, QStringLiteral("۱۴۰۳/۰۲/۰۳")));
    db->expenses().delete_expense(voided);
    db->expenses().create_expense(expense_values(rent, cash, 100, QStringLiteral("۱۴۰۳/۰۵/۰۱")));

    // Day 31 is valid here, as the first six Persian months have 31 days. The lower bound falls on
    // the day of the 3,000 expense, which is included.
    const ExpenseBreakdown report = db->expenses().expense_report(QStringLiteral("۱۴۰۳/۰۲/۰۱"), QStringLiteral("۱۴۰۳/۰۲/۳۱"));
    EXPECT_EQ(report.count, 2);
    EXPECT_EQ(report.total, 8000);
    EXPECT_EQ(report.pnl_total, 3000);
    EXPECT_EQ(report.non_pnl_total, 5000);
    ASSERT_EQ(report.by_type.size(), 2u);
    // Groups come with the larger total first: 5,000 unclassified before 3,000 operating, and
    // likewise for the categories.
    EXPECT_EQ(report.by_type[0].accounting_type, QStringLiteral("unclassified"));
    EXPECT_EQ(report.by_type[0].name, QStringLiteral("نیازمند تعیین نوع"));
    EXPECT_FALSE(report.by_type[0].affects_profit);
    EXPECT_EQ(report.by_type[1].name, QStringLiteral("هزینه عملیاتی"));
    EXPECT_TRUE(report.by_type[1].affects_profit);
    ASSERT_EQ(report.by_category.size(), 2u);
    EXPECT_EQ(report.by_category[0].name, QStringLiteral("سایر"));
    EXPECT_EQ(report.by_category[0].total, 5000);
    ASSERT_EQ(report.by_account.size(), 1u);
    EXPECT_EQ(report.by_account[0].name, QStringLiteral("صندوق اصلی"));
    EXPECT_EQ(report.by_account[0].count, 2);

    // Bounds with ASCII digits, unpadded parts or dashes are normalised and give the same result.
    const ExpenseBreakdown ascii_bounds = db->expenses().expense_report(QStringLiteral("1403/2/1"), QStringLiteral("1403-02-31"));
    EXPECT_EQ(ascii_bounds.count, 2);
    EXPECT_EQ(ascii_bounds.total, 8000);
}
