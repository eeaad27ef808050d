#pragma once
// The reports of one pharmacy file. Each operation reads, in one transaction,
// only the rows and columns its report needs; stored business dates are
// canonical, so SQL narrows rows by comparing their texts, and every date that
// comes back is parsed (once per distinct text) before it places a row, so a
// text that cannot be read places nothing.

#include "app/infrastructure/store/area_store.h"

#include <QString>

#include <vector>

struct CheckReport;
struct DateBounds;
struct ExpenseReport;
struct FinancialPosition;
struct InsuranceReport;
struct LoanReport;
struct OverviewInvoiceRow;
struct OwnerReport;
struct PeriodOverview;
struct ProfitLossReport;
struct SalesReport;

class ReportStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    DateBounds date_bounds() const;
    FinancialPosition financial_position(const QString& as_of) const;
    CheckReport check_report(const QString& date_from, const QString& date_to) const;
    SalesReport sales_report(const QString& date_from, const QString& date_to) const;
    InsuranceReport insurance_report(const QString& date_from, const QString& date_to) const;
    ExpenseReport expense_report(const QString& date_from, const QString& date_to) const;
    OwnerReport owner_report(const QString& date_from, const QString& date_to) const;
    LoanReport loan_report(const QString& date_from, const QString& date_to) const;
    // Only what a comparison takes of the loan report: the period's payment
    // totals and the overdue instalments' count and amount; no rows.
    LoanReport loan_figures(const QString& date_from, const QString& date_to) const;
    ProfitLossReport managerial_profit_loss(const QString& date_from, const QString& date_to) const;
    PeriodOverview overview(const QString& date_from, const QString& date_to) const;
    // One supplier's invoices of the period as the overview counts them, newest first.
    std::vector<OverviewInvoiceRow> overview_invoice_rows(qint64 company_id, const QString& date_from,
                                                          const QString& date_to) const;
};
