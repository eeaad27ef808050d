#include "app/application/services/report_service.h"

#include "app/core/local_dates.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/repositories/report_repository.h"

#include <QHash>

#include <array>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

template <class Report>
using Figure = std::pair<const char*, qint64 Report::*>;

// Computes the report of the period and, when asked, of the previous one, and
// compares the figures; after(current, previous) runs only with the comparison.
template <class Report, class Compute, size_t N, class After = std::nullptr_t>
Report compared(const QString& date_from, const QString& date_to, bool compare, Compute&& compute,
                const std::array<Figure<Report>, N>& figures, After after = nullptr)
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    Report current = compute(date_from, date_to);
    current.comparison.clear();
    current.previous_period.reset();
    if (!compare) return current;
    const ReportPeriod previous_dates = reports::previous_period(period);
    const Report previous = compute(previous_dates.date_from, previous_dates.date_to);
    for (const auto& [key, member] : figures)
        current.comparison.push_back({.key = QString::fromLatin1(key),
                                      .current = current.*member,
                                      .previous = previous.*member,
                                      .percent = reports::change_percent(current.*member, previous.*member)});
    current.previous_period = previous_dates;
    if constexpr (!std::is_same_v<After, std::nullptr_t>) after(current, previous);
    return current;
}

}  // namespace

ReportService::ReportService(std::shared_ptr<ReportRepository> repository) : m_repository(std::move(repository))
{
    if (!m_repository) throw std::invalid_argument("a report repository is required");
}

DateBounds ReportService::date_bounds() const { return m_repository->date_bounds(); }

FinancialPosition ReportService::financial_position(const QString& as_of) const
{
    local_date_key(as_of);
    return m_repository->financial_position(as_of);
}

CheckReport ReportService::check_report(const QString& date_from, const QString& date_to) const
{
    reports::period_keys(date_from, date_to);
    return m_repository->check_report(date_from, date_to);
}

SalesReport ReportService::sales_report(const QString& date_from, const QString& date_to, bool compare) const
{
    static const std::array<Figure<SalesReport>, 7> figures = {{{"net_sales", &SalesReport::net_sales},
                                                                {"cash_sales", &SalesReport::cash_sales},
                                                                {"pos_sales", &SalesReport::pos_sales},
                                                                {"insurance_sales", &SalesReport::insurance_sales},
                                                                {"discounts", &SalesReport::discounts},
                                                                {"returns", &SalesReport::returns},
                                                                {"daily_average", &SalesReport::daily_average}}};
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->sales_report(f, t); }, figures);
}

InsuranceReport ReportService::insurance_report(const QString& date_from, const QString& date_to, bool compare) const
{
    static const std::array<Figure<InsuranceReport>, 3> figures = {
        {{"registered_amount", &InsuranceReport::registered_amount},
         {"receipts_amount", &InsuranceReport::receipts_amount},
         {"overdue_amount", &InsuranceReport::overdue_amount}}};
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->insurance_report(f, t); },
                    figures);
}

ExpenseReport ReportService::expense_report(const QString& date_from, const QString& date_to, bool compare) const
{
    static const std::array<Figure<ExpenseReport>, 4> figures = {{{"total", &ExpenseReport::total},
                                                                  {"pnl_total", &ExpenseReport::pnl_total},
                                                                  {"non_pnl_total", &ExpenseReport::non_pnl_total},
                                                                  {"operating_total", &ExpenseReport::operating_total}}};
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->expense_report(f, t); }, figures);
}

OwnerReport ReportService::owner_report(const QString& date_from, const QString& date_to, bool compare) const
{
    static const std::array<Figure<OwnerReport>, 3> figures = {{{"total", &OwnerReport::total},
                                                                {"average", &OwnerReport::average},
                                                                {"largest_amount", &OwnerReport::largest_amount}}};
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->owner_report(f, t); }, figures);
}

LoanReport ReportService::loan_report(const QString& date_from, const QString& date_to, bool compare) const
{
    static const std::array<Figure<LoanReport>, 4> figures = {{{"payment_total", &LoanReport::payment_total},
                                                               {"payment_principal", &LoanReport::payment_principal},
                                                               {"payment_interest", &LoanReport::payment_interest},
                                                               {"overdue_amount", &LoanReport::overdue_amount}}};
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->loan_report(f, t); }, figures);
}

ProfitLossReport ReportService::managerial_profit_loss(const QString& date_from, const QString& date_to,
                                                       bool compare) const
{
    static const std::array<Figure<ProfitLossReport>, 6> figures = {
        {{"net_sales", &ProfitLossReport::net_sales},
         {"total_pnl_expenses", &ProfitLossReport::total_pnl_expenses},
         {"managerial_result_before_cogs", &ProfitLossReport::managerial_result_before_cogs},
         {"operating_expenses", &ProfitLossReport::operating_expenses},
         {"loan_interest_expense", &ProfitLossReport::loan_interest_expense},
         {"purchase_discount", &ProfitLossReport::purchase_discount}}};
    return compared(
        date_from, date_to, compare,
        [this](const QString& f, const QString& t) { return m_repository->managerial_profit_loss(f, t); }, figures);
}

const QStringList& ReportService::COMPARISON_KEYS()
{
    static const QStringList keys = {"net_sales",       "cash_and_pos_sales", "pnl_expenses",         "managerial_result",
                                     "purchases",       "cash_inflow",        "cash_outflow",         "insurance_outstanding",
                                     "invoice_remaining", "open_check_amount"};
    return keys;
}

PeriodOverview ReportService::overview(const QString& date_from, const QString& date_to, bool compare) const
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
    auto suppliers = [](PeriodOverview& current, const PeriodOverview& previous) {
        QHash<qint64, qint64> before;
        for (const SupplierSummary& s : previous.supplier_rows) before.insert(s.company_id, s.purchase_total);
        for (SupplierSummary& s : current.supplier_rows) {
            const qint64 prior = before.value(s.company_id);
            s.previous_purchase_total = prior;
            s.purchase_change_percent = reports::change_percent(s.purchase_total, prior);
        }
    };
    return compared(date_from, date_to, compare,
                    [this](const QString& f, const QString& t) { return m_repository->overview(f, t); }, figures,
                    suppliers);
}

ReportSet ReportService::report_set(const QString& date_from, const QString& date_to, bool compare) const
{
    ReportSet set;
    set.overview = overview(date_from, date_to, compare);
    set.financial_position = financial_position(date_to);
    set.check_report = check_report(date_from, date_to);
    set.sales_report = sales_report(date_from, date_to, compare);
    set.insurance_report = insurance_report(date_from, date_to, compare);
    set.expense_report = expense_report(date_from, date_to, compare);
    set.loan_report = loan_report(date_from, date_to, compare);
    set.owner_report = owner_report(date_from, date_to, compare);
    set.profit_loss_report = managerial_profit_loss(date_from, date_to, compare);
    return set;
}
