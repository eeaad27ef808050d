// Every changing command of every service checks the signed-in session's
// right before it touches the file: a session without the key is refused with
// the Persian message and nothing is committed; a session holding only that
// key passes the guard; a guard without a session refuses.
#include "app/application/services/account_service.h"
#include "app/application/services/accounting_service.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/check_service.h"
#include "app/application/services/company_service.h"
#include "app/application/services/expense_service.h"
#include "app/application/services/invoice_service.h"
#include "app/application/services/loan_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/application/services/withdrawal_service.h"
#include "app/core/errors.h"
#include "app/application/services/sales_invoice_service.h"
#include "app/application/services/sales_service.h"
#include "app/application/services/settings_service.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/infrastructure/repositories/account_repository.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/repositories/check_repository.h"
#include "app/infrastructure/repositories/company_repository.h"
#include "app/infrastructure/repositories/expense_repository.h"
#include "app/infrastructure/repositories/invoice_repository.h"
#include "app/infrastructure/repositories/loan_repository.h"
#include "app/infrastructure/repositories/payment_repository.h"
#include "app/infrastructure/repositories/sales_invoice_repository.h"
#include "app/infrastructure/repositories/sales_repository.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "app/infrastructure/repositories/withdrawal_repository.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/purchases/supplier_store.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/sales_builders.h"
#include "support/account_builders.h"
#include "support/catalog_builders.h"
#include "support/check_builders.h"
#include "support/expense_builders.h"
#include "support/ledger_rows.h"
#include "support/loan_builders.h"
#include "support/qstring_printing.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Refusals are compared by their full text, so these must match the services' messages exactly.
// The user commands answer with their own message, the second one.
const QString kDenied = QStringLiteral("شما اجازه انجام این کار را ندارید.");
const QString kNoUserAdmin = QStringLiteral("شما اجازه مدیریت کاربران را ندارید.");
const QString kDay = QStringLiteral("۱۴۰۳/۰۲/۰۱");

// One pharmacy file with its ledger set up, and a catalog with one pharmacy.
struct Books {
    // Members are initialised in the order they are declared, so the store and both paths are
    // ready when the constructor body runs.
    std::shared_ptr<Database> db = shared_store(QStringLiteral("permissions"));
    // The catalog is a separate file from the pharmacy store, which is why a row has to say which
    // of the two its command would change.
    QString catalog = fresh_catalog_path();
    QString attachments = make_temp_folder(QStringLiteral("attachments"));
    qint64 cash = 0, bank = 0, company = 0, invoice = 0, pharmacy = 0;

    Books()
    {
        // The ledger is set up first, so the accounts and the invoice below are created in a file
        // that already has one.
        AccountingRepository(db).initialize();
        cash = db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 1'000'000));
        bank = db->accounts().create_account(bank_account(QStringLiteral("بانک"), 1'000'000));
        company = db->suppliers().create_company({.name = QStringLiteral("پخش البرز")});
        // The invoice depends on the company id from the step before. The rows reuse both ids, so
        // purchase and cheque commands have a real invoice to work on.
        invoice = db->purchases().create_purchase_invoice(
            {.company_id = company, .invoice_number = QStringLiteral("F-1"), .invoice_date = kDay, .total_amount = 5'000});
        // The repository is a temporary; just the id of the catalog's current pharmacy is kept, as
        // the target of the pharmacy rows.
        pharmacy = PharmacyRepository(catalog).current().id;
    }
};

using Session = std::shared_ptr<const UserSession>;
using Command = std::function<void()>;

// Tells the test which file to watch for commits while a command is being refused.
enum class File { Pharmacy, Catalog };

// One changing command with the key it needs and the refusal it must give. The defaults describe a
// guarded command on the pharmacy file, so a row spells out the later fields just where it
// differs.
struct Row {
    // Becomes part of the generated test name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    QString key;
    // Builds the service for the session (building may write) and returns the command to run.
    std::function<Command(const Books&, const Session&)> make;
    File file = File::Pharmacy;
    QString message = kDenied;
    bool guarded = true;  // takes an AccessGuard (the user commands take the acting session instead)
    bool view_only_refused = false;  // the view-only role is refused even holding the key
};

// Builds a service whose constructor takes its repositories first and the guard last. The service
// type is named by the caller and the types of the parts are deduced.
template <class Service, class... Parts>
std::shared_ptr<Service> service(const Session& session, Parts&&... parts)
{
    // A null session is passed on as it is and gives a guard without a session, which is how the
    // "no session" case is made.
    return std::make_shared<Service>(std::forward<Parts>(parts)..., AccessGuard(session));
}

auto accounts(const Books& b, const Session& s)
{
    return service<AccountService>(s, std::make_shared<AccountRepository>(b.db), std::make_shared<AttachmentStorage>());
}
auto ledger(const Books& b, const Session& s)
{
    return service<AccountingService>(s, std::make_shared<AccountingRepository>(b.db));
}
// Both repositories share one store, so the cheques and the invoices they are planned against come
// from the same file.
auto checks(const Books& b, const Session& s)
{
    return service<CheckService>(s, std::make_shared<CheckRepository>(b.db), std::make_shared<InvoiceRepository>(b.db));
}
auto companies(const Books& b, const Session& s)
{
    return service<CompanyService>(s, std::make_shared<CompanyRepository>(b.db));
}
// Attachments go to the temporary folder made for these Books, so separate Books do not share one.
auto expenses(const Books& b, const Session& s)
{
    return service<ExpenseService>(s, std::make_shared<ExpenseRepository>(b.db),
                                   std::make_shared<AttachmentStorage>(b.attachments));
}
auto invoices(const Books& b, const Session& s)
{
    return service<InvoiceService>(s, std::make_shared<InvoiceRepository>(b.db), std::make_shared<PaymentRepository>(b.db));
}
auto loans(const Books& b, const Session& s) { return service<LoanService>(s, std::make_shared<LoanRepository>(b.db)); }
// Works on the catalog path and not on the pharmacy store, so rows using this maker are marked
// File::Catalog.
auto pharmacies(const Books& b, const Session& s)
{
    return std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>(b.catalog), QStringLiteral("system"),
                                             AccessGuard(s));
}
auto withdrawals(const Books& b, const Session& s)
{
    return service<WithdrawalService>(s, std::make_shared<WithdrawalRepository>(b.db));
}
auto sales(const Books& b, const Session& s) { return service<SalesService>(s, std::make_shared<SalesRepository>(b.db)); }
auto sales_invoices(const Books& b, const Session& s)
{
    return service<SalesInvoiceService>(s, std::make_shared<SalesInvoiceRepository>(b.db));
}
auto settings(const Books& b, const Session& s) { return service<SettingsService>(s, b.db); }
// Takes no session, because the user commands receive the acting session as an argument on each
// call. Their rows therefore set guarded to false.
auto users(const Books& b) { return std::make_shared<AuthService>(std::make_shared<UserRepository>(b.catalog)); }

// A user granted no key, so that holding "users.manage" alone is enough to create them.
UserValues user_values(const QString& username)
{
    return {.full_name = QStringLiteral("کاربر"), .username = username, .password = QStringLiteral("p"),
            .role = QStringLiteral("cashier"), .permissions_customized = true, .permissions = {}};
}

// Two lines of 5 on opposite sides, so the entry balances. The account ids are looked up by code
// in the store. Within a row this runs as part of the command, and being a read it does not move
// the version the test compares.
std::vector<JournalLine> two_lines(const Books& b)
{
    return b.db->read([](Connection& c) {
        return std::vector<JournalLine>{JournalLine(ledger_account_id(c, QStringLiteral("5200")), 5, 0),
                                        JournalLine(ledger_account_id(c, QStringLiteral("3100")), 0, 5)};
    });
}

// A row's maker: the service built for the session, then `call` on it when the command runs.
#define COMMAND(make_service, call) [](const Books& b, const Session& s) -> Command { \
    auto svc = make_service(b, s);                                                     \
    return [svc, &b] { (void)b; svc->call; };                                          \
}

// These keys serve as the required right of each row and, taken together, as the pool from which
// every_key_but draws. A key that no row uses would be absent from that pool.
const QString kAccounts = QStringLiteral("accounts.manage");
// A viewing right that also guards changes to the ledger. Holding it is not enough for the
// view-only role, so the ledger rows set view_only_refused.
const QString kLedger = QStringLiteral("accounting.view");
const QString kChecks = QStringLiteral("checks.manage");
const QString kCompanies = QStringLiteral("companies.manage");
const QString kExpenses = QStringLiteral("expenses.manage");
const QString kPurchases = QStringLiteral("purchases.manage");
const QString kLoans = QStringLiteral("loans.manage");
const QString kPharmacies = QStringLiteral("pharmacies.manage");
const QString kWithdrawals = QStringLiteral("withdrawals.manage");
const QString kUsers = QStringLiteral("users.manage");
const QString kSales = QStringLiteral("sales.manage");
const QString kSalesInvoices = QStringLiteral("sales_invoices.manage");
const QString kSettings = QStringLiteral("settings.manage");

// The table is built on the first call and shared afterwards by the test suite and every_key_but.
// The rows copy the key and message constants above, so the first call must come after those are
// initialised.
const std::vector<Row>& rows()
{
    // Many rows use id 1 for something Books never creates, such as a transfer or a loan. That is
    // enough here: a refusal must come before the lookup, and with the key any other error counts
    // as passed. A new changing command needs a row of its own, since nothing here finds commands
    // by itself.
    static const std::vector<Row> table = {
        {"AccountService_create", kAccounts, COMMAND(accounts, create(cash_account(QStringLiteral("دیگر"))))},
        {"AccountService_update", kAccounts, COMMAND(accounts, update(b.cash, cash_account(QStringLiteral("صندوق"), 5)))},
        {"AccountService_remove", kAccounts, COMMAND(accounts, remove(b.bank))},
        {"AccountService_create_transfer", kAccounts, COMMAND(accounts, create_transfer(transfer_values(b.cash, b.bank, 1)))},
        {"AccountService_update_transfer", kAccounts, COMMAND(accounts, update_transfer(1, transfer_values(b.cash, b.bank, 2)))},
        {"AccountService_void_transfer", kAccounts, COMMAND(accounts, void_transfer(1, QStringLiteral("x")))},

        {"AccountingService_post", kLedger, COMMAND(ledger, post(kDay, QStringLiteral("کارمزد"), two_lines(b))), File::Pharmacy,
         kDenied, true, true},
        {"AccountingService_reverse", kLedger, COMMAND(ledger, reverse(1, kDay, QStringLiteral("x"))), File::Pharmacy, kDenied,
         true, true},
        {"AccountingService_close_period", kLedger,
         COMMAND(ledger, close_period(QStringLiteral("بهار"), kDay, kDay, QStringLiteral("بستن"))), File::Pharmacy, kDenied,
         true, true},
        {"AccountingService_reopen_period", kLedger, COMMAND(ledger, reopen_period(1, QStringLiteral("x"))), File::Pharmacy,
         kDenied, true, true},

        {"AuthService_create_user", kUsers,
         [](const Books& b, const Session& s) -> Command {
             // The service and the session are captured by value, so the command can outlive this
             // maker. Dereferencing the session means it must not be null, and guarded being false
             // keeps the "no session" case away from this row.
             return [auth = users(b), s] { auth->create_user(user_values(QStringLiteral("sara")), *s); };
         },
         File::Catalog, kNoUserAdmin, false},
        {"AuthService_update_user", kUsers,
         [](const Books& b, const Session& s) -> Command {
             // Written out as a lambda because COMMAND expects a maker that takes the session,
             // while users() takes the books alone.
             return [auth = users(b), s] { auth->update_user(1, user_values(QStringLiteral("sara")), *s); };
         },
         File::Catalog, kNoUserAdmin, false},
        {"AuthService_reset_password", kUsers,
         [](const Books& b, const Session& s) -> Command {
             return [auth = users(b), s] { auth->reset_password(1, QStringLiteral("new"), *s); };
         },
         File::Catalog, kNoUserAdmin, false},

        {"CheckService_create_plan", kChecks, COMMAND(checks, create_plan(plan_values(b.company, b.bank, {b.invoice}, {{"1", 500}})))},
        {"CheckService_update_status", kChecks, COMMAND(checks, update_status(1, QStringLiteral("delivered")))},
        {"CheckService_update_details", kChecks,
         COMMAND(checks, update_details(1, QStringLiteral("planned"), CheckEditValues{.check_number = QStringLiteral("2")}))},
        {"CheckService_remove", kChecks, COMMAND(checks, remove(1))},

        {"CompanyService_create", kCompanies, COMMAND(companies, create({.name = QStringLiteral("دارو پخش")}))},
        {"CompanyService_update", kCompanies, COMMAND(companies, update(b.company, {.name = QStringLiteral("پخش")}))},
        {"CompanyService_set_active", kCompanies, COMMAND(companies, set_active(b.company, false))},

        {"ExpenseService_create_category", kExpenses, COMMAND(expenses, create_category(QStringLiteral("تازه")))},
        {"ExpenseService_update_category", kExpenses, COMMAND(expenses, update_category(1, QStringLiteral("تازه")))},
        {"ExpenseService_set_category_active", kExpenses, COMMAND(expenses, set_category_active(1, false))},
        {"ExpenseService_create", kExpenses, COMMAND(expenses, create(expense_values(1, b.cash, 100)))},
        {"ExpenseService_update", kExpenses, COMMAND(expenses, update(1, expense_values(1, b.cash, 100)))},
        {"ExpenseService_remove", kExpenses, COMMAND(expenses, remove(1, QStringLiteral("x")))},
        {"ExpenseService_restore", kExpenses, COMMAND(expenses, restore(1))},
        {"ExpenseService_create_recurring", kExpenses,
         COMMAND(expenses, create_recurring(recurring_values(1, b.cash, QStringLiteral("monthly"), 1, kDay)))},
        {"ExpenseService_set_recurring_active", kExpenses, COMMAND(expenses, set_recurring_active(1, false))},
        {"ExpenseService_update_recurring", kExpenses,
         COMMAND(expenses, update_recurring(1, recurring_values(1, b.cash, QStringLiteral("monthly"), 1, kDay)))},
        {"ExpenseService_generate_recurring", kExpenses, COMMAND(expenses, generate_recurring(1))},

        {"InvoiceService_register_invoice", kPurchases,
         COMMAND(invoices, register_invoice({.company_id = b.company, .invoice_number = QStringLiteral("F-2"),
                                             .invoice_date = kDay, .total_amount = 1}))},
        {"InvoiceService_update_invoice", kPurchases,
         COMMAND(invoices, update_invoice(b.invoice, {.company_id = b.company, .invoice_number = QStringLiteral("F-1"),
                                                      .invoice_date = kDay, .total_amount = 6'000}))},
        {"InvoiceService_delete_invoice", kPurchases, COMMAND(invoices, delete_invoice(b.invoice))},
        {"InvoiceService_register_payment", kPurchases,
         COMMAND(invoices, register_payment({.invoice_id = b.invoice, .account_id = b.cash,
                                             .payment_method = QStringLiteral("cash"), .amount = 100, .payment_date = kDay}))},
        {"InvoiceService_update_payment", kPurchases,
         COMMAND(invoices, update_payment(1, {.invoice_id = b.invoice, .account_id = b.cash,
                                              .payment_method = QStringLiteral("cash"), .amount = 100, .payment_date = kDay}))},
        {"InvoiceService_delete_payment", kPurchases, COMMAND(invoices, delete_payment(1))},

        {"LoanService_create", kLoans, COMMAND(loans, create(loan_values(b.bank)))},
        {"LoanService_remove", kLoans, COMMAND(loans, remove(1))},
        {"LoanService_pay_installment", kLoans, COMMAND(loans, pay_installment(1, payment_values(b.bank, 10, 0)))},
        {"LoanService_update_payment", kLoans, COMMAND(loans, update_payment(1, payment_values(b.bank, 20, 0)))},
        {"LoanService_delete_payment", kLoans, COMMAND(loans, delete_payment(1))},

        {"PharmacyService_create", kPharmacies,
         COMMAND(pharmacies, create(PharmacyValues{.name = QStringLiteral("دیگر"), .code = QStringLiteral("B2")})), File::Catalog},
        {"PharmacyService_update", kPharmacies,
         COMMAND(pharmacies, update(b.pharmacy, PharmacyValues{.name = QStringLiteral("x"), .code = QStringLiteral("X")})),
         File::Catalog},
        {"PharmacyService_set_active", kPharmacies, COMMAND(pharmacies, set_active(b.pharmacy, false)), File::Catalog},

        {"WithdrawalService_create", kWithdrawals, COMMAND(withdrawals, create(withdrawal_values(QStringLiteral("رضا"), b.cash, 1)))},
        {"WithdrawalService_update", kWithdrawals,
         COMMAND(withdrawals, update(1, withdrawal_values(QStringLiteral("رضا"), b.cash, 2)))},
        {"WithdrawalService_void_withdrawal", kWithdrawals, COMMAND(withdrawals, void_withdrawal(1, QStringLiteral("x")))},
        {"SalesService_create", kSales, COMMAND(sales, create(whole_day(kDay, 1'000, b.cash)))},
        {"SalesService_create_many", kSales, COMMAND(sales, create_many({shift_of(kDay, QStringLiteral("صبح"))}))},
        {"SalesService_update", kSales, COMMAND(sales, update(1, whole_day(kDay, 2'000, b.cash)))},
        {"SalesService_delete_sale", kSales, COMMAND(sales, delete_sale(1))},
        {"SalesService_receive_insurance", kSales,
         COMMAND(sales, receive_insurance(1, {.amount = 1, .receipt_date = kDay, .account_id = b.bank}))},
        {"SalesService_delete_insurance_receipt", kSales, COMMAND(sales, delete_insurance_receipt(1))},
        {"SalesInvoiceService_create", kSalesInvoices,
         COMMAND(sales_invoices, create(invoice_values(QStringLiteral("S-1")), {invoice_line(1, 1'000)}))},
        {"SalesInvoiceService_update", kSalesInvoices,
         COMMAND(sales_invoices, update(1, invoice_values(QStringLiteral("S-1")), {invoice_line(2, 1'000)}))},
        {"SalesInvoiceService_cancel", kSalesInvoices, COMMAND(sales_invoices, cancel(1))},
        {"SalesInvoiceService_delete_invoice", kSalesInvoices, COMMAND(sales_invoices, delete_invoice(1))},
        {"SalesInvoiceService_add_receipt", kSalesInvoices,
         COMMAND(sales_invoices, add_receipt(1, {.amount = 1, .receipt_date = kDay}))},
        {"SalesInvoiceService_delete_receipt", kSalesInvoices, COMMAND(sales_invoices, delete_receipt(1))},
        {"SettingsService_save_invoice_due_settings", kSettings, COMMAND(settings, save_invoice_due_settings(false, 10))},
    };
    return table;
}

// Commits by any connection move the file's data_version as another connection sees it.
class FileWatch {
public:
    // Read-only mode does not create a missing file, so the books must exist before the watcher is
    // made.
    explicit FileWatch(const QString& path) : m_file(path.toStdString(), SQLite::OPEN_READONLY) {}
    // The number has no meaning alone; equal values from two calls mean that no other connection
    // committed in between.
    qint64 version() { return m_file.execAndGet("PRAGMA data_version").getInt64(); }

private:
    SQLite::Database m_file;
};

// "refused: <message>" for a missing right, else "passed": the guard let it
// through, whatever the command then made of its arguments.
QString outcome(const Command& command)
{
    // Handlers are tried in order, so the permission case stands before the general one, which
    // drops whatever it catches.
    try {
        command();
    } catch (const PermissionError& e) {
        // The message follows a fixed prefix, so a refusal with the wrong text fails the
        // comparison just as a missing refusal does.
        return QStringLiteral("refused: ") + e.message();
    } catch (const std::exception&) {
    }
    // Reached when the command succeeds and also when it fails for another reason. Updating a
    // payment that does not exist counts as passed, because the guard had already let it through.
    return QStringLiteral("passed");
}

// Without keys, the rights are those session_of gives the role. With a set, even an empty one, the
// session is built from exactly that set.
Session session_holding(const QString& role, std::optional<QSet<QString>> keys = std::nullopt)
{
    return std::make_shared<const UserSession>(session_of(role, QStringLiteral("admin"), std::move(keys)));
}

// Every key of the table but `key`: the refusal is about this key, not a role without rights.
QSet<QString> every_key_but(const QString& key)
{
    // Many rows share a key and the set keeps one of each. The table uses 13 different keys, so a
    // sales row gets the 12 others and lacks sales.manage alone.
    QSet<QString> keys;
    for (const Row& row : rows())
        if (row.key != key) keys.insert(row.key);
    return keys;
}

class ServicePermissions : public testing::TestWithParam<Row> {};

// Collects the sessions that must be refused for this row, runs the command as each of them while
// watching the file, and finally runs it once as a session that must get through.
TEST_P(ServicePermissions, ARoleWithoutTheKeyIsRefusedAndWritesNothingWhileTheKeyPasses)
{
    const Row& row = GetParam();
    // Each row gets fresh books. The commands made by COMMAND keep a reference to them, so they
    // must stay alive until the last command has run.
    const Books books;
    // Watching the wrong file would make the no-write check pass without proving anything, so the
    // choice follows the row.
    FileWatch watch(row.file == File::Catalog ? books.catalog : books.db->path());

    // The strictest case comes first: a manager with all the table's keys except the one needed. A
    // command that checked a neighbouring key by mistake would get through here.
    std::vector<std::pair<std::string, Session>> refused = {
        {"every other key", session_holding(QStringLiteral("manager"), every_key_but(row.key))}};
    // Rows that take the acting session directly would dereference null, so they skip this case.
    if (row.guarded) refused.push_back({"no session", nullptr});
    // The built-in roles are tried with their own rights. Whether a role belongs in the refused
    // list is asked of the session, so a change to a role's rights needs no change here.
    for (const char* role : {"manager", "accountant", "cashier", "viewer"}) {
        const Session s = session_holding(QString::fromLatin1(role));
        // A viewer may hold the key by role and still have to be refused, as with accounting.view,
        // so can() alone does not decide.
        const bool view_only = row.view_only_refused && s->role == QStringLiteral("viewer");
        // A role that holds the key is left out here; the passing case is covered once, at the end
        // of the test.
        if (!s->can(row.key) || view_only) refused.push_back({role, s});
    }
    // Grants the viewer this key explicitly, which shows that the refusal comes from the role and
    // not from a missing right.
    if (row.view_only_refused)
        refused.push_back({"viewer holding the key", session_holding(QStringLiteral("viewer"), QSet<QString>{row.key})});
    for (const auto& [who, session] : refused) {
        // The command is made before the version is read, because building a service may itself
        // write. In the other order such a write would be blamed on the refused command.
        const Command command = row.make(books, session);
        const qint64 before = watch.version();
        EXPECT_EQ(outcome(command), QStringLiteral("refused: ") + row.message) << who;
        // A commit through any other connection would change the number, even one that left the
        // rows as they were.
        EXPECT_EQ(watch.version(), before) << who << ": a refused command wrote to the file";
    }
    // Runs last because this command may really change the books. The role is cashier and not
    // viewer, since a viewer would be refused on the ledger rows even with the key.
    EXPECT_EQ(outcome(row.make(books, session_holding(QStringLiteral("cashier"), QSet<QString>{row.key}))),
              QStringLiteral("passed"));
}

// Makes one test per row and names it after the row, so a failure report shows the service and
// command directly.
INSTANTIATE_TEST_SUITE_P(EveryChangingCommand, ServicePermissions, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Reading needs no change right: a view-only session reads every area.
TEST(ServiceReads, AViewOnlyRoleIsNotRefused)
{
    // One set of books serves all the reads below, unlike the changing commands, which get fresh
    // books for each row.
    const Books books;
    const Session viewer = session_holding(QStringLiteral("viewer"));
    // Pairs a label for the failure message with a maker of the same shape as in the table, so
    // COMMAND and the service builders are reused. New read methods have to be added by hand.
    const std::vector<std::pair<const char*, std::function<Command(const Books&, const Session&)>>> reads = {
        {"accounts", COMMAND(accounts, list())},
        {"transfers", COMMAND(accounts, list_transfers())},
        {"transfer pages", COMMAND(accounts, transfers_page(QString(), 0, 20))},
        {"ledger periods", COMMAND(ledger, periods())},
        {"ledger entries", COMMAND(ledger, entries())},
        {"trial balance", COMMAND(ledger, trial_balance())},
        {"cheques", COMMAND(checks, list())},
        {"cheque invoices", COMMAND(checks, eligible_invoices(b.company))},
        {"companies", COMMAND(companies, list())},
        {"company profile", COMMAND(companies, profile(b.company))},
        {"expense categories", COMMAND(expenses, categories())},
        {"expenses", COMMAND(expenses, list())},
        {"expense report", COMMAND(expenses, report())},
        {"invoices", COMMAND(invoices, list_invoices())},
        {"invoice payments", COMMAND(invoices, list_payments(b.invoice))},
        {"loans", COMMAND(loans, list())},
        {"pharmacies", COMMAND(pharmacies, list())},
        {"pharmacy summaries", COMMAND(pharmacies, summaries())},
        {"withdrawals", COMMAND(withdrawals, list())},
    };
    // The first call builds the service for the viewer and the second runs the read. This is
    // stricter than outcome(): any exception fails the test, so each read must complete on these
    // small books and not merely pass the guard.
    for (const auto& [what, make] : reads) EXPECT_NO_THROW(make(books, viewer)()) << what;
}
}  // namespace
