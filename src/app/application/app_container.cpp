/*
 * Wires one open database to the services that work on it. The constructor passes the store
 * pointer through `require_store`, builds one access guard from the session, then makes
 * repositories over the shared `Database` and hands them to their services; check printing and
 * settings take the database directly. Statement order matters, because some objects made early
 * are passed to services built later.
 */
#include "app/application/app_container.h"

#include "app/infrastructure/expenses/attachment_storage.h"

#include "app/application/services/access_guard.h"
#include "app/application/services/account_service.h"
#include "app/application/services/accounting_service.h"
#include "app/application/services/check_print_service.h"
#include "app/application/services/check_service.h"
#include "app/application/services/company_service.h"
#include "app/application/services/dashboard_service.h"
#include "app/application/services/expense_service.h"
#include "app/application/services/invoice_service.h"
#include "app/application/services/loan_service.h"
#include "app/application/services/settings_service.h"
#include "app/application/services/sales_invoice_service.h"
#include "app/application/services/sales_service.h"
#include "app/application/services/report_service.h"
#include "app/application/services/withdrawal_service.h"
#include "app/infrastructure/repositories/account_repository.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/repositories/check_repository.h"
#include "app/infrastructure/repositories/company_repository.h"
#include "app/infrastructure/repositories/dashboard_agenda_repository.h"
#include "app/infrastructure/repositories/dashboard_tools_repository.h"
#include "app/infrastructure/repositories/expense_repository.h"
#include "app/infrastructure/repositories/invoice_repository.h"
#include "app/infrastructure/repositories/loan_repository.h"
#include "app/infrastructure/repositories/payment_repository.h"
#include "app/infrastructure/repositories/sales_invoice_repository.h"
#include "app/infrastructure/repositories/sales_repository.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/repositories/withdrawal_repository.h"
#include "app/infrastructure/sqlite_database.h"

// `db` is moved from in the initialiser list, so the body must use the member `database`; the
// parameter is null by then.
AppContainer::AppContainer(std::shared_ptr<Database> db, std::shared_ptr<const UserSession> session)
    : database(require_store(std::move(db)))
{
    // The guard is a local that dies with the constructor, so a service must keep its own copy,
    // not a reference. A null session is accepted here: the dashboard tools then get an empty user
    // name.
    const AccessGuard guard(session);
    // The dashboard's tables are made before the ledger's set-up, which keeps
    // the schema version it leaves settled: a table made after it would send
    // the next opening through its search of every row again.
    auto dashboard_tools = std::make_shared<DashboardToolsRepository>(database, session ? session->username : QString());
    accounting_service = std::make_shared<AccountingService>(std::make_shared<AccountingRepository>(database), guard);
    // Must be set before the next two statements: the invoice and check services receive this same
    // object, and either would be handed a null pointer if built earlier.
    invoice_repository = std::make_shared<InvoiceRepository>(database);
    invoice_service = std::make_shared<InvoiceService>(invoice_repository, std::make_shared<PaymentRepository>(database), guard);
    check_service = std::make_shared<CheckService>(std::make_shared<CheckRepository>(database), invoice_repository, guard);
    check_print_service = std::make_shared<CheckPrintService>(database, guard);
    // Accounts and expenses each get their own `AttachmentStorage`, so state kept inside one
    // instance is not seen by the other.
    account_service = std::make_shared<AccountService>(std::make_shared<AccountRepository>(database),
                                                       std::make_shared<AttachmentStorage>(), guard);
    expense_service = std::make_shared<ExpenseService>(std::make_shared<ExpenseRepository>(database), std::make_shared<AttachmentStorage>(), guard);
    loan_service = std::make_shared<LoanService>(std::make_shared<LoanRepository>(database), guard);
    withdrawal_service = std::make_shared<WithdrawalService>(std::make_shared<WithdrawalRepository>(database), guard);
    report_service = std::make_shared<ReportService>(std::make_shared<ReportRepository>(database));
    company_service = std::make_shared<CompanyService>(std::make_shared<CompanyRepository>(database), guard);
    settings_service = std::make_shared<SettingsService>(database, guard);
    sales_service = std::make_shared<SalesService>(std::make_shared<SalesRepository>(database), guard);
    sales_invoice_service =
        std::make_shared<SalesInvoiceService>(std::make_shared<SalesInvoiceRepository>(database), guard);
    // Takes over the tools repository made at the top; `dashboard_tools` is null afterwards, so
    // any other use of it belongs above this statement.
    dashboard_service = std::make_shared<DashboardService>(
        std::make_shared<DashboardAgendaRepository>(database),
        std::move(dashboard_tools), guard);
}

// Members are released in reverse order of declaration, the `database` pointer last. The store
// itself closes only when no other owner still holds it.
AppContainer::~AppContainer() = default;
