/*
 * Builds the reports of a period and, on request, sets chosen figures beside those of the period
 * before. A single report is read on the calling thread through compared or compared_with;
 * report_set spreads the same reads over a pool of workers and puts the results together on the
 * calling thread. Both ways use the same figure tables and attach_comparison, so a figure added to
 * a table appears in both. Periods are checked before the reads start, and a failed read fails the
 * whole call.
 */
#include "app/application/services/report_service.h"

#include "app/core/local_dates.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/repositories/report_repository.h"

#include <QHash>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// A key and the report member it stands for. The member pointer lets one loop read the same field
// from the current and the previous report, but only qint64 members fit.
template <class Report>
using Figure = std::pair<const char*, qint64 Report::*>;

// Gives the current report the figures of the previous period and their change.
template <class Report, size_t N, class After = std::nullptr_t>
void attach_comparison(Report& current, const Report& previous, const ReportPeriod& previous_dates,
                       const std::array<Figure<Report>, N>& figures, After after = nullptr)
{
    // Entries are appended in table order, so callers empty the list first. Net sales of 120 now
    // and 100 before give the entry net_sales with current 120, previous 100 and the result of
    // change_percent(120, 100).
    for (const auto& [key, member] : figures)
        current.comparison.push_back({.key = QString::fromLatin1(key),
                                      .current = current.*member,
                                      .previous = previous.*member,
                                      .percent = reports::change_percent(current.*member, previous.*member)});
    current.previous_period = previous_dates;
    // Without a follow-up step After is nullptr_t, and the call is dropped at compile time, since
    // a null pointer could not be called.
    if constexpr (!std::is_same_v<After, std::nullptr_t>) after(current, previous);
}

// Computes the report of the period and, when asked, the previous one's figures
// (compute_previous), and compares them; after(current, previous) runs only
// with the comparison.
template <class Report, class Compute, class ComputePrevious, size_t N, class After = std::nullptr_t>
Report compared_with(const QString& date_from, const QString& date_to, bool compare, Compute&& compute,
                     ComputePrevious&& compute_previous, const std::array<Figure<Report>, N>& figures,
                     After after = nullptr)
{
    // Worked out before compute runs, so a bad period is refused without any read, even when no
    // comparison is wanted.
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    Report current = compute(date_from, date_to);
    // The comparison belongs to this layer: whatever compute left in these two fields is dropped,
    // so an unset previous_period means that nothing was compared.
    current.comparison.clear();
    current.previous_period.reset();
    if (!compare) return current;
    const ReportPeriod previous_dates = reports::previous_period(period);
    const Report previous = compute_previous(previous_dates.date_from, previous_dates.date_to);
    attach_comparison(current, previous, previous_dates, figures, after);
    return current;
}

// The same with the previous period's report computed in full.
template <class Report, class Compute, size_t N, class After = std::nullptr_t>
Report compared(const QString& date_from, const QString& date_to, bool compare, Compute&& compute,
                const std::array<Figure<Report>, N>& figures, After after = nullptr)
{
    // The same compute is passed for both periods and runs up to twice, so it must be repeatable.
    // Report is deduced from the figures table, which therefore has to belong to the type that
    // compute returns.
    return compared_with(date_from, date_to, compare, compute, compute, figures, after);
}


// The figures each compared report carries, in order.
const std::array<Figure<SalesReport>, 7>& sales_figures()
{
    // A local static is built on the first call, and the language makes that step thread-safe.
    // Later calls return the same table, so the reference stays valid.
    static const std::array<Figure<SalesReport>, 7> figures = {{{"net_sales", &SalesReport::net_sales},
                                                                {"cash_sales", &SalesReport::cash_sales},
                                                                {"pos_sales", &SalesReport::pos_sales},
                                                                {"insurance_sales", &SalesReport::insurance_sales},
                                                                {"discounts", &SalesReport::discounts},
                                                                {"returns", &SalesReport::returns},
                                                                {"daily_average", &SalesReport::daily_average}}};
    return figures;
}

const std::array<Figure<InsuranceReport>, 3>& insurance_figures()
{
    static const std::array<Figure<InsuranceReport>, 3> figures = {
        {{"registered_amount", &InsuranceReport::registered_amount},
         {"receipts_amount", &InsuranceReport::receipts_amount},
         {"overdue_amount", &InsuranceReport::overdue_amount}}};
    return figures;
}

const std::array<Figure<ExpenseReport>, 4>& expense_figures()
{
    static const std::array<Figure<ExpenseReport>, 4> figures = {{{"total", &ExpenseReport::total},
                                                                  {"pnl_total", &ExpenseReport::pnl_total},
                                                                  {"non_pnl_total", &ExpenseReport::non_pnl_total},
                                                                  {"operating_total", &ExpenseReport::operating_total}}};
    return figures;
}

const std::array<Figure<OwnerReport>, 3>& owner_figures()
{
    static const std::array<Figure<OwnerReport>, 3> figures = {{{"total", &OwnerReport::total},
                                                                {"average", &OwnerReport::average},
                                                                {"largest_amount", &OwnerReport::largest_amount}}};
    return figures;
}

// For the previous period these members are read from the result of loan_figures, not from a full
// loan report. A member added here must be filled by that call too, or the comparison shows a
// figure that was never computed.
const std::array<Figure<LoanReport>, 4>& loan_figures()
{
    static const std::array<Figure<LoanReport>, 4> figures = {{{"payment_total", &LoanReport::payment_total},
                                                               {"payment_principal", &LoanReport::payment_principal},
                                                               {"payment_interest", &LoanReport::payment_interest},
                                                               {"overdue_amount", &LoanReport::overdue_amount}}};
    return figures;
}

const std::array<Figure<ProfitLossReport>, 6>& profit_loss_figures()
{
    static const std::array<Figure<ProfitLossReport>, 6> figures = {
        {{"net_sales", &ProfitLossReport::net_sales},
         {"total_pnl_expenses", &ProfitLossReport::total_pnl_expenses},
         {"managerial_result_before_cogs", &ProfitLossReport::managerial_result_before_cogs},
         {"operating_expenses", &ProfitLossReport::operating_expenses},
         {"loan_interest_expense", &ProfitLossReport::loan_interest_expense},
         {"purchase_discount", &ProfitLossReport::purchase_discount}}};
    return figures;
}

// Holds the same ten keys in the same order as COMPARISON_KEYS. The two lists are kept by hand, so
// a change to one belongs in the other.
const std::array<Figure<PeriodOverview>, 10>& overview_figures()
{
    static const std::array<Figure<PeriodOverview>, 10> figures = {
        {{"net_sales", &PeriodOverview::net_sales},
         {"cash_and_pos_sales", &PeriodOverview::cash_and_pos_sales},
         {"pnl_expenses", &PeriodOverview::pnl_expenses},
         {"managerial_result", &PeriodOverview::managerial_result},
         {"purchases", &PeriodOverview::purchases},
         {"cash_inflow", &PeriodOverview::cash_inflow},
         {"cash_outflow", &PeriodOverview::cash_outflow},
         {"insurance_outstanding", &PeriodOverview::insurance_outstanding},
         {"invoice_remaining", &PeriodOverview::invoice_remaining},
         {"open_check_amount", &PeriodOverview::open_check_amount}}};
    return figures;
}

// Matches suppliers by company_id, not by position, since the two periods may list different ones.
// With 300 before and 450 now, a supplier's row gets 300 as its previous total and the result of
// change_percent(450, 300). A supplier found only in the previous period gets no row.
void supplier_changes(PeriodOverview& current, const PeriodOverview& previous)
{
    QHash<qint64, qint64> before;
    for (const SupplierSummary& s : previous.supplier_rows) before.insert(s.company_id, s.purchase_total);
    for (SupplierSummary& s : current.supplier_rows) {
        // A supplier missing from the previous period yields 0, the default of a qint64, so its
        // earlier total is 0 and not left unset.
        const qint64 prior = before.value(s.company_id);
        s.previous_purchase_total = prior;
        s.purchase_change_percent = reports::change_percent(s.purchase_total, prior);
    }
}

// Reports computed on the service's workers; leaving the scope waits for all
// of them, so no task outlives what it reads from. Each task first runs
// prepare on its worker, failing as the task does, and finish once its report
// is made.
class TaskGroup {
public:
    TaskGroup(QThreadPool& pool, std::function<void()> prepare, std::function<void()> finish)
        : m_pool(pool), m_prepare(std::move(prepare)), m_finish(std::move(finish)), m_state(std::make_shared<State>())
    {
    }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    // Waits until the count is zero, and returns at once if nothing was started. It also runs
    // while an exception unwinds the caller, which keeps the caller's locals alive for tasks that
    // still refer to them.
    ~TaskGroup()
    {
        std::unique_lock lock(m_state->guard);
        m_state->done.wait(lock, [this] { return m_state->running == 0; });
    }

    template <class F>
    auto run(F body) -> std::future<decltype(body())>
    {
        // A packaged_task can be moved but not copied; the shared pointer makes the lambda given
        // to the pool copyable, as std::function requires. The packaged task also catches whatever
        // the body throws and stores it in the future. The body must return a value, not void.
        auto task = std::make_shared<std::packaged_task<decltype(body())()>>(
            [prepare = m_prepare, finish = m_finish, body = std::move(body)]() mutable {
                prepare();
                auto report = body();
                // Runs before the future becomes ready, so whoever has received the report knows
                // that this step is over.
                finish();
                return report;
            });
        auto result = task->get_future();
        {
            std::lock_guard lock(m_state->guard);
            // Counted before the task is handed to the pool; counted later, the destructor could
            // see zero while a task is still waiting for a thread.
            m_state->running += 1;
        }
        m_pool.start([task, state = m_state] {
            (*task)();
            // Always reached, because an exception from the report stays in the future. The count
            // drops and the waiter is told under the same lock, so the wake-up cannot be missed.
            std::lock_guard lock(state->guard);
            state->running -= 1;
            state->done.notify_all();
        });
        return result;
    }

private:
    // Shared with the tasks: the last one still has to release the mutex after the destructor has
    // been woken, when the group itself may already be gone.
    struct State {
        std::mutex guard;
        std::condition_variable done;
        int running = 0;
    };
    QThreadPool& m_pool;
    std::function<void()> m_prepare;
    std::function<void()> m_finish;
    std::shared_ptr<State> m_state;
};

}  // namespace

ReportService::ReportService(std::shared_ptr<ReportRepository> repository)
    : m_repository(std::move(repository)), m_workers(std::make_shared<QThreadPool>())
{
    // Tests the member, because the parameter has been moved from by now.
    if (!m_repository) throw std::invalid_argument("a report repository is required");
    // Kept alive for the service's life: each worker keeps its own store connection.
    m_workers->setExpiryTimeout(-1);
    // One thread for each processor the system reports, but at least 1 and at most WORKERS.
    m_workers->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, WORKERS));
}

DateBounds ReportService::date_bounds() const { return m_repository->date_bounds(); }

FinancialPosition ReportService::financial_position(const QString& as_of) const
{
    // The key is not used: the call is here so that a date it rejects stops the report before the
    // read.
    local_date_key(as_of);
    return m_repository->financial_position(as_of);
}

CheckReport ReportService::check_report(const QString& date_from, const QString& date_to) const
{
    // Called only for its check of the period, since this report has no comparison that would need
    // the keys.
    reports::period_keys(date_from, date_to);
    return m_repository->check_report(date_from, date_to);
}

SalesReport ReportService::sales_report(const QString& date_from, const QString& date_to, bool compare) const
{
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->sales_report(f, t); },
                    sales_figures());
}

InsuranceReport ReportService::insurance_report(const QString& date_from, const QString& date_to, bool compare) const
{
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->insurance_report(f, t); },
                    insurance_figures());
}

ExpenseReport ReportService::expense_report(const QString& date_from, const QString& date_to, bool compare) const
{
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->expense_report(f, t); },
                    expense_figures());
}

OwnerReport ReportService::owner_report(const QString& date_from, const QString& date_to, bool compare) const
{
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->owner_report(f, t); },
                    owner_figures());
}

// The previous period is read with loan_figures instead of a second full report, as only the
// compared totals are taken from it.
LoanReport ReportService::loan_report(const QString& date_from, const QString& date_to, bool compare) const
{
    return compared_with(date_from, date_to, compare,
                         [this](const QString& f, const QString& t) { return m_repository->loan_report(f, t); },
                         [this](const QString& f, const QString& t) { return m_repository->loan_figures(f, t); },
                         loan_figures());
}

ProfitLossReport ReportService::managerial_profit_loss(const QString& date_from, const QString& date_to,
                                                       bool compare) const
{
    return compared(
        date_from, date_to, compare,
        [this](const QString& f, const QString& t) { return m_repository->managerial_profit_loss(f, t); },
        profit_loss_figures());
}

const QStringList& ReportService::COMPARISON_KEYS()
{
    static const QStringList keys = {"net_sales",       "cash_and_pos_sales", "pnl_expenses",         "managerial_result",
                                     "purchases",       "cash_inflow",        "cash_outflow",         "insurance_outstanding",
                                     "invoice_remaining", "open_check_amount"};
    return keys;
}

// supplier_changes runs only when compare is set; otherwise the supplier rows stay as the
// repository filled them.
PeriodOverview ReportService::overview(const QString& date_from, const QString& date_to, bool compare) const
{
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->overview(f, t); },
                    overview_figures(), supplier_changes);
}

std::vector<OverviewInvoiceRow> ReportService::overview_invoice_rows(qint64 company_id, const QString& date_from,
                                                                    const QString& date_to) const
{
    return m_repository->overview_invoice_rows(company_id, date_from, date_to);
}

ReportSet ReportService::report_set(const QString& date_from, const QString& date_to, bool compare) const
{
    // A bad period is refused before any read.
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const ReportPeriod before = reports::previous_period(period);
    // Several workers call this one repository at the same time, so each method used below has to
    // allow concurrent calls.
    const ReportRepository& repo = *m_repository;
    // Declared after the values its tasks refer to, so it is destroyed before them. If a get below
    // throws, its destructor first waits for the remaining tasks.
    TaskGroup tasks(*m_workers, [&repo] { repo.use_report_page_cache(); },
                    [&repo] { repo.release_report_page_cache(); });
    // Every read is its own task; the previous period's reports run beside the
    // current ones. The two reports with the most rows (the overview and the
    // cheques) start first and last, so that their working sets rarely overlap.
    auto with_previous = [&](auto read, auto read_previous) {
        using Report = decltype(read(date_from, date_to));
        std::pair<std::future<Report>, std::optional<std::future<Report>>> futures;
        // read is copied into the task, because the parameter is gone once with_previous returns,
        // while the task may still be queued. The dates can be held by reference, as they outlive
        // the group.
        futures.first = tasks.run([read, &date_from, &date_to] { return read(date_from, date_to); });
        if (compare)
            futures.second =
                tasks.run([read_previous, &before] { return read_previous(before.date_from, before.date_to); });
        return futures;
    };
    // Seven reports go through these helpers; with the position and the cheques that makes 9
    // tasks, or 16 when comparing.
    auto both = [&](auto read) { return with_previous(read, read); };
    auto overview = both([&repo](const QString& f, const QString& t) { return repo.overview(f, t); });
    // The position is taken as of the period's last day and has no counterpart in the previous
    // period.
    auto position = tasks.run([&] { return repo.financial_position(date_to); });
    auto profit_loss =
        both([&repo](const QString& f, const QString& t) { return repo.managerial_profit_loss(f, t); });
    auto sales = both([&repo](const QString& f, const QString& t) { return repo.sales_report(f, t); });
    auto expenses = both([&repo](const QString& f, const QString& t) { return repo.expense_report(f, t); });
    auto insurance = both([&repo](const QString& f, const QString& t) { return repo.insurance_report(f, t); });
    auto loans = with_previous([&repo](const QString& f, const QString& t) { return repo.loan_report(f, t); },
                               [&repo](const QString& f, const QString& t) { return repo.loan_figures(f, t); });
    auto owners = both([&repo](const QString& f, const QString& t) { return repo.owner_report(f, t); });
    auto checks = tasks.run([&] { return repo.check_report(date_from, date_to); });

    // Taken in the order the reports are read one after another, so the first failure is the one raised.
    auto result = [&](auto& futures, const auto& figures, auto... after) {
        // get waits for the task and throws its stored error again. It empties the future, so each
        // one can be taken only once.
        auto current = futures.first.get();
        current.comparison.clear();
        current.previous_period.reset();
        // The second future exists only when comparing. The pack after is empty except for the
        // overview, so the others fall back to attach_comparison's default and run no extra step.
        if (futures.second) attach_comparison(current, futures.second->get(), before, figures, after...);
        return current;
    };
    ReportSet set;
    set.overview = result(overview, overview_figures(), supplier_changes);
    set.financial_position = position.get();
    // Taken before the sales although it was started last: if both failed, the error of the
    // cheques is the one the caller sees.
    set.check_report = checks.get();
    set.sales_report = result(sales, sales_figures());
    set.insurance_report = result(insurance, insurance_figures());
    set.expense_report = result(expenses, expense_figures());
    set.loan_report = result(loans, loan_figures());
    set.owner_report = result(owners, owner_figures());
    set.profit_loss_report = result(profit_loss, profit_loss_figures());
    return set;
}
