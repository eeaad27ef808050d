/*
 * Declares row inserts that work on an open Connection, so one test can build a linked set of rows
 * in a single callback. Records with many columns are passed as structs whose defaults describe an
 * ordinary row, and a test sets just the fields it is about. Ids returned by one call are handed
 * to the next, so parents have to be inserted before their children.
 */
#pragma once
// Rows the report tests read, written with plain inserts so that each fixture
// states its dates and amounts exactly. Dates are canonical local date texts.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// With just a date set, this is a whole-day record with zero amounts and no card account.
struct SaleRow {
    QString date;
    bool is_shift = false;
    QString shift_name;
    QString operator_name;
    qint64 opening_cash = 0;
    qint64 cash = 0;
    qint64 pos = 0;
    qint64 insurance = 0;
    qint64 discounts = 0;
    qint64 returns = 0;
    qint64 closing_cash = 0;
    // Belongs to the sale row itself; the terminals of separate card lines are passed to
    // insert_pos_line().
    std::optional<qint64> pos_account_id;
};

// Shared by the single-invoice cheque and the planned cheque, which is why it names no company,
// invoice or account. By default it is a waiting cheque without a clearance or return date.
struct CheckRow {
    QString number;
    qint64 amount = 0;
    QString due_date;
    QString status = QStringLiteral("waiting");
    QString clearance_date;
    QString return_date;
};

// Persian-digit date text of a Solar Hijri day.
QString jdate(int year, int month, int day);

qint64 insert_sale(Connection& c, const SaleRow& row);
// The terminal is stored as the line's account, and the destination may be left empty.
qint64 insert_pos_line(Connection& c, qint64 sale_id, qint64 terminal_id, std::optional<qint64> destination_id,
                       qint64 amount);
qint64 insert_claim(Connection& c, qint64 sale_id, const QString& insurer, qint64 amount,
                    const QString& due_date = QString(), qint64 stored_received = 0);
qint64 insert_claim_receipt(Connection& c, qint64 claim_id, qint64 amount, const QString& date, qint64 account_id);

qint64 insert_movement(Connection& c, qint64 account_id, qint64 amount, const QString& date,
                       const QString& entry_kind = QStringLiteral("manual"));
qint64 insert_company(Connection& c, const QString& name);
qint64 insert_invoice(Connection& c, qint64 company_id, const QString& number, const QString& date, qint64 total,
                      qint64 due_days = 0);
// Returns no id, unlike the other inserts here.
void insert_invoice_payment(Connection& c, qint64 invoice_id, qint64 amount, qint64 discount, const QString& date);
qint64 insert_legacy_check(Connection& c, qint64 invoice_id, qint64 account_id, const CheckRow& row);
// One plan of one cheque over the given (invoice, amount) allocations.
qint64 insert_planned_check(Connection& c, qint64 company_id, qint64 account_id, const CheckRow& row,
                            const std::vector<std::pair<qint64, qint64>>& allocations);

qint64 insert_loan(Connection& c, const QString& lender, const QString& received_date, qint64 principal,
                   qint64 interest, qint64 account_id);
// With the defaults the installment is wholly unpaid.
qint64 insert_installment(Connection& c, qint64 loan_id, int number, const QString& due_date, qint64 principal_due,
                          qint64 interest_due, qint64 paid_principal = 0, qint64 paid_interest = 0);
qint64 insert_loan_payment(Connection& c, qint64 loan_id, std::optional<qint64> installment_id, const QString& date,
                           qint64 principal, qint64 interest, qint64 account_id);

// The category is given by name, not by id. The type ends up in the accounting_type column, and
// the defaults make an active operating expense without an attachment.
struct ExpenseRow {
    QString category;
    qint64 amount = 0;
    QString date;
    QString type = QStringLiteral("operating");
    QString status = QStringLiteral("active");
    QString attachment_path;
};

// The category is created on first use; the account must exist.
qint64 insert_expense(Connection& c, qint64 account_id, const ExpenseRow& row);
// Takes no amount, since the transferred sum is fixed in the definition; the fee is what a test
// varies.
qint64 insert_transfer(Connection& c, qint64 source_id, qint64 destination_id, qint64 fee, const QString& date,
                       const QString& status = QStringLiteral("active"));
qint64 insert_recurring(Connection& c, qint64 account_id, const QString& category, qint64 amount,
                        const QString& next_due_date, bool active = true);
qint64 insert_withdrawal(Connection& c, qint64 account_id, const QString& owner, qint64 amount, const QString& date,
                         const QString& status = QStringLiteral("active"));
