/*
 * Checks the sales report that a store computes for a period of Jalali dates. The tests write
 * sales, with terminal lines and insurance claims where they matter, then ask the store for a
 * report and compare its totals, best and worst days and row order with figures worked out by
 * hand. Two tests share the books of a fixture; the others open a store under a name of their own,
 * with rows aimed at ties, odd date texts or many operators. One of them flattens whole reports to
 * text, so that the same sales stored in three ways can be compared in full.
 */
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/qstring_printing.h"
#include "support/report_builders.h"
#include "support/store_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Writes the same books before each test. Five sales are stored but three count: one has an
// impossible date and one lies past the period. The figures in both tests are derived from these
// amounts, so a change here moves totals, cash control and row order there.
class SalesReportBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("sales-report"));
        Connection c = db->connect();
        const qint64 terminal = insert_account_row(c, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"), QStringLiteral("bank"));
        // Two shifts on one day.
        const qint64 morning = insert_sale(c, {.date = jdate(1403, 4, 1), .is_shift = true,
                                               .shift_name = QStringLiteral(" صبح "), .operator_name = QStringLiteral("علی"),
                                               .opening_cash = 1'000'000, .cash = 3'000'000, .pos = 2'000'000,
                                               .insurance = 1'000'000, .returns = 200'000, .closing_cash = 3'700'000});
        // This line carries the whole pos amount of the morning sale and names a destination, so
        // the 2,000,000 is reported under terminal and bank together.
        insert_pos_line(c, morning, terminal, bank, 2'000'000);
        // With 400,000 of the 1,000,000 already received, the insurer row must show 600,000
        // remaining.
        insert_claim(c, morning, QStringLiteral("تأمین"), 1'000'000, QString(), 400'000);
        // A record from before terminal lines: its terminal is its pos account.
        insert_sale(c, {.date = jdate(1403, 4, 1), .is_shift = true, .shift_name = QStringLiteral("عصر"),
                        .operator_name = QStringLiteral("رضا"), .pos = 200'000, .closing_cash = 50'000,
                        .pos_account_id = terminal});
        // A whole day without a count: its expected cash is all short.
        insert_sale(c, {.date = jdate(1403, 4, 2), .cash = 4'000'003, .discounts = 100'000});
        // As text this date lies between the two ends of the period, so a range check on the text
        // alone would let the 999 into the totals.
        insert_sale(c, {.date = QStringLiteral("۱۴۰۳/۰۴/۳۲"), .cash = 999});  // no such day
        insert_sale(c, {.date = jdate(1403, 6, 1), .cash = 5});                 // after the period
    }

    // The period opens on the day of the two shifts, which must count, and closes one day before
    // the sale of 5, which must not.
    SalesReport report() const { return db->reports().sales_report(jdate(1403, 4, 1), jdate(1403, 5, 31)); }

    // Keeps the store alive for the whole test; the connection that filled it is gone once SetUp
    // returns.
    std::shared_ptr<Database> db;
};

TEST_F(SalesReportBooks, TotalsAndCashControl)
{
    const SalesReport r = report();
    // 3,000,000 from the morning plus 4,000,003 from the second day; the evening shift took no
    // cash.
    EXPECT_EQ(r.cash_sales, 7'000'003);
    EXPECT_EQ(r.pos_sales, 2'200'000);
    EXPECT_EQ(r.insurance_sales, 1'000'000);
    EXPECT_EQ(r.returns, 200'000);
    EXPECT_EQ(r.discounts, 100'000);
    // 7,000,003 + 2,200,000 + 1,000,000 less 200,000 of returns.
    EXPECT_EQ(r.net_sales, 10'000'003);  // discounts are not subtracted
    EXPECT_EQ(r.record_count, 3);
    EXPECT_EQ(r.shift_record_count, 2);
    EXPECT_EQ(r.day_count, 2);
    // The divisor is the two days that have sales, not the 62 days of the period.
    EXPECT_EQ(r.daily_average, 5'000'002);  // 5,000,001.5 half to even
    // A difference is counted cash less expected cash: -100,000 in the morning, +50,000 in the
    // evening, where none was expected, and -4,000,003 on the second day. Shortage and excess are
    // summed per record, not per day; netting the first day beforehand would leave no excess at
    // all.
    EXPECT_EQ(r.cash_difference, -4'050'003);
    EXPECT_EQ(r.cash_shortage, 4'100'003);
    EXPECT_EQ(r.cash_excess, 50'000);
    // Days come newest first, so index 1 is the first day of the period.
    const SaleRecord& morning = r.daily_rows[1].records[0];
    EXPECT_EQ(morning.expected_cash, 3'800'000);  // opening + cash − returns
    EXPECT_EQ(morning.cash_difference, -100'000);
    // Stops the test before the arrows below would read a day that is absent.
    ASSERT_TRUE(r.best_day && r.worst_day);
    EXPECT_EQ(r.best_day->date, jdate(1403, 4, 1));
    // Both shifts count towards one day: 5,800,000 + 200,000, ahead of 4,000,003 on the other.
    EXPECT_EQ(r.best_day->net, 6'000'000);
    EXPECT_EQ(r.worst_day->date, jdate(1403, 4, 2));
}

TEST_F(SalesReportBooks, DayShiftTerminalInsurerAndMonthRows)
{
    const SalesReport r = report();
    ASSERT_EQ(r.daily_rows.size(), 2u);
    EXPECT_EQ(r.daily_rows[0].date, jdate(1403, 4, 2));
    EXPECT_EQ(r.daily_rows[1].shift_count, 2);

    ASSERT_EQ(r.shift_rows.size(), 3u);
    // The rows run from the highest net down: 5,800,000, then 4,000,003 without a shift, then
    // 200,000. The name was stored with spaces around it and is reported trimmed.
    EXPECT_EQ(r.shift_rows[0].name, QStringLiteral("صبح"));
    EXPECT_EQ(r.shift_rows[0].operator_names, QStringLiteral("علی"));
    EXPECT_EQ(r.shift_rows[0].net, 5'800'000);
    // A sale outside any shift gets a row under a fixed label, with a dash in place of the missing
    // operator.
    EXPECT_EQ(r.shift_rows[1].name, QStringLiteral("فروش روزانه بدون شیفت"));
    EXPECT_EQ(r.shift_rows[1].operator_names, QStringLiteral("—"));
    EXPECT_EQ(r.shift_rows[2].name, QStringLiteral("عصر"));

    ASSERT_EQ(r.pos_rows.size(), 2u);
    // The name joins terminal and destination, so one terminal has two rows here: the money sent
    // to the bank, and the old record that names no destination.
    EXPECT_EQ(r.pos_rows[0].name, QStringLiteral("کارتخوان ← بانک"));
    EXPECT_EQ(r.pos_rows[0].amount, 2'000'000);
    EXPECT_EQ(r.pos_rows[1].name, QStringLiteral("کارتخوان"));
    EXPECT_EQ(r.pos_rows[1].amount, 200'000);
    ASSERT_EQ(r.pos_daily_rows.size(), 2u);
    // Both rows are of the same day, so the destination name decides, last first: the label for
    // old records sorts after the bank.
    EXPECT_EQ(r.pos_daily_rows[0].destination_account_name, QStringLiteral("ثبت قدیمی"));
    EXPECT_EQ(r.pos_daily_rows[0].shift_names, QStringLiteral("عصر"));
    EXPECT_EQ(r.pos_daily_rows[1].destination_account_name, QStringLiteral("بانک"));
    EXPECT_EQ(r.pos_daily_rows[1].date_key, (LocalDateKey{1403, 4, 1}));

    ASSERT_EQ(r.insurer_rows.size(), 1u);
    EXPECT_EQ(r.insurer_rows[0].received, 400'000);
    EXPECT_EQ(r.insurer_rows[0].remaining, 600'000);

    // The period spans two months, but the fifth has no sales and so gets no row.
    ASSERT_EQ(r.month_rows.size(), 1u);
    EXPECT_EQ(r.month_rows[0].month, QStringLiteral("۱۴۰۳/۰۴"));
    EXPECT_EQ(r.month_rows[0].day_count, 2);
    EXPECT_EQ(r.month_rows[0].daily_average, 5'000'002);
}

TEST(SalesReport, EqualDaysMakeTheLaterOneBestAndWorstAndEmptyPeriodsGiveNone)
{
    auto db = shared_store(QStringLiteral("sales-report-ties"));
    {
        Connection c = db->connect();
        insert_sale(c, {.date = jdate(1403, 4, 1), .cash = 500});
        insert_sale(c, {.date = jdate(1403, 4, 2), .cash = 500});
    }
    // Both days net 500, so the date alone breaks the tie, in favour of the later one for both
    // places.
    const SalesReport r = db->reports().sales_report(jdate(1403, 4, 1), jdate(1403, 4, 2));
    EXPECT_EQ(r.best_day->date, jdate(1403, 4, 2));
    EXPECT_EQ(r.worst_day->date, jdate(1403, 4, 2));
    const SalesReport empty = db->reports().sales_report(jdate(1403, 5, 1), jdate(1403, 5, 2));
    EXPECT_EQ(empty.net_sales, 0);
    // No day has sales, so the average must come out as 0 without a division by the day count.
    EXPECT_EQ(empty.daily_average, 0);
    EXPECT_FALSE(empty.best_day || empty.worst_day);
    EXPECT_TRUE(empty.daily_rows.empty() && empty.shift_rows.empty() && empty.month_rows.empty());
}

// The report in full, one line a row, so that two reports compare as one text.
QString report_text(const SalesReport& r)
{
    auto n = [](qint64 v) { return QString::number(v); };
    // The totals are joined into one string first, so the list starts with a single line.
    QStringList lines{QStringList{n(r.cash_sales), n(r.pos_sales), n(r.insurance_sales), n(r.discounts), n(r.returns),
                                  n(r.net_sales), n(r.day_count), n(r.record_count), n(r.shift_record_count),
                                  n(r.daily_average), n(r.cash_difference), n(r.cash_shortage), n(r.cash_excess)}
                          .join(QLatin1Char(' '))};
    // Best and worst day go in front of the daily rows, as pointers into the report, which
    // outlives this list. A missing one adds no line, so its absence shows in the text too.
    std::vector<const SalesDayRow*> days;
    if (r.best_day) days.push_back(&*r.best_day);
    if (r.worst_day) days.push_back(&*r.worst_day);
    for (const SalesDayRow& d : r.daily_rows) days.push_back(&d);
    for (const SalesDayRow* d : days) {
        QStringList f{QStringLiteral("day"), d->date, n(d->cash), n(d->pos), n(d->insurance), n(d->discounts),
                      n(d->returns), n(d->net), n(d->cash_difference), n(d->shift_count)};
        // Records are appended to the line of their day in report order, so a sale that moves to
        // another day or position changes the text.
        for (const SaleRecord& s : d->records)
            f << n(s.sale.is_shift) << s.sale.shift_name << s.sale.operator_name << s.sale.start_time << s.sale.end_time
              << n(s.sale.cash_sales) << n(s.sale.pos_sales) << n(s.sale.insurance_sales) << n(s.sale.closing_cash)
              << n(s.net_sales) << n(s.expected_cash) << n(s.cash_difference);
        lines << f.join(QLatin1Char('|'));
    }
    for (const SalesShiftRow& s : r.shift_rows)
        lines << QStringList{s.name, n(s.record_count), n(s.cash), n(s.pos), n(s.insurance), n(s.net),
                             n(s.cash_difference), s.operator_names, n(s.average)}
                     .join(QLatin1Char('|'));
    for (const CountAmountRow& p : r.pos_rows) lines << QStringList{p.name, n(p.count), n(p.amount)}.join(QLatin1Char('|'));
    for (const TerminalDayRow& t : r.pos_daily_rows)
        lines << QStringList{t.date, t.terminal_name, t.destination_account_name, n(t.count), n(t.amount),
                             n(t.date_key.year), n(t.date_key.month), n(t.date_key.day), t.shift_names, t.operator_names}
                     .join(QLatin1Char('|'));
    for (const SalesInsurerRow& i : r.insurer_rows)
        lines << QStringList{i.name, n(i.count), n(i.amount), n(i.received), n(i.remaining)}.join(QLatin1Char('|'));
    for (const SalesMonthRow& m : r.month_rows)
        lines << QStringList{m.month, n(m.day_count), n(m.cash), n(m.pos), n(m.insurance), n(m.net), n(m.daily_average)}
                     .join(QLatin1Char('|'));
    return lines.join(QLatin1Char('\n'));
}

// Sales of one period whose texts are in order and in the period's range, some
// odd: "۱۴۰۳/۰۴/10" reads as the tenth and sorts before the first, a trailing
// space reads as its day, "۱۴۰۳/۰۴/۳۲" as none. Some have no terminal lines
// (their terminal is their pos account, two without a row), and a line and a
// claim belong to no sale. Returns a terminal and a bank.
std::pair<qint64, qint64> add_period_sales(Connection& c, bool old_record_entered_late)
{
    const qint64 one = insert_account_row(c, QStringLiteral("کارتخوان الف"), QStringLiteral("pos"));
    const qint64 two = insert_account_row(c, QStringLiteral("کارتخوان ب"), QStringLiteral("pos"));
    const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
    qint64 sale = insert_sale(c, {.date = jdate(1403, 3, 15), .cash = 1'000, .pos = 500, .insurance = 200});
    insert_pos_line(c, sale, one, bank, 500);
    insert_claim(c, sale, QStringLiteral("تأمین"), 200, QString(), 50);
    sale = insert_sale(c, {.date = QString::fromUtf8("۱۴۰۳/۰۴/10"), .is_shift = true,
                           .shift_name = QStringLiteral(" صبح "), .operator_name = QStringLiteral("علی"), .pos = 300});
    insert_pos_line(c, sale, two, bank, 300);
    // Accounts 98 and 99 have no row, so both get the same unknown name. They stay two rows in the
    // list by day, while the overall list adds them up to 800.
    insert_sale(c, {.date = jdate(1403, 4, 1), .pos = 700, .pos_account_id = 98});
    insert_sale(c, {.date = jdate(1403, 4, 1), .pos = 100, .pos_account_id = 99});
    // Its text sorts before the next one's, of the same day.
    auto old_record = [&] {
        insert_sale(c, {.date = jdate(1403, 4, 2), .is_shift = true, .shift_name = QStringLiteral("عصر"),
                        .operator_name = QStringLiteral("رضا"), .pos = 400, .pos_account_id = one});
    };
    // Stored here, the record gets an id in step with the date texts. Stored at the end, its id is
    // higher than those of sales with later dates, although the sales themselves are the same.
    if (!old_record_entered_late) old_record();
    sale = insert_sale(c, {.date = jdate(1403, 4, 2) + QLatin1Char(' '), .is_shift = true, .shift_name = QStringLiteral("صبح"),
                           .operator_name = QStringLiteral(" مریم "), .pos = 300, .closing_cash = 70});
    // A line without a destination is grouped with the old records of its terminal: 250 here and
    // 400 from the old record make 650 for the day.
    insert_pos_line(c, sale, one, std::nullopt, 250);
    insert_pos_line(c, sale, two, bank, 50);
    sale = insert_sale(c, {.date = jdate(1403, 4, 10), .cash = 40, .pos = 100, .returns = 15});
    insert_pos_line(c, sale, two, bank, 80);
    insert_pos_line(c, sale, one, bank, 20);
    sale = insert_sale(c, {.date = QStringLiteral("۱۴۰۳/۰۴/۳۲"), .cash = 999, .pos = 999, .insurance = 999});
    insert_pos_line(c, sale, one, bank, 999);
    insert_claim(c, sale, QStringLiteral("تأمین"), 999);
    // A real shift that bears the label given to sales without a shift.
    insert_sale(c, {.date = jdate(1403, 5, 20), .is_shift = true, .shift_name = QStringLiteral("فروش روزانه بدون شیفت"),
                    .cash = 10});
    if (old_record_entered_late) old_record();
    c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    insert_pos_line(c, 9'999, one, bank, 5);
    insert_claim(c, 9'999, QStringLiteral("تأمین"), 5);
    c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    return {one, bank};
}

// A period that holds every sale reads them, their lines and claims in stored
// order, and by the date index otherwise (and when ids do not follow the
// date texts): the same report on the same sales.
TEST(SalesReport, EveryReadGivesTheReportOfTheIndexedOne)
{
    const QString from = jdate(1403, 3, 1), to = jdate(1403, 5, 31);
    auto report_of = [&](const QString& name, bool old_record_entered_late, bool sales_around) {
        // Each caller passes a different name, which keeps the three sets of sales apart.
        auto db = shared_store(name);
        {
            Connection c = db->connect();
            const auto [terminal, bank] = add_period_sales(c, old_record_entered_late);
            if (sales_around) {
                // These are the days right before and right after the period. They make it hold
                // fewer than all the stored sales, and their amounts and second insurer would show
                // in the text if they were let in.
                for (const QString& date : {jdate(1403, 2, 31), jdate(1403, 6, 1)}) {
                    const qint64 sale = insert_sale(c, {.date = date, .cash = 7, .pos = 7});
                    insert_pos_line(c, sale, terminal, bank, 7);
                    insert_claim(c, sale, QStringLiteral("سلامت"), 7);
                }
            }
        }
        return db->reports().sales_report(from, to);
    };
    const SalesReport stored = report_of(QStringLiteral("sales-every-stored"), false, false);
    const SalesReport late = report_of(QStringLiteral("sales-every-late"), true, false);
    const SalesReport indexed = report_of(QStringLiteral("sales-every-indexed"), false, true);
    EXPECT_EQ(report_text(stored), report_text(indexed));
    EXPECT_EQ(report_text(late), report_text(indexed));

    const SalesReport& r = stored;
    // Of the nine sales stored, eight have a readable date, and they fall on five days.
    ASSERT_EQ(r.daily_rows.size(), 5u);
    EXPECT_EQ(r.daily_rows[1].date, QString::fromUtf8("۱۴۰۳/۰۴/10"));  // the first text of the tenth
    EXPECT_EQ(r.daily_rows[1].records.size(), 2u);
    EXPECT_EQ(r.daily_rows[2].date, jdate(1403, 4, 2));
    EXPECT_EQ(r.record_count, 8);

    // Newest first; by terminal and destination name, last first; where
    // those tie, by the terminal's id. The texts are those of the first line.
    struct Expected {
        QString date, terminal, destination;
        qint64 count, amount;
        QString shifts, operators;
    };
    const QString none = QStringLiteral("—"), old = QStringLiteral("ثبت قدیمی"), bank = QStringLiteral("بانک");
    const QString one = QStringLiteral("کارتخوان الف"), two = QStringLiteral("کارتخوان ب");
    const QString unknown = QStringLiteral("کارتخوان نامشخص");
    // In the first row, 300 and 80 come from two sales of the tenth, while date, shift and
    // operator are those of the first. The two unknown terminals tie on both names, so 98 precedes
    // 99.
    const Expected expected[] = {
        {QString::fromUtf8("۱۴۰۳/۰۴/10"), two, bank, 2, 380, QStringLiteral("صبح"), QStringLiteral("علی")},
        {jdate(1403, 4, 10), one, bank, 1, 20, none, none},
        {jdate(1403, 4, 2) + QLatin1Char(' '), two, bank, 1, 50, QStringLiteral("صبح"), QStringLiteral("مریم")},
        {jdate(1403, 4, 2), one, old, 2, 650, QStringLiteral("صبح، عصر"), QStringLiteral("رضا، مریم")},
        {jdate(1403, 4, 1), unknown, old, 1, 700, none, none},
        {jdate(1403, 4, 1), unknown, old, 1, 100, none, none},
        {jdate(1403, 3, 15), one, bank, 1, 500, none, none},
    };
    ASSERT_EQ(r.pos_daily_rows.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TerminalDayRow& t = r.pos_daily_rows[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(t.date, e.date);
        EXPECT_EQ(t.terminal_name, e.terminal);
        EXPECT_EQ(t.destination_account_name, e.destination);
        EXPECT_EQ(t.count, e.count);
        EXPECT_EQ(t.amount, e.amount);
        EXPECT_EQ(t.shift_names, e.shifts);
        EXPECT_EQ(t.operator_names, e.operators);
    }
    ASSERT_EQ(r.pos_rows.size(), 4u);
    // The overall rows run from the largest amount down: 800, 650, 520, then 430 for the second
    // terminal. The 520 is 500 + 20, without the 999 of the impossible day or the 5 of the line
    // that has no sale.
    EXPECT_EQ(r.pos_rows[0].name, unknown);
    EXPECT_EQ(r.pos_rows[0].amount, 800);
    EXPECT_EQ(r.pos_rows[1].name, one);  // the old record and the line without a destination
    EXPECT_EQ(r.pos_rows[1].count, 2);
    EXPECT_EQ(r.pos_rows[2].amount, 520);
    ASSERT_EQ(r.insurer_rows.size(), 1u);
    // The claims of 999 and 5 name the same insurer and must stay out; 50 received of 200 leaves
    // 150.
    EXPECT_EQ(r.insurer_rows[0].amount, 200);
    EXPECT_EQ(r.insurer_rows[0].remaining, 150);
}

// More operators on a day than the report keeps as bits: the lists of the
// terminal day and the shift still hold each name once, in name order.
TEST(SalesReport, ManyOperatorsOfADayAreListedOnceInNameOrder)
{
    auto db = shared_store(QStringLiteral("sales-report-operators"));
    QStringList names;
    {
        Connection c = db->connect();
        const qint64 terminal = insert_account_row(c, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک"));
        for (int i = 0; i < 150; ++i) {
            // 37 and 75 share no factor, so 75 steps reach each number once in scattered order (0,
            // 37, 74, 36) and 150 steps reach each twice. Insertion order therefore cannot pass
            // for name order.
            const QString name = QStringLiteral("کاربر %1").arg((i * 37) % 75);
            const qint64 sale = insert_sale(c, {.date = jdate(1403, 4, 1), .is_shift = true, .shift_name = QStringLiteral("صبح"),
                                                .operator_name = QLatin1Char(' ') + name, .pos = 10});
            insert_pos_line(c, sale, terminal, bank, 10);
            if (!names.contains(name)) names << name;
        }
    }
    // The order is that of text, not of numbers: 10 comes before 2.
    std::sort(names.begin(), names.end());
    const QString expected = names.join(QStringLiteral("، "));
    const SalesReport r = db->reports().sales_report(jdate(1403, 4, 1), jdate(1403, 4, 1));
    ASSERT_EQ(names.size(), 75);
    ASSERT_EQ(r.pos_daily_rows.size(), 1u);
    EXPECT_EQ(r.pos_daily_rows[0].operator_names, expected);
    EXPECT_EQ(r.pos_daily_rows[0].count, 150);
    ASSERT_EQ(r.shift_rows.size(), 1u);
    EXPECT_EQ(r.shift_rows[0].operator_names, expected);
}

}  // namespace
