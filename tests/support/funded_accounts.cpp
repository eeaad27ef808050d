/*
 * Writes accounts and their opening movements with plain SQL and reads movements back as simple
 * rows. Each helper does its work inside one read or write callback of the Database, and the id
 * from insert_account() is what the other calls and tests refer to.
 */
#include "support/funded_accounts.h"


qint64 insert_account(const Database& db, const QString& name, const QString& type, qint64 opening)
{
    return db.write([&](Connection& c) {
        const QString now = QStringLiteral("2024-01-01T00:00:00");
        c.execute(QStringLiteral("INSERT INTO accounts(name, account_type, opening_balance, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  name, type, opening, now, now);
        // Read before the second insert, which would replace the last inserted id with that of the
        // movement.
        const qint64 id = c.last_insert_id();
        // An opening of 0 leaves the account without any movement; a negative one is recorded as
        // it is.
        if (opening != 0)
            c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, description, "
                                     "transaction_date, created_at) VALUES (?, ?, 'opening', '', ?, ?)"),
                      id, opening, QStringLiteral("۱۴۰۳/۰۱/۰۱"), now);
        return id;
    });
}

// An id that matches no account changes no row and raises no error here.
void set_account_active(const Database& db, qint64 account_id, bool active)
{
    db.write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE accounts SET is_active = ? WHERE id = ?"), active, account_id);
    });
}

std::vector<MovementRow> movements_for(const Database& db, const QString& reference_type, qint64 reference_id)
{
    return db.read([&](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM account_transactions WHERE reference_type = ? "
                                                      "AND reference_id = ? ORDER BY id"),
                                       reference_type, reference_id);
        std::vector<MovementRow> rows;
        // Columns are fetched by name, so SELECT * does not tie this to the column order. No match
        // gives an empty vector.
        while (st.executeStep())
            rows.push_back({.account_id = sql::int64(st, "account_id"),
                            .amount = sql::int64(st, "amount"),
                            .entry_kind = sql::text(st, "entry_kind"),
                            .description = sql::text(st, "description"),
                            .transaction_date = sql::text(st, "transaction_date")});
        return rows;
    });
}
