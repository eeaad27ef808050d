// Every page's first show, refresh and heaviest clicks, offscreen, on the
// ten-year pharmacy file of the store benchmark (generated when missing).
//
//   kalventora_page_bench --file=PATH [--size=smoke] [--only=PAGE] [--iterations=N]
//   kalventora_page_bench --tables=1:PATH,2:PATH,4:PATH [--rounds=N] [--size=smoke] [--only=PAGE] [--iterations=N]
//
// Each line: page, what, median (or single) time, worst run, target. The exit
// code is 0 even when a target is missed: the figures are for reading.
// --tables measures each file N times (3 by default) by a run of this program
// on a fresh copy, the files in turn, and prints one table of every figure.

#include "page_bench.h"

#include "bench_tables.h"

#include "app/application/app_container.h"
#include "app/core/memory_tuning.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/shell/app_startup.h"
#include "ui/shell/guarded_application.h"
#include "ui/shell/page_registry.h"
#include "ui/widgets/shell_page.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

// The PAGE_BENCH registrations run during static initialization, whose order across source files
// is not fixed. A static inside the function is built on the first call, so the list exists
// whichever registration comes first.
std::vector<PageBenchCase>& page_bench_cases()
{
    static std::vector<PageBenchCase> cases;
    return cases;
}

PageBenchEnv::PageBenchEnv(const QString& path, GeneratorResult books)
    : m_database(std::make_shared<Database>(path))
    , m_session(std::make_shared<const UserSession>(
          UserSession{.user_id = 1, .username = QStringLiteral("owner"), .role = QStringLiteral("owner")}))
    , m_books(std::move(books))
{
    // The schema step comes before the container, which is built on this database.
    m_database->initialize();
    m_container = std::make_unique<AppContainer>(m_database, m_session);
    m_pharmacy.id = 1;
    m_pharmacy.name = QStringLiteral("داروخانه نمونه");
    m_pharmacy.database_filename = QFileInfo(path).fileName();
}

// The page was built from the container, the pharmacy and the session, so it goes while they still
// exist. The destructor also has to stand in this file, as the header only forward-declares the
// types that the unique_ptr members delete.
PageBenchEnv::~PageBenchEnv() { m_page.reset(); }

Database& PageBenchEnv::database() { return *m_database; }

void PageBenchEnv::settle(QWidget* widget)
{
    QApplication::processEvents();
    // grab() renders the widget into a pixmap, so layout and painting are part of the measured
    // time although no screen is attached.
    if (widget) (void)widget->grab();
}

void PageBenchEnv::release_page()
{
    m_page.reset();
    // processEvents alone does not carry out deleteLater requests, so they are sent explicitly.
    // Left pending, they could run inside the next case's timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

ShellPage* PageBenchEnv::first_show(int index)
{
    // The earlier page is destroyed before the new one is built, so a pointer from a previous
    // first_show is dead from here on.
    m_page.reset();
    const PageContext context{*m_container, m_pharmacy, m_session.get(), QStringLiteral("owner"), m_cloud, nullptr};
    m_page.reset(page_entry(index).make(context));
    // Sized before refresh and show, so the page is laid out once at its final size.
    m_page->resize(1366, 768);
    m_page->refresh();
    m_page->show();
    settle(m_page.get());
    return m_page.get();
}

namespace {
double ms_of(const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

void PageBenchRecorder::print(const std::string& page, const std::string& what, double target_ms, double ms,
                              double worst)
{
    // A time equal to the target counts as met.
    const bool met = ms <= target_ms;
    if (!met) ++m_missed;
    std::printf("%-16s %-34s %9.1f ms  (worst %8.1f)  target %6.0f  %s\n", page.c_str(), what.c_str(), ms, worst,
                target_ms, met ? "met" : "MISSED");
    std::fflush(stdout);
    // In a --tables child this tagged line follows the readable one on the same stdout, and the
    // parent picks out only the tagged one. The target loses its decimals here.
    if (figures) bench_tables::print_figure(page + ": " + what, ms, 0, "≤ " + std::to_string(int(target_ms)));
}

void PageBenchRecorder::figure(const std::string& page, const std::string& what, double value, double target) const
{
    // Without the flag nothing is printed, and a value above its target does not count as missed.
    if (figures) bench_tables::print_figure(page + ": " + what, value, 0, "≤ " + std::to_string(int(target)));
}

void PageBenchRecorder::time(const std::string& page, const std::string& what, double target_ms,
                             const std::function<void()>& body)
{
    const double ms = ms_of(body);
    // With a single run the median and the worst are the same value.
    print(page, what, target_ms, ms, ms);
}

void PageBenchRecorder::repeat(const std::string& page, const std::string& what, double target_ms,
                               const std::function<void()>& body)
{
    std::vector<double> runs;
    // At least one run, even for an iteration count of 0 or for text that atoi reads as 0.
    for (int i = 0; i < std::max(1, iterations); ++i) runs.push_back(ms_of(body));
    std::sort(runs.begin(), runs.end());
    // Seven runs give the fourth fastest as the median. The two runs of a smoke test give index 1,
    // which is also the worst.
    print(page, what, target_ms, runs[runs.size() / 2], runs.back());
}

int main(int argc, char** argv)
{
    keep_large_blocks_in_heap();  // as the program does
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first. A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QString file;
    bool smoke = false;
    std::string only;
    int iterations = 7;
    bool figures = false;
    QString tables;
    int rounds = 3;
    QStringList passed_on;  // to each child of a --tables run
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--file=", 0) == 0) file = QString::fromStdString(arg.substr(7));
        else if (arg == "--size=smoke") smoke = true;
        else if (arg.rfind("--only=", 0) == 0) only = arg.substr(7);
        else if (arg.rfind("--iterations=", 0) == 0) iterations = std::atoi(arg.c_str() + 13);
        else if (arg == bench_tables::kFiguresFlag) figures = true;
        else if (arg.rfind("--tables=", 0) == 0) tables = QString::fromStdString(arg.substr(9));
        else if (arg.rfind("--rounds=", 0) == 0) rounds = std::max(1, std::atoi(arg.c_str() + 9));
        // Only these options reach the children. --file is left out because each child gets the
        // path of its own copy, and --tables because a child given it would start children itself.
        if (arg == "--size=smoke" || arg.rfind("--only=", 0) == 0 || arg.rfind("--iterations=", 0) == 0)
            passed_on << QString::fromStdString(arg);
    }
    if (!tables.isEmpty()) {
        // The parent shows no page, so an application without a GUI will do. It must exist before
        // applicationFilePath is asked for the program to run.
        QCoreApplication app(argc, argv);
        return bench_tables::print_tables({.program = QCoreApplication::applicationFilePath(),
                                           .files = tables,
                                           .rounds = rounds,
                                           .flags = passed_on,
                                           .rows = {},
                                           .p99_note = {}});
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: kalventora_page_bench --file=PATH [--size=smoke] [--only=PAGE] [--iterations=N]\n"
                             "       kalventora_page_bench --tables=K:PATH,... [--rounds=N] [--size=smoke] [--only=PAGE] [--iterations=N]\n");
        return 2;
    }
    // The catalog and the attachment folders the pages make go to a folder of this run.
    QTemporaryDir data_root;
    // Set before the application and the container exist, and only when the user has not chosen a
    // folder. data_root is declared ahead of both, so the folder is removed after they are gone.
    if (qEnvironmentVariableIsEmpty("KALVENTORA_DATA_ROOT")) qputenv("KALVENTORA_DATA_ROOT", data_root.path().toUtf8());
    GuardedApplication app(argc, argv);
    apply_application_look(app);
    try {
        GeneratorResult books;
        if (QFileInfo::exists(file)) {
            // An existing file is used as it stands. --size=smoke then no longer decides its
            // contents, only the number of iterations and what the cases read from env.smoke().
            books = describe_pharmacy(file);
        } else {
            std::printf("generating %s ...\n", qUtf8Printable(file));
            std::fflush(stdout);
            books = generate_pharmacy(file, smoke ? smoke_plan() : full_plan(), 1404);
        }
        // Built after the application and destroyed before it, as Qt widgets need a living
        // QApplication.
        PageBenchEnv env(file, books);
        env.set_smoke(smoke);
        PageBenchRecorder rec;
        // A smoke run takes two iterations whatever --iterations says.
        rec.iterations = smoke ? 2 : iterations;
        rec.figures = figures;
        rec.alone = !only.empty();
        std::vector<PageBenchCase> cases = page_bench_cases();
        // Registration order depends on how the program was linked, so sorting gives every build
        // the same sequence. Wrapping one name in std::string compares the text and not the
        // addresses.
        std::sort(cases.begin(), cases.end(),
                  [](const PageBenchCase& a, const PageBenchCase& b) { return std::string(a.name) < b.name; });
        for (const PageBenchCase& c : cases) {
            if (!only.empty() && only != c.name) continue;
            // An exception from a case leaves the loop, so the remaining pages are not measured
            // and the program returns 1.
            c.run(env, rec);
            // The next case's first show must not pay for this page's teardown.
            env.release_page();
        }
        std::printf("%s\n", rec.all_met() ? "every target met" : "some targets missed");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "page bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
