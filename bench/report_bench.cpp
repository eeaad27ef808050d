// The report engine measured on a pharmacy file: each report with its
// comparison over the whole span of the file ("همه دورهها"), over the last
// whole month before today and over the last month that holds sales, the
// reports page's full set (report_set) over each, and the peak memory.
//
//   kalventora_report_bench --file=PATH [--iterations=N] [--only=REPORT] [--size=smoke]
//   kalventora_report_bench --tables=1:PATH,2:PATH,4:PATH [--rounds=N] [--iterations=N] [--only=REPORT]
//   kalventora_report_bench --file=PATH --dump=FOLDER
//
// It measures whatever file --file names; a missing file is generated first
// with the ten-year plan (--size=smoke: the two-month plan). Files of two and
// four times the data come from the store benchmark's generator. --tables
// measures each file N times (3 by default) by a run of this program on a
// fresh copy beside the file, the files in turn within each round, and prints
// one table of them all: a row per report and period, and the peak memory.
// --dump writes every report of a few periods as text (the position, the
// loan, insurance, cheque and sales reports in full, the insurance report of the
// period before too), one file a period, so that two builds can be compared
// byte for byte.

#include "bench_tables.h"
#include "pharmacy_generator.h"

#include "app/application/report_export.h"
#include "app/application/services/report_service.h"
#include "app/core/local_dates.h"
#include "app/core/memory_tuning.h"
#include "app/domain/records/report_records.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fixed, so that a file generated here from the same plan holds the same books.
constexpr std::uint64_t SEED = 1404;

// The flags of one run. `tables` takes precedence over the rest, then `dump` over measuring; both
// of the latter need `file`.
struct Settings {
    QString file;
    int iterations = 15;
    // Chooses the small plan when the file has to be generated, and also caps the iterations at 3.
    bool smoke = false;
    std::string only;  // one report's name, to profile it alone
    QString tables;    // K:PATH,K:PATH,...: one table of several files, each measured by child runs
    int rounds = 3;
    bool figures = false;  // a child run of --tables: each figure on a line of its own
    QString dump;          // a folder for the reports' texts
};

// A report under the name that --only matches, with a call that discards its result, since the
// time alone is wanted here.
struct Report {
    const char* name;
    std::function<void(const ReportService&, const QString&, const QString&)> run;
};

// Built once on first use and measured in this order, which is also the order of the rows. The
// financial position takes the end date alone, because it is a state on one day. The name full_set
// is tested in measure(), where it selects the looser targets.
const std::vector<Report>& reports_measured()
{
    static const std::vector<Report> all = {
        {"financial_position", [](const ReportService& s, const QString&, const QString& to) { s.financial_position(to); }},
        {"check_report", [](const ReportService& s, const QString& f, const QString& t) { s.check_report(f, t); }},
        {"sales_report", [](const ReportService& s, const QString& f, const QString& t) { s.sales_report(f, t); }},
        {"insurance_report", [](const ReportService& s, const QString& f, const QString& t) { s.insurance_report(f, t); }},
        {"expense_report", [](const ReportService& s, const QString& f, const QString& t) { s.expense_report(f, t); }},
        {"owner_report", [](const ReportService& s, const QString& f, const QString& t) { s.owner_report(f, t); }},
        {"loan_report", [](const ReportService& s, const QString& f, const QString& t) { s.loan_report(f, t); }},
        {"managerial_profit_loss",
         [](const ReportService& s, const QString& f, const QString& t) { s.managerial_profit_loss(f, t); }},
        {"overview", [](const ReportService& s, const QString& f, const QString& t) { s.overview(f, t); }},
        // As the reports page asks for them: the nine side by side on the service's workers.
        {"full_set", [](const ReportService& s, const QString& f, const QString& t) { s.report_set(f, t, true); }},
    };
    return all;
}

// The periods measured, in the order of the columns.
struct Period {
    // More than a heading: measure() compares it with \"whole\" to choose the target, and dump()
    // uses it as a file name and leaves out \"month\".
    const char* name;
    const char* label;  // in the table of several files
    QString from;
    QString to;
};

struct Timing {
    double wall_ms = 0;  // median wall-clock time
    double cpu_ms = 0;   // median processor time of this thread, less bent by a busy machine
};

// Counts the calling thread alone. Work that a report hands to other threads shows in the wall
// time but not here, so for the full set this figure can lie well below the processor time really
// spent.
double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds joined into milliseconds: 2 s and 500,000,000 ns give 2500.
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Runs the body once more than `iterations`, and the first run is not counted. At least one
// iteration is needed, since the medians index into the lists; read_flags sees to that.
Timing median_ms(const std::function<void()>& body, int iterations)
{
    body();  // the first run warms the page cache and the compiled statements
    std::vector<double> wall, cpu;
    for (int i = 0; i < iterations; ++i) {
        // The processor clock is read outside the wall-clock interval at both ends, so that
        // reading it does not add to the wall time.
        const double cpu_started = thread_cpu_ms();
        const auto started = std::chrono::steady_clock::now();
        body();
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        cpu.push_back(thread_cpu_ms() - cpu_started);
    }
    // The two lists are sorted independently, so the two medians may come from different runs.
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    // For 15 runs this is index 7, the true middle. For an even count it is the upper of the two
    // middle values, such as index 2 of 4.
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// The highest resident size of the whole process so far. It does not fall when memory is freed, so
// generating the file in the same run counts too.
double peak_memory_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this field in kilobytes, so 204800 becomes 200 MB.
    return double(usage.ru_maxrss) / 1024.0;
}

Settings read_flags(int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // rfind with position 0 tests for a prefix, and the number given to substr is the length
        // of that prefix. The two have to change together.
        if (arg.rfind("--file=", 0) == 0) s.file = QString::fromStdString(arg.substr(7));
        else if (arg.rfind("--iterations=", 0) == 0) s.iterations = std::max(1, std::stoi(arg.substr(13)));
        else if (arg == "--size=smoke") s.smoke = true;
        else if (arg.rfind("--only=", 0) == 0) s.only = arg.substr(7);
        else if (arg.rfind("--tables=", 0) == 0) s.tables = QString::fromStdString(arg.substr(9));
        else if (arg.rfind("--rounds=", 0) == 0) s.rounds = std::max(1, std::stoi(arg.substr(9)));
        else if (arg == bench_tables::kFiguresFlag) s.figures = true;
        else if (arg.rfind("--dump=", 0) == 0) s.dump = QString::fromStdString(arg.substr(7));
        else std::fprintf(stderr, "ignored: %s\n", arg.c_str());
    }
    // Applied after the loop, so the cap holds wherever --size=smoke stands among the flags.
    if (s.smoke) s.iterations = std::min(s.iterations, 3);
    return s;
}

// The whole span, the last whole month before today (after the generated
// books, so most reports read nothing of it) and the last month with sales.
std::vector<Period> periods_of(Database& db, const DateBounds& bounds)
{
    // The first and last day of the month that holds `day`. The last is found as the day before
    // the next month begins, which needs no table of month lengths: for 1404/7/10 the next month
    // starts on 1404/8/1, so the last day is 1404/7/30. Month 12 steps over to the next year.
    auto month_of = [](const LocalDateKey& day) {
        const LocalDateKey next = day.month == 12 ? LocalDateKey{day.year + 1, 1, 1} : LocalDateKey{day.year, day.month + 1, 1};
        const LocalDateKey last = add_days_key(next, -1);
        return std::pair{local_key_text({day.year, day.month, 1}), local_key_text(last)};
    };
    std::vector<Period> periods{{"whole", "whole span", bounds.first, bounds.last}};
    const LocalDateKey last = local_date_key(bounds.last);
    // One day back from the first of the month lands in the month before, whatever its length. If
    // the bounds end on 1405/1/20, the step gives 1404/12/29 and the period is 1404/12/1 to
    // 1404/12/29.
    const auto [from, to] = month_of(add_days_key({last.year, last.month, 1}, -1));
    periods.push_back({"month", "last month before today", from, to});
    // MAX over an empty table still returns a row, holding NULL. The text is therefore tested for
    // being empty, and a file without sales simply gets no third period.
    const QString last_sale = db.read([](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral("SELECT MAX(sale_date) FROM daily_sales"));
        return st.executeStep() ? sql::text(st, 0) : QString();
    });
    if (!last_sale.isEmpty()) {
        const auto [books_from, books_to] = month_of(local_date_key(last_sale));
        periods.push_back({"books_month", "last month of the books", books_from, books_to});
    }
    return periods;
}

// One file measured: a line per report with the wall and processor medians of each period.
int measure(const Settings& settings)
{
    // An existing file is measured as it stands; the plan and the seed matter for a missing one
    // alone.
    if (!QFileInfo::exists(settings.file)) {
        std::printf("generating %s ...\n", qPrintable(settings.file));
        std::fflush(stdout);
        const GeneratorResult g = generate_pharmacy(settings.file, settings.smoke ? smoke_plan() : full_plan(), SEED);
        std::printf("generated %lld operations in %.1f s\n", static_cast<long long>(g.operations), g.seconds);
    }
    auto db = open_pharmacy_file(settings.file);
    const ReportService service(std::make_shared<ReportRepository>(db));
    // Worked out once, so that all reports are timed over the same dates and the columns line up
    // with the heading.
    const std::vector<Period> periods = periods_of(*db, service.date_bounds());
    std::printf("file %s, medians of %d runs, comparison on:", qPrintable(settings.file), settings.iterations);
    for (const Period& p : periods) std::printf(" %s %s to %s;", p.name, qPrintable(p.from), qPrintable(p.to));
    std::printf("\n%-22s", "report (ms, cpu ms)");
    for (const Period& p : periods) std::printf(" %12s %10s", p.name, "cpu");
    std::printf("\n");
    // Stays true while each wall-clock median keeps to its target. The processor times are printed
    // but not judged.
    bool met = true;
    for (const Report& r : reports_measured()) {
        // Skipped reports leave no row.
        if (!settings.only.empty() && settings.only != r.name) continue;
        const bool full_set = std::string(r.name) == "full_set";
        if (!settings.figures) std::printf("%-22s", r.name);
        for (const Period& p : periods) {
            const Timing t = median_ms([&] { r.run(service, p.from, p.to); }, settings.iterations);
            // Limits in milliseconds: 150 for one report over the whole span and 30 over a month,
            // 1000 and 300 for the full set.
            const double target = std::string(p.name) == "whole" ? (full_set ? 1000 : 150) : (full_set ? 300 : 30);
            met = met && t.wall_ms <= target;
            // A child run prints each value under a key made of the report and the period's label,
            // in place of the columns of a row.
            if (settings.figures)
                bench_tables::print_figure(std::string(r.name) + ", " + p.label, t.wall_ms, 0,
                                           "≤ " + std::to_string(int(target)));
            else
                std::printf(" %12.2f %10.2f", t.wall_ms, t.cpu_ms);
            // Shows each figure as soon as it is measured, even when the output is piped and
            // therefore buffered.
            std::fflush(stdout);
        }
        if (!settings.figures) std::printf("\n");
    }
    // Read after the last report, so it covers the highest point of them all.
    const double memory = peak_memory_mb();
    if (settings.figures) bench_tables::print_figure("peak memory, MB", memory, 0, "≤ 200");
    std::printf("peak memory %.1f MB\n", memory);
    // The verdict is for the complete list, so it is left out when a single report was chosen. A
    // missed target is printed but does not change the exit code, which stays 0.
    if (settings.only.empty())
        std::printf("targets (each report <= 150 / 30 ms, full set <= 1000 / 300 ms, memory <= 200 MB): %s\n",
                    met && memory <= 200 ? "met" : "missed");
    return 0;
}

// The position in full: the export leaves out its lists of accounts, insurers, suppliers and loans.
QByteArray position_text(const FinancialPosition& p)
{
    // The text is meant for a byte comparison of two builds. The totals below carry no labels and
    // are known by their position, so a change of their order shows up as a difference in the
    // reports.
    QStringList lines{p.as_of};
    for (qint64 v : {p.liquid_assets, p.insurance_receivables_total, p.total_financial_assets, p.invoice_payables_total,
                     p.loan_principal_remaining, p.loan_interest_remaining, p.loan_liabilities_total, p.total_liabilities,
                     p.net_financial_position, p.open_check_amount})
        lines << QString::number(v);
    for (const auto& [days, total] : p.horizon_totals) lines << QStringLiteral("%1 %2").arg(days).arg(total);
    // The rows keep the order in which the report delivers them, so a change in its sorting shows
    // as well.
    for (const PositionAccountRow& a : p.account_rows)
        lines << QStringLiteral("account %1 %2 %3 %4").arg(a.id).arg(a.name, a.account_type).arg(a.balance);
    for (const NamedAmount& i : p.insurance_rows) lines << QStringLiteral("insurer %1 %2").arg(i.name).arg(i.amount);
    for (const SupplierLiabilityRow& s : p.supplier_liabilities)
        lines << QStringLiteral("supplier %1 %2 %3").arg(s.name).arg(s.invoice_count).arg(s.amount);
    for (const PositionLoanRow& l : p.loan_rows)
        lines << QStringLiteral("loan %1 %2 %3 %4 %5 %6")
                     .arg(l.id)
                     .arg(l.name, l.contract_number)
                     .arg(l.principal)
                     .arg(l.interest)
                     .arg(l.amount);
    for (const UpcomingRow& u : p.upcoming_rows)
        lines << QStringLiteral("upcoming %1 %2 %3 %4 %5").arg(u.kind, u.counterparty, u.reference, u.due_date).arg(u.amount);
    lines << p.limitations;
    // The closing newline keeps the next section, written straight after this one, from joining
    // the last line.
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// The loan report in full: the export leaves out its instalments and its splits.
QByteArray loan_text(const LoanReport& r)
{
    // Starts with the dates asked for, which tell apart the several loan texts that may stand in
    // one folder of dumps.
    QStringList lines{r.date_from + QLatin1Char(' ') + r.date_to, r.accounting_note};
    for (qint64 v : {r.active_count, r.settled_count, r.principal_remaining, r.interest_remaining, r.total_remaining,
                     r.payment_count, r.payment_principal, r.payment_interest, r.payment_total, r.overdue_count,
                     r.overdue_amount, r.upcoming_count, r.upcoming_amount})
        lines << QString::number(v);
    // A percentage may be absent and is then written as \"none\", which keeps it distinct from a
    // change of 0. Seventeen significant digits identify a double exactly, so even a difference in
    // its last bit is visible.
    for (const ComparisonEntry& e : r.comparison)
        lines << QStringLiteral("compared %1 %2 %3 %4")
                     .arg(e.key)
                     .arg(e.current)
                     .arg(e.previous)
                     .arg(e.percent ? QString::number(*e.percent, 'g', 17) : QStringLiteral("none"));
    if (r.previous_period) lines << r.previous_period->date_from + QLatin1Char(' ') + r.previous_period->date_to;
    // One layout for instalments from four lists. The first word names the list, because the same
    // instalment can stand under its loan and again among the overdue ones.
    auto installment = [&lines](const char* list, const InstallmentReportRow& i) {
        const LoanInstallment& d = i.installment;
        // The row is joined from several templates. The calls to arg bind before the plus signs,
        // so each template is filled from its own values before the pieces are put together.
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(QString::fromLatin1(list))
                     .arg(d.id)
                     .arg(d.loan_id)
                     .arg(d.installment_number)
                     .arg(d.due_date)
                     .arg(d.principal_due)
                     .arg(d.interest_due)
                     .arg(d.paid_principal)
                     .arg(d.paid_interest) +
                     QStringLiteral(" %1 %2 %3 | %4 %5 | %6 %7 %8 %9")
                         .arg(d.status, d.paid_at, d.notes, i.lender, i.contract_number)
                         .arg(i.paid_principal_as_of)
                         .arg(i.paid_interest_as_of)
                         .arg(i.principal_remaining)
                         .arg(i.interest_remaining) +
                     QStringLiteral(" %1 %2 %3 %4 %5").arg(i.remaining).arg(i.status_as_of, i.status_label).arg(i.overdue).arg(i.days_from_end);
    };
    // First the loan as it is stored, then after the bar its figures as of the end of the period,
    // then its instalments on lines of their own directly below.
    for (const LoanReportRow& row : r.loan_rows) {
        const Loan& l = row.loan;
        lines << QStringLiteral("loan %1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(l.id)
                     .arg(l.lender, l.contract_number, l.received_date)
                     .arg(l.principal_amount)
                     .arg(l.interest_amount)
                     .arg(l.installment_count)
                     .arg(l.first_due_date)
                     .arg(l.destination_account_id) +
                     QStringLiteral(" %1 %2 %3 %4 %5 %6 %7")
                         .arg(l.collateral, l.notes, l.created_at, l.updated_at, l.destination_account)
                         .arg(l.paid_principal)
                         .arg(l.paid_interest) +
                     QStringLiteral(" | %1 %2 %3 %4 %5 %6 %7 %8 %9")
                         .arg(row.paid_principal_as_of)
                         .arg(row.paid_interest_as_of)
                         .arg(row.paid_total_as_of)
                         .arg(row.principal_remaining)
                         .arg(row.interest_remaining)
                         .arg(row.remaining)
                         .arg(row.progress, 0, 'g', 17)
                         .arg(row.status_label)
                         .arg(row.overdue_count) +
                     QStringLiteral(" %1 %2").arg(row.overdue_amount).arg(row.next_due_date);
        for (const InstallmentReportRow& i : row.installment_rows) installment("of_loan", i);
    }
    // The period's own lists follow after the last loan, each row marked with its list.
    for (const InstallmentReportRow& i : r.installment_rows) installment("in_period", i);
    for (const InstallmentReportRow& i : r.overdue_rows) installment("overdue", i);
    for (const InstallmentReportRow& i : r.upcoming_rows) installment("upcoming", i);
    // A payment need not name an instalment; \"none\" stands in for the missing id.
    for (const LoanPaymentReportRow& row : r.payment_rows) {
        const LoanPayment& p = row.payment;
        lines << QStringLiteral("payment %1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(p.id)
                     .arg(p.loan_id)
                     .arg(p.installment_id ? QString::number(*p.installment_id) : QStringLiteral("none"))
                     .arg(p.payment_date)
                     .arg(p.principal_amount)
                     .arg(p.interest_amount)
                     .arg(p.account_id)
                     .arg(p.notes, p.created_at) +
                     QStringLiteral(" %1 %2 %3 %4").arg(p.account_name, row.lender, row.contract_number).arg(row.installment_number);
    }
    // Accounts come first and months second. Both are written as \"split\", so the order and the
    // names are what separates them.
    for (const auto* list : {&r.account_rows, &r.month_rows})
        for (const LoanSplitRow& s : *list)
            lines << QStringLiteral("split %1 %2 %3 %4 %5").arg(s.name).arg(s.count).arg(s.principal).arg(s.interest).arg(s.amount);
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// The insurance report in full: the export leaves out the claims' states and the average days.
QByteArray check_text(const CheckReport& r)
{
    // Writes the cheque report: the dates, then fourteen figures as pairs of count and amount,
    // then the cheques and the three groupings.
    QStringList lines{r.date_from + QLatin1Char(' ') + r.date_to};
    for (qint64 v : {r.period_count, r.period_amount, r.waiting_count, r.waiting_amount, r.delivered_count,
                     r.delivered_amount, r.cleared_count, r.cleared_amount, r.returned_count, r.returned_amount,
                     r.overdue_count, r.overdue_amount, r.upcoming_30_count, r.upcoming_30_amount})
        lines << QString::number(v);
    // The bars set off the invoices' figures from the cheque's own texts, some of which may
    // contain spaces.
    for (const CheckReportRow& row : r.period_rows) {
        const ReportCheck& c = row.check;
        lines << QStringLiteral("cheque %1 %2 %3 %4 %5 %6 %7 | %8 | %9")
                     .arg(c.id)
                     .arg(c.source, c.check_number)
                     .arg(c.amount)
                     .arg(c.due_date, c.status, c.bank_name, c.company_name, c.account_name) +
                     QStringLiteral(" %1 %2 %3 %4 %5")
                         .arg(c.invoice_count)
                         .arg(c.invoice_numbers)
                         .arg(row.days_from_end)
                         .arg(row.status_label, row.urgency);
    }
    // The totals by company, account and month are written besides the cheques, so a fault in the
    // grouping shows even where the single rows agree.
    for (const CheckCompanyRow& g : r.company_rows)
        lines << QStringLiteral("company %1 %2 %3 %4 %5 %6")
                     .arg(g.name)
                     .arg(g.count)
                     .arg(g.amount)
                     .arg(g.open_amount)
                     .arg(g.cleared_amount)
                     .arg(g.returned_amount);
    for (const CheckAccountRow& g : r.account_rows)
        lines << QStringLiteral("account %1 %2 %3 %4").arg(g.name).arg(g.count).arg(g.amount).arg(g.open_amount);
    for (const CheckMonthRow& g : r.month_rows)
        lines << QStringLiteral("month %1 %2 %3 %4 %5")
                     .arg(g.month)
                     .arg(g.count)
                     .arg(g.amount)
                     .arg(g.open_amount)
                     .arg(g.cleared_amount);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// The sales report in full: the export leaves out the day records, the shift,
// insurer and month rows and the day counts.
QByteArray sales_text(const SalesReport& r)
{
    // Turns figures into text so that whole rows can be built as lists and joined with spaces,
    // without numbered markers to keep in step.
    auto n = [](qint64 v) { return QString::number(v); };
    // Used for the best day, the worst day and the daily rows, so a day reads the same in all
    // three places apart from its first word.
    auto day_line = [&](const char* kind, const SalesDayRow& d) {
        QStringList f{QString::fromLatin1(kind), d.date, n(d.cash), n(d.pos), n(d.insurance), n(d.discounts),
                      n(d.returns), n(d.net), n(d.cash_difference), n(d.shift_count)};
        // The day's records follow on the same line, each opened by a bar. The flag for a shift is
        // written as 1 or 0.
        for (const SaleRecord& s : d.records)
            f << QStringLiteral("|") << n(s.sale.is_shift) << s.sale.shift_name << s.sale.operator_name << s.sale.start_time
              << s.sale.end_time << n(s.sale.cash_sales) << n(s.sale.pos_sales) << n(s.sale.insurance_sales)
              << n(s.sale.closing_cash) << n(s.net_sales) << n(s.expected_cash) << n(s.cash_difference);
        return f.join(QLatin1Char(' '));
    };
    QStringList lines{r.date_from + QLatin1Char(' ') + r.date_to};
    QStringList totals;
    // All thirteen totals share one line, in this order and without labels.
    for (qint64 v : {r.cash_sales, r.pos_sales, r.insurance_sales, r.discounts, r.returns, r.net_sales, r.day_count,
                     r.record_count, r.shift_record_count, r.daily_average, r.cash_difference, r.cash_shortage,
                     r.cash_excess})
        totals << n(v);
    lines << totals.join(QLatin1Char(' '));
    // Both days are optional. When the report has none, the line is missing altogether, which
    // differs from a day with zero sales.
    if (r.best_day) lines << day_line("best", *r.best_day);
    if (r.worst_day) lines << day_line("worst", *r.worst_day);
    for (const SalesDayRow& d : r.daily_rows) lines << day_line("day", d);
    for (const SalesShiftRow& s : r.shift_rows)
        lines << QStringList{QStringLiteral("shift"), s.name, n(s.record_count), n(s.cash), n(s.pos), n(s.insurance),
                             n(s.net), n(s.cash_difference), s.operator_names, n(s.average)}
                     .join(QLatin1Char(' '));
    for (const CountAmountRow& p : r.pos_rows)
        lines << QStringList{QStringLiteral("pos"), p.name, n(p.count), n(p.amount)}.join(QLatin1Char(' '));
    // The date is written as text and again as year, month and day, so a key that disagrees with
    // its text becomes visible.
    for (const TerminalDayRow& t : r.pos_daily_rows)
        lines << QStringList{QStringLiteral("terminal_day"), t.date, t.terminal_name, t.destination_account_name,
                             n(t.count), n(t.amount), n(t.date_key.year), n(t.date_key.month), n(t.date_key.day),
                             t.shift_names, t.operator_names}
                     .join(QLatin1Char(' '));
    for (const SalesInsurerRow& i : r.insurer_rows)
        lines << QStringList{QStringLiteral("insurer"), i.name, n(i.count), n(i.amount), n(i.received), n(i.remaining)}
                     .join(QLatin1Char(' '));
    for (const SalesMonthRow& m : r.month_rows)
        lines << QStringList{QStringLiteral("month"), m.month, n(m.day_count), n(m.cash), n(m.pos), n(m.insurance),
                             n(m.net), n(m.daily_average)}
                     .join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

QByteArray insurance_text(const InsuranceReport& r)
{
    // An absent average is written as \"-\". A present one has Qt's default of six significant
    // digits, so 12.3456789 appears as 12.3457 and smaller differences do not show.
    auto days = [](const std::optional<double>& d) { return d ? QString::number(*d) : QStringLiteral("-"); };
    QStringList lines{r.date_from + QLatin1Char(' ') + r.date_to};
    for (qint64 v : {r.registered_count, r.registered_amount, r.receipt_count, r.receipts_amount, r.outstanding_count,
                     r.outstanding_amount, r.overdue_count, r.overdue_amount, r.due_soon_count, r.due_soon_amount})
        lines << QString::number(v);
    // The collection rate, unlike the average days beside it, is written with all 17 digits.
    lines << QString::number(r.collection_rate, 'g', 17) << days(r.average_collection_days);
    for (const InsuranceInsurerRow& i : r.insurer_rows)
        lines << QStringLiteral("insurer %1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(i.name)
                     .arg(i.claim_count)
                     .arg(i.amount)
                     .arg(i.received)
                     .arg(i.remaining)
                     .arg(i.overdue_amount)
                     .arg(QString::number(i.collection_rate, 'g', 17), days(i.average_collection_days));
    for (const ClaimState& s : r.detail_rows) {
        // Two flags share the seventh field: 10 means overdue, 1 due soon, 0 neither and 11 both.
        // A claim that is not settled has \"-\" in place of its days.
        QString line = QStringLiteral("claim %1 %2 %3 %4 %5 %6 %7 %8 %9")
                           .arg(s.claim.id)
                           .arg(s.sale_date, s.claim.due_date, s.claim.status)
                           .arg(s.received_as_of)
                           .arg(s.remaining_as_of)
                           .arg(int(s.overdue) * 10 + int(s.due_soon))
                           .arg(s.delay_days)
                           .arg(s.settled_days ? QString::number(*s.settled_days) : QStringLiteral("-"));
        line += QLatin1Char(' ') + s.status_label;
        // The receipts are appended to the claim's own line as id:amount:date:account, so a claim
        // with its whole history stays one line.
        for (const InsuranceReceiptRow& p : s.receipt_rows)
            line += QStringLiteral(" %1:%2:%3:%4").arg(p.receipt.id).arg(p.receipt.amount).arg(p.receipt.receipt_date, p.account_name);
        lines << line;
    }
    // These are the receipts of the period as a list of their own, separate from those shown with
    // the claims.
    for (const InsurancePeriodReceipt& p : r.receipt_rows)
        lines << QStringLiteral("receipt %1 %2 %3 %4 %5 %6").arg(p.id).arg(p.date, p.insurer_name, p.account_name).arg(p.amount).arg(p.notes);
    for (const InsuranceMonthRow& m : r.month_rows)
        lines << QStringLiteral("month %1 %2 %3 %4 %5").arg(m.month).arg(m.claims).arg(m.claim_count).arg(m.receipts).arg(m.net_receivable_change);
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// The overview in full: the export leaves out the suppliers' invoices and most of their figures.
QByteArray overview_text(const PeriodOverview& r, const ReportService& service)
{
    auto n = [](qint64 v) { return QString::number(v); };
    // Written with 17 digits here, so averages and percentages are compared exactly.
    auto days = [](const std::optional<double>& d) { return d ? QString::number(*d, 'g', 17) : QStringLiteral("-"); };
    QStringList lines{r.date_from + QLatin1Char(' ') + r.date_to};
    QStringList totals;
    for (qint64 v : {r.purchases, r.invoice_paid, r.invoice_remaining, r.purchase_discount_total, r.purchase_overdue_total,
                     r.purchase_overdue_count, r.counts.invoices})
        totals << n(v);
    lines << totals.join(QLatin1Char(' '));
    for (const SupplierSummary& s : r.supplier_rows) {
        // A supplier without a figure for the period before gets \"-\", both for the earlier total
        // and for the change, and not a zero that could be taken for a real amount.
        lines << QStringList{QStringLiteral("supplier"), n(s.rank), n(s.company_id), s.company_name, n(s.invoice_count),
                             n(s.purchase_total), n(s.paid_total), n(s.remaining_total), n(s.discount_total),
                             n(s.settled_count), n(s.open_count), n(s.overdue_count), n(s.overdue_amount),
                             days(s.average_settlement_days), QString::number(s.discount_rate, 'g', 17),
                             s.previous_purchase_total ? n(*s.previous_purchase_total) : QStringLiteral("-"),
                             days(s.purchase_change_percent)}
                     .join(QLatin1Char(' '));
        // The supplier rows do not carry their invoices, which is why this function takes the
        // service. It asks once per supplier, for the same dates as the overview, and the leading
        // space sets the invoices under their supplier.
        for (const OverviewInvoiceRow& i : service.overview_invoice_rows(s.company_id, r.date_from, r.date_to))
            lines << QStringList{QStringLiteral(" invoice"), n(i.id), i.invoice_number, i.invoice_date, i.due_date,
                                 n(i.total_amount), n(i.paid_amount), n(i.remaining_amount), n(i.discount_amount),
                                 i.status, i.overdue ? QStringLiteral("overdue") : QStringLiteral("-")}
                         .join(QLatin1Char(' '));
    }
    for (const PurchaseMonthRow& m : r.purchase_month_rows)
        lines << QStringList{QStringLiteral("month"), m.month, n(m.purchase_total), n(m.invoice_count)}.join(QLatin1Char(' '));
    // Days come last, with sales, expenses and purchases beside the cash that came in, went out
    // and remained.
    for (const OverviewDayRow& d : r.daily_rows)
        lines << QStringList{QStringLiteral("day"), d.date, n(d.sales), n(d.expenses), n(d.purchases), n(d.cash_inflow),
                             n(d.cash_outflow), n(d.cash_net)}
                     .join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// Every report of the whole span, the last month of the books, the year 1402,
// a period in the middle of the books and one after them, with their comparison.
int dump(const Settings& settings)
{
    // One handle serves both the repository and the search for the periods, so both look at the
    // same file.
    auto db = open_pharmacy_file(settings.file);
    const ReportService service(std::make_shared<ReportRepository>(db));
    std::vector<Period> periods;
    // Takes over the whole span and, where there are sales, the last month with sales. The month
    // before the end of the bounds is used for timing alone.
    for (const Period& p : periods_of(*db, service.date_bounds()))
        if (std::string(p.name) != "month") periods.push_back(p);
    // Month 12 ends on day 29 in 1402, so this is the whole year.
    periods.push_back({"year", "1402", local_key_text({1402, 1, 1}), local_key_text({1402, 12, 29})});
    // Starts and ends inside a month, which exercises the handling of partial months at both
    // edges.
    periods.push_back({"middle", "middle", local_key_text({1398, 7, 15}), local_key_text({1401, 3, 10})});
    // After the generated books: instalments left unpaid are overdue at both ends.
    periods.push_back({"after", "after", local_key_text({1404, 7, 1}), local_key_text({1405, 6, 31})});
    for (const Period& p : periods) {
        // Computed once per period, with comparison; the sections below take their parts from this
        // set.
        const ReportSet set = service.report_set(p.from, p.to, true);
        // The period's name becomes the file name, so two periods must not share one. The folder
        // has to exist already, because QFile creates the file but no folders.
        QFile out(settings.dump + QStringLiteral("/%1.txt").arg(QString::fromLatin1(p.name)));
        // Stops at the first file that cannot be opened; those written before it remain.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        // The two exports come first, then the full texts. The order is part of the output, so it
        // has to stay the same between builds that are compared.
        out.write(report_csv(set));
        out.write(build_report_html(set).toUtf8());
        out.write(position_text(set.financial_position));
        // The position is written for the set, for the first day and for the last day, which shows
        // how it moves across the period.
        out.write(position_text(service.financial_position(p.from)));
        out.write(position_text(service.financial_position(p.to)));
        out.write(loan_text(set.loan_report));
        // The same report asked for on its own. Writing it next to the one from the set brings a
        // difference between the two ways of computing it into view; cheques and sales are treated
        // alike.
        out.write(loan_text(service.loan_report(p.from, p.to)));
        out.write(check_text(set.check_report));
        out.write(check_text(service.check_report(p.from, p.to)));
        out.write(sales_text(set.sales_report));
        out.write(sales_text(service.sales_report(p.from, p.to, false)));
        out.write(insurance_text(set.insurance_report));
        out.write(overview_text(set.overview, service));
        // Written when the set names a period before this one. Its insurance report is fetched
        // separately, since the set carries the dates of that period but not its claims.
        if (const auto& before = set.insurance_report.previous_period)
            out.write(insurance_text(service.insurance_report(before->date_from, before->date_to, false)));
        std::printf("%s %s to %s\n", p.name, qPrintable(p.from), qPrintable(p.to));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    keep_large_blocks_in_heap();  // as the program does
    // Gives the run a data folder of its own. The variable is set before the application object
    // and the services exist, so whatever reads it later finds this folder; Qt deletes the folder
    // when main returns.
    QTemporaryDir data_root;
    qputenv("KALVENTORA_DATA_ROOT", data_root.path().toUtf8());
    QCoreApplication app(argc, argv);
    const Settings settings = read_flags(argc, argv);
    // Handled before the check for --file, since the table mode names its files itself.
    if (!settings.tables.isEmpty()) {
        // Passes on the iterations as already limited, together with --only. Each child run is
        // thereby measured under the same settings, by this same executable.
        QStringList flags{QStringLiteral("--iterations=%1").arg(settings.iterations)};
        if (!settings.only.empty()) flags << QStringLiteral("--only=") + QString::fromStdString(settings.only);
        return bench_tables::print_tables({.program = QCoreApplication::applicationFilePath(),
                                           .files = settings.tables,
                                           .rounds = settings.rounds,
                                           .flags = flags});
    }
    // Exit code 2 marks a wrong call, while 1 marks a run that failed.
    if (settings.file.isEmpty()) {
        std::fprintf(stderr, "usage: kalventora_report_bench --file=PATH [--iterations=N] [--only=REPORT] [--size=smoke]\n"
                             "       kalventora_report_bench --tables=1:PATH,2:PATH,4:PATH [--rounds=N]\n");
        return 2;
    }
    // An exception thrown while opening, generating or reporting ends as one line on stderr and
    // exit code 1 instead of an abort.
    try {
        return settings.dump.isEmpty() ? measure(settings) : dump(settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
