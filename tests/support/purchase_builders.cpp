/*
 * Writes accounts, companies, purchase invoices and cheques with plain SQL inside db.write(), and
 * reads balances, statuses and figures back inside db.read(). Each adder returns the id of its new
 * row, which later calls need: a company id for an invoice, then an invoice id and an account id
 * for a cheque. Balances are read from movements and statuses from the invoice row, so adding an
 * account or a cheque takes a second step that keeps those in line.
 */
#include "support/purchase_builders.h"
#include "app/infrastructure/purchases/purchase_store.h"


qint64 add_account(const Database& db, const QString& name, const QString& type, qint64 balance, bool active)
{
    return db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO accounts(name, account_type, opening_balance, is_active, created_at,"
                                 " updated_at) VALUES (?, ?, ?, ?, '2024-01-01T00:00:00', '2024-01-01T00:00:00')"),
                  name, type, balance, active);
        // Must be read before the opening movement is inserted; afterwards it would be the
        // movement's id, not the account's.
        const qint64 id = c.last_insert_id();
        // account_balance() sums movements and does not look at opening_balance, so a balance of
        // 500 needs a movement of 500 as well. A zero balance gets no movement and still reads as
        // 0.
        if (balance != 0)
            c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, description,"
                                     " transaction_date, created_at) VALUES (?, ?, 'opening', '', '۱۴۰۳/۰۱/۰۱',"
                                     " '2024-01-01T00:00:00')"),
                      id, balance);
        return id;
    });
}

qint64 account_balance(const Database& db, qint64 account_id)
{
    return db.read([&](Connection& c) {
        // SUM over no rows is NULL, which COALESCE turns into 0. An account without movements and
        // an id that does not exist therefore both read as 0.
        return c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM account_transactions"
                                           " WHERE account_id = ?"),
                            account_id)
            .value_or(0);
    });
}

qint64 add_company(const Database& db, const QString& name)
{
    return db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO companies(name, created_at, updated_at)"
                                 " VALUES (?, '2024-01-01T00:00:00', '2024-01-01T00:00:00')"),
                  name);
        return c.last_insert_id();
    });
}

// Leaves the status out of the insert, so a new invoice starts with whatever the table sets by
// default.
qint64 add_invoice(const Database& db, qint64 company_id, const QString& number, qint64 total, const QString& date,
                   qint64 due_days)
{
    return db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO purchase_invoices(company_id, invoice_number, invoice_date, total_amount,"
                                 " due_days, created_at, updated_at)"
                                 " VALUES (?, ?, ?, ?, ?, '2024-01-01T00:00:00', '2024-01-01T00:00:00')"),
                  company_id, number, date, total, due_days);
        return c.last_insert_id();
    });
}

qint64 add_legacy_check(const Database& db, qint64 invoice_id, qint64 account_id, const QString& number, qint64 amount,
                        const QString& status, const QString& due_date)
{
    return db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO invoice_checks(invoice_id, account_id, check_number, bank_name, amount,"
                                 " due_date, status, created_at, updated_at)"
                                 " VALUES (?, ?, ?, 'ملت', ?, ?, ?, '2024-01-01T00:00:00', '2024-01-01T00:00:00')"),
                  invoice_id, account_id, number, amount, due_date, status);
        const qint64 id = c.last_insert_id();
        // The plain insert above does not work out the invoice's status, so it is refreshed here,
        // after the cheque exists and in the same write. Done earlier, the refresh would not see
        // the new cheque.
        PurchaseStore::_refresh_invoice_status(c, invoice_id);
        return id;
    });
}

QString invoice_status(const Database& db, qint64 invoice_id)
{
    // An invoice id that is not found gives an empty string, not an error.
    return db.read([&](Connection& c) {
        return c.scalar_text(QStringLiteral("SELECT status FROM purchase_invoices WHERE id = ?"), invoice_id)
            .value_or(QString());
    });
}

QStringList figures_through(const Database& db, const QString& table)
{
    return db.read([&](Connection& c) {
        QStringList rows;
        // A table name cannot be bound as a parameter, so it is joined into the text. Ordering by
        // id keeps the positions in the list stable for comparisons.
        SQLite::Statement st = c.query(QStringLiteral("SELECT id, paid_amount, reserved_check_amount, remaining_amount,"
                                                      " available_payment_amount, open_check_count FROM ") +
                                       table + QStringLiteral(" inv ORDER BY id"));
        while (st.executeStep()) {
            QStringList row;
            // The bound of 6 has to match the number of columns selected above.
            for (int i = 0; i < 6; ++i) row << QString::fromStdString(st.getColumn(i).getString());
            rows << row.join(QLatin1Char(':'));
        }
        return rows;
    });
}
