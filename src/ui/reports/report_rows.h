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

// The loan tab's tables; the loans and payments in the order the report gives.
struct LoanTables {
    std::vector<ReportRow> loans;  // key: the index in loan_rows
    std::vector<ReportRow> overdue;
    std::vector<ReportRow> upcoming;
    std::vector<ReportRow> payments;
    std::vector<ReportRow> accounts;
    std::vector<ReportRow> months;
};

// A dash for an empty text.
QString text_or_dash(const QString& text);
// A stored date sorts by its day; one that does not read as a day sorts by its text.
ReportSortValue stored_date_value(const QString& text);

LoanTables loan_tables(const LoanReport& report);

struct PreparedTables {
    std::vector<ReportRow> suppliers;  // key: the company id
    ReportRowView checks;              // key: the index in period_rows
    ReportRowView sales_days;          // key: the index in daily_rows
    ReportRowView terminal_days;
    ReportRowView upcoming;
    ReportRowView claims;    // key: the index in detail_rows
    ReportRowView expenses;  // key: the index in detail_rows
    LoanTables loans;        // the loans and payments in their tables' first order
};

PreparedTables prepare_tables(const std::shared_ptr<const ReportSet>& set);

std::vector<ReportRow> supplier_rows(const std::vector<SupplierSummary>& rows, bool comparison_enabled);
