// The dashboard reads only the days it shows; what it reads for them must be
// exactly what the whole-book rule gives on those days.

#include "app/core/local_dates.h"
#include "app/domain/dashboard_rules.h"
#include "app/infrastructure/dashboard/dashboard_store.h"
#include "app/infrastructure/repositories/dashboard_agenda_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Read once, before the tests run, so the offsets in all of them count from the same day.
const LocalDateKey DASHBOARD_WINDOW_TODAY = today_local_key();

// A negative offset gives a day in the past.
QString day_from_today(qint64 offset) { return local_key_text(add_days_key(DASHBOARD_WINDOW_TODAY, offset)); }

// Flattens the rows whose day offset lies from first to last, both included, into one line of
// seven fields each. Comparing two such lists checks content and order together, and a failure
// prints readable rows. A span of -100000 to 100000 is wide enough to cut nothing in these tests.
QStringList described(const std::vector<DashboardDueRow>& rows, qint64 first, qint64 last)
{
    QStringList out;
    for (const DashboardDueRow& r : rows)
        if (first <= r.days && r.days <= last)
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                       .arg(r.event_key, r.event_kind, r.title, r.subtitle, r.date)
                       .arg(r.amount)
                       .arg(r.days);
    return out;
}

// The tests compare limited reads of the store with full reads of the same rows, so the full read
// is the yardstick and most expected rows need not be written out by hand.
class DashboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("dashboard-window"));
        c = std::make_unique<Connection>(db->connect());
        bank = insert_account_row(*c, QStringLiteral("بانک ملت"));
        company = insert_company(*c, QStringLiteral("پخش البرز"));
    }

    // The whole-book rule: every open invoice and cheque, every event.
    std::pair<std::vector<DashboardDueRow>, std::vector<DashboardDueRow>> whole_book() const
    {
        const DashboardStore& store = db->dashboard();
        // No date limits apply here. The due rows come first because the calendar is built from
        // them together with the full agenda.
        std::vector<DashboardDueRow> due = build_due_rows(store.unsettled_invoices(), store.uncleared_checks(), DASHBOARD_WINDOW_TODAY);
        std::vector<DashboardDueRow> calendar = build_calendar_rows(due, DashboardAgendaRepository(db).list_events(), DASHBOARD_WINDOW_TODAY);
        return {due, calendar};
    }

    std::shared_ptr<Database> db;
    std::unique_ptr<Connection> c;
    qint64 bank = 0;
    qint64 company = 0;
};

}  // namespace

// Rows lie on both sides of the window's edges. Issue offset plus term gives the due offset: F-1
// is at -20 + 30 = 10, F-4 at -200 + 205 = 5 and F-6 at -5 + 5 = 0, all inside; F-2 at -40 + 10 =
// -30 and F-3 at 5 + 30 = 35 are outside. The expected ten calendar rows hold only while
// DUE_HORIZON_DAYS is at least 10 and below 34, the offset of the second instalment.
TEST_F(DashboardWindowTest, TheWindowHoldsExactlyTheWholeBookRowsOfItsDays)
{
    const qint64 in_term = insert_invoice(*c, company, QStringLiteral("F-1"), day_from_today(-20), 5'000'000, 30);
    insert_invoice(*c, company, QStringLiteral("F-2"), day_from_today(-40), 1'000'000, 10);  // fell due a month ago
    insert_invoice(*c, company, QStringLiteral("F-3"), day_from_today(5), 2'000'000, 30);    // due after the window
    insert_invoice(*c, company, QStringLiteral("F-4"), day_from_today(-200), 3'000'000, 205);  // the longest term
    insert_invoice(*c, company, QStringLiteral("F-5"), day_from_today(2), 4'000'000);          // no term
    const qint64 today_due = insert_invoice(*c, company, QStringLiteral("F-6"), day_from_today(-5), 6'000'000, 5);
    insert_invoice_payment(*c, today_due, 1'500'000, 0, day_from_today(-1));
    const qint64 settled = insert_invoice(*c, company, QStringLiteral("F-7"), day_from_today(-20), 700'000, 30);
    // Settled by status alone, with no payment recorded; that is enough to drop it from both the
    // rows and the debt.
    c->execute(QStringLiteral("UPDATE purchase_invoices SET status = 'settled' WHERE id = ?"), settled);
    // Cheques 10, 11 and 15 show up in the window. Returned 12 and cleared 13 fall on days inside
    // it but are not among the ten calendar rows, and 14 is due at day 40, beyond it. Only the
    // cleared one lowers F-1's remainder.
    for (const auto& [number, offset, status] :
         std::vector<std::tuple<QString, int, QString>>{{"10", 3, "waiting"},   {"11", 1, "delivered"},
                                                        {"12", 2, "returned"},  {"13", 4, "cleared"},
                                                        {"14", 40, "waiting"},  {"15", 3, "waiting"}})
        insert_legacy_check(*c, in_term, bank, {.number = number, .amount = 400'000, .due_date = day_from_today(offset), .status = status});
    // Without a readable due date the cheque belongs to no day, so it is not among the expected
    // rows.
    insert_legacy_check(*c, in_term, bank, {.number = QStringLiteral("16"), .amount = 1, .due_date = QStringLiteral("خراب")});
    // Although allocated to F-1, this cheque is not cleared: it adds a calendar row of its own and
    // leaves the invoice's remainder as it was.
    insert_planned_check(*c, company, bank, {.number = QStringLiteral("20"), .amount = 900'000, .due_date = day_from_today(3)},
                         {{in_term, 900'000}});
    const qint64 loan = insert_loan(*c, QStringLiteral("بانک ملی"), day_from_today(-60), 3'000'000, 0, bank);
    insert_installment(*c, loan, 1, day_from_today(4), 1'000'000, 50'000);
    insert_installment(*c, loan, 2, day_from_today(34), 1'000'000, 50'000);
    const qint64 sale = insert_sale(*c, {.date = day_from_today(-10), .insurance = 900'000});
    insert_claim(*c, sale, QStringLiteral("تأمین اجتماعی"), 900'000, day_from_today(6));
    insert_claim(*c, sale, QStringLiteral("سلامت"), 500'000, day_from_today(6), 500'000);
    insert_recurring(*c, bank, QStringLiteral("اجاره"), 8'000'000, day_from_today(7));
    insert_recurring(*c, bank, QStringLiteral("آب"), 100'000, day_from_today(7), false);
    insert_recurring(*c, bank, QStringLiteral("برق"), 200'000, day_from_today(60));

    const auto [due, calendar] = whole_book();
    const DashboardSnapshot shot = DashboardAgendaRepository(db).snapshot();
    // The window's bounds become day offsets from today, so the full lists can be cut to the same
    // days. The start may lie before today, hence it is read from the snapshot.
    const qint64 first = days_between_keys(DASHBOARD_WINDOW_TODAY, local_date_key(shot.window.from));
    const qint64 last = days_between_keys(DASHBOARD_WINDOW_TODAY, local_date_key(shot.window.until));
    EXPECT_LE(first, 0);
    EXPECT_EQ(last, DUE_HORIZON_DAYS);

    const std::vector<DashboardDueRow> window_due = build_due_rows(shot.window.invoices, shot.window.checks, DASHBOARD_WINDOW_TODAY);
    const std::vector<DashboardDueRow> window_calendar = build_calendar_rows(window_due, shot.window.events, DASHBOARD_WINDOW_TODAY);
    // The window side is left uncut, so a row read from outside the window would show up as a
    // difference.
    EXPECT_EQ(described(window_due, -100000, 100000), described(due, first, last));
    EXPECT_EQ(described(window_calendar, -100000, 100000), described(calendar, first, last));
    EXPECT_EQ(window_calendar.size(), 10u);  // F-1, F-4, F-6, cheques 10, 11, 15, 20, loan, claim, rent
    // F-2, thirty days overdue, lies before the window, so both sides are cut at -1; no other due
    // row is overdue.
    for (int period : {7, DUE_HORIZON_DAYS})
        EXPECT_EQ(described(filtered_due_rows(window_due, period), -1, period),
                  described(filtered_due_rows(due, period), -1, period));
    EXPECT_EQ(near_check_count(shot.window.checks, DASHBOARD_WINDOW_TODAY), near_check_count(db->dashboard().uncleared_checks(), DASHBOARD_WINDOW_TODAY));

    qint64 owed = 0;
    for (const DashboardInvoice& invoice : db->dashboard().unsettled_invoices()) owed += invoice.remaining_amount;
    // The debt is not limited to the window: F-2, F-3 and F-5 have no row in it but are still
    // owed. The total is 19,100,000.
    EXPECT_EQ(shot.purchase_debt, owed);
    // F-1 less its cleared cheque, F-2 to F-5 whole, F-6 less its payment; F-7 is settled.
    EXPECT_EQ(shot.purchase_debt, 4'600'000 + 1'000'000 + 2'000'000 + 3'000'000 + 4'000'000 + 4'500'000);

    // A later week is read by itself, again as the whole book has it.
    const QDate later = calendar_week_start(key_to_date(add_days_key(DASHBOARD_WINDOW_TODAY, 35)));
    // F-3 falls due at day 35, the day this week is chosen around, so it is included whatever
    // weekday today is. Instalment 2 at day 34 and cheque 14 at day 40 fall in or out depending on
    // the weekday, so the other rows are compared with the whole book instead of being listed.
    const DashboardWindow week = DashboardAgendaRepository(db).window(later, later.addDays(6));
    const std::vector<DashboardDueRow> week_due = build_due_rows(week.invoices, week.checks, DASHBOARD_WINDOW_TODAY);
    const qint64 week_first = key_to_date(DASHBOARD_WINDOW_TODAY).daysTo(later);
    const QStringList week_rows = described(build_calendar_rows(week_due, week.events, DASHBOARD_WINDOW_TODAY), -100000, 100000);
    EXPECT_EQ(week_rows, described(calendar, week_first, week_first + 6));
    EXPECT_TRUE(week_rows.join(QLatin1Char('\n')).contains(QStringLiteral("شماره F-3")));
}

// Seven dates are stored, today's two sales sharing one entry. The span covers the current year
// and the four before it, so the sales in year - 5 and year + 1 drop out: 7 - 2 = 5. The sale on
// 12/29 of the current year stays in even when that day is still to come.
TEST_F(DashboardWindowTest, TheChartReadsOnlyTheYearsItCanShowAndDrawsTheSameSeries)
{
    for (const QString& date : {day_from_today(0), day_from_today(-13), day_from_today(-400), jdate(DASHBOARD_WINDOW_TODAY.year - 4, 1, 1), jdate(DASHBOARD_WINDOW_TODAY.year - 5, 12, 29),
                                jdate(DASHBOARD_WINDOW_TODAY.year, 12, 29), jdate(DASHBOARD_WINDOW_TODAY.year + 1, 1, 1)})
        insert_sale(*c, {.date = date, .cash = 1'000'000, .discounts = 100'000});
    insert_sale(*c, {.date = day_from_today(0), .is_shift = true, .shift_name = QStringLiteral("عصر"), .pos = 300'000,
                     .returns = 500'000});  // a shift whose returns exceed its takings adds nothing

    const auto [from, until] = chart_date_span(DASHBOARD_WINDOW_TODAY);
    const auto shown = db->dashboard().sale_days(from, until);
    const auto every = db->dashboard().sale_days(QString(), QStringLiteral("۹۹۹۹"));
    EXPECT_EQ(every.size(), 7u);
    EXPECT_EQ(shown.size(), 5u);
    for (const char* name : {"daily", "monthly", "yearly"}) {
        const QString mode = QString::fromLatin1(name);
        const ChartSeries a = sales_chart_series(shown, mode, DASHBOARD_WINDOW_TODAY);
        const ChartSeries b = sales_chart_series(every, mode, DASHBOARD_WINDOW_TODAY);
        EXPECT_EQ(a.labels, b.labels) << name;
        EXPECT_EQ(a.values, b.values) << name;
        // Two empty series would be equal as well; a positive total rules that out.
        EXPECT_GT(series_total(a), 0) << name;
    }
}

// Draws the chart from what the snapshot carries, days for the last two weeks and one summed row
// per month for the five years, and expects the same series as from every stored day.
TEST_F(DashboardWindowTest, TheChartMonthsSummedInTheStoreDrawWhatTheirDaysDraw)
{
    struct Sale {
        QString date;
        qint64 cash;
        qint64 returns;
    };
    // The dates sit on borders: 13 and 14 days back, the 1st and 31st of month 1, the last day of
    // month 6 next to the first of month 7, and the years just outside the span. The two sales of
    // month 1 add 300,000 + (500,000 - 100,000) = 700,000 to that month.
    const std::vector<Sale> sales = {
        {day_from_today(0), 1'000'000, 0},          {day_from_today(0), 200'000, 900'000},  // a shift below zero adds nothing
        {day_from_today(-13), 2'000'000, 0},        {day_from_today(-14), 4'000'000, 0},    // the daily chart's first day_from_today and the one before
        {jdate(DASHBOARD_WINDOW_TODAY.year, 1, 1), 300'000, 0},      {jdate(DASHBOARD_WINDOW_TODAY.year, 1, 31), 500'000, 100'000},
        {jdate(DASHBOARD_WINDOW_TODAY.year, 12, 29), 700'000, 0},    {jdate(DASHBOARD_WINDOW_TODAY.year - 2, 6, 31), 800'000, 0},
        {jdate(DASHBOARD_WINDOW_TODAY.year - 2, 7, 1), 900'000, 0},  {jdate(DASHBOARD_WINDOW_TODAY.year - 4, 1, 1), 1'100'000, 0},
        {jdate(DASHBOARD_WINDOW_TODAY.year - 5, 12, 29), 1'300'000, 0},  {jdate(DASHBOARD_WINDOW_TODAY.year + 1, 1, 1), 1'700'000, 0}};
    for (const Sale& s : sales) insert_sale(*c, {.date = s.date, .cash = s.cash, .returns = s.returns});

    const DashboardSnapshot shot = DashboardAgendaRepository(db).snapshot();
    const auto every = db->dashboard().sale_days(QString(), QStringLiteral("۹۹۹۹"));
    for (const char* name : {"daily", "monthly", "yearly"}) {
        const QString mode = QString::fromLatin1(name);
        const ChartSeries shown = sales_chart_series(shot.sale_days, shot.sale_months, mode, DASHBOARD_WINDOW_TODAY);
        const ChartSeries whole = sales_chart_series(every, mode, DASHBOARD_WINDOW_TODAY);
        EXPECT_EQ(shown.labels, whole.labels) << name;
        EXPECT_EQ(shown.values, whole.values) << name;
        EXPECT_GT(series_total(shown), 0) << name;
    }

    // Each month of the five years once, under its first stored date, with its days' sum.
    const auto [from, until] = chart_date_span(DASHBOARD_WINDOW_TODAY);
    // The expected months are rebuilt from single days over the same span the chart uses.
    QMap<QString, qint64> by_month;
    QMap<QString, QString> first_day;
    for (const DashboardSaleDay& d : db->dashboard().sale_days(from, until)) {
        // Seven characters take in year, slash and month, as in 1403/01. The parts are
        // zero-padded, so comparing dates as text finds the earliest one.
        const QString month = d.sale_date.left(7);
        by_month[month] += d.net_sale;
        if (!first_day.contains(month) || d.sale_date < first_day[month]) first_day[month] = d.sale_date;
    }
    QMap<QString, qint64> read_months;
    for (const DashboardSaleDay& m : shot.sale_months) {
        // Checked before the assignment below, which would silently replace a month that came
        // twice.
        EXPECT_FALSE(read_months.contains(m.sale_date.left(7))) << qPrintable(m.sale_date);
        read_months[m.sale_date.left(7)] = m.net_sale;
        EXPECT_EQ(m.sale_date, first_day.value(m.sale_date.left(7))) << qPrintable(m.sale_date);
    }
    // Equal maps also mean that no month is missing and none is extra.
    EXPECT_EQ(read_months, by_month);
    // Offsets 0 to 13 make fourteen days. The sale 14 days back and those dated after today must
    // not be among them; inside the five years they reach the chart through the month rows.
    for (const DashboardSaleDay& d : shot.sale_days) {
        const qint64 back = days_between_keys(local_date_key(d.sale_date), DASHBOARD_WINDOW_TODAY);
        EXPECT_TRUE(back >= 0 && back <= 13) << qPrintable(d.sale_date);
    }
}
