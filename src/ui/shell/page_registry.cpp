/*
 * Builds the page list once, on first use, and derives the other views from it. The order written
 * in build_registry is the sidebar order, while PAGE_TABLE holds the same pages sorted by stack
 * index. The index check runs before anything can read the registry, and it is what lets callers
 * use a stack index directly as a position in PAGE_TABLE. Visibility and the first page are
 * decided from these tables and the session; the factories run only when a caller invokes them.
 */
#include "ui/shell/page_registry.h"

#include "app/application/app_container.h"
#include "app/application/backup_opener.h"
#include "app/domain/records/catalog_records.h"
#include "app/updates/update_manager.h"
#include "ui/cloud/backup_page.h"
#include "ui/checks/checks_page.h"
#include "ui/dashboard/dashboard_page.h"
#include "ui/expenses/expenses_page.h"
#include "ui/shell/help_page.h"
#include "ui/cloud/maintenance_page.h"
#include "ui/money/accounting_page.h"
#include "ui/money/accounts_page.h"
#include "ui/money/loans_page.h"
#include "ui/money/withdrawals_page.h"
#include "ui/purchases/purchase_page.h"
#include "ui/reports/reports_page.h"
#include "ui/sales/sales_page.h"
#include "ui/sales_invoices/sales_invoices_page.h"
#include "ui/shell/settings_page.h"
#include "ui/cloud/support_page.h"
#include "ui/suppliers/companies_page.h"

#include <algorithm>
#include <stdexcept>

using namespace shell_pages;

namespace {

// The backup page's service over the window's catalog and session.
ShellPage* make_backup_page(const PageContext& context)
{
    // The slot is filled before the service is opened over it, and the service and the page are
    // both handed the same slot. It is moved only in the last statement, because the service call
    // needs it first. The session is copied, so the service does not depend on the lifetime of the
    // context's pointer. Without a pharmacy service the page receives a null backup service.
    auto stores = std::make_shared<OpenStoreSlot>();
    stores->set(context.container.database);
    auto session = context.session ? std::make_shared<const UserSession>(*context.session) : nullptr;
    auto service = context.pharmacies ? open_backup_service(context.pharmacies, std::move(session), stores) : nullptr;
    return new BackupPage(std::move(service), context.cloud, std::move(stores));
}

// Moving an entry here moves it in the sidebar without changing its stack index. The number after
// the permission key is the group, which page_visible reads; a trailing false clears
// pharmacy_bound, which is otherwise true. Help has an empty permission key, so it is visible to
// every session.
std::vector<PageEntry> build_registry()
{
    return {
        {{kDashboard, page_title(kDashboard), QStringLiteral("dashboard"), QStringLiteral("dashboard.view"), 1},
         [](const PageContext& c) { return new DashboardPage(c.container.dashboard_service); }},
        {{kAccounts, page_title(kAccounts), QStringLiteral("accounts"), QStringLiteral("accounts.view"), 1},
         [](const PageContext& c) { return new AccountsPage(c.container.account_service); }},
        {{kPurchases, page_title(kPurchases), QStringLiteral("purchase"), QStringLiteral("purchases.view"), 1},
         [](const PageContext& c) { return new PurchasePage(c.container); }},
        {{kChecks, page_title(kChecks), QStringLiteral("checks"), QStringLiteral("checks.view"), 1},
         [](const PageContext& c) { return new ChecksPage(c.container); }},
        {{kExpenses, page_title(kExpenses), QStringLiteral("expenses"), QStringLiteral("expenses.view"), 1},
         [](const PageContext& c) { return new ExpensesPage(c.container.expense_service, c.container.account_service); }},
        {{kSales, page_title(kSales), QStringLiteral("sales"), QStringLiteral("sales.view"), 1},
         [](const PageContext& c) { return new SalesPage(c.container.sales_service, c.container.account_service); }},
        {{kSalesInvoices, page_title(kSalesInvoices), QStringLiteral("invoice"), QStringLiteral("sales_invoices.manage"), 1},
         [](const PageContext& c) { return new SalesInvoicesPage(c.container.sales_invoice_service); }},
        {{kLoans, page_title(kLoans), QStringLiteral("bank"), QStringLiteral("loans.view"), 1},
         [](const PageContext& c) { return new LoansPage(c.container.loan_service, c.container.account_service); }},
        {{kWithdrawals, page_title(kWithdrawals), QStringLiteral("withdraw"), QStringLiteral("withdrawals.view"), 1},
         [](const PageContext& c) { return new WithdrawalsPage(c.container.withdrawal_service, c.container.account_service); }},
        {{kReports, page_title(kReports), QStringLiteral("reports"), QStringLiteral("reports.view"), 1},
         [](const PageContext& c) { return new ReportsPage(c.container); }},
        {{kAccounting, page_title(kAccounting), QStringLiteral("ledger"), QStringLiteral("accounting.view"), 1},
         [](const PageContext& c) { return new AccountingPage(c.container.accounting_service); }},
        {{kSuppliers, page_title(kSuppliers), QStringLiteral("company"), QStringLiteral("companies.manage"), 1},
         [](const PageContext& c) { return new CompaniesPage(c.container.company_service); }},
        // Window-long pages: built once per window, told of a pharmacy switch.
        {{kSupport, page_title(kSupport), QStringLiteral("support"), QStringLiteral("support.use"), 1, false},
         [](const PageContext& c) { return new SupportPage(c.pharmacy.name, c.cloud); }},
        {{kSettings, page_title(kSettings), QStringLiteral("settings"), QStringLiteral("settings.manage"), 2},
         [](const PageContext& c) { return new SettingsPage(c.container.settings_service); }},
        {{kMaintenance, page_title(kMaintenance), QStringLiteral("update"), QStringLiteral("maintenance.view"), 2, false},
         [](const PageContext& c) {
             // A null pointer and an empty optional both reach the page as no release.
             return new MaintenancePage(c.cloud, c.available_release ? *c.available_release : std::nullopt);
         }},
        {{kBackup, page_title(kBackup), QStringLiteral("backup"), QStringLiteral("backup.manage"), 2, false}, make_backup_page},
        {{kHelp, page_title(kHelp), QStringLiteral("help"), QString(), 2}, [](const PageContext&) { return new HelpPage; }},
    };
}

// Counts how often each position from 0 to size - 1 occurs as an index, and requires exactly one
// match. Three entries indexed 0, 1, 3 fail at 2 with no match, and 0, 1, 1 fail at 1 with two.
// Passing therefore rules out gaps, duplicates and out-of-range values together.
void check_indexes(const std::vector<PageEntry>& registry)
{
    for (std::size_t i = 0; i < registry.size(); ++i) {
        const auto same = [i](const PageEntry& e) { return e.info.index == int(i); };
        if (std::count_if(registry.begin(), registry.end(), same) != 1)
            throw std::logic_error("page registry: stack indexes must run from 0 without gaps");
    }
}
}  // namespace

// The static is set only after the check passes; if it throws, the next call builds the list
// again. The returned reference stays valid until the program's statics are destroyed.
const std::vector<PageEntry>& PAGE_REGISTRY()
{
    static const std::vector<PageEntry> registry = [] {
        std::vector<PageEntry> r = build_registry();
        check_indexes(r);
        return r;
    }();
    return registry;
}

const std::vector<PageInfo>& PAGE_TABLE()
{
    static const std::vector<PageInfo> table = [] {
        std::vector<PageInfo> t;
        for (const PageEntry& e : PAGE_REGISTRY()) t.push_back(e.info);
        // After sorting, the entry at position n has index n, as the registry check guarantees.
        std::sort(t.begin(), t.end(), [](const PageInfo& a, const PageInfo& b) { return a.index < b.index; });
        return t;
    }();
    return table;
}

const std::vector<int>& SIDEBAR_ORDER()
{
    static const std::vector<int> order = [] {
        std::vector<int> o;
        for (const PageEntry& e : PAGE_REGISTRY()) o.push_back(e.info.index);
        return o;
    }();
    return order;
}

// Searches by stack index, not sidebar position, and throws for a negative or unknown index
// instead of returning a default.
const PageEntry& page_entry(int index)
{
    for (const PageEntry& e : PAGE_REGISTRY())
        if (e.info.index == index) return e;
    throw std::out_of_range("no page at this stack index");
}

// In group 1 the key that manage_key derives from the page's permission also opens the page. In
// group 2 only the page's own key counts.
bool page_visible(const UserSession* session, const PageInfo& page)
{
    if (!session || page.permission.isEmpty()) return true;
    if (session->can(page.permission)) return true;
    return page.group == 1 && session->can(manage_key(page.permission));
}

// A session holding only expenses.view is refused the dashboard, accounts, purchases and checks in
// turn, then gets the expenses page. Help needs no permission, so there is always a page to open.
int first_page_for(const UserSession* session)
{
    if (page_visible(session, PAGE_TABLE()[kDashboard])) return kDashboard;
    for (int index : SIDEBAR_ORDER())
        if (page_visible(session, PAGE_TABLE()[index])) return index;
    return kHelp;
}
