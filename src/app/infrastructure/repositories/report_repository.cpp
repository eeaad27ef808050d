/*
 * Passes each report request on to the report store of the shared Database and hands the result
 * back as it came; dates and ids are neither checked nor changed on the way. The page-cache calls
 * are the exception: they go to the Database itself, the limit before a thread's reports and the
 * release after one. The methods can be const although they reach a mutable Database, because
 * constness here covers the pointer and not what it points to.
 */
#include "app/infrastructure/repositories/report_repository.h"

#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

ReportRepository::ReportRepository(std::shared_ptr<Database> database) : m_database(require_store(std::move(database))) {}

DateBounds ReportRepository::date_bounds() const { return m_database->reports().date_bounds(); }

FinancialPosition ReportRepository::financial_position(const QString& as_of) const
{
    // Takes a single date, where the period reports take a start and an end.
    return m_database->reports().financial_position(as_of);
}

CheckReport ReportRepository::check_report(const QString& date_from, const QString& date_to) const
{
    return m_database->reports().check_report(date_from, date_to);
}

SalesReport ReportRepository::sales_report(const QString& date_from, const QString& date_to) const
{
    return m_database->reports().sales_report(date_from, date_to);
}

InsuranceReport ReportRepository::insurance_report(const QString& date_from, const QString& date_to) const
{
    return m_database->reports().insurance_report(date_from, date_to);
}

ExpenseReport ReportRepository::expense_report(const QString& date_from, const QString& date_to) const
{
    return m_database->reports().expense_report(date_from, date_to);
}

OwnerReport ReportRepository::owner_report(const QString& date_from, const QString& date_to) const
{
    return m_database->reports().owner_report(date_from, date_to);
}

LoanReport ReportRepository::loan_report(const QString& date_from, const QString& date_to) const
{
    return m_database->reports().loan_report(date_from, date_to);
}

LoanReport ReportRepository::loan_figures(const QString& date_from, const QString& date_to) const
{
    // Shares its record type with loan_report, so a caller must not take the empty rows for a
    // period without loans.
    return m_database->reports().loan_figures(date_from, date_to);
}

ProfitLossReport ReportRepository::managerial_profit_loss(const QString& date_from, const QString& date_to) const
{
    return m_database->reports().managerial_profit_loss(date_from, date_to);
}

PeriodOverview ReportRepository::overview(const QString& date_from, const QString& date_to) const
{
    return m_database->reports().overview(date_from, date_to);
}

std::vector<OverviewInvoiceRow> ReportRepository::overview_invoice_rows(qint64 company_id, const QString& date_from,
                                                                       const QString& date_to) const
{
    return m_database->reports().overview_invoice_rows(company_id, date_from, date_to);
}

void ReportRepository::use_report_page_cache() const
{
    // 2048 KiB is 2 MiB for one cache, so four workers at this limit add up to 8 MiB.
    constexpr int REPORT_PAGE_CACHE_KIB = 2048;
    m_database->limit_page_cache(REPORT_PAGE_CACHE_KIB);
}

void ReportRepository::release_report_page_cache() const { m_database->release_page_cache(); }
