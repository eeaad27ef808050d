// The store measured on a synthetic pharmacy: opening it as a pharmacy switch
// does, single writes, the long lists and reports, the generator's own rate
// against bare inserts, and the peak memory. Every figure is taken per
// iteration, so the summary can give medians and the 99th percentile.
//
//   kalventora_bench [--size=full|smoke] [--scale=K | --years=N] [--file=PATH] [--reuse] [benchmark flags]
//   kalventora_bench --print-trial-balance --file=PATH
//   kalventora_bench --tables=1:PATH,2:PATH,4:PATH [--rounds=N] [benchmark flags]
//
// --tables measures each file N times (3 by default) by a run of this program
// on a fresh copy with --reuse, the files in turn, and prints one table of them
// all with the load; --no-peer leaves out the plain-text ledger comparison.
// --scale=K makes a file of K times the ten-year books, --years=N one of the
// ten-year plan's last N years (the generator timed on a smaller file); after the measurements
// the trial balance is held against the plain-text ledger tool when it is installed.

#include "bench_tables.h"
#include "ledger_peer.h"
#include "pharmacy_generator.h"

#include "app/application/services/accounting_service.h"
#include "app/core/local_dates.h"
#include "app/core/memory_tuning.h"
#include "app/domain/records/account_records.h"
#include "app/domain/records/check_records.h"
#include "app/domain/records/purchase_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t SEED = 1404;

struct Settings {
    bool smoke = false;
    bool reuse = false;
    bool print_trial_balance = false;
    bool peer = true;  // the plain-text ledger comparison after the measurements
    QString tables;    // K:PATH,K:PATH,...: the tables of several files, each measured by child runs
    bool table_figures = false;  // a child run of --tables: the figures in the form it reads
    int rounds = 3;
    int scale = 1;
    int years = 0;  // 0: the whole plan
    QString file;
    int write_iterations = 200;
    int list_iterations = 5;
    int open_iterations = 20;
    int repetitions = 5;
};

Settings g_settings;
GeneratorResult g_generated;
std::shared_ptr<Database> g_db;
qint64 g_run_tag = 0;  // keeps this run's invoice and cheque numbers apart from earlier runs on a reused file
double g_bare_seconds = 0;
QByteArray g_first_digest;
const char* g_current = "";

// Per-iteration times in milliseconds, by measurement, across repetitions.
std::map<std::string, std::vector<double>>& samples()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// setup runs before each iteration, outside the time taken.
void timed(benchmark::State& state, const std::function<void()>& body, const std::function<void()>& setup = {})
{
    std::vector<double>& kept = samples()[g_current];
    for (auto _ : state) {
        if (setup) setup();
        const auto started = std::chrono::steady_clock::now();
        body();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(seconds);
        kept.push_back(seconds * 1000.0);
    }
}

QString today() { return Database::today_local_key_text(); }

// As a switch finds it: no store of this process has the file open, and the
// store opened is closed again (its closing checkpoints the log) inside the time.
void open_pharmacy(benchmark::State& state)
{
    const QString path = g_db->path();
    g_db.reset();
    timed(state, [&] {
        auto db = std::make_shared<Database>(path);
        AccountingService ledger(std::make_shared<AccountingRepository>(db), owner_guard());
    });
    g_db = std::make_shared<Database>(path);
}

void transfer_with_fee(benchmark::State& state)
{
    const AccountTransferValues values{.source_account_id = g_generated.bank_account_ids[0],
                                       .destination_account_id = g_generated.bank_account_ids[1],
                                       .amount = 1'000'000,
                                       .fee_amount = 5'000,
                                       .transfer_date = today()};
    timed(state, [&] { g_db->accounts().create_account_transfer(values); });
}

// A new invoice of the measured supplier, dated today.
qint64 fresh_invoice(const char* kind, qint64 total)
{
    static int serial = 0;
    return g_db->purchases().create_purchase_invoice({.company_id = g_generated.supplier_id,
                                          .invoice_number = QStringLiteral("BENCH-%1-%2-%3").arg(QString::fromLatin1(kind)).arg(g_run_tag).arg(++serial),
                                          .invoice_date = today(),
                                          .total_amount = total});
}

// Each payment goes to an invoice of its own, as in the books: an invoice
// paid a thousand times over would measure the sum of its payments instead.
void invoice_payment(benchmark::State& state)
{
    InvoicePaymentValues values{.account_id = g_generated.bank_account_ids[2],
                                .payment_method = QStringLiteral("bank_transfer"),
                                .amount = 1'000,
                                .payment_date = today()};
    timed(state, [&] { g_db->purchases().create_invoice_payment(values); },
          [&] { values.invoice_id = fresh_invoice("PAY", 10'000); });
}

// Two invoices of the measured supplier, for a plan that takes them whole.
CheckPlanValues two_invoice_plan()
{
    static int serial = 0;
    CheckPlanValues plan{.company_id = g_generated.supplier_id, .account_id = g_generated.bank_account_ids[3]};
    for (int i = 0; i < 2; ++i) plan.invoice_ids.push_back(fresh_invoice("CHQ", 10'000'000));
    for (int i = 0; i < 2; ++i)
        plan.checks.push_back({.check_number = QStringLiteral("B%1-%2").arg(g_run_tag).arg(++serial),
                               .due_date = today(),
                               .amount = 10'000'000});
    return plan;
}

void cheque_plan(benchmark::State& state)
{
    CheckPlanValues plan;
    timed(state, [&] { g_db->checks().create_check_plan(plan); }, [&] { plan = two_invoice_plan(); });
}

void clear_cheque(benchmark::State& state)
{
    qint64 cheque = 0;
    const CheckStatusDetails details{.clearance_date = today()};
    timed(state, [&] { g_db->checks().update_planned_check_status(cheque, QStringLiteral("cleared"), details); },
          [&] {
              const qint64 plan = g_db->checks().create_check_plan(two_invoice_plan());
              cheque = *g_db->read([&](Connection& c) {
                  return c.scalar_int(QStringLiteral("SELECT MIN(id) FROM planned_checks WHERE plan_id = ?"), plan);
              });
              g_db->checks().update_planned_check_status(cheque, QStringLiteral("delivered"),
                                                CheckStatusDetails{.delivery_date = today()});
          });
}

void list_managed_checks(benchmark::State& state)
{
    timed(state, [] { benchmark::DoNotOptimize(g_db->checks().list_managed_checks()); });
}

void list_purchase_invoices(benchmark::State& state)
{
    timed(state, [] { benchmark::DoNotOptimize(g_db->purchases().list_purchase_invoices()); });
}

void list_financial_movements(benchmark::State& state)
{
    timed(state, [] { benchmark::DoNotOptimize(g_db->accounts().list_financial_movements(g_generated.measured_account_name)); });
}

void trial_balance(benchmark::State& state)
{
    const AccountingRepository ledger(g_db);
    timed(state, [&] { benchmark::DoNotOptimize(ledger.trial_balance()); });
}

// The last whole month of the generated books, for the dated trial balance.
QString g_month_from, g_month_to, g_first_day, g_last_day;

void trial_balance_month(benchmark::State& state)
{
    const AccountingRepository ledger(g_db);
    timed(state, [&] { benchmark::DoNotOptimize(ledger.trial_balance(g_month_from, g_month_to)); });
}

void trial_balance_all_dates(benchmark::State& state)
{
    const AccountingRepository ledger(g_db);
    timed(state, [&] { benchmark::DoNotOptimize(ledger.trial_balance(g_first_day, g_last_day)); });
}

// The next page of fifty entries of the whole journal, as the ledger page turns it.
void journal_page_turn(benchmark::State& state)
{
    const AccountingRepository ledger(g_db);
    qint64 offset = 0;
    timed(state, [&] {
        offset = (offset + 50) % 1000;
        benchmark::DoNotOptimize(ledger.list_entries_page(QString(), QString(), QString(), offset, 50));
    });
}

void integrity_report(benchmark::State& state)
{
    const AccountingRepository ledger(g_db);
    timed(state, [&] { benchmark::DoNotOptimize(ledger.integrity_report()); });
}

// As many movements as the file holds, into a table of the same columns with
// no trigger and no index, in one transaction.
void bare_movements(benchmark::State& state)
{
    QTemporaryDir folder;
    Connection c(folder.filePath(QStringLiteral("bare.db")), nullptr);
    c.exec_script("PRAGMA journal_mode = WAL");
    const QString date = today();
    timed(state, [&] {
        c.exec_script("DROP TABLE IF EXISTS movements; CREATE TABLE movements (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " account_id INTEGER NOT NULL, amount INTEGER NOT NULL, entry_kind TEXT NOT NULL,"
                      " description TEXT NOT NULL DEFAULT '', reference_type TEXT, reference_id INTEGER,"
                      " transaction_date TEXT NOT NULL, created_at TEXT NOT NULL)");
        c.run(TxMode::Write, [&](Connection& t) {
            SQLite::Statement st = t.prepare(QStringLiteral(
                "INSERT INTO movements(account_id, amount, entry_kind, description, reference_type, reference_id,"
                " transaction_date, created_at) VALUES (?, ?, 'sale', 'فروش نقدی روزانه', 'daily_sale', ?, ?, ?)"));
            for (qint64 i = 0; i < g_generated.movements; ++i) {
                sql::bind_all(st, qint64(1 + i % 7), qint64(1000 + i), i, date, date);
                st.exec();
                st.reset();
            }
        });
    });
    const std::vector<double>& kept = samples()[g_current];
    g_bare_seconds = kept.empty() ? 0 : *std::min_element(kept.begin(), kept.end()) / 1000.0;
}

struct Measurement {
    const char* name;
    void (*body)(benchmark::State&);
    int Settings::*iterations;
    double target_median_ms;
    double target_p99_ms;  // 0: none
};

const Measurement MEASUREMENTS[] = {
    {"open_pharmacy", open_pharmacy, &Settings::open_iterations, 50, 0},
    {"transfer_with_fee", transfer_with_fee, &Settings::write_iterations, 1, 5},
    {"invoice_payment", invoice_payment, &Settings::write_iterations, 1, 5},
    {"cheque_plan", cheque_plan, &Settings::write_iterations, 1, 5},
    {"clear_cheque", clear_cheque, &Settings::write_iterations, 1, 5},
    {"list_purchase_invoices", list_purchase_invoices, &Settings::list_iterations, 300, 0},
    {"list_managed_checks", list_managed_checks, &Settings::list_iterations, 300, 0},
    {"list_financial_movements", list_financial_movements, &Settings::list_iterations, 300, 0},
    {"trial_balance", trial_balance, &Settings::list_iterations, 300, 0},
    {"trial_balance_month", trial_balance_month, &Settings::list_iterations, 300, 0},
    {"trial_balance_all_dates", trial_balance_all_dates, &Settings::list_iterations, 300, 0},
    {"journal_page_turn", journal_page_turn, &Settings::list_iterations, 100, 0},
    {"integrity_report", integrity_report, &Settings::list_iterations, 300, 0},
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double peak_memory_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::string file_label()
{
    if (g_settings.smoke) return "smoke";
    // A reused file was made by another run, of whatever size it was given.
    if (g_settings.reuse && g_settings.scale == 1 && g_settings.years == 0) return "reused";
    if (g_settings.years > 0) return std::to_string(g_settings.years) + "-year";
    return g_settings.scale == 1 ? "ten-year" : std::to_string(g_settings.scale) + "x ten-year";
}

void print_summary(int cores)
{
    std::printf("\nSummary (%s file, %d cores; times in ms over every iteration of every repetition;"
                " spread: 10th to 90th percentile)\n",
                file_label().c_str(), cores);
    std::printf("%-26s %10s %10s %10s %10s %10s %10s %12s  %s\n", "measurement", "best", "median", "spread", "p90", "p99",
                "max", "target", "result");
    bool all_met = true;
    for (const Measurement& m : MEASUREMENTS) {
        const std::vector<double>& v = samples()[m.name];
        if (v.empty()) continue;  // left out by a filter
        const double median = percentile(v, 0.5);
        const double spread = percentile(v, 0.9) - percentile(v, 0.1);
        const double p99 = percentile(v, 0.99);
        const bool met = median <= m.target_median_ms && (m.target_p99_ms == 0 || p99 <= m.target_p99_ms);
        all_met = all_met && met;
        char target[32];
        if (m.target_p99_ms > 0) std::snprintf(target, sizeof target, "%g / p99 %g", m.target_median_ms, m.target_p99_ms);
        else std::snprintf(target, sizeof target, "%g", m.target_median_ms);
        std::printf("%-26s %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f %12s  %s\n", m.name, percentile(v, 0), median, spread,
                    percentile(v, 0.9), p99, percentile(v, 1), target, met ? "met" : "missed");
    }
    const double rate = g_generated.operations_per_second();
    std::printf("%-26s %10.0f ops/s (%lld operations in %.1f s; target >= 2000)  %s\n", "generator",
                rate, static_cast<long long>(g_generated.operations), g_generated.seconds, rate >= 2000 ? "met" : "missed");
    if (g_bare_seconds > 0)
        std::printf("%-26s %lld movements: bare inserts %.3f s, generator %.1f s, ratio %.0f\n", "trigger cost",
                    static_cast<long long>(g_generated.movements), g_bare_seconds, g_generated.seconds,
                    g_generated.seconds / g_bare_seconds);
    const double memory = peak_memory_mb();
    std::printf("%-26s %10.1f MB (target <= 200)  %s\n", "peak memory", memory, memory <= 200 ? "met" : "missed");
    if (!g_settings.smoke) std::printf("all targets %s\n", all_met && rate >= 2000 && memory <= 200 ? "met" : "not met");
    if (!g_settings.table_figures) return;
    for (const Measurement& m : MEASUREMENTS)
        if (const std::vector<double>& v = samples()[m.name]; !v.empty())
            bench_tables::print_figure(m.name, percentile(v, 0.5), percentile(v, 0.99));
    bench_tables::print_figure("peak_memory", memory);
}

// Takes this program's own flags out of argv, leaving the benchmark library's.
void read_own_flags(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size=smoke") g_settings.smoke = true;
        else if (arg == "--size=full") g_settings.smoke = false;
        else if (arg == "--reuse") g_settings.reuse = true;
        else if (arg == "--print-trial-balance") g_settings.print_trial_balance = true;
        else if (arg == "--no-peer") g_settings.peer = false;
        else if (arg == bench_tables::kFiguresFlag) g_settings.table_figures = true;
        else if (arg.rfind("--tables=", 0) == 0) g_settings.tables = QString::fromStdString(arg.substr(9));
        else if (arg.rfind("--rounds=", 0) == 0) g_settings.rounds = std::max(1, std::stoi(arg.substr(9)));
        else if (arg.rfind("--scale=", 0) == 0) g_settings.scale = std::max(1, std::stoi(arg.substr(8)));
        else if (arg.rfind("--years=", 0) == 0) g_settings.years = std::max(1, std::stoi(arg.substr(8)));
        else if (arg.rfind("--file=", 0) == 0) g_settings.file = QString::fromStdString(arg.substr(7));
        else argv[kept++] = argv[i];
    }
    argc = kept;
    if (g_settings.smoke) {
        g_settings.write_iterations = 10;
        g_settings.list_iterations = 2;
        g_settings.open_iterations = 3;
        g_settings.repetitions = 2;
    }
}

void prepare_file()
{
    if (g_settings.file.isEmpty())
        g_settings.file = QDir::current().filePath(
            g_settings.smoke ? QStringLiteral("bench-smoke.db")
                             : g_settings.years > 0 ? QStringLiteral("bench-%1-years.db").arg(g_settings.years)
                             : g_settings.scale == 1 ? QStringLiteral("bench-ten-years.db")
                                                     : QStringLiteral("bench-ten-years-x%1.db").arg(g_settings.scale));
    const GeneratorPlan plan = g_settings.smoke         ? smoke_plan()
                               : g_settings.years > 0 ? years_plan(g_settings.years)
                                                      : scaled_plan(g_settings.scale);
    if (g_settings.reuse && QFileInfo::exists(g_settings.file)) {
        std::printf("reusing %s; the generator's rate is not measured\n", qPrintable(g_settings.file));
        g_generated = describe_pharmacy(g_settings.file);
    } else {
        std::printf("generating %s ...\n", qPrintable(g_settings.file));
        std::fflush(stdout);
        g_generated = generate_pharmacy(g_settings.file, plan, SEED);
        std::printf("generated %lld operations in %.1f s (%.0f per second), %lld movements\n",
                    static_cast<long long>(g_generated.operations), g_generated.seconds,
                    g_generated.operations_per_second(), static_cast<long long>(g_generated.movements));
    }
    g_first_digest = content_digest(g_settings.file);
    g_db = std::make_shared<Database>(g_settings.file);
    g_db->read([](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral("SELECT MIN(entry_date), MAX(entry_date) FROM journal_entries"));
        if (!st.executeStep()) return;
        g_first_day = sql::text(st, 0);
        g_last_day = sql::text(st, 1);
    });
    if (!g_last_day.isEmpty()) {
        const LocalDateKey last = local_date_key(g_last_day);
        const LocalDateKey month_end = add_days_key({last.year, last.month, 1}, -1);
        g_month_from = local_key_text({month_end.year, month_end.month, 1});
        g_month_to = local_key_text(month_end);
    }
    AccountingService ledger(std::make_shared<AccountingRepository>(g_db), owner_guard());  // as a pharmacy's opening does
    g_run_tag = QDateTime::currentMSecsSinceEpoch();
}

// The README's table of several files, by child runs of this program with
// --reuse on fresh copies (and the median p99 of a single write).
int print_tables(const QString& program, int argc, char** argv)
{
    bench_tables::Request request{.program = program, .files = g_settings.tables, .rounds = g_settings.rounds};
    request.flags << QStringLiteral("--reuse") << QStringLiteral("--no-peer");
    for (int i = 1; i < argc; ++i) request.flags << QString::fromLocal8Bit(argv[i]);
    for (const Measurement& m : MEASUREMENTS) {
        QString target = QStringLiteral("≤ %1").arg(m.target_median_ms);
        if (m.target_p99_ms > 0) target += QStringLiteral(" (p99 ≤ %1)").arg(m.target_p99_ms);
        request.rows.push_back({m.name, target.toStdString(), m.target_p99_ms > 0});
    }
    request.rows.push_back({"peak_memory", "≤ 200 MB", false});
    return bench_tables::print_tables(request);
}

// The seed fixes the books: a second file from the same plan has the same rows.
bool same_books_twice()
{
    QTemporaryDir folder;
    const QString again = folder.filePath(QStringLiteral("again.db"));
    generate_pharmacy(again, smoke_plan(), SEED);
    const bool same = content_digest(again) == g_first_digest;
    std::printf("second generation from the same seed: %s\n", same ? "same books" : "DIFFERENT BOOKS");
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    keep_large_blocks_in_heap();  // as the program does
    QTemporaryDir data_root;
    qputenv("KALVENTORA_DATA_ROOT", data_root.path().toUtf8());
    QCoreApplication app(argc, argv);
    read_own_flags(argc, argv);
    if (g_settings.print_trial_balance) return print_trial_balance(g_settings.file);
    if (!g_settings.tables.isEmpty()) return print_tables(QCoreApplication::applicationFilePath(), argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    try {
        prepare_file();
        if (g_settings.smoke && !same_books_twice()) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generating failed: %s\n", e.what());
        return 1;
    }
    for (const Measurement& m : MEASUREMENTS) {
        benchmark::RegisterBenchmark(m.name, [&m](benchmark::State& state) {
            g_current = m.name;
            m.body(state);
        })
            ->Iterations(g_settings.*m.iterations)
            ->Repetitions(g_settings.repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("bare_movements", [](benchmark::State& state) {
        g_current = "bare_movements";
        bare_movements(state);
    })
        ->Iterations(1)
        ->Repetitions(g_settings.smoke ? 1 : 3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a measurement failed: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    print_summary(benchmark::CPUInfo::Get().num_cpus);
    g_db.reset();
    if (g_settings.peer && !compare_with_plain_text_ledger(g_settings.file, QCoreApplication::applicationFilePath(), g_settings.smoke ? 1 : 5))
        return 1;
    return 0;
}
