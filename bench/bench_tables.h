#pragma once
// One table of several files for a benchmark program: rounds of child runs of
// the same program, each on a fresh copy of a file, the files in turn within a
// round, and one markdown table of them all with the load and the cores.
//
// The parent gives the program, the files as K:PATH,K:PATH,... and its rows.
// Each child gets the caller's flags, then --file=COPY and kFiguresFlag; a
// child given kFiguresFlag prints each of its figures with print_figure.
// Each cell is the median of the rounds' medians with their range; the last
// columns are the largest file's median over the smallest's, and its quickest
// round over the smallest's quickest (the machine's pace drifts between rounds).

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace bench_tables {

inline constexpr char kFiguresFlag[] = "--table-figures";

// One line on stdout in the form the parent reads; a target given here is
// used when the parent has no rows of its own.
void print_figure(const std::string& name, double median, double p99 = 0, const std::string& target = {});

struct Row {
    std::string name;    // as the child prints it
    std::string target;  // shown as given
    bool p99 = false;    // the median p99 beside the range
};

struct Request {
    QString program;
    QString files;  // K:PATH,K:PATH,...; the copies are made beside each file
    int rounds = 3;
    QStringList flags;
    // Empty: every figure the children print, in their order, with their targets.
    std::vector<Row> rows;
    std::string p99_note = "p99 of a single write";
};

// 0 when the table is printed, 1 when a child run fails, 2 for a bad file list.
int print_tables(const Request& request);

// The one-minute load average of the machine.
double load_average();

}  // namespace bench_tables
