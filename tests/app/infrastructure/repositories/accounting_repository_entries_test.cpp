/*
 * Exercises the part of the ledger that users drive by hand: posting and reversing entries, and
 * closing and reopening periods. A fixed clock and a fresh ledger make timestamps and running
 * numbers predictable, and post() supplies a balanced two-line entry. Refusals raised by the
 * repository are compared as messages through refusal_of, while raw SQL stopped by a trigger is
 * caught as ConstraintError. The period tests store their rows while the range is still open,
 * close it, and then try to change what lies inside.
 */
#include "app/infrastructure/repositories/accounting_repository.h"

#include "app/core/clock.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/ledger_rows.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

class LedgerEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the ledger is built and any row is written, so the timestamps compared below
        // can be exact: 2024-05-01T09:30:05.
        set_clock_override([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 30, 5)); });
        s = fresh_ledger(QStringLiteral("entries"));
        s.database->read([&](Connection& c) {
            // Journal lines refer to chart accounts by row id, so the two codes are resolved once
            // here for use in the tests.
            capital = ledger_account_id(c, QStringLiteral("3100"));
            fees = ledger_account_id(c, QStringLiteral("5200"));
        });
    }
    // The override lives outside the fixture object and would outlast it. Passing an empty
    // function removes it, so tests that run later do not inherit the frozen time.
    void TearDown() override { set_clock_override({}); }

    // Posts a debit on fees and an equal credit on capital, so the entry balances for whatever
    // positive amount is passed. The description and the first memo are padded with spaces on
    // purpose, which lets callers check trimming. Returns the id of the new entry.
    qint64 post(const char* date = "1403/05/01", qint64 amount = 700)
    {
        return s.repository->post_entry(day(date), QStringLiteral("  سند کارمزد  "),
                                        {JournalLine(fees, amount, 0, QStringLiteral(" کارمزد ")),
                                         JournalLine(capital, 0, amount)});
    }
    // Runs the callable in a database read and hands back its result by value, so nothing returned
    // here refers to the finished read.
    template <class F>
    auto read(F&& f) { return s.database->read(std::forward<F>(f)); }

    FreshLedger s;
    qint64 capital = 0;
    qint64 fees = 0;
};

}  // namespace

TEST_F(LedgerEntries, ManualEntryIsNumberedByYearAndCountAndAudited)
{
    const qint64 id = post();
    const std::optional<JournalEntry> entry = s.repository->get_entry(id);
    ASSERT_TRUE(entry);
    // The year in the number comes from the entry date, 1403/05/01, and not from the clock, which
    // stands at 2024.
    EXPECT_EQ(entry->journal_number, QStringLiteral("SJ-1403-000001"));
    EXPECT_EQ(entry->description, QStringLiteral("سند کارمزد"));
    EXPECT_EQ(entry->source_type, QStringLiteral("manual"));
    // created_at is the time of posting taken from the overridden clock, independent of the entry
    // date.
    EXPECT_EQ(entry->created_at, QStringLiteral("2024-05-01T09:30:05"));
    ASSERT_EQ(entry->lines.size(), 2u);
    EXPECT_EQ(entry->lines[0].code, QStringLiteral("5200"));
    EXPECT_EQ(entry->lines[0].memo, QStringLiteral("کارمزد"));
    EXPECT_EQ(entry->total_debit, 700);
    read([&](Connection& c) {
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT details || '|' || actor || '|' || created_at FROM accounting_audit_log "
                                                "WHERE entity_type = 'journal_entry'")),
                  QStringLiteral("{\"total\":700}|system|2024-05-01T09:30:05"));
        EXPECT_TRUE(audit_rows(c).contains(QStringLiteral("journal_entries:%1:created:system").arg(id)));
    });
    // The counter does not restart with the year: the second entry is dated 1404 and still gets
    // 000002.
    EXPECT_EQ(s.repository->get_entry(post("1404/01/10")).value().journal_number, QStringLiteral("SJ-1404-000002"));
}

TEST_F(LedgerEntries, JournalRulesRefuseBeforeTheDateIsLookedAt)
{
    // The date is invalid in this call too, yet the message is about the number of lines. The
    // single line of 5 is also unbalanced, so the line count is checked before the balance.
    EXPECT_EQ(refusal_of([&] { s.repository->post_entry(QStringLiteral("bad"), QStringLiteral("x"), {JournalLine(fees, 5, 0)}); }), QStringLiteral("سند حسابداری باید حداقل دو آرتیکل داشته باشد."));
    EXPECT_EQ(refusal_of([&] {
            s.repository->post_entry(QStringLiteral("bad"), QStringLiteral("x"),
                                     {JournalLine(fees, 100, 0), JournalLine(capital, 0, 90)});
        }), QStringLiteral("جمع بدهکار و بستانکار سند برابر نیست."));
    // With two balanced lines the earlier rules pass, and only now does month 13 lead to the date
    // message.
    EXPECT_EQ(refusal_of([&] {
            s.repository->post_entry(QStringLiteral("1403/13/01"), QStringLiteral("x"),
                                     {JournalLine(fees, 100, 0), JournalLine(capital, 0, 100)});
        }), QStringLiteral("تاریخ معتبر نیست."));
}

TEST_F(LedgerEntries, InactiveOrUnknownAccountIsRefused)
{
    // Switches the fee account off directly in the table, so the otherwise valid entry from post()
    // has to fail on its account.
    s.database->write([&](Connection& c) { c.execute(QStringLiteral("UPDATE ledger_accounts SET is_active = 0 WHERE id = ?"), fees); });
    EXPECT_EQ(refusal_of([&] { post(); }), QStringLiteral("یکی از حسابهای سند غیرفعال یا نامعتبر است."));
    // An id that is not in the chart gets the same message as an inactive account, so callers
    // cannot tell the two cases apart by text.
    EXPECT_EQ(refusal_of([&] {
            s.repository->post_entry(day("1403/05/01"), QStringLiteral("x"),
                                     {JournalLine(99'999, 100, 0), JournalLine(capital, 0, 100)});
        }), QStringLiteral("یکی از حسابهای سند غیرفعال یا نامعتبر است."));
    // Both refused calls must leave the journal empty, without a header row that has no lines.
    EXPECT_TRUE(s.repository->list_entries().empty());
}

TEST_F(LedgerEntries, ReversalMirrorsTheLinesAndMarksTheEntry)
{
    const qint64 id = post();
    const qint64 reversal = s.repository->reverse_entry(id, day("1403/05/10"), QStringLiteral(" اشتباه ثبت "));
    const JournalEntry r = *s.repository->get_entry(reversal);
    EXPECT_EQ(r.description, QStringLiteral("سند معکوس SJ-1403-000001: اشتباه ثبت"));
    EXPECT_EQ(r.source_type, QStringLiteral("journal_reversal"));
    EXPECT_EQ(r.source_id, id);
    EXPECT_EQ(r.reversal_of, id);
    // A reversal takes the next number of the same running series; it has no prefix of its own.
    EXPECT_EQ(r.journal_number, QStringLiteral("SJ-1403-000002"));
    EXPECT_EQ(r.entry_date, day("1403/05/10"));
    ASSERT_EQ(r.lines.size(), 2u);
    // Line order is kept and the sides are swapped: the fee line that was debited 700 is now
    // credited 700. Its memo is replaced by a fixed text.
    EXPECT_EQ(r.lines[0].credit, 700);
    EXPECT_EQ(r.lines[0].memo, QStringLiteral("سند معکوس"));
    EXPECT_EQ(s.repository->get_entry(id)->status, QStringLiteral("reversed"));
    read([&](Connection& c) {
        // The audit log keeps the reason exactly as typed, spaces included, whereas the
        // description of the reversal uses the trimmed form.
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT details FROM accounting_audit_log WHERE action = 'reversed'")),
                  QStringLiteral("{\"reversal_id\":%1,\"reason\":\" اشتباه ثبت \"}").arg(reversal));
    });
    // The first reversal set the entry's status to reversed, and that is what blocks a second one.
    EXPECT_EQ(refusal_of([&] { s.repository->reverse_entry(id, day("1403/05/10"), QStringLiteral("دوباره")); }), QStringLiteral("این سند قبلاً معکوس شده است."));
    // A manual reversal is itself posted and can be reversed in turn.
    EXPECT_GT(s.repository->reverse_entry(reversal, day("1403/05/11"), QStringLiteral("برگشت")), reversal);
}

TEST_F(LedgerEntries, ReversalRefusalsComeInTheirOrder)
{
    // Entry 12345 does not exist in either call. The blank reason is reported first, and the
    // missing entry only once a reason is given, which fixes the order of the checks.
    EXPECT_EQ(refusal_of([&] { s.repository->reverse_entry(12345, day("1403/05/10"), QStringLiteral("   ")); }), QStringLiteral("دلیل ابطال یا اصلاح سند الزامی است."));
    EXPECT_EQ(refusal_of([&] { s.repository->reverse_entry(12345, day("1403/05/10"), QStringLiteral("دلیل")); }), QStringLiteral("سند حسابداری پیدا نشد."));
}

TEST_F(LedgerEntries, EntriesPostedByTriggersOrBackfillsCannotBeReversedByHand)
{
    // Inserting the movement fires the trigger that posts its entry, so the entry's id can be
    // looked up within the same write.
    const qint64 mirror = s.database->write([](Connection& c) {
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
        const qint64 movement = insert_movement_row(c, cash, 2'000'000, QStringLiteral("opening"));
        return *posted_entry_id(c, QStringLiteral("account_transaction"), movement);
    });
    // Reversing only the entry would leave the movement in place with nothing posted for it; the
    // correction has to start from the movement.
    EXPECT_EQ(refusal_of([&] { s.repository->reverse_entry(mirror, day("1403/05/10"), QStringLiteral("دلیل")); }), QStringLiteral("سند خودکار را نمیتوان دستی معکوس کرد؛ رکورد مبدأ آن را ویرایش یا حذف کنید."));
    EXPECT_EQ(s.repository->get_entry(mirror)->status, QStringLiteral("posted"));
}

TEST_F(LedgerEntries, ClosedPeriodRefusesMovementsInsideItAndLeavesNoRowAnywhere)
{
    const qint64 cash = s.database->write([](Connection& c) {
        const qint64 id = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
        // Dated 1403/04/05, just past the range closed below, so that the update further down can
        // try to move it into the closed period.
        insert_movement_row(c, id, 500, QStringLiteral("sale"), day("1403/04/05"));
        return id;
    });
    const qint64 period =
        s.repository->close_period(QStringLiteral(" بهار ۱۴۰۳ "), day("1403/01/01"), day("1403/03/31"), QStringLiteral(" بستن "));
    // Joins the row counts of five tables into one string, so a single comparison notices a
    // leftover row in whichever of them it landed.
    const auto counts = [&] {
        return read([](Connection& c) {
            QStringList out;
            for (const char* t : {"account_transactions", "journal_entries", "journal_lines", "accounting_audit_log",
                                  "operation_audit_log"})
                out << QString::number(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t)));
            return out.join(QLatin1Char(','));
        });
    };
    const QString before = counts();
    // Runs a change that a trigger must stop, checks the exact message, and then checks that the
    // failed write left the counts as they were. It compares against the snapshot in before, so it
    // can no longer be used once a later write has been accepted.
    auto refused = [&](const std::function<void(Connection&)>& change, const QString& message) {
        try {
            s.database->write(change);
            // ADD_FAILURE records the problem and carries on, so the counts are still compared
            // when a change is wrongly accepted.
            ADD_FAILURE() << "accepted; expected " << message.toStdString();
        } catch (const ConstraintError& e) {
            EXPECT_TRUE(e.is_trigger());
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_EQ(counts(), before);
    };
    // 1403/03/31 is the last day of the period, which shows that the end date belongs to the
    // closed range.
    refused([&](Connection& c) { insert_movement_row(c, cash, 10, QStringLiteral("sale"), day("1403/03/31")); },
            QStringLiteral("دوره مالی این تاریخ بسته است."));
    refused(
        [&](Connection& c) {
            // The row's stored date is open and only its new date, 1403/02/10, is closed. The
            // guard therefore has to look at the date being written as well as the one already
            // there.
            c.execute(QStringLiteral("UPDATE account_transactions SET transaction_date = ? WHERE amount = 500"), day("1403/02/10"));
        },
        QStringLiteral("گردش مربوط به دوره مالی بسته قابل ویرایش نیست."));
    // The day after the period ends is accepted, so the boundary lies exactly between 03/31 and
    // 04/01.
    s.database->write([&](Connection& c) { insert_movement_row(c, cash, 10, QStringLiteral("sale"), day("1403/04/01")); });

    const AccountingPeriod stored = s.repository->list_periods().front();
    EXPECT_EQ(stored.title, QStringLiteral("بهار ۱۴۰۳"));
    EXPECT_EQ(stored.close_reason, QStringLiteral("بستن"));
    EXPECT_EQ(stored.status, QStringLiteral("closed"));
    EXPECT_EQ(stored.closed_at, QStringLiteral("2024-05-01T09:30:05"));

    // Manual posting is refused with the same text that the trigger gives for a movement.
    EXPECT_EQ(refusal_of([&] { post("1403/02/01"); }), QStringLiteral("دوره مالی این تاریخ بسته است."));

    s.repository->reopen_period(period, QStringLiteral(" بازبینی "));
    // The very insert that was refused above goes through once the period is open.
    s.database->write([&](Connection& c) { insert_movement_row(c, cash, 10, QStringLiteral("sale"), day("1403/03/31")); });
    const AccountingPeriod reopened = s.repository->list_periods().front();
    EXPECT_EQ(reopened.status, QStringLiteral("open"));
    EXPECT_EQ(reopened.reopen_reason, QStringLiteral("بازبینی"));
    // Reopening records its own reason next to the closing reason and does not overwrite it.
    EXPECT_EQ(reopened.close_reason, QStringLiteral("بستن"));
    read([&](Connection& c) {
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT details FROM accounting_audit_log WHERE action = 'reopened'")),
                  QStringLiteral("{\"reason\":\" بازبینی \"}"));
        EXPECT_TRUE(ledger_audit_rows(c).contains(QStringLiteral("accounting_period:%1:closed").arg(period)));
    });
}

TEST_F(LedgerEntries, VoidInsideAClosedPeriodIsRefused)
{
    s.database->write([](Connection& c) {
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
        insert_movement_row(c, cash, 500, QStringLiteral("sale"), day("1403/02/05"));
    });
    s.repository->close_period(QStringLiteral("بهار"), day("1403/01/01"), day("1403/03/31"), QStringLiteral("بستن"));
    try {
        // The new date plays no part in a delete, so the guard has to judge by the date of the
        // stored row, 1403/02/05.
        s.database->write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM account_transactions")); });
        FAIL() << "delete accepted";
    } catch (const ConstraintError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("گردش مربوط به دوره مالی بسته قابل حذف نیست."));
    }
}

TEST_F(LedgerEntries, InvoiceAndSaleGuardsCarryTheirOwnTexts)
{
    // Both rows are written while the range is still open, the invoice first and so with id 1.
    // Only the sale's id is returned, despite the variable's name.
    const qint64 invoice_and_sale = s.database->write([](Connection& c) {
        insert_purchase_invoice_row(c, insert_company_row(c), QStringLiteral("F-1"), 1'000, day("1403/02/01"));
        return insert_daily_sale_row(c, 500, day("1403/02/01"));
    });
    ASSERT_GT(invoice_and_sale, 0);
    s.repository->close_period(QStringLiteral("بهار"), day("1403/01/01"), day("1403/03/31"), QStringLiteral("بستن"));
    // Pairs a statement with the message its trigger must give. The inserts carry %1 for a date
    // inside the closed period; updates and deletes need none, because they act on the rows stored
    // above.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("INSERT INTO purchase_invoices(company_id, invoice_number, invoice_date, total_amount, created_at, "
                        "updated_at) VALUES (1, 'F-2', '%1', 5, 'x', 'x')"),
         QStringLiteral("دوره مالی تاریخ فاکتور بسته است.")},
        {QStringLiteral("UPDATE purchase_invoices SET status = 'partial'"), QStringLiteral("فاکتور مربوط به دوره بسته قابل ویرایش نیست.")},
        {QStringLiteral("DELETE FROM purchase_invoices"), QStringLiteral("فاکتور مربوط به دوره بسته قابل حذف نیست.")},
        {QStringLiteral("INSERT INTO daily_sales(sale_date, created_at, updated_at) VALUES ('%1', 'x', 'x')"),
         QStringLiteral("دوره مالی تاریخ فروش بسته است.")},
        {QStringLiteral("UPDATE daily_sales SET notes = 'x'"), QStringLiteral("فروش مربوط به دوره بسته قابل ویرایش نیست.")},
        {QStringLiteral("DELETE FROM daily_sales"), QStringLiteral("فروش مربوط به دوره بسته قابل حذف نیست.")},
    };
    for (const auto& [statement, message] : cases) {
        try {
            s.database->write([&](Connection& c) {
                // arg() is called only where a placeholder exists, since Qt prints a warning when
                // there is none to replace.
                c.execute(statement.contains(QStringLiteral("%1")) ? statement.arg(day("1403/03/01")) : statement);
            });
            ADD_FAILURE() << "accepted: " << statement.toStdString();
        } catch (const ConstraintError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    read([](Connection& c) {
        // The refused update and delete must have left invoice 1 with its posted entry intact.
        EXPECT_TRUE(posted_entry_id(c, QStringLiteral("purchase_invoice"), 1).has_value());
    });
}

TEST_F(LedgerEntries, PeriodRefusals)
{
    s.repository->close_period(QStringLiteral("بهار"), day("1403/01/01"), day("1403/03/31"), QStringLiteral("بستن"));
    // Periods may touch: this one starts on 04/01, the day after the previous one ends.
    EXPECT_NO_THROW(
        s.repository->close_period(QStringLiteral("تابستان"), day("1403/04/01"), day("1403/06/31"), QStringLiteral("بستن")));
    // Sharing the single day 03/31 already counts as an overlap, because both ends belong to the
    // range.
    EXPECT_EQ(refusal_of([&] { s.repository->close_period(QStringLiteral("x"), day("1403/03/31"), day("1403/06/31"), QStringLiteral("بستن")); }), QStringLiteral("این بازه با یک دوره مالی ثبتشده همپوشانی دارد."));
    EXPECT_EQ(refusal_of([&] { s.repository->close_period(QStringLiteral("x"), day("1403/09/02"), day("1403/09/01"), QStringLiteral("بستن")); }), QStringLiteral("تاریخ شروع دوره از تاریخ پایان بزرگتر است."));
    EXPECT_EQ(refusal_of([&] { s.repository->close_period(QStringLiteral("x"), day("1403/09/01"), day("1403/09/02"), QStringLiteral("  ")); }), QStringLiteral("توضیح بستن دوره مالی الزامی است."));
    // The trailing x must make the date invalid; it may not be cut off and read as 1403/02/30.
    EXPECT_EQ(refusal_of([&] { s.repository->close_period(QStringLiteral("x"), QStringLiteral("1403/02/30x"), day("1403/09/02"), QStringLiteral("ب")); }), QStringLiteral("تاریخ معتبر نیست."));

    const qint64 first = s.repository->list_periods().back().id;
    EXPECT_EQ(refusal_of([&] { s.repository->reopen_period(first, QStringLiteral(" ")); }), QStringLiteral("دلیل بازگشایی دوره مالی الزامی است."));
    s.repository->reopen_period(first, QStringLiteral("بازبینی"));
    // Only a closed period can be reopened, so the same id is reported as not found the second
    // time.
    EXPECT_EQ(refusal_of([&] { s.repository->reopen_period(first, QStringLiteral("دوباره")); }), QStringLiteral("دوره بسته مورد نظر پیدا نشد."));
    // A reopened period stays stored, so its range cannot be closed again.
    EXPECT_EQ(refusal_of([&] { s.repository->close_period(QStringLiteral("x"), day("1403/01/01"), day("1403/03/31"), QStringLiteral("بستن")); }), QStringLiteral("این بازه با یک دوره مالی ثبتشده همپوشانی دارد."));
}

TEST_F(LedgerEntries, UnbalancedEntryInsideTheRangeStopsTheClose)
{
    s.database->write([](Connection& c) {
        // A header without lines sums to 0 on both sides, yet it counts as unbalanced. Equal
        // totals alone are therefore not enough for a period to close.
        c.execute(QStringLiteral("INSERT INTO journal_entries(journal_number, entry_date, description, created_at) "
                                 "VALUES ('X-1', ?, 'دستی', 'x')"),
                  day("1403/02/01"));
    });
    EXPECT_EQ(refusal_of([&] { s.repository->close_period(QStringLiteral("بهار"), day("1403/01/01"), day("1403/03/31"), QStringLiteral("بستن")); }), QStringLiteral("به علت وجود سند نامتوازن، دوره قابل بستن نیست."));
    // The faulty entry is dated 1403/02/01, outside this range, so the balance check has to be
    // limited to the period being closed.
    EXPECT_NO_THROW(
        s.repository->close_period(QStringLiteral("تابستان"), day("1403/04/01"), day("1403/06/31"), QStringLiteral("بستن")));
}
