// Two processes write to one pharmacy file at the same time through the
// store's operations: SQLite's locks with the busy time-out serialise them, so
// no operation is lost or refused as locked, and every balance adds up.
#include "app/domain/records/catalog_records.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/book_checks.h"
#include "support/child_process.h"
#include "support/account_builders.h"
#include "support/store_workload.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

namespace {
// With 150 operations each, the two workers should report 300 in total.
constexpr int kWorkers = 2;
constexpr int kOperationsEach = 150;

// Runs a query that takes exactly one bound id. An empty result becomes 0, so a missing record
// shows up as a wrong amount in the caller's comparison instead of an access to an empty optional.
qint64 sum_of(const Database& db, const QString& query, qint64 id)
{
    return db.read([&](Connection& c) { return c.scalar_int(query, id).value_or(0); });
}
}  // namespace

TEST(StoreConcurrency, TwoProcessesWritingAtOnceLoseNothing)
{
    const WorkloadBooks books = prepare_workload_books(QStringLiteral("concurrency"));
    // Both start together, each opening the file and setting up its ledger as the program does.
    StartGate gate;
    std::vector<std::unique_ptr<ChildProcess>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        std::vector<std::string> args = workload_arguments(books);
        // Gives each worker its own tag, w0 or w1, on top of the shared arguments.
        args.push_back("w" + std::to_string(w));
        args.push_back(std::to_string(kOperationsEach));
        workers.push_back(std::make_unique<ChildProcess>("concurrent-writer", args, &gate));
    }
    // All workers must be ready before the gate opens; otherwise the first could finish much of
    // its work alone and the writes would hardly overlap.
    for (auto& worker : workers) ASSERT_TRUE(worker->wait_for_line("ready"));
    gate.open();

    std::vector<ReportedOp> ops;
    for (auto& worker : workers) {
        int exit_code = -1;
        std::vector<std::string> errors;
        // finish also delivers the exit code, and parse_reports separates operations from error
        // lines, so a refused operation is seen here with its text.
        const std::vector<ReportedOp> reported = parse_reports(worker->finish(&exit_code), &errors);
        EXPECT_EQ(exit_code, 0) << (errors.empty() ? std::string() : errors.front());
        EXPECT_EQ(errors, std::vector<std::string>());
        EXPECT_EQ(reported.size(), size_t(kOperationsEach));
        ops.insert(ops.end(), reported.begin(), reported.end());
    }

    // Opened once both workers have finished, so the checks see the final state of the file.
    const Database db(books.path);
    EXPECT_EQ(engine_problems(db), QStringList());
    EXPECT_EQ(half_written_records(db), QStringList());
    // Expected balances are rebuilt from the reports alone and compared with the file afterwards.
    // Cash starts at its opening amount and the bank at nothing.
    qint64 cash = books.cash_opening, bank = 0;
    std::set<std::pair<char, qint64>> ids;
    for (const ReportedOp& op : ops) {
        // Kind and id form the key because every kind has its own table: transfer 5 and payment 5
        // may both exist, but two transfers 5 may not.
        EXPECT_TRUE(ids.insert({op.kind, op.id}).second) << "one id reported twice: " << op.kind << op.id;
        if (op.kind == 'T') {
            // The source pays the fee on top of the amount: moving 100 with a fee of 5 takes 105
            // from cash and adds 100 to the bank.
            cash -= op.amount + op.fee;
            bank += op.amount;
            EXPECT_EQ(sum_of(db, QStringLiteral("SELECT amount FROM account_transfers WHERE id = ?"), op.id), op.amount);
        } else if (op.kind == 'P') {
            cash -= op.amount;
            EXPECT_EQ(sum_of(db, QStringLiteral("SELECT amount FROM invoice_payments WHERE id = ?"), op.id), op.amount);
        } else {
            // Any kind other than T or P is taken as a cleared cheque. The status filter makes a
            // cheque that exists but is not cleared read as 0 and fail.
            bank -= op.amount;
            EXPECT_EQ(sum_of(db, QStringLiteral("SELECT amount FROM planned_checks WHERE id = ? AND status = 'cleared'"),
                             op.id),
                      op.amount);
        }
    }
    // The balance is the sum of an account's movements, so a lost or doubled movement changes it
    // even when the transfer or payment record itself is right.
    const QString balance = QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM account_transactions WHERE account_id = ?");
    EXPECT_EQ(sum_of(db, balance, books.cash_id), cash);
    EXPECT_EQ(sum_of(db, balance, books.bank_id), bank);
    // sum_of always binds an id, so counting a whole table needs a condition that takes one; id >=
    // 0 matches every row with a normal id.
    const qint64 transfers = sum_of(db, QStringLiteral("SELECT COUNT(*) FROM account_transfers WHERE id >= ?"), 0);
    const qint64 payments = sum_of(db, QStringLiteral("SELECT COUNT(*) FROM invoice_payments WHERE id >= ?"), 0);
    // Counts cheques of any status, so one left uncleared by a broken operation pushes the total
    // above the number reported.
    const qint64 cleared = sum_of(db, QStringLiteral("SELECT COUNT(*) FROM planned_checks WHERE id >= ?"), 0);
    EXPECT_EQ(transfers + payments + cleared, qint64(ops.size())) << "nothing beyond what was reported";
    const LedgerIntegrityReport report = AccountingRepository(std::make_shared<Database>(books.path)).integrity_report();
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.suspense_balance, 0);
    std::printf("[ figures ] concurrency: %d processes, %zu operations at once (%lld transfers, %lld invoice payments, "
                "%lld cheques cleared), 0 lost, 0 refused as locked, balances add up\n",
                kWorkers, ops.size(), qlonglong(transfers), qlonglong(payments), qlonglong(cleared));
}

// Switching a new file to write-ahead logging is not covered by the busy
// time-out; the second process must wait for it, not fail as locked.
TEST(StoreConcurrency, TwoProcessesCreatingOneNewFileAtOnceBothSucceed)
{
    constexpr int kRounds = 20;
    int opened = 0;
    for (int round = 0; round < kRounds; ++round) {
        // A new folder for each round, since the race exists only while the file is still being
        // created.
        const QString folder = make_temp_folder(QStringLiteral("new-file"));
        const QString path = folder + QStringLiteral("/pharmacy.db");
        StartGate gate;
        std::vector<std::unique_ptr<ChildProcess>> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.push_back(std::make_unique<ChildProcess>("new-file-opener", std::vector<std::string>{folder.toStdString()}, &gate));
        for (auto& worker : workers) ASSERT_TRUE(worker->wait_for_line("ready")) << "round " << round;
        gate.open();
        for (auto& worker : workers) {
            int exit_code = -1;
            const std::vector<std::string> lines = worker->finish(&exit_code);
            EXPECT_EQ(exit_code, 0) << "round " << round << ": " << (lines.empty() ? std::string() : lines.front());
            // Adds 1 only when the whole output is the single line "opened"; extra output counts
            // as a failure.
            opened += lines == std::vector<std::string>{"opened"};
        }
        // Both processes work in the same folder, yet the portfolio must list one pharmacy, not
        // one for each opener.
        EXPECT_EQ(PharmacyRepository(folder + QStringLiteral("/portfolio.db")).list(true).size(), 1u) << "round " << round;
        const Database db(path);
        ASSERT_EQ(engine_problems(db), QStringList()) << "round " << round;
        // The starting groups must be present once; if both processes had filled the table, the
        // count would exceed 6.
        EXPECT_EQ(count_rows(db, QStringLiteral("company_groups")), 6) << "round " << round;
    }
    EXPECT_EQ(opened, kRounds * kWorkers);
}
