/*
 * Runs a benchmark program as child processes over several files and prints their figures as one
 * markdown table. print_tables reads the file list, then lets child_run measure each file once per
 * round on a temporary copy. A child reports through print_figure, whose tab-separated lines
 * child_run takes apart again, so the two must agree on the order of the fields. The results
 * gather in each TableFile, one entry per round, and print_table reduces them to medians and
 * ranges once all rounds are done. A single failed run ends the whole measurement without a table.
 */
#include "bench_tables.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace bench_tables {

namespace {

// The first field of a figure line. child_run skips lines without it, so a child can print its
// ordinary report on the same stdout.
constexpr char kFigureTag[] = "table-figure";

struct Figure {
    double median = 0;
    double p99 = 0;
};

// The figures of one child run, and the names and targets in its order.
struct ChildFigures {
    std::map<std::string, Figure> by_name;
    // The map sorts by name, so the order in which the child printed its figures is kept here.
    std::vector<Row> order;
};

struct TableFile {
    QString label;  // "4×"
    // The label's number, compared to find the smallest and the largest file for the ratio
    // columns.
    double scale = 0;
    QString path;
    std::vector<ChildFigures> runs;
};

// Nearest rank on a sorted copy: p 0 gives the smallest value, 1 the largest. For four values and
// p 0.5 the index is 0.5 * 3 + 0.5 = 2, the upper of the middle two. An empty list gives 0, so
// callers that must tell the two apart check for emptiness themselves.
double table_percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// Three significant figures or so, never in exponent form.
std::string table_number(double v)
{
    // 123.4 becomes 123, 12.34 becomes 12.3, 1.234 becomes 1.23 and 0.1234 becomes 0.123.
    return QString::number(v, 'f', v >= 100 ? 0 : v >= 10 ? 1 : v >= 1 ? 2 : 3).toStdString();
}

// An empty result stands for failure: no copy, no start, a timeout, a crash, a nonzero exit code,
// or a child that printed no figure. print_tables tests for just that.
ChildFigures child_run(const Request& request, const QString& file)
{
    ChildFigures figures;
    // A folder beside the file keeps the copy on the same file system as the original. It is
    // deleted with its contents on return, so the next round starts from an unchanged file.
    QTemporaryDir folder(QFileInfo(file).absolutePath() + QStringLiteral("/round-XXXXXX"));
    const QString copy = folder.filePath(QStringLiteral("copy.db"));
    if (!folder.isValid() || !QFile::copy(file, copy)) {
        std::fprintf(stderr, "cannot copy %s beside itself\n", qPrintable(file));
        return figures;
    }
    // Declared after the folder, so it is destroyed first: a child still running after the timeout
    // is killed before its database is removed.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(request.program, request.flags + QStringList{QStringLiteral("--file=") + copy,
                                                             QString::fromLatin1(kFiguresFlag)});
    // The limit is in milliseconds, one hour. A program that could not be started also ends up
    // here, as waitForFinished then returns false.
    if (!child.waitForFinished(3'600'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // The fields are tag, name, median, p99 and target. The target may be absent, the first
        // four may not.
        if (parts.size() < 4 || parts[0] != kFigureTag) continue;
        const std::string name = parts[1].toStdString();
        // A name printed twice keeps its first place and target, while the figures of the later
        // line replace the earlier ones.
        if (figures.by_name.count(name) == 0)
            figures.order.push_back({name, parts.size() > 4 ? parts[4].toStdString() : std::string(), false});
        figures.by_name[name] = {parts[2].toDouble(), parts[3].toDouble()};
    }
    return figures;
}

bool read_files(const QString& list, std::vector<TableFile>& files)
{
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Only the first colon splits, so a path may hold more of them, but no comma, as the list
        // is cut there first. "4:/tmp/b.db" gives the label 4×, scale 4 and the path /tmp/b.db. A
        // position of 0 would mean an empty label and is refused like a missing colon.
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        if (colon <= 0 || !QFileInfo::exists(item.mid(colon + 1))) {
            std::fprintf(stderr, "--tables wants K:PATH of existing files, not %s\n", qPrintable(item));
            return false;
        }
        files.push_back({item.left(colon) + QStringLiteral("×"), item.left(colon).toDouble(), item.mid(colon + 1), {}});
    }
    return !files.empty();
}

// The caller's rows, or every figure the children printed in their order.
std::vector<Row> table_rows(const Request& request, const std::vector<TableFile>& files)
{
    if (!request.rows.empty()) return request.rows;
    // Collected over all files and rounds, the first sighting of a name deciding its place and
    // target, so a figure that only one file yields still gets a row.
    std::vector<Row> rows;
    for (const TableFile& file : files)
        for (const ChildFigures& run : file.runs)
            for (const Row& row : run.order)
                if (std::none_of(rows.begin(), rows.end(), [&](const Row& r) { return r.name == row.name; }))
                    rows.push_back(row);
    return rows;
}

// The medians of one row's rounds on one file.
std::vector<double> row_medians(const TableFile& file, const std::string& name, std::vector<double>* p99s)
{
    std::vector<double> medians;
    for (const ChildFigures& run : file.runs)
        if (const auto it = run.by_name.find(name); it != run.by_name.end()) {
            // A round without this figure adds nothing, so the list can be shorter than the number
            // of rounds. Medians and p99 values are added together and keep the same index.
            medians.push_back(it->second.median);
            if (p99s) p99s->push_back(it->second.p99);
        }
    return medians;
}

void print_table(const Request& request, const std::vector<TableFile>& files, double load_low, double load_high)
{
    const std::vector<Row> rows = table_rows(request, files);
    const bool any_p99 = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.p99; });
    std::printf("\n%d rounds of each file on a fresh copy, the files in turn; load %.1f to %.1f; %d cores.\n"
                "Each cell: median of the rounds' medians in ms (their range%s).\n\n",
                request.rounds, load_low, load_high, QThread::idealThreadCount(),
                any_p99 ? ("; " + request.p99_note).c_str() : "");
    // read_files refuses an empty list, so both iterators point at a file and may be dereferenced.
    const auto [smallest, largest] = std::minmax_element(
        files.begin(), files.end(), [](const TableFile& a, const TableFile& b) { return a.scale < b.scale; });
    // One file, or files of equal scale, have nothing to compare, and the two ratio columns are
    // then left out of the heading, the rule and the rows alike.
    const bool ratio = files.size() > 1 && largest->scale > smallest->scale;
    std::printf("| measurement | target |");
    for (const TableFile& file : files) std::printf(" %s |", qPrintable(file.label));
    if (ratio)
        std::printf(" %s/%s | quickest rounds |", qPrintable(largest->label), qPrintable(smallest->label));
    std::printf("\n| --- | --- |");
    for (std::size_t f = 0; f < files.size(); ++f) std::printf(" --- |");
    if (ratio) std::printf(" --- | --- |");
    std::printf("\n");
    for (const Row& row : rows) {
        const bool measured = std::any_of(files.begin(), files.end(),
                                          [&](const TableFile& file) { return !row_medians(file, row.name, nullptr).empty(); });
        if (!measured) continue;  // left out by a filter
        std::printf("| `%s` | %s |", row.name.c_str(), row.target.c_str());
        for (const TableFile& file : files) {
            std::vector<double> p99s;
            const std::vector<double> medians = row_medians(file, row.name, &p99s);
            if (medians.empty()) {
                // An empty cell keeps the columns aligned when other files have this figure and
                // this one does not.
                std::printf(" |");
                continue;
            }
            // Percentiles 0 and 1 are the range. Rounds of 10, 12 and 11 ms print as 11.0
            // (10.0–12.0).
            std::printf(" %s (%s–%s", table_number(table_percentile(medians, 0.5)).c_str(),
                        table_number(table_percentile(medians, 0)).c_str(),
                        table_number(table_percentile(medians, 1)).c_str());
            if (row.p99) std::printf("; p99 %s", table_number(table_percentile(p99s, 0.5)).c_str());
            std::printf(") |");
        }
        if (ratio) {
            const std::vector<double> low = row_medians(*smallest, row.name, nullptr);
            const std::vector<double> high = row_medians(*largest, row.name, nullptr);
            const double base = table_percentile(low, 0.5);
            const double quickest = table_percentile(low, 0);
            // Without figures on both sides, or with a zero to divide by, both cells stay blank.
            // With rounds of 10, 11, 12 on the smallest file and 38, 44, 60 on the largest they
            // show 44 / 11 = 4.00 and 38 / 10 = 3.80.
            if (low.empty() || high.empty() || base <= 0 || quickest <= 0) std::printf(" | |");
            else std::printf(" %.2f | %.2f |", table_percentile(high, 0.5) / base, table_percentile(high, 0) / quickest);
        }
        std::printf("\n");
    }
}

}  // namespace

void print_figure(const std::string& name, double median, double p99, const std::string& target)
{
    // child_run splits at tabs and newlines, so neither may occur in the name or the target.
    std::printf("%s\t%s\t%.6f\t%.6f\t%s\n", kFigureTag, name.c_str(), median, p99, target.c_str());
    std::fflush(stdout);
}

double load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first field is the one-minute average. Where the file cannot be opened, as on systems
    // without /proc, the load reads 0.
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0).toDouble() : 0;
}

int print_tables(const Request& request)
{
    std::vector<TableFile> files;
    if (!read_files(request.files, files)) return 2;
    // Start values beyond a real load on either side, so the first reading sets both.
    double load_low = 1e9, load_high = 0;
    for (int round = 0; round < std::max(1, request.rounds); ++round)
        for (TableFile& file : files) {
            // Read before the child starts, yet as a one-minute average it can still carry the
            // work of the child before it.
            const double load = load_average();
            load_low = std::min(load_low, load);
            load_high = std::max(load_high, load);
            std::fprintf(stderr, "round %d, %s file, load %.1f\n", round + 1, qPrintable(file.label), load);
            ChildFigures figures = child_run(request, file.path);
            if (figures.by_name.empty()) {
                std::fprintf(stderr, "the run on %s failed\n", qPrintable(file.path));
                return 1;
            }
            file.runs.push_back(std::move(figures));
        }
    print_table(request, files, load_low, load_high);
    return 0;
}

}  // namespace bench_tables
