/*
 * Checks the cheque report for a period: its counts and sums, the listed rows with their order and
 * texts, and the groups by company, account and month. Each test writes legacy cheques, tied to
 * one invoice, and planned cheques, tied to any number of them, straight through a connection,
 * then asks the report store for the period and compares the result. Several tests repeat the same
 * expectations with a few, with most or with thousands of cheques due in the period, so that the
 * answer may not depend on how the books are filled. Amounts often serve to identify a cheque or
 * to show which ones entered a sum.
 */
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ChequeBooks : public ::testing::Test {
protected:
    // Six cheques around the period from 1403/06/01 to 06/15: numbers 1, 2 and 6 fall due inside
    // it; 3, 4 and 5 fall due earlier. Number 5 was cleared and 4 returned within the period,
    // while 6 was cleared after it.
    void SetUp() override
    {
        db = shared_store(QStringLiteral("check-report"));
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک ملت"));
        const qint64 alef = insert_company(c, QStringLiteral("الف"));
        const qint64 be = insert_company(c, QStringLiteral("ب"));
        const qint64 a_invoice = insert_invoice(c, alef, QStringLiteral("A-1"), jdate(1403, 5, 1), 50'000'000);
        const qint64 b_invoice = insert_invoice(c, be, QStringLiteral("B-1"), jdate(1403, 5, 1), 50'000'000);
        // Legacy cheques pay invoice A-1 of the first company, planned ones pay B-1 of the second
        // in full. The group test relies on this split.
        auto legacy = [&](const CheckRow& row) { insert_legacy_check(c, a_invoice, bank, row); };
        auto planned = [&](const CheckRow& row) { insert_planned_check(c, be, bank, row, {{b_invoice, row.amount}}); };
        legacy({.number = QStringLiteral("1"), .amount = 1'000'000, .due_date = jdate(1403, 6, 15)});
        planned({.number = QStringLiteral("2"), .amount = 2'000'000, .due_date = jdate(1403, 6, 12),
                 .status = QStringLiteral("delivered")});
        planned({.number = QStringLiteral("3"), .amount = 3'000'000, .due_date = jdate(1403, 5, 25)});
        legacy({.number = QStringLiteral("4"), .amount = 600'000, .due_date = jdate(1403, 5, 1),
                .status = QStringLiteral("returned"), .return_date = jdate(1403, 6, 3)});
        planned({.number = QStringLiteral("5"), .amount = 4'000'000, .due_date = jdate(1403, 5, 20),
                 .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 6, 5)});
        legacy({.number = QStringLiteral("6"), .amount = 5'000'000, .due_date = jdate(1403, 6, 10),
                .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 6, 20)});
    }

    CheckReport report() const { return db->reports().check_report(jdate(1403, 6, 1), jdate(1403, 6, 15)); }

    std::shared_ptr<Database> db;
};

TEST_F(ChequeBooks, CountsBySetAndStatus)
{
    const CheckReport r = report();
    struct Figure {
        const char* name;
        qint64 count, amount, expected_count, expected_amount;
    };
    // The sets overlap and use different dates. Period, waiting and delivered go by due date;
    // cleared and returned by the day it happened. Overdue takes open cheques due before the end
    // date, even before the period: 2,000,000 + 3,000,000. Cheque 1, due on the end date itself,
    // belongs to the next 30 days and not to overdue.
    const Figure figures[] = {
        {"period", r.period_count, r.period_amount, 3, 8'000'000},
        {"waiting", r.waiting_count, r.waiting_amount, 1, 1'000'000},
        {"delivered", r.delivered_count, r.delivered_amount, 1, 2'000'000},
        {"cleared in the period", r.cleared_count, r.cleared_amount, 1, 4'000'000},
        {"returned in the period", r.returned_count, r.returned_amount, 1, 600'000},
        {"overdue", r.overdue_count, r.overdue_amount, 2, 5'000'000},
        {"next 30 days", r.upcoming_30_count, r.upcoming_30_amount, 1, 1'000'000},
    };
    for (const Figure& f : figures) {
        EXPECT_EQ(f.count, f.expected_count) << f.name;
        EXPECT_EQ(f.amount, f.expected_amount) << f.name;
    }
}

TEST_F(ChequeBooks, PeriodRowsCarryUrgencyAtTheEndDate)
{
    const CheckReport r = report();
    struct Row {
        QString number, status_label, urgency;
        // Due date minus the period's end: negative for a cheque due before it, 0 for one due on
        // it.
        qint64 days_from_end;
    };
    // In due-date order: 06/10, 06/12 and 06/15 against an end of 06/15 give -5, -3 and 0. A
    // cleared cheque is labelled closed and not overdue, although its date has passed.
    const Row rows[] = {
        {QStringLiteral("6"), QStringLiteral("وصولشده"), QStringLiteral("بستهشده"), -5},
        {QStringLiteral("2"), QStringLiteral("تحویلشده"), QStringLiteral("3 روز عقبافتاده"), -3},
        {QStringLiteral("1"), QStringLiteral("در انتظار تحویل"), QStringLiteral("سررسید امروز"), 0},
    };
    // Stops the test on a wrong count, since the loop indexes period_rows by the expected size.
    ASSERT_EQ(r.period_rows.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(r.period_rows[i].check.check_number, rows[i].number) << i;
        EXPECT_EQ(r.period_rows[i].status_label, rows[i].status_label) << i;
        EXPECT_EQ(r.period_rows[i].urgency, rows[i].urgency) << i;
        EXPECT_EQ(r.period_rows[i].days_from_end, rows[i].days_from_end) << i;
    }
    EXPECT_EQ(r.period_rows[1].check.source, QStringLiteral("planned"));
    EXPECT_EQ(r.period_rows[1].check.company_name, QStringLiteral("ب"));
    EXPECT_EQ(r.period_rows[1].check.invoice_numbers, QStringLiteral("B-1"));
    EXPECT_EQ(r.period_rows[0].check.account_name, QStringLiteral("بانک ملت"));
}

TEST_F(ChequeBooks, GroupsCountThePeriodRowsOnly)
{
    const CheckReport r = report();
    ASSERT_EQ(r.company_rows.size(), 2u);
    // Cheques 1 and 6. Number 4 belongs to the same company but fell due before the period, so its
    // 600,000 is left out.
    EXPECT_EQ(r.company_rows[0].name, QStringLiteral("الف"));
    EXPECT_EQ(r.company_rows[0].count, 2);
    EXPECT_EQ(r.company_rows[0].amount, 6'000'000);
    EXPECT_EQ(r.company_rows[0].open_amount, 1'000'000);
    EXPECT_EQ(r.company_rows[0].cleared_amount, 5'000'000);  // due in the period, cleared after it
    EXPECT_EQ(r.company_rows[1].name, QStringLiteral("ب"));
    EXPECT_EQ(r.company_rows[1].open_amount, 2'000'000);
    ASSERT_EQ(r.account_rows.size(), 1u);
    // Both open cheques draw on the one account: 1,000,000 + 2,000,000.
    EXPECT_EQ(r.account_rows[0].open_amount, 3'000'000);
    ASSERT_EQ(r.month_rows.size(), 1u);
    EXPECT_EQ(r.month_rows[0].month, QStringLiteral("۱۴۰۳/۰۶"));
    EXPECT_EQ(r.month_rows[0].count, 3);
    EXPECT_EQ(r.month_rows[0].cleared_amount, 5'000'000);
}

TEST_F(ChequeBooks, AnUnreadableDueDateOrAStartAfterTheEndIsRefused)
{
    EXPECT_EQ(refusal_of([&] { db->reports().check_report(jdate(1403, 6, 16), jdate(1403, 6, 15)); }), QStringLiteral("تاریخ شروع نمیتواند بعد از تاریخ پایان باشد."));
    {
        // The block ends the connection before the report is asked for.
        Connection c = db->connect();
        c.execute(QStringLiteral("UPDATE invoice_checks SET due_date = 'نامعلوم' WHERE check_number = '4'"));
    }
    // Cheque 4 is returned and was due outside the period, and its unreadable due date still fails
    // the whole report. An unreadable clearance date behaves differently: the next test expects
    // such a cheque to be left out of the count.
    EXPECT_EQ(refusal_of([&] { report(); }), QStringLiteral("تاریخ معتبر نیست."));
}

// Each cheque counts in a set by its date against the period's first and last
// days (and the thirty days after it); a plan's cheque settling no invoice in none.
// Alike whether few of the cheques or most of them fall due in the period.
TEST(CheckReport, CountsTakeTheChequesDatedOnThePeriodsEdgesAndNoneBeyond)
{
    // None comes last because it does two jobs: it marks a cheque that belongs to no set, and its
    // value is the size of the arrays indexed by set.
    enum Set { Cleared, Returned, Overdue, Upcoming, None };
    struct Case {
        const char* what;
        bool planned;
        CheckRow row;
        Set set;
    };
    // Before the period, so a closed cheque can enter a set through its clearance or return date
    // alone.
    const QString due = jdate(1403, 5, 1);
    const QString cleared = QStringLiteral("cleared"), returned = QStringLiteral("returned");
    // Each edge is met from both sides. The month has 31 days, so thirty days after 06/15 is
    // 07/14: 16 days to the month's end and 14 more. The unreadable clearance text would lie
    // inside the period if compared as text, yet it must not count.
    const Case cases[] = {
        {"cleared on the first day", true, {.due_date = due, .status = cleared, .clearance_date = jdate(1403, 6, 1)}, Cleared},
        {"cleared on the last day", false, {.due_date = due, .status = cleared, .clearance_date = jdate(1403, 6, 15)}, Cleared},
        {"cleared the day before", true, {.due_date = due, .status = cleared, .clearance_date = jdate(1403, 5, 31)}, None},
        {"cleared the day after", false, {.due_date = due, .status = cleared, .clearance_date = jdate(1403, 6, 16)}, None},
        {"cleared, unreadable", true, {.due_date = due, .status = cleared, .clearance_date = QStringLiteral("۱۴۰۳/۰۶/۰۵x")}, None},
        {"returned on the first day", false, {.due_date = due, .status = returned, .return_date = jdate(1403, 6, 1)}, Returned},
        {"returned on the last day", true, {.due_date = due, .status = returned, .return_date = jdate(1403, 6, 15)}, Returned},
        {"returned the day after", true, {.due_date = due, .status = returned, .return_date = jdate(1403, 6, 16)}, None},
        {"open, due the day before the end", true, {.due_date = jdate(1403, 6, 14)}, Overdue},
        {"open, due long before", false, {.due_date = jdate(1402, 1, 1), .status = QStringLiteral("delivered")}, Overdue},
        {"open, due on the end", true, {.due_date = jdate(1403, 6, 15)}, Upcoming},
        {"open, due thirty days after", false, {.due_date = jdate(1403, 7, 14)}, Upcoming},
        {"open, due thirty-one days after", true, {.due_date = jdate(1403, 7, 15)}, None},
    };
    for (const bool most_due_in_period : {false, true}) {
        SCOPED_TRACE(most_due_in_period ? "most due in the period" : "few due in the period");
        auto db = shared_store(QStringLiteral("check-report-edges-%1").arg(int(most_due_in_period)));
        // Filled in while the cheques are written, so the expected figures follow from the table
        // of cases and need no separate list.
        qint64 expected_count[None] = {}, expected_amount[None] = {};
        {
            Connection c = db->connect();
            const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
            const qint64 company = insert_company(c, QStringLiteral("الف"));
            const qint64 invoice = insert_invoice(c, company, QStringLiteral("A-1"), jdate(1402, 1, 1), 900'000'000);
            // Written before and after the cheques that settle one, so that a cheque settling none is met both ways.
            insert_planned_check(c, company, bank,
                                 {.number = QStringLiteral("no invoice, first"), .amount = 1, .due_date = due, .status = cleared,
                                  .clearance_date = jdate(1403, 6, 5)},
                                 {});
            // Doubling from 1,000 gives every subset of cheques a sum of its own. The two cleared
            // ones make 1,000 + 2,000 = 3,000, the two overdue ones 256,000 + 512,000 = 768,000. A
            // cheque without an invoice is worth 1, so counting it would spoil the round
            // thousands.
            qint64 amount = 1'000;
            for (const Case& k : cases) {
                CheckRow row = k.row;
                row.number = QString::fromLatin1(k.what);
                row.amount = amount;
                if (k.planned) insert_planned_check(c, company, bank, row, {{invoice, amount}});
                else insert_legacy_check(c, invoice, bank, row);
                if (k.set != None) {
                    expected_count[k.set] += 1;
                    expected_amount[k.set] += amount;
                }
                amount *= 2;  // each cheque's part of a sum is its own bit
            }
            insert_planned_check(c, company, bank,
                                 {.number = QStringLiteral("no invoice"), .amount = 1, .due_date = due, .status = cleared,
                                  .clearance_date = jdate(1403, 6, 5)},
                                 {});
            // Open and due before the end, so it would be overdue if it settled an invoice.
            insert_planned_check(c, company, bank, {.number = QStringLiteral("no invoice, open"), .amount = 1, .due_date = due}, {});
            // Twenty more cheques inside the period, added in the second run alone. They tip the
            // balance from 2 of 16 cheques due in the period to 22 of 36, and since they settle no
            // invoice they must not change a figure.
            for (int i = 0; most_due_in_period && i < 20; ++i)
                insert_planned_check(c, company, bank,
                                     {.number = QStringLiteral("no invoice, due %1").arg(i), .amount = 1, .due_date = jdate(1403, 6, 10)},
                                     {});
        }
        const CheckReport r = db->reports().check_report(jdate(1403, 6, 1), jdate(1403, 6, 15));
        // Must list the sets in the order of the enum, which is used as the index below.
        const std::pair<qint64, qint64> figures[None] = {{r.cleared_count, r.cleared_amount},
                                                         {r.returned_count, r.returned_amount},
                                                         {r.overdue_count, r.overdue_amount},
                                                         {r.upcoming_30_count, r.upcoming_30_amount}};
        for (int set = Cleared; set < None; ++set) {
            EXPECT_EQ(figures[set].first, expected_count[set]) << set;
            EXPECT_EQ(figures[set].second, expected_amount[set]) << set;
        }
    }
}

// Cheques due the same day come by company name and number; those alike in
// these (one under an odd text that reads as that day) come planned first,
// then by due-date text in byte order, by state and by id, whatever order
// they were written in and whether few or most of the cheques fall due in
// the period.
TEST(CheckReport, ChequesOfADayComeByCompanyAndNumberAndAlikeOnesInOneOrder)
{
    const QString day = jdate(1403, 6, 10);
    const QString odd_day = QStringLiteral("۱۴۰۳/۰۶/۱0");  // a Latin last digit: before the stored form as bytes
    struct Written {
        bool planned;
        QString due_date;
        const char* status;
        qint64 amount;  // names the cheque
        // A place in the list of companies. The default of company 1 and number "7" makes nine of
        // the cheques alike, so that the later sort keys decide between them.
        int company = 1;
        const char* number = "7";
    };
    const char* const companies[] = {"ب", "الف", "آ"};
    const Written written[] = {
        {false, day, "waiting", 1},      {true, day, "waiting", 2},       {false, odd_day, "waiting", 3},
        {true, day, "delivered", 4},     {true, odd_day, "waiting", 5},   {false, day, "delivered", 6},
        {true, day, "waiting", 7},       {false, day, "waiting", 8},      {true, odd_day, "delivered", 9},
        {true, day, "waiting", 10, 0, "1"}, {false, day, "waiting", 11, 2, "9"}, {true, day, "waiting", 12, 1, "8"},
        {false, day, "waiting", 13, 1, "10"},
    };
    // Cheque 11 leads because its company sorts first, and 10 ends because its company sorts last.
    // Within the middle company, "10" comes before "7" and "7" before "8" as texts. Among the
    // sevens the planned ones lead: odd date 9, 5, then stored form 4, 2, 7; the legacy ones
    // follow as 3, 6, 1, 8. Delivered precedes waiting, and the smaller id settles the rest.
    const qint64 expected[] = {11, 13, 9, 5, 4, 2, 7, 3, 6, 1, 8, 12, 10};
    struct Books {
        const char* what;
        bool most_due_in_period;
        int later;  // cheques due later in the period
    };
    // The same thirteen cheques in three surroundings; the expected order at the front of the list
    // is the same for all.
    for (const Books& books : {Books{"few due in the period", false, 0}, Books{"most due in the period", true, 0},
                               Books{"many due in the period", true, 2100}}) {
        SCOPED_TRACE(books.what);
        const bool most_due_in_period = books.most_due_in_period;
        auto db = shared_store(QStringLiteral("check-report-alike-%1-%2").arg(int(most_due_in_period)).arg(books.later));
        {
            Connection c = db->connect();
            // One transaction for all the inserts. Without it SQLite would commit each of the up
            // to 2,100 cheques separately, and that is slow.
            c.execute(QStringLiteral("BEGIN"));
            const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
            std::vector<std::pair<qint64, qint64>> company_invoice;
            for (const char* name : companies) {
                const qint64 company = insert_company(c, QString::fromUtf8(name));
                company_invoice.push_back({company, insert_invoice(c, company, QStringLiteral("A-1"), jdate(1402, 1, 1), 900'000'000)});
            }
            // The fillers belong to the middle company, the same one that holds most of the
            // cheques under test.
            const auto [company, invoice] = company_invoice[1];
            // Twenty cheques due a year earlier make the thirteen a minority of the books. They
            // must not be listed.
            for (int i = 0; !most_due_in_period && i < 20; ++i)
                insert_planned_check(c, company, bank, {.number = QStringLiteral("%1").arg(i), .amount = 100, .due_date = jdate(1402, 1, 1)},
                                     {{invoice, 100}});
            for (const Written& w : written) {
                const CheckRow row{.number = QString::fromLatin1(w.number), .amount = w.amount, .due_date = w.due_date,
                                   .status = QString::fromLatin1(w.status)};
                const auto [of, paid] = company_invoice[size_t(w.company)];
                if (w.planned) insert_planned_check(c, of, bank, row, {{paid, w.amount}});
                else insert_legacy_check(c, paid, bank, row);
            }
            // Due two days after the cheques under test, so they follow them and leave the first
            // thirteen places unchanged.
            for (int i = 0; i < books.later; ++i)
                insert_planned_check(c, company, bank, {.number = QStringLiteral("%1").arg(i), .amount = 100, .due_date = jdate(1403, 6, 12)},
                                     {{invoice, 100}});
            c.execute(QStringLiteral("COMMIT"));
        }
        const CheckReport r = db->reports().check_report(jdate(1403, 6, 1), jdate(1403, 6, 15));
        // Checked first because the loop reads period_rows by index. The cheques due outside the
        // period are not part of the count.
        ASSERT_EQ(r.period_rows.size(), std::size(expected) + size_t(books.later));
        for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.period_rows[i].check.amount, expected[i]) << i;
    }
}

// A planned cheque lists the numbers of the invoices it settles in invoice
// order, whether each cheque's invoices are read alone or every cheque's in
// one pass (many cheques in the period); one settling none is not listed.
TEST(CheckReport, PlannedChequesListTheirInvoicesInInvoiceOrder)
{
    struct Case {
        const char* number;
        // Given in an order that differs from the one the invoices were written in, so a list in
        // allocation order would fail.
        std::vector<int> invoices;  // places in the invoices written, in the order allocated
        const char* expected;
    };
    // Not in alphabetical order either. The cheque "three" must read Z-9, A-1, M-5: sorting by
    // number would give A-1, M-5, Z-9, and allocation order M-5, Z-9, A-1.
    const char* const written[] = {"Z-9", "A-1", "M-5", "B-2"};
    const Case cases[] = {
        {"three", {2, 0, 1}, "Z-9، A-1، M-5"},
        {"one", {1}, "A-1"},
        {"shares one", {3, 1}, "A-1، B-2"},
        {"none", {}, nullptr},
    };
    for (const int fillers : {0, 2100}) {
        SCOPED_TRACE(fillers);
        auto db = shared_store(QStringLiteral("check-report-invoices-%1").arg(fillers));
        {
            Connection c = db->connect();
            c.execute(QStringLiteral("BEGIN"));
            const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
            const qint64 company = insert_company(c, QStringLiteral("الف"));
            std::vector<qint64> invoices;
            for (const char* number : written)
                invoices.push_back(insert_invoice(c, company, QString::fromLatin1(number), jdate(1402, 1, 1), 900'000'000));
            for (const Case& k : cases) {
                std::vector<std::pair<qint64, qint64>> allocations;
                for (const int i : k.invoices) allocations.push_back({invoices[size_t(i)], 10});
                insert_planned_check(c, company, bank, {.number = QString::fromLatin1(k.number), .amount = 10, .due_date = jdate(1403, 6, 10)},
                                     allocations);
            }
            // The fillers have an invoice of their own, so its number must not turn up in a row
            // under test.
            const qint64 filler = insert_invoice(c, company, QStringLiteral("F"), jdate(1402, 1, 1), 900'000'000);
            for (int i = 0; i < fillers; ++i)
                insert_planned_check(c, company, bank, {.number = QStringLiteral("f%1").arg(i), .amount = 1, .due_date = jdate(1403, 6, 11)},
                                     {{filler, 1}});
            c.execute(QStringLiteral("COMMIT"));
        }
        const CheckReport r = db->reports().check_report(jdate(1403, 6, 1), jdate(1403, 6, 15));
        // One less than the cases, for the cheque that settles no invoice.
        ASSERT_EQ(r.period_rows.size(), std::size(cases) - 1 + size_t(fillers));
        for (const Case& k : cases) {
            const auto row = std::find_if(r.period_rows.begin(), r.period_rows.end(), [&](const CheckReportRow& x) {
                return x.check.check_number == QString::fromLatin1(k.number);
            });
            if (!k.expected) {
                EXPECT_EQ(row, r.period_rows.end()) << k.number;
                continue;
            }
            // ASSERT, because the iterator is dereferenced right after.
            ASSERT_NE(row, r.period_rows.end()) << k.number;
            EXPECT_EQ(row->check.invoice_numbers, QString::fromUtf8(k.expected)) << k.number;
            EXPECT_EQ(row->check.invoice_count, qint64(k.invoices.size())) << k.number;
        }
        // The fillers fall due a day later than the cases, so the last row is one of them and
        // shows that their invoices are read as well.
        if (fillers) {
            EXPECT_EQ(r.period_rows.back().check.invoice_numbers, QStringLiteral("F"));
        }
    }
}

// The cheques of a period as the books are read: few due in it, most, or so
// many that every cheque's invoices are read in one pass.
struct Filling {
    // Shown by SCOPED_TRACE when a check fails, to tell which filling was in use.
    const char* what;
    int outside;  // cheques due before the period
    int later;    // cheques due later in the period
};
// The sums of the two counts differ, 20, 0 and 2,100. Tests rely on this to give each filling's
// store a distinct name.
const Filling FILLINGS[] = {
    {"few due in the period", 20, 0}, {"most due in the period", 0, 0}, {"many due in the period", 0, 2100}};

// Filler cheques of one company and invoice, each settling the invoice.
void insert_fillers(Connection& c, qint64 company, qint64 bank, qint64 invoice, int count, const QString& due)
{
    // Numbering starts again at f0 on each call. The tests call this twice per store, but in each
    // filling at least one of the counts is 0, so no number is repeated.
    for (int i = 0; i < count; ++i)
        insert_planned_check(c, company, bank, {.number = QStringLiteral("f%1").arg(i), .amount = 1, .due_date = due},
                             {{invoice, 1}});
}

// Each row shows its cheque's texts as stored: a due date in an odd form as
// written, the bank of its own plan, numbers in any script; a cheque whose
// odd due date falls (by text) between the period's ends but reads as a day
// after it is not listed.
TEST(CheckReport, RowsShowTheirChequesTextsAsStored)
{
    struct Case {
        const char* number;
        bool planned;
        const char* due_date;
        // Written to the plan for a planned cheque. For a legacy cheque it is just an expectation,
        // since this test writes no bank for one.
        const char* bank;
        std::vector<int> invoices;  // places in the invoices written
        // Numbers in invoice order, not in the order allocated: places 2 and 1 give "F-2" first.
        const char* invoice_numbers;  // none when not listed
    };
    const char* const written_invoices[] = {"فاکتور-۷", "F-2", "فاکتور-۱۲"};
    // The odd dates end in a Latin digit. For D-4 and E-5 the text sorts before the period's end,
    // because a Latin 9 has a lower code than the Persian 5 of the fifteenth, but the date reads
    // as the 19th. Picking rows by text alone would list them.
    const Case cases[] = {
        {"۱۲۳", true, "۱۴۰۳/۰۶/۱۰", "ملت", {0, 1}, "فاکتور-۷، F-2"},
        {"A-1", false, "۱۴۰۳/۰۶/۱0", "ملت", {1}, "F-2"},
        {"B-2", true, "۱۴۰۳/۰۶/۱۱", "صادرات", {0}, "فاکتور-۷"},
        {"C-3", true, "۱۴۰۳/۰۶/۱2", "ملت", {2, 1}, "F-2، فاکتور-۱۲"},
        {"D-4", true, "۱۴۰۳/۰۶/۱9", "ملت", {1}, nullptr},
        {"E-5", false, "۱۴۰۳/۰۶/۱9", "ملت", {0}, nullptr},
    };
    for (const Filling& books : FILLINGS) {
        SCOPED_TRACE(books.what);
        auto db = shared_store(QStringLiteral("check-report-texts-%1").arg(books.outside + books.later));
        {
            Connection c = db->connect();
            c.execute(QStringLiteral("BEGIN"));
            const qint64 bank = insert_account_row(c, QStringLiteral("حساب جاری"));
            const qint64 company = insert_company(c, QStringLiteral("الف"));
            std::vector<qint64> invoices;
            for (const char* number : written_invoices)
                invoices.push_back(insert_invoice(c, company, QString::fromUtf8(number), jdate(1402, 1, 1), 900'000'000));
            // Fillers due before the period go in ahead of the cases and those due later go in
            // after them, so the cheques under test get ids on either side of the fillers'.
            insert_fillers(c, company, bank, invoices[1], books.outside, jdate(1402, 1, 1));
            for (const Case& k : cases) {
                const CheckRow row{.number = QString::fromUtf8(k.number), .amount = 10, .due_date = QString::fromUtf8(k.due_date)};
                // A legacy cheque pays a single invoice, so the first place in the list is the
                // only one used.
                if (!k.planned) {
                    insert_legacy_check(c, invoices[size_t(k.invoices[0])], bank, row);
                    continue;
                }
                std::vector<std::pair<qint64, qint64>> allocations;
                for (const int i : k.invoices) allocations.push_back({invoices[size_t(i)], 5});
                const qint64 id = insert_planned_check(c, company, bank, row, allocations);
                // The bank's name is kept on the plan and not on the cheque, so the plan is found
                // through the id that insert_planned_check returned.
                c.execute(QStringLiteral("UPDATE check_plans SET bank_name = ? WHERE id = (SELECT plan_id FROM planned_checks WHERE id = ?)"),
                          QString::fromUtf8(k.bank), id);
            }
            insert_fillers(c, company, bank, invoices[1], books.later, jdate(1403, 6, 14));
            c.execute(QStringLiteral("COMMIT"));
        }
        const CheckReport r = db->reports().check_report(jdate(1403, 6, 1), jdate(1403, 6, 15));
        // Six cases less the two whose date reads as the 19th.
        EXPECT_EQ(r.period_rows.size(), 4 + size_t(books.later));
        for (const Case& k : cases) {
            SCOPED_TRACE(k.number);
            const auto row = std::find_if(r.period_rows.begin(), r.period_rows.end(), [&](const CheckReportRow& x) {
                return x.check.check_number == QString::fromUtf8(k.number);
            });
            // Without an expected text the cheque must be absent, and there is no row to compare
            // further.
            if (!k.invoice_numbers) {
                EXPECT_EQ(row, r.period_rows.end());
                continue;
            }
            ASSERT_NE(row, r.period_rows.end());
            EXPECT_EQ(row->check.source, k.planned ? QStringLiteral("planned") : QStringLiteral("legacy"));
            // The date comes back as it was written, Latin digit included; reading it as a day
            // must not rewrite the stored text.
            EXPECT_EQ(row->check.due_date, QString::fromUtf8(k.due_date));
            EXPECT_EQ(row->check.bank_name, QString::fromUtf8(k.bank));
            EXPECT_EQ(row->check.invoice_numbers, QString::fromUtf8(k.invoice_numbers));
            EXPECT_EQ(row->check.invoice_count, qint64(k.invoices.size()));
            EXPECT_EQ(row->check.company_name, QStringLiteral("الف"));
            EXPECT_EQ(row->check.account_name, QStringLiteral("حساب جاری"));
        }
    }
}

// Cheques due the same day to the same company come in the order of their
// numbers as texts, whatever script they are in: a character beyond the first
// plane comes before one near its end, though its bytes sort after.
TEST(CheckReport, NumbersOfADayComeInTheirTextsOrderInAnyScript)
{
    const char* const written[] = {"１", "۲", "10", "\U0001D7D9", "9"};
    // As texts, "10" comes before "9" because the first characters decide. The fourth number is
    // held in UTF-16 as the pair D835 DFD9, which is below the FF11 of the last one; in UTF-8 it
    // starts with F0 against EF, so sorting by bytes would swap the two.
    const char* const expected[] = {"10", "9", "۲", "\U0001D7D9", "１"};
    for (const Filling& books : FILLINGS) {
        SCOPED_TRACE(books.what);
        auto db = shared_store(QStringLiteral("check-report-numbers-%1").arg(books.outside + books.later));
        {
            Connection c = db->connect();
            c.execute(QStringLiteral("BEGIN"));
            const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
            const qint64 company = insert_company(c, QStringLiteral("الف"));
            const qint64 invoice = insert_invoice(c, company, QStringLiteral("A-1"), jdate(1402, 1, 1), 900'000'000);
            insert_fillers(c, company, bank, invoice, books.outside, jdate(1402, 1, 1));
            for (const char* number : written)
                insert_planned_check(c, company, bank, {.number = QString::fromUtf8(number), .amount = 10, .due_date = jdate(1403, 6, 10)},
                                     {{invoice, 10}});
            // Due after the numbers under test, so these keep the first five places.
            insert_fillers(c, company, bank, invoice, books.later, jdate(1403, 6, 12));
            c.execute(QStringLiteral("COMMIT"));
        }
        const CheckReport r = db->reports().check_report(jdate(1403, 6, 1), jdate(1403, 6, 15));
        ASSERT_EQ(r.period_rows.size(), std::size(expected) + size_t(books.later));
        for (size_t i = 0; i < std::size(expected); ++i)
            EXPECT_EQ(r.period_rows[i].check.check_number, QString::fromUtf8(expected[i])) << i;
    }
}

// A period of centuries lists its few cheques in day order, those of one day
// by company, as a period of days does.
TEST(CheckReport, ChequesCenturiesApartComeInDayOrder)
{
    struct Written {
        QString due_date;
        int company;
        qint64 amount;  // names the cheque
    };
    const Written written[] = {
        {jdate(1799, 5, 5), 0, 1}, {jdate(1403, 6, 10), 0, 2}, {jdate(1100, 1, 2), 1, 3},
        {jdate(1403, 6, 10), 1, 4}, {jdate(1100, 1, 1), 0, 5},
    };
    // The two days at the start of 1100 give 5 and 3. On 1403/06/10 cheque 4 precedes 2, since its
    // company comes first by name although it was created second. The cheque of 1799 ends the
    // list.
    const qint64 expected[] = {5, 3, 4, 2, 1};
    auto db = shared_store(QStringLiteral("check-report-centuries"));
    {
        Connection c = db->connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        const qint64 companies[] = {insert_company(c, QStringLiteral("ب")), insert_company(c, QStringLiteral("الف"))};
        const qint64 invoice = insert_invoice(c, companies[0], QStringLiteral("A-1"), jdate(1402, 1, 1), 900'000'000);
        for (const Written& w : written)
            insert_planned_check(c, companies[w.company], bank, {.number = QStringLiteral("1"), .amount = w.amount, .due_date = w.due_date},
                                 {{invoice, w.amount}});
    }
    // The period spans seven centuries and holds just five cheques, and its first day is the due
    // date of cheque 5, so the start must be included.
    const CheckReport r = db->reports().check_report(jdate(1100, 1, 1), jdate(1800, 12, 29));
    ASSERT_EQ(r.period_rows.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.period_rows[i].check.amount, expected[i]) << i;
}

// A cheque cleared and returned in the period counts in both sets; a plan's
// cheque settling no invoice in neither, whether few or most cheques fall due in it.
TEST(CheckReport, AChequeClearedAndReturnedInThePeriodCountsInBoth)
{
    // Leaves out the filling with thousands of cheques; the few and the most are enough for these
    // counts.
    for (const Filling& books : {FILLINGS[0], FILLINGS[1]}) {
        SCOPED_TRACE(books.what);
        auto db = shared_store(QStringLiteral("check-report-closed-%1").arg(books.outside));
        {
            Connection c = db->connect();
            const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
            const qint64 company = insert_company(c, QStringLiteral("الف"));
            const qint64 invoice = insert_invoice(c, company, QStringLiteral("A-1"), jdate(1402, 1, 1), 900'000'000);
            insert_fillers(c, company, bank, invoice, books.outside, jdate(1402, 1, 1));
            // The status is "returned", but the clearance date is set as well. Counting by status
            // would miss it among the cleared; the dates decide.
            const CheckRow closed{.number = QStringLiteral("1"), .due_date = jdate(1403, 6, 1), .status = QStringLiteral("returned"),
                                  .clearance_date = jdate(1403, 6, 5), .return_date = jdate(1403, 6, 7)};
            auto with_amount = [&](qint64 amount) {
                CheckRow row = closed;
                row.amount = amount;
                return row;
            };
            // The third cheque settles no invoice. If it counted, both sums would be 7,000 instead
            // of 1,000 + 2,000 = 3,000.
            insert_planned_check(c, company, bank, with_amount(1'000), {{invoice, 1'000}});
            insert_legacy_check(c, invoice, bank, with_amount(2'000));
            insert_planned_check(c, company, bank, with_amount(4'000), {});
        }
        const CheckReport r = db->reports().check_report(jdate(1403, 6, 1), jdate(1403, 6, 15));
        EXPECT_EQ(r.cleared_count, 2);
        EXPECT_EQ(r.cleared_amount, 3'000);
        EXPECT_EQ(r.returned_count, 2);
        EXPECT_EQ(r.returned_amount, 3'000);
    }
}

TEST(CheckReport, NoChequesGiveZerosAndEmptyLists)
{
    auto db = shared_store(QStringLiteral("check-report-empty"));
    // A whole year, up to the 30th of its last month, a day that exists because 1403 is a leap
    // year.
    const CheckReport r = db->reports().check_report(jdate(1403, 1, 1), jdate(1403, 12, 30));
    // Counts cannot be negative, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(r.period_count + r.cleared_count + r.returned_count + r.overdue_count + r.upcoming_30_count, 0);
    EXPECT_TRUE(r.period_rows.empty() && r.company_rows.empty() && r.account_rows.empty() && r.month_rows.empty());
}

}  // namespace
