// A worker process is killed with SIGKILL at random moments while it transfers,
// pays invoices and clears cheques; after every kill the file must hold every
// operation the worker reported as committed, nothing half-written, and a
// balanced ledger.
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/book_checks.h"
#include "support/child_process.h"
#include "support/store_workload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

namespace {
// One kill per round, all against the same file, so damage from an early kill would also surface
// in later rounds.
constexpr int kKills = 60;

// What the file holds of each kind: id -> amount (a transfer's amount plus its fee).
struct Committed {
    std::map<qint64, std::pair<qint64, qint64>> transfers;  // amount, fee
    std::map<qint64, qint64> payments;
    std::map<qint64, qint64> cheques;  // cleared
    size_t size() const { return transfers.size() + payments.size() + cheques.size(); }
};

// Reads the file into the same shape as the reports so that the two can be compared record by
// record. Cheques not yet cleared are left out, as clearing is the operation under test.
Committed committed_in_file(const Database& db)
{
    return db.read([](Connection& c) {
        Committed in_file;
        SQLite::Statement t = c.query(QStringLiteral("SELECT id, amount, fee_amount FROM account_transfers"));
        while (t.executeStep()) in_file.transfers[t.getColumn(0).getInt64()] = {t.getColumn(1).getInt64(), t.getColumn(2).getInt64()};
        SQLite::Statement p = c.query(QStringLiteral("SELECT id, amount FROM invoice_payments"));
        while (p.executeStep()) in_file.payments[p.getColumn(0).getInt64()] = p.getColumn(1).getInt64();
        SQLite::Statement k = c.query(QStringLiteral("SELECT id, amount FROM planned_checks WHERE status = 'cleared'"));
        while (k.executeStep()) in_file.cheques[k.getColumn(0).getInt64()] = k.getColumn(1).getInt64();
        return in_file;
    });
}

// Merges a worker's reports into what is already known from earlier rounds. Any kind other than T
// or P counts as a cleared cheque.
void add_reported(Committed& known, const std::vector<ReportedOp>& ops)
{
    for (const ReportedOp& op : ops) {
        if (op.kind == 'T') known.transfers[op.id] = {op.amount, op.fee};
        else if (op.kind == 'P') known.payments[op.id] = op.amount;
        else known.cheques[op.id] = op.amount;
    }
}

// Every known record is in the file with its amounts; returns how many records
// the file holds beyond them (committed in the instant before the kill, unreported).
template <class Map>
int compare_kind(const char* what, const Map& known, const Map& in_file)
{
    // Uses EXPECT, as ASSERT cannot be used in a function that returns a value; the caller checks
    // for failures afterwards.
    for (const auto& [id, amount] : known) {
        const auto found = in_file.find(id);
        EXPECT_TRUE(found != in_file.end()) << "reported " << what << ' ' << id << " is lost";
        if (found != in_file.end()) {
            EXPECT_EQ(found->second, amount) << what << ' ' << id;
        }
    }
    // With 10 known and 11 in the file the result is 1. A lost record makes it smaller, even
    // negative, which is why the caller must not rely on this number alone.
    return int(in_file.size()) - int(known.size());
}

// Recomputes both balances from the opening amount over all operations of all rounds, not just the
// last one, and compares them with the sums of the stored movements.
void expect_balances_add_up(const Database& db, const WorkloadBooks& books, const Committed& known)
{
    qint64 cash = books.cash_opening, bank = 0;
    for (const auto& [id, t] : known.transfers) {
        // first is the amount and second the fee: cash loses both, the bank gains only the amount.
        cash -= t.first + t.second;
        bank += t.first;
    }
    for (const auto& [id, amount] : known.payments) cash -= amount;
    for (const auto& [id, amount] : known.cheques) bank -= amount;
    const auto balance = [&](qint64 account) {
        return db.read([&](Connection& c) {
            return c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM account_transactions WHERE account_id = ?"),
                                account)
                .value_or(0);
        });
    };
    EXPECT_EQ(balance(books.cash_id), cash);
    EXPECT_EQ(balance(books.bank_id), bank);
}
}  // namespace

TEST(StoreCrash, EveryReportedCommitSurvivesSigkillAndNothingIsHalfWritten)
{
    const WorkloadBooks books = prepare_workload_books(QStringLiteral("crash"));
    const Database db(books.path);
    const AccountingRepository ledger(std::make_shared<Database>(books.path));
    // Drawn anew for each run and shown with any failure, so the sequence of delays can be
    // repeated.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // From half a millisecond to 0.3 seconds, both ends included, so that kills land at very
    // different points of the work.
    std::uniform_int_distribution<int> delay_us(500, 300000);
    SCOPED_TRACE("seed " + std::to_string(seed));

    Committed known;
    int kills = 0, unreported = 0;
    for (int round = 0; round < kKills; ++round) {
        std::vector<std::string> args = workload_arguments(books);
        args.push_back("r" + std::to_string(round));
        ChildProcess worker("crash-writer", args);
        // The delay starts only after the worker is ready, so start-up time does not use it up.
        ASSERT_TRUE(worker.wait_for_line("ready")) << "round " << round << ": the worker did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        worker.kill_now();
        int exit_code = 0;
        std::vector<std::string> errors;
        // Output written before the kill is still collected here; every operation in it was
        // reported as committed and must be found in the file.
        add_reported(known, parse_reports(worker.finish(&exit_code), &errors));
        // A negative code stands for the signal that ended the process. This proves that the
        // worker died from the kill and had not already stopped by itself.
        ASSERT_EQ(exit_code, -SIGKILL) << "round " << round << (errors.empty() ? "" : ": " + errors.front());
        ++kills;

        ASSERT_EQ(engine_problems(db), QStringList()) << "round " << round;
        ASSERT_EQ(half_written_records(db), QStringList()) << "round " << round;
        const Committed in_file = committed_in_file(db);
        const int extra = compare_kind("transfer", known.transfers, in_file.transfers) +
                          compare_kind("payment", known.payments, in_file.payments) +
                          compare_kind("cheque", known.cheques, in_file.cheques);
        // Must come before the check on extra: one lost transfer and one unreported payment would
        // add up to 0 and look perfect. It also stops the run after a failed balance check in the
        // previous round.
        ASSERT_FALSE(testing::Test::HasFailure()) << "round " << round;
        ASSERT_LE(extra, 1) << "only the operation in flight at the kill may be unreported, round " << round;
        unreported += extra;
        // Takes over the unreported operation, if there was one. From the next round on it must
        // survive like the others, and it is not counted as extra again.
        known = in_file;
        const LedgerIntegrityReport report = ledger.integrity_report();
        ASSERT_TRUE(report.ok) << "round " << round << ": " << report.unbalanced_entries.size() << " unbalanced, "
                               << report.unmigrated_transactions << " movements without their entry";
        ASSERT_EQ(report.suspense_balance, 0) << "round " << round;
        expect_balances_add_up(db, books, known);
    }
    // Without at least one operation of each kind, the run would have shown nothing about that
    // kind.
    EXPECT_GE(known.transfers.size(), 1u);
    EXPECT_GE(known.payments.size(), 1u);
    EXPECT_GE(known.cheques.size(), 1u);
    std::printf("[ figures ] crash: %d kills survived, %zu operations committed and verified (%zu transfers, %zu "
                "invoice payments, %zu cheques cleared; %d committed in the instant of a kill), 0 lost, 0 "
                "half-written\n",
                kills, known.size(), known.transfers.size(), known.payments.size(), known.cheques.size(), unreported);
}
