/*
 * Writes single rows into a store with plain SQL and reads the audit log back as text, so a test
 * sets just the columns it needs and leaves the rest to the schema. Each insert returns the
 * connection's last row id, which a later call can take as its link: an account id goes into a
 * loan, and both ids go into a loan payment. The caller brings the connection, and with it any
 * transaction around the rows.
 */
#include "support/store_rows.h"

#include "app/infrastructure/sqlite_database.h"
#include "support/test_environment.h"

#include <QStringList>

namespace {
const QString STORE_ROWS_STAMP = QStringLiteral("2024-03-20T10:00:00");
}

// make_temp_folder adds a random part, so two calls with the same name still give two separate
// files.
QString fresh_store_path(const QString& name) { return make_temp_folder(name) + QStringLiteral("/pharmacy.db"); }
Database fresh_store(const QString& name) { return Database(fresh_store_path(name)); }
std::shared_ptr<Database> shared_store(const QString& name) { return std::make_shared<Database>(fresh_store_path(name)); }

qint64 insert_account_row(Connection& c, const QString& name, const QString& account_type)
{
    c.execute(QStringLiteral("INSERT INTO accounts(name, account_type, created_at, updated_at) VALUES (?, ?, ?, ?)"),
              name, account_type, STORE_ROWS_STAMP, STORE_ROWS_STAMP);
    return c.last_insert_id();
}

qint64 insert_loan_row(Connection& c, qint64 destination_account_id)
{
    // The fixed principal of 1000 leaves room for the 100 that insert_loan_payment_row pays.
    c.execute(QStringLiteral("INSERT INTO loans(lender, received_date, principal_amount, destination_account_id, "
                             "created_at, updated_at) VALUES ('بانک', '۱۴۰۳/۰۱/۰۱', 1000, ?, ?, ?)"),
              destination_account_id, STORE_ROWS_STAMP, STORE_ROWS_STAMP);
    return c.last_insert_id();
}

qint64 insert_loan_payment_row(Connection& c, qint64 loan_id, qint64 account_id)
{
    c.execute(QStringLiteral("INSERT INTO loan_payments(loan_id, payment_date, principal_amount, account_id, created_at) "
                             "VALUES (?, '۱۴۰۳/۰۲/۰۱', 100, ?, ?)"),
              loan_id, account_id, STORE_ROWS_STAMP);
    return c.last_insert_id();
}

qint64 insert_sales_invoice_row(Connection& c, const QString& invoice_number)
{
    c.execute(QStringLiteral("INSERT INTO sales_invoices(invoice_number, customer_name, invoice_date, created_at, "
                             "updated_at) VALUES (?, 'مشتری', '۱۴۰۳/۰۱/۰۱', ?, ?)"),
              invoice_number, STORE_ROWS_STAMP, STORE_ROWS_STAMP);
    return c.last_insert_id();
}

QStringList audit_rows(Connection& c)
{
    QStringList rows;
    // SQLite promises no row order without ORDER BY, and tests may compare this list by position.
    SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM operation_audit_log ORDER BY id"));
    while (st.executeStep())
        rows << QStringLiteral("%1:%2:%3:%4")
                    .arg(sql::text(st, "entity_type"))
                    .arg(sql::int64(st, "entity_id"))
                    .arg(sql::text(st, "action"), sql::text(st, "actor"));
    return rows;
}
