#pragma once
// The composition root of one open pharmacy: its one store and every service
// over it. The ledger's service is built first, so its set-up has run before
// any other service touches the file.

#include "app/domain/auth.h"

#include <memory>

class AccountService;
class AccountingService;
class CheckPrintService;
class CheckService;
class CompanyService;
class DashboardService;
class Database;
class ExpenseService;
class InvoiceRepository;
class InvoiceService;
class LoanService;
class SettingsService;
class SalesInvoiceService;
class SalesService;
class ReportService;
class WithdrawalService;

class AppContainer {
public:
    // database: the open pharmacy file (required); session: the signed-in user
    // whose rights the services check (none: every command is refused).
    AppContainer(std::shared_ptr<Database> database, std::shared_ptr<const UserSession> session);
    ~AppContainer();

    std::shared_ptr<Database> database;
    std::shared_ptr<AccountingService> accounting_service;
    std::shared_ptr<InvoiceRepository> invoice_repository;
    std::shared_ptr<InvoiceService> invoice_service;
    std::shared_ptr<CheckService> check_service;
    std::shared_ptr<CheckPrintService> check_print_service;
    std::shared_ptr<AccountService> account_service;
    std::shared_ptr<ExpenseService> expense_service;
    std::shared_ptr<LoanService> loan_service;
    std::shared_ptr<WithdrawalService> withdrawal_service;
    std::shared_ptr<CompanyService> company_service;
    std::shared_ptr<SettingsService> settings_service;
    std::shared_ptr<SalesService> sales_service;
    std::shared_ptr<SalesInvoiceService> sales_invoice_service;
    std::shared_ptr<ReportService> report_service;
    std::shared_ptr<DashboardService> dashboard_service;
};
