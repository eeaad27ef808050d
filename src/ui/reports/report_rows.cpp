#include "ui/reports/report_rows.h"

#include "app/core/formatting.h"
#include "app/domain/report_rules.h"
#include "ui/reports/report_widgets.h"

namespace {

qint64 report_status_rank(const QString& status)
{
    if (status == QLatin1String("waiting")) return 1;
    if (status == QLatin1String("delivered")) return 2;
    if (status == QLatin1String("returned")) return 3;
    if (status == QLatin1String("cleared")) return 4;
    return 9;
}

ReportSortValue date_value(reports::DateMemo& memo, const QString& text)
{
    const LocalDateKey* key = memo.key(text);
    if (!key) return std::monostate{};
    return *key;
}

QString supplier_change_text(const SupplierSummary& s, bool comparison_enabled)
{
    if (!comparison_enabled) return QStringLiteral("مقایسه غیرفعال");
    if (!s.purchase_change_percent) return QStringLiteral("دوره قبل: بدون خرید");
    return change_text(*s.purchase_change_percent);
}

}  // namespace

PreparedTables prepare_tables(const ReportSet& set)
{
    PreparedTables t;
    t.suppliers = supplier_rows(set.overview.supplier_rows, !set.overview.comparison.empty());
    sort_report_rows(t.suppliers, 0, Qt::AscendingOrder);
    t.checks = check_rows(set.check_report);
    sort_report_rows(t.checks, 4, Qt::AscendingOrder);
    t.sales_days = sales_day_rows(set.sales_report);
    sort_report_rows(t.sales_days, 0, Qt::DescendingOrder);
    t.terminal_days = terminal_day_rows(set.sales_report);
    sort_report_rows(t.terminal_days, 0, Qt::DescendingOrder);
    t.upcoming = upcoming_rows(set.financial_position);
    t.claims = claim_rows(set.insurance_report);
    sort_report_rows(t.claims, 0, Qt::DescendingOrder);
    t.expenses = expense_rows(set.expense_report);
    sort_report_rows(t.expenses, 0, Qt::DescendingOrder);
    return t;
}

std::vector<ReportRow> supplier_rows(const std::vector<SupplierSummary>& rows, bool comparison_enabled)
{
    std::vector<ReportRow> table;
    table.reserve(rows.size());
    for (const SupplierSummary& s : rows) {
        const std::optional<double> days = s.average_settlement_days;
        const QString settlement =
            days ? fa(QString::number(*days, 'f', 1)) + QStringLiteral(" روز") : QStringLiteral("—");
        const QString overdue = s.overdue_count == 0
                                    ? QStringLiteral("—")
                                    : fa(s.overdue_count) + QStringLiteral(" فاکتور • ") + money(s.overdue_amount);
        table.push_back({{{fa(s.rank), s.rank},
                          {s.company_name, s.company_name},
                          {fa(s.invoice_count), s.invoice_count},
                          {money(s.purchase_total), s.purchase_total},
                          {money(s.paid_total), s.paid_total},
                          {money(s.remaining_total), s.remaining_total},
                          {money(s.discount_total), s.discount_total},
                          {settlement, days ? *days : -1.0},
                          {overdue, s.overdue_amount},
                          {supplier_change_text(s, comparison_enabled), s.purchase_change_percent.value_or(0.0)}},
                         s.company_id});
    }
    return table;
}

std::vector<ReportRow> check_rows(const CheckReport& report)
{
    reports::DateMemo memo;
    std::vector<ReportRow> rows;
    rows.reserve(report.period_rows.size());
    for (std::size_t i = 0; i < report.period_rows.size(); ++i) {
        const CheckReportRow& row = report.period_rows[i];
        const ManagedCheck& c = row.check;
        rows.push_back({{{c.check_number, c.check_number},
                         {c.company_name, c.company_name},
                         {c.account_name, c.account_name},
                         {c.bank_name, c.bank_name},
                         {c.due_date, date_value(memo, c.due_date)},
                         {money(c.amount), c.amount},
                         {row.status_label, report_status_rank(c.status)},
                         {row.urgency, row.days_from_end},
                         {c.invoice_numbers, c.invoice_numbers}},
                        qint64(i)});
    }
    return rows;
}

std::vector<ReportRow> sales_day_rows(const SalesReport& report)
{
    reports::DateMemo memo;
    std::vector<ReportRow> days;
    days.reserve(report.daily_rows.size());
    for (std::size_t i = 0; i < report.daily_rows.size(); ++i) {
        const SalesDayRow& d = report.daily_rows[i];
        days.push_back({{{d.date, date_value(memo, d.date)},
                         {fa(d.shift_count), d.shift_count},
                         {money(d.cash), d.cash},
                         {money(d.pos), d.pos},
                         {money(d.insurance), d.insurance},
                         {money(d.discounts), d.discounts},
                         {money(d.returns), d.returns},
                         {money(d.net), d.net},
                         {money(d.cash_difference), d.cash_difference}},
                        qint64(i)});
    }
    return days;
}

std::vector<ReportRow> terminal_day_rows(const SalesReport& report)
{
    std::vector<ReportRow> rows;
    rows.reserve(report.pos_daily_rows.size());
    for (const TerminalDayRow& t : report.pos_daily_rows)
        rows.push_back({{{t.date, t.date_key},
                         {t.terminal_name, t.terminal_name},
                         {t.destination_account_name, t.destination_account_name},
                         {t.shift_names, t.shift_names},
                         {t.operator_names, t.operator_names},
                         {fa(t.count), t.count},
                         {money(t.amount), t.amount}}});
    return rows;
}

std::vector<ReportRow> upcoming_rows(const FinancialPosition& position)
{
    std::vector<ReportRow> rows;
    rows.reserve(position.upcoming_rows.size());
    for (const UpcomingRow& u : position.upcoming_rows)
        rows.push_back({{{u.kind, {}}, {u.counterparty, {}}, {u.reference, {}}, {u.due_date, {}}, {money(u.amount), {}}}});
    return rows;
}

std::vector<ReportRow> claim_rows(const InsuranceReport& report)
{
    // A claim without a due date, or with one that is no date, sorts as the latest.
    static const LocalDateKey no_due{9999, 12, 31};
    reports::DateMemo memo;
    std::vector<ReportRow> rows;
    rows.reserve(report.detail_rows.size());
    for (std::size_t i = 0; i < report.detail_rows.size(); ++i) {
        const ClaimState& s = report.detail_rows[i];
        const QString& due = s.claim.due_date;
        const LocalDateKey* due_key = due.isEmpty() ? nullptr : memo.key(due);
        rows.push_back({{{s.sale_date, date_value(memo, s.sale_date)},
                         {s.claim.insurer_name, s.claim.insurer_name},
                         {due.isEmpty() ? QStringLiteral("—") : due, due_key ? *due_key : no_due},
                         {money(s.claim.amount), s.claim.amount},
                         {money(s.received_as_of), s.received_as_of},
                         {money(s.remaining_as_of), s.remaining_as_of},
                         {s.status_label, s.status_label},
                         {s.overdue ? fa(s.delay_days) + QStringLiteral(" روز") : QStringLiteral("—"),
                          s.overdue ? s.delay_days : qint64(0)}},
                        qint64(i)});
    }
    return rows;
}

std::vector<ReportRow> expense_rows(const ExpenseReport& report)
{
    reports::DateMemo memo;
    std::vector<ReportRow> rows;
    rows.reserve(report.detail_rows.size());
    for (std::size_t i = 0; i < report.detail_rows.size(); ++i) {
        const ExpenseReportRow& row = report.detail_rows[i];
        const Expense& e = row.expense;
        const bool attached = !e.attachment_path.isEmpty();
        rows.push_back({{{e.expense_date, date_value(memo, e.expense_date)},
                         {e.category_name, e.category_name},
                         {e.description.isEmpty() ? QStringLiteral("—") : e.description, e.description},
                         {row.accounting_type_label, row.accounting_type_label},
                         {e.account_name, e.account_name},
                         {money(e.amount), e.amount},
                         {row.affects_profit ? QStringLiteral("بله") : QStringLiteral("خیر"), qint64(row.affects_profit)},
                         {attached ? QStringLiteral("دارد") : QStringLiteral("—"), qint64(attached)}},
                        qint64(i)});
    }
    return rows;
}
