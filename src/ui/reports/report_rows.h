#pragma once
// The rows of the tables that can hold thousands of entries (a decade of
// cheques, of sale days, of open obligations). Each large table reads its
// cells from the report set when it paints or sorts them (the source keeps
// the set alive); the worker that computes the reports puts them in each
// table's first order, so that the window only hands them to their models.

#include "app/domain/records/report_set.h"
#include "ui/reports/report_table.h"

#include <memory>
#include <vector>

struct PreparedTables {
    std::vector<ReportRow> suppliers;  // key: the company id
    ReportRowView checks;              // key: the index in period_rows
    ReportRowView sales_days;          // key: the index in daily_rows
    ReportRowView terminal_days;
    ReportRowView upcoming;
    ReportRowView claims;    // key: the index in detail_rows
    ReportRowView expenses;  // key: the index in detail_rows
};

PreparedTables prepare_tables(const std::shared_ptr<const ReportSet>& set);

std::vector<ReportRow> supplier_rows(const std::vector<SupplierSummary>& rows, bool comparison_enabled);
