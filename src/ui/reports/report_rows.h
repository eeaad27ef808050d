#pragma once
// The rows of the tables that can hold thousands of entries (a decade of
// cheques, of sale days, of open obligations), made on the reports worker
// beside the reports and already in each table's first order, so that the
// window only hands them to their models.

#include "app/domain/records/report_set.h"
#include "ui/reports/report_table.h"

#include <vector>

struct PreparedTables {
    std::vector<ReportRow> suppliers;   // key: the company id
    std::vector<ReportRow> checks;      // key: the index in period_rows
    std::vector<ReportRow> sales_days;  // key: the index in daily_rows
    std::vector<ReportRow> terminal_days;
    std::vector<ReportRow> upcoming;
    std::vector<ReportRow> claims;    // key: the index in detail_rows
    std::vector<ReportRow> expenses;  // key: the index in detail_rows
};

PreparedTables prepare_tables(const ReportSet& set);

std::vector<ReportRow> supplier_rows(const std::vector<SupplierSummary>& rows, bool comparison_enabled);
std::vector<ReportRow> check_rows(const CheckReport& report);
std::vector<ReportRow> sales_day_rows(const SalesReport& report);
std::vector<ReportRow> terminal_day_rows(const SalesReport& report);
std::vector<ReportRow> upcoming_rows(const FinancialPosition& position);
std::vector<ReportRow> claim_rows(const InsuranceReport& report);
std::vector<ReportRow> expense_rows(const ExpenseReport& report);
