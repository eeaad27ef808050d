/*
 * Prepares catalogs, sessions and pharmacy books for tests without going through the application's
 * bookkeeping services. PharmacyBooks keeps a path and a serial number; its methods send SQL to
 * insert(), which opens the store, writes one row and hands back the id for rows that refer to it.
 * Accounts and invoices therefore have to be added before the payments, expenses or cheques that
 * name them. Sessions come from session_of, which guard_of wraps for services, while sign_in_owner
 * takes the real authentication path. catalog_rows turns a whole file into text for comparison.
 */
#include "support/catalog_builders.h"

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/user_repository.h"

#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/test_environment.h"

namespace {
// Fixed times keep the written rows identical from run to run.
const QString NOW = QStringLiteral("2026-01-01T10:00:00");
// The same day as NOW, as a Jalali date in Persian digits.
const QString DAY = QStringLiteral("۱۴۰۴/۱۰/۱۱");

// Runs one INSERT with its values bound in order and returns the new row's id. Each call is a
// write of its own, so a builder that inserts several rows leaves the earlier ones in place if a
// later one fails.
template <class... A>
qint64 insert(const QString& path, const QString& query, const A&... args)
{
    return Database(path).write([&](Connection& c) {
        c.execute(query, args...);
        // SQLite keeps the last row id per connection, so it has to be read on the connection that
        // did the insert.
        return c.last_insert_id();
    });
}
}  // namespace

// Gives the path only; the catalog file itself is not created here.
QString fresh_catalog_path() { return make_temp_folder(QStringLiteral("catalog")) + QStringLiteral("/portfolio.db"); }

QStringList catalog_rows(const QString& catalog)
{
    Connection c = catalog::connect(catalog);
    QStringList tables;
    {
        // The names are collected before any table is read, and sorted so that two dumps list
        // their tables in the same order.
        SQLite::Statement st = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (st.executeStep()) tables << sql::text(st, 0);
    }
    QStringList rows;
    for (const QString& table : tables) {
        // A table name cannot be a bound parameter, so it is quoted into the text.
        SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM ") + sql::quote_identifier(table));
        while (st.executeStep()) {
            // The table name leads each line: a row (1, x) of table t becomes "t|1|x". A "|"
            // inside a value is not escaped.
            QStringList cells{table};
            for (int i = 0; i < st.getColumnCount(); ++i) cells << sql::text(st, i);
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// The user id is 1 whatever the role, and the username doubles as the full name. Without custom
// permissions the field stays empty, which is distinct from passing an empty set.
UserSession session_of(const QString& role, const QString& username, std::optional<QSet<QString>> custom_permissions)
{
    return UserSession{.user_id = 1, .username = username, .full_name = username, .role = role,
                       .all_pharmacies = true, .custom_permissions = std::move(custom_permissions)};
}

AccessGuard guard_of(const QString& role) { return AccessGuard(std::make_shared<const UserSession>(session_of(role))); }
AccessGuard owner_guard() { return guard_of(QStringLiteral("owner")); }

// The store opened here is released when the constructor ends; only the path is kept, and each
// insert opens the store again.
PharmacyBooks::PharmacyBooks(const QString& path) : m_path(path) { Database store(path); }

// The serial is shared by all kinds of row, so an account followed by an expense gives "account-1"
// and "category-2". It starts again with each PharmacyBooks object, so a second one on the same
// file repeats names.
qint64 PharmacyBooks::add_account(const QString& type, qint64 balance, bool active)
{
    const qint64 id = insert(m_path,
                             QStringLiteral("INSERT INTO accounts (name, account_type, is_active, created_at, updated_at) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             QStringLiteral("account-%1").arg(++m_serial), type, active, NOW, NOW);
    // The balance is stored as an opening movement rather than on the account row. A zero balance
    // leaves the account with no movements.
    if (balance != 0)
        insert(m_path,
               QStringLiteral("INSERT INTO account_transactions (account_id, amount, entry_kind, transaction_date, "
                              "created_at) VALUES (?, ?, 'opening', ?, ?)"),
               id, balance, DAY, NOW);
    return id;
}

void PharmacyBooks::add_sale(qint64 cash, qint64 pos, qint64 insurance, qint64 discounts, qint64 returns)
{
    insert(m_path,
           QStringLiteral("INSERT INTO daily_sales (sale_date, cash_sales, pos_sales, insurance_sales, discounts, "
                          "returns_amount, status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'closed', ?, ?)"),
           DAY, cash, pos, insurance, discounts, returns, NOW, NOW);
}

// Each expense gets a category of its own. Only these two rows are inserted: the account receives
// no movement from here.
void PharmacyBooks::add_expense(qint64 account_id, qint64 amount, const QString& status)
{
    const qint64 category = insert(m_path,
                                   QStringLiteral("INSERT INTO expense_categories (name, created_at, updated_at) "
                                                  "VALUES (?, ?, ?)"),
                                   QStringLiteral("category-%1").arg(++m_serial), NOW, NOW);
    insert(m_path,
           QStringLiteral("INSERT INTO expenses (category_id, account_id, amount, expense_date, status, created_at, "
                          "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           category, account_id, amount, DAY, status, NOW, NOW);
}

qint64 PharmacyBooks::add_invoice(qint64 total)
{
    const qint64 company = insert(m_path,
                                  QStringLiteral("INSERT INTO companies (name, created_at, updated_at) VALUES (?, ?, ?)"),
                                  QStringLiteral("company-%1").arg(++m_serial), NOW, NOW);
    // Reuses the serial just taken by the company, so "company-3" owns "INV-3".
    return insert(m_path,
                  QStringLiteral("INSERT INTO purchase_invoices (company_id, invoice_number, invoice_date, total_amount, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                  company, QStringLiteral("INV-%1").arg(m_serial), DAY, total, NOW, NOW);
}

// Inserts the payment row alone, without the account movement that half_written_records expects to
// find beside a payment.
void PharmacyBooks::add_payment(qint64 invoice_id, qint64 account_id, qint64 amount, qint64 discount)
{
    insert(m_path,
           QStringLiteral("INSERT INTO invoice_payments (invoice_id, account_id, payment_method, amount, discount_amount, "
                          "payment_date, created_at, updated_at) VALUES (?, ?, 'cash', ?, ?, ?, ?, ?)"),
           invoice_id, account_id, amount, discount, DAY, NOW, NOW);
}

void PharmacyBooks::add_invoice_check(qint64 invoice_id, qint64 account_id, qint64 amount, const QString& status)
{
    insert(m_path,
           QStringLiteral("INSERT INTO invoice_checks (invoice_id, account_id, check_number, bank_name, amount, due_date, "
                          "status, created_at, updated_at) VALUES (?, ?, ?, 'bank', ?, ?, ?, ?, ?)"),
           invoice_id, account_id, QStringLiteral("C-%1").arg(++m_serial), amount, DAY, status, NOW, NOW);
}

// Needs at least one allocation, and its first invoice must exist, because the plan takes its
// company from that invoice. The other invoices are not checked against that company. No status
// history or clearing movement is inserted, whatever the status.
void PharmacyBooks::add_planned_check(qint64 account_id, const QString& status,
                                      const std::vector<std::pair<qint64, qint64>>& allocated)
{
    const qint64 company = *Database(m_path).read([&](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT company_id FROM purchase_invoices WHERE id = ?"), allocated.front().first);
    });
    const qint64 plan = insert(m_path,
                               QStringLiteral("INSERT INTO check_plans (company_id, account_id, bank_name, created_at, "
                                              "updated_at) VALUES (?, ?, 'bank', ?, ?)"),
                               company, account_id, NOW, NOW);
    // The cheque's amount is derived from its parts: allocations of 300 and 200 make a cheque of
    // 500, so the two cannot disagree.
    qint64 total = 0;
    for (const auto& part : allocated) total += part.second;
    const qint64 check = insert(m_path,
                                QStringLiteral("INSERT INTO planned_checks (plan_id, check_number, amount, due_date, status, "
                                               "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                plan, QStringLiteral("P-%1").arg(++m_serial), total, DAY, status, NOW, NOW);
    for (const auto& [invoice, amount] : allocated)
        insert(m_path, QStringLiteral("INSERT INTO planned_check_allocations (check_id, invoice_id, amount) VALUES (?, ?, ?)"),
               check, invoice, amount);
}

// A catalog that already has users must contain this same owner with this same password, since
// none is added then and the sign-in below still uses them.
SignedInOwner sign_in_owner(PharmacyService& pharmacies)
{
    auto auth = std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies.repository().catalog_path()));
    if (!auth->repository().has_users())
        auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("maryam"), QStringLiteral("secret"));
    auto session = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("maryam"), QStringLiteral("secret")));
    // The service and the caller share one session object; it is passed on before the return
    // statement moves it.
    pharmacies.sign_in(session);
    return {std::move(auth), std::move(session)};
}
