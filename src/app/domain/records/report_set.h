#pragma once
// Every report of one refresh of the reports page: the period overview and,
// under their own names, the eight reports computed with it.

#include "app/domain/records/report_records.h"

#include <optional>

struct ReportSet {
    PeriodOverview overview;
    std::optional<FinancialPosition> financial_position;  // as of the period's end
    std::optional<CheckReport> check_report;
    std::optional<SalesReport> sales_report;
    std::optional<InsuranceReport> insurance_report;
    std::optional<ExpenseReport> expense_report;
    std::optional<LoanReport> loan_report;
    std::optional<OwnerReport> owner_report;
    std::optional<ProfitLossReport> profit_loss_report;
};
