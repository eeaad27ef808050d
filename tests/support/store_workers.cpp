#include "support/store_workers.h"

#include "app/core/errors.h"
#include "app/infrastructure/cloud/diagnostics.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/child_process.h"
#include "support/store_workload.h"

#include <QString>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr const char* kPrefix = "--store-worker=";
using Args = std::vector<std::string>;

// Books, round tag: transfers, payments and cheques until it is killed.
void crash_writer(const Reporter& reporter, const Args& args)
{
    const WorkloadBooks books = workload_from_arguments(args);
    const Database store(books.path);
    reporter.line("ready");
    for (int serial = 0;; ++serial) run_operation(store, books, serial, args.at(6), reporter);
}

// Books, worker tag, count: opens the file and sets up its ledger as the
// program does at start, together with the others, then writes.
void concurrent_writer(const Reporter& reporter, const Args& args)
{
    const WorkloadBooks books = workload_from_arguments(args);
    const int count = std::stoi(args.at(7));
    reporter.line("ready");
    wait_for_start_gate();
    const auto store = std::make_shared<Database>(books.path);
    AccountingRepository(store).initialize();
    for (int serial = 0; serial < count; ++serial) run_operation(*store, books, serial, args.at(6), reporter);
}

// Data folder: starts on it as the program does (catalog, pharmacy file, ledger).
void new_file_opener(const Reporter& reporter, const Args& args)
{
    const QString folder = QString::fromStdString(args.at(0));
    reporter.line("ready");
    wait_for_start_gate();
    const PharmacyRepository catalog(folder + QStringLiteral("/portfolio.db"));
    const auto store = std::make_shared<Database>(folder + QStringLiteral("/pharmacy.db"));
    AccountingRepository(store).initialize();
    reporter.line("opened");
}

// Data folder: a failure that leaves the program through std::terminate, with
// the error reporting installed, as an exception that escapes main does.
void uncaught_failure(const Reporter& reporter, const Args& args)
{
    install_exception_reporting(QString::fromStdString(args.at(0)));
    reporter.line("ready");
    try {
        throw PermissionError(QStringLiteral("no right"));
    } catch (...) {
        std::terminate();
    }
}

// Books, tag, stop file, catalog: one setting per operation, and every other
// one a choice of the current pharmacy in the catalog with the tag and serial
// as its actor; "A n" after each setting's commit, "C n" after each catalog
// commit and "R n" after each refusal, until the stop file exists.
void setting_writer(const Reporter& reporter, const Args& args)
{
    const Database store(QString::fromStdString(args.at(0)));
    const QString tag = QString::fromStdString(args.at(1));
    const std::string stop = args.at(2);
    const PharmacyRepository catalog(QString::fromStdString(args.at(3)));
    const qint64 current = catalog.current().id;
    reporter.line("ready");
    for (int serial = 0; ::access(stop.c_str(), F_OK) != 0; ++serial) {
        try {
            if (serial % 2 == 1) {
                catalog.select(current, tag + QString::number(serial));
                reporter.line("C " + std::to_string(serial));
            } else {
                store.set_setting(tag + QString::number(serial), serial);
                reporter.line("A " + std::to_string(serial));
            }
        } catch (const StorageError& e) {
            reporter.line("R " + std::to_string(serial) + ' ' + e.message().toStdString());
        }
        // The parent reads the pipe only at the end: a pause keeps the lines within it.
        ::usleep(2000);
    }
}

// Books: opens the file as a switch to it does and writes one setting.
void opening_writer(const Reporter& reporter, const Args& args)
{
    try {
        const auto store = open_pharmacy_file(QString::fromStdString(args.at(0)));
        store->set_setting(QStringLiteral("added_by_worker"), 1);
        reporter.line("written");
    } catch (const UserError& e) {
        reporter.line("refused " + e.message().toStdString());
    }
}

const std::map<std::string, void (*)(const Reporter&, const Args&)>& workers()
{
    static const std::map<std::string, void (*)(const Reporter&, const Args&)> table = {
        {"crash-writer", &crash_writer},
        {"concurrent-writer", &concurrent_writer},
        {"new-file-opener", &new_file_opener},
        {"uncaught-failure", &uncaught_failure},
        {"setting-writer", &setting_writer},
        {"opening-writer", &opening_writer},
    };
    return table;
}
}  // namespace

bool is_store_worker_call(int argc, char** argv)
{
    return argc > 1 && std::strncmp(argv[1], kPrefix, std::strlen(kPrefix)) == 0;
}

void run_store_worker(int argc, char** argv)
{
    ::alarm(120);  // a worker that hangs does not outlive the test
    const Reporter reporter(kReportFd);
    const std::string name = argv[1] + std::strlen(kPrefix);
    const Args args(argv + 2, argv + argc);
    int code = 0;
    try {
        const auto found = workers().find(name);
        if (found == workers().end()) throw std::invalid_argument("no worker named " + name);
        found->second(reporter, args);
    } catch (const std::exception& e) {
        reporter.line(std::string("E ") + e.what());
        code = 3;
    }
    std::_Exit(code);
}
