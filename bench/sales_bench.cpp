// The sales store's single writes on a synthetic pharmacy: a daily sale
// created (its row, four movements, two terminal lines, a receivable and the
// ledger's entries), the same sale rewritten, and an insurance receipt.
// Every figure is taken per iteration, so the summary gives medians and the
// 99th percentile against the store's targets (<= 1 ms median, <= 5 ms p99).
//
//   kalventora_sales_bench [--size=full|smoke] [--file=PATH] [--reuse]

#include "pharmacy_generator.h"

#include "app/application/services/accounting_service.h"
#include "app/core/local_dates.h"
#include "app/core/memory_tuning.h"
#include "app/domain/records/sales_records.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sales/sales_store.h"
#include "app/infrastructure/sqlite_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs three write measurements in turn on one open store and turns the result into the exit code.
// The flags settle the file and the sample count, a file is generated or reused, and open_books
// picks the accounts and the first free date from it. From then on main shares one Books with the
// setup lambdas, which take dates from it and build the next sale through sale_of, while the timed
// bodies only call the store. The samples of each measurement go unsorted into a Figure, and
// print_summary reduces them and judges the limits.
constexpr std::uint64_t SEED = 1404;

struct Settings {
    bool smoke = false;
    bool reuse = false;
    QString file;
    // A full run gives 200 x 5 = 1000 samples per measurement; smoke cuts this to 10 x 2 = 20.
    int iterations = 200;
    int repetitions = 5;
};

// The accounts and the running date that the sales are built from. Both lists are in id order, and
// sale_of reads their first two entries without a check, relying on open_books to have refused a
// shorter list.
struct Books {
    std::shared_ptr<Database> db;
    qint64 cash = 0;
    std::vector<qint64> banks;
    std::vector<qint64> terminals;
    QString next_date;  // the day after the last stored sale
};

// Nearest-rank percentile with no interpolation, on a copy so the caller's samples keep their
// order. An empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Adding 0.5 before truncating rounds to the nearest index. With 1000 samples p99 is index 989
    // (989.51 cut) and the median index 500; with smoke's 20, p99 is index 19, the slowest sample.
    // p = 0 gives the best time.
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// setup runs before each iteration, outside the time taken.
std::vector<double> measure(const Settings& s, const std::function<void()>& body, const std::function<void()>& setup = {})
{
    std::vector<double> ms;
    for (int r = 0; r < s.repetitions; ++r)
        for (int i = 0; i < s.iterations; ++i) {
            if (setup) setup();
            const auto started = std::chrono::steady_clock::now();
            body();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
    return ms;
}

// Hands out the next date and moves on by a day, so no two sales created in a run share a date. A
// full run uses 1000 dates for the create measurement alone.
QString take_date(Books& b)
{
    const QString date = b.next_date;
    b.next_date = add_days_local(b.next_date, 1);
    return date;
}

// Only the date and the cash vary between calls. With 50,000,000 in cash the sale comes to
// 200,000,000: 120,000,000 over two terminals, each settling to its own bank, and 30,000,000 owed
// by the insurer.
DailySaleValues sale_of(const Books& b, const QString& date, qint64 cash)
{
    DailySaleValues v{.sale_date = date, .cash_sales = cash, .cash_account_id = b.cash};
    v.pos_lines = {{.account_id = b.terminals[0], .destination_account_id = b.banks[0], .amount = 80'000'000},
                   {.account_id = b.terminals[1], .destination_account_id = b.banks[1], .amount = 40'000'000}};
    v.insurance_lines = {{.insurer_name = QStringLiteral("تامین اجتماعی"), .amount = 30'000'000,
                          .due_date = add_days_local(date, 45)}};
    return v;
}

Books open_books(const QString& path)
{
    Books b;
    b.db = std::make_shared<Database>(path);
    AccountingService ledger(std::make_shared<AccountingRepository>(b.db), owner_guard());  // as a pharmacy's opening does
    b.db->read([&](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral("SELECT id, account_type FROM accounts WHERE is_active = 1 ORDER BY id"));
        while (st.executeStep()) {
            const QString type = sql::text(st, 1);
            // Keeps the cash account with the lowest id; 0 means none found yet.
            if (type == QLatin1String("cash") && b.cash == 0) b.cash = sql::int64(st, 0);
            if (type == QLatin1String("bank")) b.banks.push_back(sql::int64(st, 0));
            if (type == QLatin1String("pos")) b.terminals.push_back(sql::int64(st, 0));
        }
        // MAX over an empty table still returns a row, holding NULL, which becomes an empty string
        // here; the dates then start from today. On a reused file they carry on after the sales of
        // earlier runs.
        const QString last = c.scalar_text(QStringLiteral("SELECT MAX(sale_date) FROM daily_sales")).value_or(QString());
        b.next_date = last.isEmpty() ? Database::today_local_key_text() : add_days_local(last, 1);
    });
    if (b.cash == 0 || b.banks.size() < 2 || b.terminals.size() < 2)
        throw std::runtime_error("the file lacks the generator's accounts");
    return b;
}

struct Figure {
    const char* name;
    std::vector<double> ms;
};

bool print_summary(const std::vector<Figure>& figures, bool smoke)
{
    std::printf("\nSummary (%s file; times in ms over every iteration of every repetition)\n",
                smoke ? "smoke" : "ten-year");
    std::printf("%-22s %10s %10s %10s %16s\n", "measurement", "best", "median", "p99", "target");
    bool all_met = true;
    for (const Figure& f : figures) {
        const double median = percentile(f.ms, 0.5);
        const double p99 = percentile(f.ms, 0.99);
        // Both limits must hold: a median of 0.4 ms with a p99 of 6 ms is a miss.
        const bool met = median <= 1.0 && p99 <= 5.0;
        all_met = all_met && met;
        std::printf("%-22s %10.3f %10.3f %10.3f %16s  %s\n", f.name, percentile(f.ms, 0), median, p99, "1 / p99 5",
                    met ? "met" : "missed");
    }
    if (!smoke) std::printf("all targets %s\n", all_met ? "met" : "not met");
    return all_met;
}

Settings read_flags(int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size=smoke") s.smoke = true;
        else if (arg == "--size=full") s.smoke = false;
        else if (arg == "--reuse") s.reuse = true;
        else if (arg.rfind("--file=", 0) == 0) s.file = QString::fromStdString(arg.substr(7));
        else throw std::invalid_argument("unknown flag: " + arg);
    }
    // Applied after the loop, so the last --size flag wins wherever it stands among the others.
    if (s.smoke) {
        s.iterations = 10;
        s.repetitions = 2;
    }
    if (s.file.isEmpty())
        s.file = QDir::current().filePath(s.smoke ? QStringLiteral("bench-smoke.db") : QStringLiteral("bench-ten-years.db"));
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    keep_large_blocks_in_heap();  // as the program does
    QTemporaryDir data_root;
    qputenv("KALVENTORA_DATA_ROOT", data_root.path().toUtf8());
    QCoreApplication app(argc, argv);
    try {
        const Settings s = read_flags(argc, argv);
        // With --reuse but no file at the path, the file is generated all the same.
        if (s.reuse && QFileInfo::exists(s.file)) {
            std::printf("reusing %s\n", qPrintable(s.file));
        } else {
            std::printf("generating %s ...\n", qPrintable(s.file));
            std::fflush(stdout);
            const GeneratorResult g = generate_pharmacy(s.file, s.smoke ? smoke_plan() : full_plan(), SEED);
            std::printf("generated %lld operations in %.1f s\n", static_cast<long long>(g.operations), g.seconds);
        }
        Books b = open_books(s.file);
        std::vector<Figure> figures;

        // Shared by the setup and body lambdas of the first two measurements: setup fills it
        // before the clock starts, so building the values is not timed.
        DailySaleValues next;
        figures.push_back({"daily_sale_create", measure(s, [&] { b.db->sales().create_daily_sale(next); },
                                                         [&] { next = sale_of(b, take_date(b), 50'000'000); })});

        const QString edited_date = take_date(b);
        const qint64 edited = b.db->sales().create_daily_sale(sale_of(b, edited_date, 50'000'000));
        qint64 cash = 50'000'000;
        // The same sale and date every time, but the cash grows by 1,000 before each call, so no
        // rewrite repeats the values already stored. A full run ends at 51,000,000.
        figures.push_back({"daily_sale_update", measure(s, [&] { b.db->sales().update_daily_sale(edited, next); },
                                                         [&] { next = sale_of(b, edited_date, cash += 1'000); })});

        DailySaleValues owed = sale_of(b, take_date(b), 0);
        // Large enough that the receipts never use it up: 1000 receipts of 1,000 take 1,000,000
        // out of 1,000,000,000, all against this one receivable.
        owed.insurance_lines[0].amount = 1'000'000'000;
        const qint64 owing_sale = b.db->sales().create_daily_sale(owed);
        const qint64 receivable = b.db->sales().list_daily_sale_insurance_lines(owing_sale).front().id;
        const InsuranceReceiptValues receipt{.amount = 1'000, .receipt_date = owed.sale_date, .account_id = b.banks[0]};
        figures.push_back({"insurance_receipt", measure(s, [&] { b.db->sales().receive_insurance(receivable, receipt); })});

        const bool met = print_summary(figures, s.smoke);
        // Exit code 2 means a full run missed a target, 1 that it failed with an exception. A
        // smoke run returns 0 whatever its times.
        return s.smoke || met ? 0 : 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the sales benchmark failed: %s\n", e.what());
        return 1;
    }
}
