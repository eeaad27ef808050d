#pragma once
// Raw rows for store tests that pin the schema itself (its triggers, checks and
// delete rules) without going through any area's operations.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>
#include <QStringList>

#include <memory>

class Database;

// The one store factory of the tests: a store on a fresh file of its own.
QString fresh_store_path(const QString& name);
Database fresh_store(const QString& name);
std::shared_ptr<Database> shared_store(const QString& name);

qint64 insert_account_row(Connection& c, const QString& name, const QString& account_type = QStringLiteral("bank"));
qint64 insert_loan_row(Connection& c, qint64 destination_account_id);
qint64 insert_loan_payment_row(Connection& c, qint64 loan_id, qint64 account_id);
qint64 insert_sales_invoice_row(Connection& c, const QString& invoice_number);

// Rows of operation_audit_log as "entity_type:entity_id:action:actor", oldest first.
QStringList audit_rows(Connection& c);
