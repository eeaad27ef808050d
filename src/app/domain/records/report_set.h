#pragma once
// Every report of one period, computed together: what the reports page shows
// and both exports write. Its date_from and date_to are the overview's.

#include "app/domain/records/report_records.h"

struct ReportSet {
    PeriodOverview overview;
    FinancialPosition financial_position;
    CheckReport check_report;
    SalesReport sales_report;
    InsuranceReport insurance_report;
    ExpenseReport expense_report;
    LoanReport loan_report;
    OwnerReport owner_report;
    ProfitLossReport profit_loss_report;
};
