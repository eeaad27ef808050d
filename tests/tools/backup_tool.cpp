// Drives backups of a data folder (KALVENTORA_DATA_ROOT) from outside, for the
// crash test and by hand. Not part of the installed program. Every start
// first finishes or undoes a restore that a crash interrupted.
//
//   backup_tool create          password on standard input; prints the file's path
//   backup_tool restore FILE    password on standard input; prints the emergency backup's path
//   backup_tool recover         only the start-up recovery
//   backup_tool cycle           password on standard input: marks a generation in every
//                               file, creates a backup, marks the next, restores, forever
//   backup_tool write CASH BANK COMPANY INVOICE OPENING
//                               store operations on "pharmacy.db", forever
// The two loops print one line per step with the monotonic time in ns; the
// cycle's "X" line comes when a restore begins to replace files.
#include "app/application/services/backup_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/paths.h"
#include "app/infrastructure/backup/backup_replacement.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/backup/maintenance_lock.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/store_workload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
const QString GENERATION_KEY = QStringLiteral("crash_generation");

long long now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

void say(const std::string& line)
{
    const std::string whole = line + '\n';
    if (::write(1, whole.data(), whole.size()) != ssize_t(whole.size())) std::_Exit(4);
}

void stamp(const std::string& what, qint64 generation) { say(what + ' ' + std::to_string(generation) + ' ' + std::to_string(now_ns())); }

QString read_password()
{
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return QString::fromStdString(text);
}

struct Installation {
    QString root = DATA_ROOT();
    std::shared_ptr<PharmacyRepository> repository = std::make_shared<PharmacyRepository>(root + QStringLiteral("/portfolio.db"));
    PharmacyService pharmacies{repository, QStringLiteral("system"), owner_guard()};
};

// The generation in every file of the installation; the crash test reads it
// back to tell "as before the restore" from "as the archive".
void mark(Installation& in, std::vector<std::unique_ptr<Database>>& stores, qint64 generation)
{
    stamp("W", generation);
    {
        const MaintenanceHold hold(in.root, false);
        for (const auto& db : stores) {
            db->set_setting(GENERATION_KEY, generation);
            try {
                db->checkpoint_log();
            } catch (const DatabaseError&) {
                // Another process reads the log; the store let go of the file all the same.
            }
        }
        catalog::write(in.repository->catalog_path(), [&](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO portfolio_settings (setting_key, setting_value, updated_at) VALUES (?, ?, ?) "
                                     "ON CONFLICT(setting_key) DO UPDATE SET setting_value = excluded.setting_value"),
                      GENERATION_KEY, QString::number(generation), QStringLiteral("2026-01-01T00:00:00"));
        });
        QDir().mkpath(in.root + QStringLiteral("/attachments"));
        const QString file = in.root + QStringLiteral("/attachments/generation.txt");
        QFile tmp(file + QStringLiteral(".tmp"));
        if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write generation");
        tmp.write(QByteArray::number(generation));
        tmp.close();
        if (::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(file).constData()) != 0)
            throw std::runtime_error("cannot rename generation");
    }
    stamp("G", generation);
}

int cycle(const QString& password)
{
    Installation in;
    std::vector<std::unique_ptr<Database>> stores;
    for (const Pharmacy& p : in.pharmacies.list(true)) stores.push_back(std::make_unique<Database>(in.pharmacies.database_path(p.id)));
    BackupService service(in.pharmacies, {.release_open_stores = [&] {
                                              for (const auto& db : stores) db->checkpoint_log();
                                          }},
                          owner_guard());
    qint64 generation = stores.front()->get_setting(GENERATION_KEY, QStringLiteral("0")).toLongLong();
    bool replacing = false;  // "X" marks the moment the restore starts replacing files
    service.set_progress([&](int, const QString& step) {
        if (step == QStringLiteral("replace") && !replacing) stamp("X", generation);
        replacing = step == QStringLiteral("replace");
    });
    for (;;) {
        generation += 2 - generation % 2;
        mark(in, stores, generation);
        stamp("S", generation);
        const BackupResult backup = service.create_backup(password);
        stamp("C", generation);
        mark(in, stores, generation + 1);
        stamp("R", generation);
        service.restore_backup(backup.path, password);
        stamp("D", generation);
        QFile::remove(backup.path);
        generation += 1;  // the files hold `generation - 1` again; the next mark is even
    }
}

int write_loop(char** argv)
{
    const QString root = DATA_ROOT();
    WorkloadBooks books{.path = root + QStringLiteral("/pharmacy.db"),
                        .cash_id = std::stoll(argv[2]),
                        .bank_id = std::stoll(argv[3]),
                        .company_id = std::stoll(argv[4]),
                        .invoice_id = std::stoll(argv[5]),
                        .cash_opening = std::stoll(argv[6])};
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return 2;
    const Reporter reporter(fds[1]);
    const MaintenanceLock lock(root);
    const std::unique_ptr<Database> store = [&] {
        const MaintenanceHold hold = lock.shared();
        auto db = std::make_unique<Database>(books.path);
        db->checkpoint_log();
        return db;
    }();
    const Database& db = *store;
    const std::string tag = "w" + std::to_string(::getpid());
    for (int serial = 0;; ++serial) {
        const MaintenanceHold hold = lock.shared();
        run_operation(db, books, serial, tag, reporter);
        try {
            db.checkpoint_log();
        } catch (const DatabaseError&) {
        }
        // Stamped before the hold ends: a restore replaces files only after
        // that, so an operation stamped after a restore ended went to the
        // restored file.
        char buffer[512];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) say(std::string(buffer, size_t(n - 1)) + ' ' + std::to_string(now_ns()));
    }
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "write" && argc == 7) return write_loop(argv);
        recover_interrupted_restore(DATA_ROOT());
        if (command == "recover") return 0;
        if (command == "cycle") return cycle(read_password());
        if (command == "create") {
            Installation in;
            std::printf("%s\n", BackupService(in.pharmacies, {}, owner_guard()).create_backup(read_password()).path.toUtf8().constData());
            return 0;
        }
        if (command == "restore" && argc == 3) {
            Installation in;
            const RestoreResult r = BackupService(in.pharmacies, {}, owner_guard()).restore_backup(QString::fromLocal8Bit(argv[2]), read_password());
            std::printf("%s\n", r.emergency_backup.toUtf8().constData());
            return 0;
        }
    } catch (const UserError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        say("E " + e.message().toStdString());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        say(std::string("E ") + e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: backup_tool create | restore FILE | recover   (password on standard input)\n");
    return 2;
}
