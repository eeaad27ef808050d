#pragma once
// The reports for the reports page. Reading needs no right. A period whose
// start lies after its end is refused before anything is read; the compared
// reports add, on request, the previous period of equal length.

#include "app/domain/records/report_records.h"
#include "app/domain/records/report_set.h"

#include <QString>
#include <QStringList>

#include <memory>

class QThreadPool;
class ReportRepository;

class ReportService {
public:
    explicit ReportService(std::shared_ptr<ReportRepository> repository);

    // The figures of the period overview compared with the previous period, in order.
    static const QStringList& COMPARISON_KEYS();

    const std::shared_ptr<ReportRepository>& repository() const { return m_repository; }

    DateBounds date_bounds() const;
    FinancialPosition financial_position(const QString& as_of) const;
    CheckReport check_report(const QString& date_from, const QString& date_to) const;
    SalesReport sales_report(const QString& date_from, const QString& date_to, bool compare = true) const;
    InsuranceReport insurance_report(const QString& date_from, const QString& date_to, bool compare = true) const;
    ExpenseReport expense_report(const QString& date_from, const QString& date_to, bool compare = true) const;
    OwnerReport owner_report(const QString& date_from, const QString& date_to, bool compare = true) const;
    LoanReport loan_report(const QString& date_from, const QString& date_to, bool compare = true) const;
    ProfitLossReport managerial_profit_loss(const QString& date_from, const QString& date_to, bool compare = true) const;
    // Also gives each supplier row its purchases in the previous period and their change.
    PeriodOverview overview(const QString& date_from, const QString& date_to, bool compare = true) const;
    // One supplier's invoices of the period, for its row of the overview, newest first.
    std::vector<OverviewInvoiceRow> overview_invoice_rows(qint64 company_id, const QString& date_from,
                                                          const QString& date_to) const;
    // All nine, read side by side on the service's workers (each with its own
    // store connection); a bad period is refused before any read, and a
    // failure is the one the overview-first order would meet first.
    ReportSet report_set(const QString& date_from, const QString& date_to, bool compare) const;

private:
    static constexpr int WORKERS = 2;
    std::shared_ptr<ReportRepository> m_repository;
    std::shared_ptr<QThreadPool> m_workers;
};
