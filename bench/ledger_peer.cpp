/*
 * Obtains the trial balance of one file in three ways, times each and checks that the balances
 * match. The plain-text tool reads a journal exported from the file, the given program runs as a
 * child process, and the store is called directly in this process. The tool's format string and
 * print_trial_balance both write code, tab and balance, so parse_balances reads either output into
 * the same kind of map. The maps are then compared account by account, with zero balances dropped
 * where the tool is involved.
 */
#include "ledger_peer.h"

#include "app/core/local_dates.h"
#include "app/domain/records/ledger_records.h"
#include "app/infrastructure/ledger/ledger_store.h"
#include "app/infrastructure/sqlite_database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts its own copy. An even count gives the upper of the middle two: four runs give index 2.
double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The stored date goes through its date key to a QDate. Year first with slashes is a form the
// ledger tool reads as the date of a transaction.
QString gregorian(const QString& local)
{
    return key_to_date(local_date_key(local)).toString(QStringLiteral("yyyy/MM/dd"));
}

// Runs a process to its end; its standard output, or empty when it failed.
QByteArray run(const QString& program, const QStringList& arguments, double* seconds)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // The limit is 600000 ms, ten minutes. The clock is read after the process has ended, so its
    // start-up counts in the time.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) return {};
    *seconds = double(timer.nsecsElapsed()) / 1e9;
    return process.readAllStandardOutput();
}

// Takes the output of the tool and of print_trial_balance alike: "A1010", tab, "500" and "1010",
// tab, "500" both give 1010 -> 500.
std::map<QString, qint64> parse_balances(const QByteArray& output)
{
    std::map<QString, qint64> balances;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // Drops the empty piece after the last newline and whatever else is not a pair.
        if (parts.size() != 2) continue;
        QString code = QString::fromUtf8(parts[0]).trimmed();
        // Takes off the prefix that export_plain_text_journal puts before each code.
        if (code.startsWith(QLatin1Char('A'))) code.remove(0, 1);
        // toLongLong gives 0 for text that is not a whole number, so amounts must arrive bare,
        // without separators or decimals.
        balances[code] = parts[1].trimmed().toLongLong();
    }
    return balances;
}

}  // namespace

std::map<QString, qint64> program_balances(const QString& path)
{
    const Database db(path);
    std::map<QString, qint64> balances;
    // Accounts with neither debit nor credit are left out. One with equal debit and credit stays
    // in, so zero balances can occur in the map.
    for (const TrialBalanceRow& row : db.ledger().trial_balance())
        if (row.debit != 0 || row.credit != 0) balances[row.code] = row.balance;
    return balances;
}

long long export_plain_text_journal(const QString& path, const QString& journal_path)
{
    const Database db(path);
    QFile file(journal_path);
    // -1 tells a journal that could not be opened from one without lines, which returns 0.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
    QTextStream out(&file);
    long long lines = 0;
    db.read([&](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral(
            "SELECT e.id, e.entry_date, a.code, l.debit, l.credit FROM journal_lines l "
            "JOIN journal_entries e ON e.id = l.journal_entry_id JOIN ledger_accounts a ON a.id = l.ledger_account_id "
            "ORDER BY e.id, l.id"));
        // The query sorts by entry, so the lines of one entry come together and a changed id marks
        // the next. -1 means no entry yet, which keeps the blank separator line from appearing at
        // the top.
        qint64 current = -1;
        while (st.executeStep()) {
            const qint64 entry = sql::int64(st, 0);
            if (entry != current) {
                if (current >= 0) out << '\n';
                out << gregorian(sql::text(st, 1)) << " entry " << entry << '\n';
                current = entry;
            }
            // One signed amount replaces the two columns: debit 0 and credit 500 become -500.
            const qint64 amount = sql::int64(st, 3) - sql::int64(st, 4);
            // The format needs the indent to tell a posting from an entry's heading, and at least
            // two spaces between account and amount.
            out << "    A" << sql::text(st, 2) << "    " << amount << '\n';
            ++lines;
        }
    });
    return lines;
}

int print_trial_balance(const QString& path)
{
    for (const auto& [code, balance] : program_balances(path))
        std::printf("%s\t%lld\n", qPrintable(code), static_cast<long long>(balance));
    return 0;
}

bool compare_with_plain_text_ledger(const QString& path, const QString& program, int runs)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ledger"));
    if (tool.isEmpty()) {
        std::printf("peer: the plain-text ledger tool is not installed; comparison left out\n");
        // A missing tool counts as no disagreement, so the caller does not fail on a machine
        // without it.
        return true;
    }
    QTemporaryDir folder;
    const QString journal = folder.filePath(QStringLiteral("journal.ledger"));
    // Exported once, before the clocks run, so its cost is in none of the times.
    const long long lines = export_plain_text_journal(path, journal);
    const QStringList tool_args = {QStringLiteral("-f"), journal, QStringLiteral("bal"), QStringLiteral("--flat"),
                                   QStringLiteral("--no-total"), QStringLiteral("--balance-format"),
                                   QStringLiteral("%(account)\t%(quantity(scrub(display_total)))\n")};
    const QStringList program_args = {QStringLiteral("--print-trial-balance"), QStringLiteral("--file=") + path};
    std::vector<double> tool_times, program_times, call_times;
    std::map<QString, qint64> tool_balances, process_balances;
    // Tool and program take turns, so a change in the machine's pace touches both. The balances
    // are overwritten each time, and those of the last run are compared.
    for (int i = 0; i < runs; ++i) {
        double seconds = 0;
        tool_balances = parse_balances(run(tool, tool_args, &seconds));
        tool_times.push_back(seconds);
        process_balances = parse_balances(run(program, program_args, &seconds));
        program_times.push_back(seconds);
    }
    // Opened outside the timer: the library figure covers the call alone, while the process
    // figures include start-up and opening.
    const Database db(path);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const std::vector<TrialBalanceRow> rows = db.ledger().trial_balance();
        call_times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    // The tool's bal report leaves out accounts that come to zero, so zeros are removed from both
    // sides before comparing.
    std::map<QString, qint64> tool_nonzero;
    for (const auto& [code, balance] : tool_balances)
        if (balance != 0) tool_nonzero[code] = balance;
    std::map<QString, qint64> program_nonzero;
    for (const auto& [code, balance] : program_balances(path))
        if (balance != 0) program_nonzero[code] = balance;
    // A failed tool run gives an empty map, and the first test keeps that from passing as
    // agreement. The child process is held against the full map, zeros included, since both come
    // from the same trial balance.
    const bool agree = !tool_nonzero.empty() && tool_nonzero == program_nonzero && process_balances == program_balances(path);
    const double t = median(tool_times), p = median(program_times), l = median(call_times);
    std::printf("\nPeer (%lld journal lines, %zu accounts, medians of %d runs)\n", lines, program_nonzero.size(), runs);
    std::printf("%-40s %10.3f s\n", "plain-text ledger bal, whole process", t);
    // The factor is the tool's time over the program's: 2.0 s against 0.5 s prints 4.0x.
    std::printf("%-40s %10.3f s  (%.1fx faster)\n", "trial balance, whole process", p, p > 0 ? t / p : 0);
    std::printf("%-40s %10.3f s  (%.1fx faster)\n", "trial balance, library call", l, l > 0 ? t / l : 0);
    std::printf("%-40s %s\n", "every account's balance", agree ? "agrees" : "DIFFERS");
    return agree;
}
