// Crash test of the restore. A fresh process of backup_tool marks a
// generation in every file, creates a backup, marks the next generation and
// restores the backup, in a loop; another writes through the store. Both are
// killed with SIGKILL at a random moment, then a new start recovers. The data
// folder must then be wholly as before the restore or wholly as the archive,
// every database sound, and no operation committed outside the span between a
// restored backup's snapshot and the end of its restore may be lost.
#include "app/infrastructure/backup/backup_archive.h"
#include "app/infrastructure/backup/backup_replacement.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/backup_installation.h"
#include "support/book_checks.h"
#include "support/exec_process.h"
#include "support/store_workload.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace {
constexpr int kKills = 50;
const std::string PASSWORD = "رمز بازیابی آزمون";

// One operation the writer reported: T for a transfer, P for an invoice payment, C for a cleared
// check. The time is in steady-clock nanoseconds, so it can be compared with the times the cycling
// process reports.
struct Op {
    char kind = 0;
    qint64 id = 0, amount = 0;
    long long at = 0;  // stamped after the commit, before the writer's maintenance hold ends
};

// One progress line of the cycling process. W and G enclose the marking of a generation, S is the
// snapshot's time, C a created backup, R the start of a restore, X the start of its file
// replacement and D its end. E carries an error text.
struct Step {
    char what = 0;  // W G S C R D E
    qint64 generation = 0;
    long long at = 0;
    std::string text;
};

// A line such as "R 7 123" gives step R, generation 7 and time 123. An empty line becomes '?'.
// Numbers that are absent stay 0.
std::vector<Step> parse_steps(const std::vector<std::string>& lines)
{
    std::vector<Step> steps;
    for (const std::string& line : lines) {
        Step s{.what = line.empty() ? '?' : line[0], .text = line};
        std::istringstream in(line.size() > 2 ? line.substr(2) : std::string());
        // An E line holds free text, so it is kept whole for the failure message and not read as
        // numbers.
        if (s.what != 'E') in >> s.generation >> s.at;
        steps.push_back(s);
    }
    return steps;
}

// Reads "kind id amount time". Lines that do not fit, such as one cut off by the kill or an error
// text, go to errors, which serves only to explain an unexpected exit.
std::vector<Op> parse_ops(const std::vector<std::string>& lines, std::vector<std::string>* errors)
{
    std::vector<Op> ops;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        Op op;
        in >> op.kind >> op.id >> op.amount;
        // A transfer line has a fee between amount and time. It must be read and dropped, or the
        // fee would be taken for the time.
        if (op.kind == 'T') {
            qint64 fee = 0;
            in >> fee;
        }
        in >> op.at;
        if ((op.kind == 'T' || op.kind == 'P' || op.kind == 'C') && in) ops.push_back(op);
        else errors->push_back(line);
    }
    return ops;
}

// Returns the amounts actually stored, by kind and id. A check counts only once it is cleared. A
// kind without rows gets no key, so looking it up with at() throws.
std::map<char, std::map<qint64, qint64>> ops_in_file(const QString& path)
{
    return Database(path).read([](Connection& c) {
        std::map<char, std::map<qint64, qint64>> in;
        const std::pair<char, const char*> queries[] = {
            {'T', "SELECT id, amount FROM account_transfers"},
            {'P', "SELECT id, amount FROM invoice_payments"},
            {'C', "SELECT id, amount FROM planned_checks WHERE status = 'cleared'"}};
        for (const auto& [kind, query] : queries) {
            SQLite::Statement st = c.query(QString::fromLatin1(query));
            while (st.executeStep()) in[kind][st.getColumn(0).getInt64()] = st.getColumn(1).getInt64();
        }
        return in;
    });
}

// The marker found in each of the four places a restore has to change together. The default -1
// differs from every generation the test writes, so a missing database marker shows.
struct Generations {
    qint64 pharmacy = -1, second = -1, catalog = -1, attachment = -1;
    std::vector<qint64> all() const { return {pharmacy, second, catalog, attachment}; }
};

class RestoreCrash : public testing::Test {
protected:
    void SetUp() override
    {
        root = QDir(make_temp_folder(QStringLiteral("crash-root"))).canonicalPath();
        work_folders = make_temp_folder(QStringLiteral("crash-tmp"));
        books = prepare_workload_books(QStringLiteral("crash-books"));
        // The copy takes only the main file, so commits still sitting in the write-ahead log have
        // to be moved into it first.
        Database(books.path).checkpoint_log();
        QFile::copy(books.path, root + QStringLiteral("/pharmacy.db"));
        // The ids in books stay valid because the copy has the same rows; only the path changes to
        // the file inside the data folder.
        books.path = root + QStringLiteral("/pharmacy.db");
        repository = std::make_shared<PharmacyRepository>(root + QStringLiteral("/portfolio.db"));
        pharmacies = std::make_unique<PharmacyService>(repository, QStringLiteral("system"), owner_guard());
        const qint64 second = pharmacies->create(PharmacyValues{.name = QStringLiteral("دوم"), .code = QStringLiteral("B2")});
        pharmacies->set_active(second, false);
        second_path = pharmacies->database_path(second);
        Database(second_path).checkpoint_log();
        write_bytes(root + QStringLiteral("/attachments/receipt.pdf"), QByteArray(20000, 'r'));
        // Matches the test's starting value of current, so the first round already begins from a
        // uniform folder.
        write_generation(0);
    }

    std::map<std::string, std::string> environment() const
    {
        // A killed tool cannot remove its work folders: they go where the test removes them.
        return {{"KALVENTORA_DATA_ROOT", QFile::encodeName(root).toStdString()},
                {"TMPDIR", QFile::encodeName(work_folders).toStdString()}};
    }
    Generations generations() const
    {
        Generations g;
        g.pharmacy = Database(books.path).get_setting(QStringLiteral("crash_generation"), QStringLiteral("-1")).toLongLong();
        g.second = Database(second_path).get_setting(QStringLiteral("crash_generation"), QStringLiteral("-1")).toLongLong();
        g.catalog = catalog::read(repository->catalog_path(), [](Connection& c) {
                        return c.scalar_text(QStringLiteral("SELECT setting_value FROM portfolio_settings WHERE setting_key = 'crash_generation'"))
                            .value_or(QStringLiteral("-1"));
                    }).toLongLong();
        g.attachment = read_bytes(root + QStringLiteral("/attachments/generation.txt")).toLongLong();
        return g;
    }
    // The four markers are written one after another, not atomically, so this is called only while
    // no tool process is running.
    void write_generation(qint64 g) const
    {
        for (const QString& path : {books.path, second_path}) {
            Database db(path);
            db.set_setting(QStringLiteral("crash_generation"), g);
            db.checkpoint_log();
        }
        catalog::write(repository->catalog_path(), [&](Connection& c) {
            // The first call inserts the row and later calls replace only its value, so the fixed
            // timestamp has no effect on the comparison.
            c.execute(QStringLiteral("INSERT INTO portfolio_settings (setting_key, setting_value, updated_at) VALUES (?, ?, ?) "
                                     "ON CONFLICT(setting_key) DO UPDATE SET setting_value = excluded.setting_value"),
                      QStringLiteral("crash_generation"), QString::number(g), QStringLiteral("2026-01-01T00:00:00"));
        });
        write_bytes(root + QStringLiteral("/attachments/generation.txt"), QByteArray::number(g));
    }
    // Looks at content as well as files: engine checks, half-written records and the ledger's
    // balance, then the other two databases, then the folders. No staged copy, set-aside file or
    // journal may remain after recovery, hidden names included.
    void expect_sound_files() const
    {
        const Database db(books.path);
        EXPECT_EQ(engine_problems(db), QStringList());
        EXPECT_EQ(half_written_records(db), QStringList());
        const LedgerIntegrityReport report = AccountingRepository(std::make_shared<Database>(books.path)).integrity_report();
        EXPECT_TRUE(report.ok) << report.unbalanced_entries.size() << " unbalanced, " << report.unmigrated_transactions
                               << " movements without their entry";
        EXPECT_NO_THROW(verify_database(repository->catalog_path()));
        EXPECT_NO_THROW(verify_database(second_path));
        for (const QString& folder : QStringList{root, root + QStringLiteral("/pharmacies")})
            for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                EXPECT_FALSE(name.contains(QStringLiteral(".restore-")) || name.contains(QStringLiteral(".before-")) ||
                             name.startsWith(RESTORE_JOURNAL_NAME)) << name.toStdString();
    }

    QString root, second_path, work_folders;
    WorkloadBooks books;
    std::shared_ptr<PharmacyRepository> repository;
    std::unique_ptr<PharmacyService> pharmacies;
};
}  // namespace

TEST_F(RestoreCrash, AKilledRestoreLeavesTheFolderWhollyBeforeOrWhollyRestored)
{
    // The seed appears in every failure trace. It repeats the choices and delays, though process
    // timing still varies.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> mode(0, 2);
    // How long a cycle from the tools' start to a restored folder, a restore and
    // its replacement of files take here, measured as the test goes: on a RAM
    // disk a replacement takes a few milliseconds, on a virtual disk a hundred.
    double cycle_ms = 2500, restore_ms = 4000, replace_ms = 250;
    // Working in microseconds lets a kill fall at different points of a replacement that lasts
    // only a few milliseconds.
    const auto uniform_ms = [&](double from, double to) {
        return std::chrono::microseconds(std::llround(1000 * std::uniform_real_distribution<double>(from, to)(random)));
    };
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string tool = KALVENTORA_BACKUP_TOOL;
    // Stands for the open end of a restore whose completion was never reported.
    const long long forever = std::numeric_limits<long long>::max();

    // Collected over all rounds, so an operation from an early round is checked again after each
    // later kill.
    std::vector<Op> ops;
    std::vector<std::pair<long long, long long>> lost_spans;  // a restore may drop what was committed inside
    qint64 current = 0;
    int restored = 0, undone = 0, in_restore = 0, backups = 0, in_replacement = 0;
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const long long started = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch()).count();
        ExecProcess writer(tool, {"write", std::to_string(books.cash_id), std::to_string(books.bank_id),
                                  std::to_string(books.company_id), std::to_string(books.invoice_id),
                                  std::to_string(books.cash_opening)},
                           environment());
        ExecProcess cycler(tool, {"cycle"}, environment(), PASSWORD);
        // A third of the kills fall anywhere in the first cycle or the start of
        // the next, after a finished restore; the rest into a restore. The
        // first round lets one restore finish to time it.
        if (round == 0) {
            ASSERT_TRUE(cycler.wait_for_line("D ", 120000)) << "no restore finished";
        } else if (const int m = mode(random); m == 0) {
            // With the starting estimate of 2500 ms this falls between 20 and 3750 ms, so it can
            // reach into the second cycle.
            std::this_thread::sleep_for(uniform_ms(20, 1.5 * cycle_ms));
        } else if (m == 1) {
            ASSERT_TRUE(cycler.wait_for_line("R ", 60000)) << "no restore began";
            std::this_thread::sleep_for(uniform_ms(0, restore_ms));
        } else {
            // Into the replacement itself, the few moments that matter most, or
            // just after it, while the writer goes on in the restored file.
            ASSERT_TRUE(cycler.wait_for_line("X ", 60000)) << "no restore began to replace files";
            // Up to twice the measured replacement time, so about half of these kills should fall
            // inside it and the rest shortly after.
            std::this_thread::sleep_for(uniform_ms(0, 2 * replace_ms));
        }
        writer.kill_now();
        cycler.kill_now();
        int writer_exit = 0, cycler_exit = 0;
        std::vector<std::string> errors;
        const std::vector<Op> new_ops = parse_ops(writer.finish(&writer_exit), &errors);
        const std::vector<Step> steps = parse_steps(cycler.finish(&cycler_exit));
        // Minus SIGKILL means the tool was still running when it was killed. Any other code means
        // it ended by itself, and its last output is shown as the reason.
        ASSERT_EQ(writer_exit, -SIGKILL) << (errors.empty() ? "" : errors.front());
        ASSERT_EQ(cycler_exit, -SIGKILL) << (steps.empty() ? "" : steps.back().text);
        ops.insert(ops.end(), new_ops.begin(), new_ops.end());

        int recover_exit = 0;
        // Recovery runs to its end in a process of its own before the test opens a database, so
        // the checks see what a new start would find.
        ExecProcess start(tool, {"recover"}, environment());
        start.finish(&recover_exit);
        ASSERT_EQ(recover_exit, 0);

        std::map<qint64, long long> snapshot_at;
        long long restore_began = 0, replace_began = 0;
        bool first_cycle = true;
        for (const Step& s : steps) {
            if (s.what == 'S') snapshot_at[s.generation] = s.at;
            if (s.what == 'R') restore_began = s.at;
            if (s.what == 'X') replace_began = s.at;
            if (s.what == 'C') ++backups;
            if (s.what == 'D') {
                // A finished restore takes the books back to its snapshot. With the snapshot at
                // 100 and the end at 180, an operation at 150 may be gone, but one at 90 or 200
                // must still exist.
                lost_spans.emplace_back(snapshot_at[s.generation], s.at);
                // Only the first cycle is measured from the process start; for a later one the
                // figure would include the cycles before it.
                if (first_cycle) cycle_ms = double(s.at - started) / 1e6;
                first_cycle = false;
                restore_ms = double(s.at - restore_began) / 1e6;
                replace_ms = double(s.at - replace_began) / 1e6;
                ++restored;
            }
            // Keeps the generation the folder holds as a whole: the new one after marking, or the
            // archive's older one after a finished restore.
            if (s.what == 'G' || s.what == 'D') current = s.generation;
        }
        const Generations found = generations();
        const Step last = steps.empty() ? Step{} : steps.back();
        // The kill struck during a restore. The archive holds g and the folder was marked g + 1
        // before it began, so with g = 6 all four markers must read 6 (restored) or all 7
        // (undone).
        if (last.what == 'R' || last.what == 'X') {
            const qint64 g = last.generation;
            if (last.what == 'X') ++in_replacement;
            for (qint64 v : found.all()) EXPECT_EQ(v, found.pharmacy) << "a mix of before and after";
            EXPECT_TRUE(found.pharmacy == g || found.pharmacy == g + 1) << found.pharmacy;
            if (found.pharmacy == g) {
                // The restore took effect but its end was never reported, so for this round's
                // check the span stays open. It is closed at the end of the round.
                lost_spans.emplace_back(snapshot_at[g], forever);
                ++in_restore;
            } else {
                ++undone;
            }
            current = found.pharmacy;
        } else if (last.what == 'W') {
            // Marking touches several files in turn, so a kill in between may leave old and new
            // generations side by side. The test then completes the marking itself, so that the
            // next round starts uniform.
            for (qint64 v : found.all()) EXPECT_TRUE(v == current || v == last.generation) << v;
            write_generation(last.generation);
            current = last.generation;
        } else {
            // No marking or restore was under way, so all four markers must still show the last
            // completed generation.
            for (qint64 v : found.all()) EXPECT_EQ(v, current);
        }
        // EXPECT does not end the test, so this stops at the first bad round and keeps later
        // rounds from building on a damaged folder.
        ASSERT_FALSE(HasFailure());

        expect_sound_files();
        ASSERT_FALSE(HasFailure());
        const auto in_file = ops_in_file(books.path);
        for (const Op& op : ops) {
            bool may_be_lost = false;
            // An operation is excused if it lies strictly inside any one span. All others must be
            // in the file with the same amount.
            for (const auto& [from, to] : lost_spans) may_be_lost = may_be_lost || (op.at > from && op.at < to);
            if (may_be_lost) continue;
            const auto& kind = in_file.at(op.kind);
            const auto found_op = kind.find(op.id);
            ASSERT_TRUE(found_op != kind.end() && found_op->second == op.amount)
                << op.kind << ' ' << op.id << " committed outside every restored span is lost";
        }
        // The spans of restores that finished now hold the archive's state; what
        // the writer committed after them counts again.
        for (auto& span : lost_spans)
            if (span.second == forever) span.second = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // Guards against a run that passes without any restore having been put to the test.
    EXPECT_GE(restored + in_restore + undone, 1);
    std::printf("[ figures ] restore crash: %d kills survived (%d inside a replacement of files); %d backups created, "
                "%d restores finished, %d killed restores found finished, %d undone; %zu store operations reported, "
                "0 lost outside a restored span, 0 mixed folders\n",
                kKills, in_replacement, backups, restored, in_restore, undone, ops.size());
}
