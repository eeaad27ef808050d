/*
 * Puts operational rows into a fresh store and shows the resulting journal as short strings. The
 * insert helpers return the new row's id, which a test then passes as the source id to
 * source_entries() or posted_entry_id(), and from there to entry_lines(). All but fresh_ledger()
 * and day() work on the caller's Connection, so inserts and checks can share one callback.
 */
#include "support/ledger_rows.h"

#include "app/core/local_dates.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/store_rows.h"

namespace {
// One fixed time for all rows keeps test results independent of the clock.
const QString LEDGER_ROWS_STAMP = QStringLiteral("2024-03-20T10:00:00");
}

// initialize() has to run before rows are inserted, as it sets up the ledger that the other
// helpers read. Both pointers are returned, so the test can keep using the store and the
// repository together.
FreshLedger fresh_ledger(const QString& name)
{
    auto database = shared_store(name);
    auto repository = std::make_shared<AccountingRepository>(database);
    repository->initialize();
    return {database, repository};
}

QString day(const char* ascii_date) { return canonical_local_date(QString::fromLatin1(ascii_date)); }

// With both references left empty the movement names no source record; a test that wants one
// should pass the type and the id together.
qint64 insert_movement_row(Connection& c, qint64 account_id, qint64 amount, const QString& kind, const QString& date,
                           const QString& description, const std::optional<QString>& reference_type,
                           std::optional<qint64> reference_id)
{
    c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, description, reference_type, "
                             "reference_id, transaction_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              account_id, amount, kind, description, reference_type, reference_id, date, LEDGER_ROWS_STAMP);
    // SQLite restores the last inserted id when a trigger ends, so this is the movement's id even
    // if a trigger wrote journal rows.
    return c.last_insert_id();
}

qint64 insert_company_row(Connection& c, const QString& name)
{
    c.execute(QStringLiteral("INSERT INTO companies(name, created_at, updated_at) VALUES (?, ?, ?)"), name, LEDGER_ROWS_STAMP, LEDGER_ROWS_STAMP);
    return c.last_insert_id();
}

// The values are bound by position, and the date goes before the total although the parameters
// come the other way round. Columns not listed, such as the status, take their defaults.
qint64 insert_purchase_invoice_row(Connection& c, qint64 company_id, const QString& number, qint64 total,
                                   const QString& date)
{
    c.execute(QStringLiteral("INSERT INTO purchase_invoices(company_id, invoice_number, invoice_date, total_amount, "
                             "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
              company_id, number, date, total, LEDGER_ROWS_STAMP, LEDGER_ROWS_STAMP);
    return c.last_insert_id();
}

// Only the insurance part is set, so the other sales amounts keep the defaults of the table.
qint64 insert_daily_sale_row(Connection& c, qint64 insurance_sales, const QString& date)
{
    c.execute(QStringLiteral("INSERT INTO daily_sales(sale_date, insurance_sales, created_at, updated_at) VALUES (?, ?, ?, ?)"),
              date, insurance_sales, LEDGER_ROWS_STAMP, LEDGER_ROWS_STAMP);
    return c.last_insert_id();
}

// The payment method is 'cash' whatever kind of account is given. The discount is stored beside
// the amount and is not subtracted from it here.
qint64 insert_invoice_payment_row(Connection& c, qint64 invoice_id, qint64 account_id, qint64 amount, qint64 discount,
                                  const QString& date)
{
    c.execute(QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount, discount_amount, "
                             "payment_date, created_at, updated_at) VALUES (?, ?, 'cash', ?, ?, ?, ?, ?)"),
              invoice_id, account_id, amount, discount, date, LEDGER_ROWS_STAMP, LEDGER_ROWS_STAMP);
    return c.last_insert_id();
}

// Principal and interest are stored apart, so a payment of 900 and 100 stays two figures, not one
// of 1000.
qint64 insert_loan_payment_row(Connection& c, qint64 loan_id, qint64 account_id, qint64 principal, qint64 interest,
                              const QString& date)
{
    c.execute(QStringLiteral("INSERT INTO loan_payments(loan_id, payment_date, principal_amount, interest_amount, account_id, "
                             "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
              loan_id, date, principal, interest, account_id, LEDGER_ROWS_STAMP);
    return c.last_insert_id();
}

qint64 insert_expense_row(Connection& c, qint64 account_id, const QString& accounting_type, qint64 amount)
{
    // The category is shared by all expenses made here. OR IGNORE lets later calls pass when the
    // name is already there.
    c.execute(QStringLiteral("INSERT OR IGNORE INTO expense_categories(name, created_at, updated_at) VALUES ('عمومی', ?, ?)"),
              LEDGER_ROWS_STAMP, LEDGER_ROWS_STAMP);
    // The id is looked up by name because an ignored insert does not set the last inserted id. The
    // row exists by now, which the dereference relies on.
    const qint64 category = *c.scalar_int(QStringLiteral("SELECT id FROM expense_categories WHERE name = 'عمومی'"));
    c.execute(QStringLiteral("INSERT INTO expenses(category_id, account_id, amount, expense_date, accounting_type, "
                             "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              category, account_id, amount, day("1403/02/01"), accounting_type, LEDGER_ROWS_STAMP, LEDGER_ROWS_STAMP);
    return c.last_insert_id();
}

// Gives 0 for an unknown code, so a test can compare without unpacking an optional.
qint64 ledger_account_id(Connection& c, const QString& code)
{
    return c.scalar_int(QStringLiteral("SELECT id FROM ledger_accounts WHERE code = ?"), code).value_or(0);
}

// Debits of 1500 and credits of 400 give 1100; an account with more credit comes out negative.
// Entries of every status count, because the query does not look at journal_entries. An unknown
// code also gives 0, the same as a balanced account.
qint64 ledger_balance(Connection& c, const QString& code)
{
    return c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(l.debit - l.credit), 0) FROM journal_lines l "
                                       "JOIN ledger_accounts a ON a.id = l.ledger_account_id WHERE a.code = ?"),
                        code)
        .value_or(0);
}

// A debit of 1500 on code 1110 with no memo reads "1110:1500:0:". A line whose ledger account does
// not exist is left out by the join.
QStringList entry_lines(Connection& c, qint64 entry_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT a.code, l.debit, l.credit, l.memo FROM journal_lines l "
                                                  "JOIN ledger_accounts a ON a.id = l.ledger_account_id "
                                                  "WHERE l.journal_entry_id = ? ORDER BY l.id"),
                                   entry_id);
    QStringList out;
    while (st.executeStep())
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(sql::text(st, "code"))
                   .arg(sql::int64(st, "debit"))
                   .arg(sql::int64(st, "credit"))
                   .arg(sql::text(st, "memo"));
    return out;
}

// Entries of any status are listed, so a reversed or replaced posting shows next to the current
// one.
QStringList source_entries(Connection& c, const QString& source_type, qint64 source_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT journal_number, status FROM journal_entries "
                                                  "WHERE source_type = ? AND source_id = ? ORDER BY id"),
                                   source_type, source_id);
    QStringList out;
    while (st.executeStep()) out << sql::text(st, "journal_number") + QLatin1Char('|') + sql::text(st, "status");
    return out;
}

// Empty when the source has entries but none of them is posted.
std::optional<qint64> posted_entry_id(Connection& c, const QString& source_type, qint64 source_id)
{
    return c.scalar_int(QStringLiteral("SELECT id FROM journal_entries WHERE source_type = ? AND source_id = ? "
                                       "AND status = 'posted'"),
                        source_type, source_id);
}

QStringList ledger_audit_rows(Connection& c)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM accounting_audit_log ORDER BY id"));
    QStringList out;
    while (st.executeStep())
        out << QStringLiteral("%1:%2:%3")
                   .arg(sql::text(st, "entity_type"))
                   .arg(sql::int64(st, "entity_id"))
                   .arg(sql::text(st, "action"));
    return out;
}
