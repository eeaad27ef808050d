#pragma once
// The columns of the report tables that more than one output shows: each
// column once, in its order, with its title on the reports page, in the CSV
// file and in the PDF summary. An empty title leaves the column out of that
// output. A new column goes here, then each writer fills its cells in the
// same order (the page in ui/reports, the files in application/report_export).

#include <QStringList>

#include <vector>

struct ReportColumnTitles {
    const char* page = "";
    const char* csv = "";
    const char* pdf = "";
};
using ReportColumnList = std::vector<ReportColumnTitles>;

enum class ReportOutput { page, csv, pdf };

// The titles of the columns an output shows, in their order.
QStringList report_column_titles(const ReportColumnList& columns, ReportOutput output);

namespace report_columns {
const ReportColumnList& UPCOMING();  // the obligations ahead of the financial position
const ReportColumnList& CHECKS();  // the cheques due in the period
const ReportColumnList& SALES_DAYS();  // the sale days
const ReportColumnList& SALES_TERMINALS();  // the sales by card terminal
const ReportColumnList& TERMINAL_DAYS();  // the days of each card terminal
const ReportColumnList& INSURERS();  // the insurers
const ReportColumnList& EXPENSES();  // the expenses of the period
const ReportColumnList& LOANS();  // the loans
const ReportColumnList& LOAN_PAYMENTS();  // the loan payments of the period
const ReportColumnList& OWNERS();  // the withdrawals by owner or partner
const ReportColumnList& WITHDRAWALS();  // the withdrawals of the period
const ReportColumnList& EXPENSE_TYPES();  // the expense types that count in the result
const ReportColumnList& PROFIT_MONTHS();  // the months of the profit and loss
const ReportColumnList& SUPPLIERS();  // the purchases by supplier
}  // namespace report_columns
