#pragma once
// Rows for ledger tests: operational rows written straight into their tables
// (so the triggers, not any area's operations, are what is exercised) and
// compact views of what the journal made of them.

#include "app/infrastructure/store/sqlite_connection.h"
#include "support/qstring_printing.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Database;
class AccountingRepository;

struct FreshLedger {
    std::shared_ptr<Database> database;
    std::shared_ptr<AccountingRepository> repository;
};

// A fresh file with the ledger set up.
FreshLedger fresh_ledger(const QString& name);

// A Jalali date written with ASCII digits, e.g. day("1403/02/01"), in its stored form.
QString day(const char* ascii_date);

qint64 insert_movement_row(Connection& c, qint64 account_id, qint64 amount, const QString& kind,
                           const QString& date = day("1403/02/01"), const QString& description = QString(),
                           const std::optional<QString>& reference_type = std::nullopt,
                           std::optional<qint64> reference_id = std::nullopt);
qint64 insert_company_row(Connection& c, const QString& name = QStringLiteral("پخش البرز"));
qint64 insert_purchase_invoice_row(Connection& c, qint64 company_id, const QString& number, qint64 total,
                                   const QString& date = day("1403/02/01"));
qint64 insert_daily_sale_row(Connection& c, qint64 insurance_sales, const QString& date = day("1403/02/01"));
qint64 insert_invoice_payment_row(Connection& c, qint64 invoice_id, qint64 account_id, qint64 amount, qint64 discount,
                                  const QString& date = day("1403/02/01"));
qint64 insert_loan_payment_row(Connection& c, qint64 loan_id, qint64 account_id, qint64 principal, qint64 interest,
                              const QString& date = day("1403/02/01"));
qint64 insert_expense_row(Connection& c, qint64 account_id, const QString& accounting_type, qint64 amount = 1000);

qint64 ledger_account_id(Connection& c, const QString& code);
// Debit minus credit of every line on the account with that code.
qint64 ledger_balance(Connection& c, const QString& code);
// The entry's lines as "code:debit:credit:memo", in line order.
QStringList entry_lines(Connection& c, qint64 entry_id);
// The entries of one source as "journal_number|status", oldest first.
QStringList source_entries(Connection& c, const QString& source_type, qint64 source_id);
// The id of the posted entry of that source, if any.
std::optional<qint64> posted_entry_id(Connection& c, const QString& source_type, qint64 source_id);
// Rows of accounting_audit_log as "entity_type:entity_id:action", oldest first.
QStringList ledger_audit_rows(Connection& c);
