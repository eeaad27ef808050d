// The report engine measured on a pharmacy file: each report with its
// comparison over the whole span of the file ("همه دورهها") and over its last
// whole month, the reports page's full set (report_set) over both, and the peak memory.
//
//   kalventora_report_bench --file=PATH [--iterations=N] [--only=REPORT] [--size=smoke]
//
// It measures whatever file --file names; a missing file is generated first
// with the ten-year plan (--size=smoke: the two-month plan). Files of two and
// four times the data come from the store benchmark's generator.

#include "pharmacy_generator.h"

#include "app/application/services/report_service.h"
#include "app/core/local_dates.h"
#include "app/core/memory_tuning.h"
#include "app/domain/records/report_records.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include <QCoreApplication>
#include <QFileInfo>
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

constexpr std::uint64_t SEED = 1404;

struct Settings {
    QString file;
    int iterations = 15;
    bool smoke = false;
    std::string only;  // one report's name, to profile it alone
};

struct Report {
    const char* name;
    std::function<void(const ReportService&, const QString&, const QString&)> run;
};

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
    };
    return all;
}

struct Timing {
    double wall_ms = 0;  // median wall-clock time
    double cpu_ms = 0;   // median processor time of this thread, less bent by a busy machine
};

double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

Timing median_ms(const std::function<void()>& body, int iterations)
{
    body();  // the first run warms the page cache and the compiled statements
    std::vector<double> wall, cpu;
    for (int i = 0; i < iterations; ++i) {
        const double cpu_started = thread_cpu_ms();
        const auto started = std::chrono::steady_clock::now();
        body();
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        cpu.push_back(thread_cpu_ms() - cpu_started);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

double peak_memory_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

Settings read_flags(int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--file=", 0) == 0) s.file = QString::fromStdString(arg.substr(7));
        else if (arg.rfind("--iterations=", 0) == 0) s.iterations = std::max(1, std::stoi(arg.substr(13)));
        else if (arg == "--size=smoke") s.smoke = true;
        else if (arg.rfind("--only=", 0) == 0) s.only = arg.substr(7);
        else std::fprintf(stderr, "ignored: %s\n", arg.c_str());
    }
    if (s.smoke) s.iterations = std::min(s.iterations, 3);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    keep_large_blocks_in_heap();  // as the program does
    QTemporaryDir data_root;
    qputenv("KALVENTORA_DATA_ROOT", data_root.path().toUtf8());
    QCoreApplication app(argc, argv);
    const Settings settings = read_flags(argc, argv);
    if (settings.file.isEmpty()) {
        std::fprintf(stderr, "usage: kalventora_report_bench --file=PATH [--iterations=N] [--only=REPORT] [--size=smoke]\n");
        return 2;
    }
    try {
        if (!QFileInfo::exists(settings.file)) {
            std::printf("generating %s ...\n", qPrintable(settings.file));
            std::fflush(stdout);
            const GeneratorResult g = generate_pharmacy(settings.file, settings.smoke ? smoke_plan() : full_plan(), SEED);
            std::printf("generated %lld operations in %.1f s\n", static_cast<long long>(g.operations), g.seconds);
        }
        auto db = open_pharmacy_file(settings.file);
        const ReportService service(std::make_shared<ReportRepository>(db));
        const DateBounds bounds = service.date_bounds();
        // The last whole month of the books.
        LocalDateKey month_end = local_date_key(bounds.last);
        month_end = add_days_key({month_end.year, month_end.month, 1}, -1);
        const QString month_from = local_key_text({month_end.year, month_end.month, 1});
        const QString month_to = local_key_text(month_end);
        std::printf("file %s: whole span %s to %s, month %s to %s; medians of %d runs, comparison on\n",
                    qPrintable(settings.file), qPrintable(bounds.first), qPrintable(bounds.last), qPrintable(month_from),
                    qPrintable(month_to), settings.iterations);
        std::printf("%-22s %12s %12s %12s %12s\n", "report", "whole (ms)", "whole cpu", "month (ms)", "month cpu");
        bool met = true;
        for (const Report& r : reports_measured()) {
            if (!settings.only.empty() && settings.only != r.name) continue;
            const Timing whole = median_ms([&] { r.run(service, bounds.first, bounds.last); }, settings.iterations);
            const Timing month = median_ms([&] { r.run(service, month_from, month_to); }, settings.iterations);
            met = met && whole.wall_ms <= 150 && month.wall_ms <= 30;
            std::printf("%-22s %12.1f %12.1f %12.1f %12.1f\n", r.name, whole.wall_ms, whole.cpu_ms, month.wall_ms,
                        month.cpu_ms);
        }
        if (!settings.only.empty()) return 0;
        // As the reports page asks for them: the nine side by side on the service's workers.
        auto full_set = [&](const QString& from, const QString& to) { service.report_set(from, to, true); };
        const Timing whole = median_ms([&] { full_set(bounds.first, bounds.last); }, settings.iterations);
        const Timing month = median_ms([&] { full_set(month_from, month_to); }, settings.iterations);
        met = met && whole.wall_ms <= 1000 && month.wall_ms <= 300;
        std::printf("%-22s %12.1f %12.1f %12.1f %12.1f\n", "full set", whole.wall_ms, whole.cpu_ms, month.wall_ms,
                    month.cpu_ms);
        const double memory = peak_memory_mb();
        std::printf("peak memory %.1f MB\n", memory);
        std::printf("targets (each report <= 150 / 30 ms, full set <= 1000 / 300 ms, memory <= 200 MB): %s\n",
                    met && memory <= 200 ? "met" : "missed");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
