/*
 * Supplies tests with ready account, transfer and withdrawal values, and with direct looks into
 * the database to check the outcome. The builders only fill structs and store nothing; fields they
 * do not name keep the defaults of their type. The helpers that take a Database run their own read
 * or write on it. Designated initializers must follow the order in which the structs declare their
 * fields, so reordering those breaks the build.
 */
#include "support/account_builders.h"
#include "app/infrastructure/accounts/account_store.h"

#include <algorithm>

AccountValues cash_account(const QString& name, qint64 opening_balance)
{
    return {.name = name, .account_type = QStringLiteral("cash"), .opening_balance = opening_balance};
}

AccountValues bank_account(const QString& name, qint64 opening_balance)
{
    return {.name = name,
            .account_type = QStringLiteral("bank"),
            .bank_name = QStringLiteral("ملت"),
            .account_number = QStringLiteral("0101"),
            .opening_balance = opening_balance};
}

AccountValues pos_account(const QString& name, qint64 linked_bank_account_id)
{
    return {.name = name,
            .account_type = QStringLiteral("pos"),
            .bank_name = QStringLiteral("ملت"),
            .terminal_number = QStringLiteral("T-77"),
            .linked_bank_account_id = linked_bank_account_id};
}

AccountTransferValues transfer_values(qint64 source, qint64 destination, qint64 amount, qint64 fee,
                                      const QString& tracking_number, const QString& date)
{
    return {.source_account_id = source,
            .destination_account_id = destination,
            .amount = amount,
            .fee_amount = fee,
            .transfer_date = date.isEmpty() ? Database::today_local_key_text() : date,
            .tracking_number = tracking_number};
}

WithdrawalValues withdrawal_values(const QString& owner, qint64 account_id, qint64 amount, const QString& date)
{
    return {.owner_name = owner,
            .account_id = account_id,
            .amount = amount,
            .withdrawal_date = date.isEmpty() ? Database::today_local_key_text() : date};
}

qint64 balance_of(const Database& db, qint64 account_id)
{
    return db.read([&](Connection& c) {
        // SUM over no rows is NULL; COALESCE turns it into 0, so the dereference has a value and
        // an account without movements reads as 0. An opening balance counts only if it is
        // recorded as a movement.
        return *c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM account_transactions WHERE account_id = ?"),
                             account_id);
    });
}

std::vector<AccountTransaction> movements_of(const Database& db, qint64 account_id)
{
    std::vector<AccountTransaction> rows = db.accounts().list_reconciliation_movements(account_id);
    // Sorted by id so that tests can index the rows without depending on the order of the query.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return rows;
}

qint64 count_rows(const Database& db, const QString& table)
{
    return db.read([&](Connection& c) {
        // A table name cannot be bound to a placeholder, so it is quoted and joined into the text.
        return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM ") + sql::quote_identifier(table));
    });
}

void add_terminal_sale_line(const Database& db, qint64 terminal_id, std::optional<qint64> destination_id)
{
    // Writes the rows by plain SQL, without going through the account store.
    db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO daily_sales (sale_date, created_at, updated_at) VALUES (?, ?, ?)"),
                  Database::today_local_key_text(), QStringLiteral("2025-01-01T10:00:00"),
                  QStringLiteral("2025-01-01T10:00:00"));
        c.execute(QStringLiteral("INSERT INTO daily_sale_pos_lines (daily_sale_id, account_id, destination_account_id, "
                                 "amount) VALUES (?, ?, ?, 1000)"),
                  c.last_insert_id(), terminal_id, destination_id);
    });
}
