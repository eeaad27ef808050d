#pragma once
// The reports of one pharmacy store; every call goes to its report store.
// Each period report refuses a start after its end before it reads anything.

#include "app/domain/records/report_records.h"

#include <QString>

#include <memory>

class Database;

class ReportRepository {
public:
    explicit ReportRepository(std::shared_ptr<Database> database);

    const std::shared_ptr<Database>& database() const { return m_database; }

    DateBounds date_bounds() const;
    FinancialPosition financial_position(const QString& as_of) const;
    CheckReport check_report(const QString& date_from, const QString& date_to) const;
    SalesReport sales_report(const QString& date_from, const QString& date_to) const;
    InsuranceReport insurance_report(const QString& date_from, const QString& date_to) const;
    ExpenseReport expense_report(const QString& date_from, const QString& date_to) const;
    OwnerReport owner_report(const QString& date_from, const QString& date_to) const;
    LoanReport loan_report(const QString& date_from, const QString& date_to) const;
    LoanReport loan_figures(const QString& date_from, const QString& date_to) const;  // no rows
    ProfitLossReport managerial_profit_loss(const QString& date_from, const QString& date_to) const;
    PeriodOverview overview(const QString& date_from, const QString& date_to) const;
    std::vector<OverviewInvoiceRow> overview_invoice_rows(qint64 company_id, const QString& date_from,
                                                          const QString& date_to) const;

    // For a thread that only reads reports: a report passes through its rows
    // once, so a small page cache serves it as well as a large one, and each
    // worker's cache adds to the memory of the whole set.
    void use_report_page_cache() const;
    // After a report: its pages are of no use to the next one.
    void release_report_page_cache() const;

private:
    std::shared_ptr<Database> m_database;
};
