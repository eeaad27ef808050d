// Backup timing: creating and restoring an encrypted backup of a generated
// pharmacy, each beside the time sha256sum takes over the same bytes here.
//
//   kalventora_backup_bench [--size=full|smoke] [--file=PATH] [--reuse]
//
// The file is generated as the store benchmark generates it (or reused); the
// installation is a data folder of its own in the system's temporary folder.
#include "pharmacy_generator.h"

#include "app/application/services/backup_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/memory_tuning.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>
#include <map>
#include <string>

namespace {
constexpr std::uint64_t SEED = 1404;  // the store benchmark's books

// Wall-clock time, so time spent waiting for a child process, as in sha256sum_seconds, counts in
// full.
double seconds_of(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// sha256sum over the files, the best of three runs (the page cache warm).
double sha256sum_seconds(const QStringList& files)
{
    // Higher than a real run takes, so the first run replaces it.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        best = std::min(best, seconds_of([&] {
            QProcess p;
            p.start(QStringLiteral("sha256sum"), files);
            // -1 turns off QProcess's default limit of 30 seconds, so hashing a large file is
            // timed to its end.
            p.waitForFinished(-1);
        }));
    }
    return best;
}

// Prints every tenth percent of a long call, as the page shows it, and keeps
// the time each step began.
struct Steps {
    QElapsedTimer timer;
    // Step name and the seconds from the timer's start to the step's first callback.
    std::vector<std::pair<QString, double>> began;
};

// The callback outlives this function, so its state sits behind shared pointers: the caller reads
// the same Steps afterwards through print_steps. The clock starts here and not at the first
// callback, so build the callback right before the call it is to time.
BackupProgress printed_progress(const char* what, std::shared_ptr<Steps> steps)
{
    // Starting at -10 lets 0 percent through, since 0 is not below -10 + 10. After that a line
    // needs a gain of ten: 0, then 13, then nothing before 23.
    auto last = std::make_shared<int>(-10);
    steps->timer.start();
    return [what, last, steps](int percent, const QString& step) {
        // This stands before the early return below, so a step's start is recorded even when its
        // percentage is not printed. Only the latest name is compared: a step that comes back
        // after another gets a second entry.
        if (steps->began.empty() || steps->began.back().first != step)
            steps->began.emplace_back(step, double(steps->timer.nsecsElapsed()) / 1e9);
        if (percent < *last + 10 && percent != 100) return;
        *last = percent;
        // Progress goes to stderr, which keeps the results on stdout free of it.
        std::fprintf(stderr, "  %s %3d%% %s\n", what, percent, qPrintable(step));
    };
}

// A step has no end of its own: it lasts until the next one begins, and the last until the total.
// Starts at 0.0 and 1.5 with a total of 4.0 print as 1.50 s and 2.50 s.
void print_steps(const char* what, const Steps& steps, double total)
{
    std::printf("  %s:", what);
    for (size_t i = 0; i < steps.began.size(); ++i) {
        const double end = i + 1 < steps.began.size() ? steps.began[i + 1].second : total;
        std::printf(" %s %.2f s%s", qPrintable(steps.began[i].first), end - steps.began[i].second,
                    i + 1 < steps.began.size() ? "," : "\n");
    }
}
}  // namespace

int main(int argc, char** argv)
{
    keep_large_blocks_in_heap();  // as the program does
    QCoreApplication app(argc, argv);
    bool smoke = false, reuse = false;
    QString file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size=smoke") smoke = true;
        else if (arg == "--reuse") reuse = true;
        else if (arg.rfind("--file=", 0) == 0) file = QString::fromStdString(arg.substr(7));
    }
    if (file.isEmpty()) file = QDir::current().filePath(smoke ? QStringLiteral("backup-bench-smoke.db") : QStringLiteral("backup-bench-ten-years.db"));
    if (!(reuse && QFileInfo::exists(file))) {
        std::printf("generating %s ...\n", qPrintable(file));
        generate_pharmacy(file, smoke ? smoke_plan() : full_plan(), SEED);
    }
    // The copy further down takes the .db file alone, so what still sits in SQLite's write-ahead
    // log has to be moved into it first. The temporary Database is gone at the end of this
    // statement, before the copying starts.
    Database(file).checkpoint_log();

    // Backup and restore run on a copy in this folder, so the generated file stays as it is for a
    // later --reuse. The folder is removed when main returns.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/backup-bench-XXXXXX"));
    const QString root = work.path() + QStringLiteral("/data");
    QDir().mkpath(root);
    QFile::copy(file, root + QStringLiteral("/pharmacy.db"));
    auto repository = std::make_shared<PharmacyRepository>(root + QStringLiteral("/portfolio.db"));
    PharmacyService pharmacies(repository, QStringLiteral("system"), owner_guard());
    pharmacies.list(true);
    const QString password = QStringLiteral("bench-recovery-password");

    BackupService service(pharmacies, {}, owner_guard());
    const auto create_steps = std::make_shared<Steps>();
    service.set_progress(printed_progress("create", create_steps));
    BackupResult backup;
    // The restore below needs this result's path and the same password, so the two measurements
    // cannot change places.
    const double create = seconds_of([&] { backup = service.create_backup(password); });
    // Creating is held against hashing the two plain databases, restoring against hashing the
    // encrypted file, so the two ratios have different bases.
    const double create_sha = sha256sum_seconds({root + QStringLiteral("/pharmacy.db"), root + QStringLiteral("/portfolio.db")});

    const auto restore_steps = std::make_shared<Steps>();
    service.set_progress(printed_progress("restore", restore_steps));
    const double restore = seconds_of([&] { service.restore_backup(backup.path, password); });
    const double restore_sha = sha256sum_seconds({backup.path});

    const double mib = double(QFileInfo(root + QStringLiteral("/pharmacy.db")).size()) / 1048576.0;
    std::printf("backup of a %.0f MiB pharmacy file (%s), encrypted file %.1f MiB\n", mib, smoke ? "smoke" : "ten-year",
                double(backup.encrypted_size) / 1048576.0);
    std::printf("%-34s %9s %13s %7s\n", "measurement", "seconds", "sha256sum s", "ratio");
    // The ratio is the call's time over the hashing time: 6.0 s against 2.0 s prints 3.0.
    std::printf("%-34s %9.2f %13.2f %7.1f\n", "create_backup (snapshot..encrypt)", create, create_sha, create / create_sha);
    std::printf("%-34s %9.2f %13.2f %7.1f\n", "restore_backup (incl. emergency)", restore, restore_sha, restore / restore_sha);
    print_steps("create", *create_steps, create);
    print_steps("restore", *restore_steps, restore);
    std::printf("  sha256sum %.0f MiB/s here\n", mib / create_sha);
    return 0;
}
