// Insurance receivables and their receipts. A receivable's received amount is
// the sum of its receipts and each receipt owns one "insurance_receipt"
// movement; the remaining amount is read and raised in one transaction.

#include "app/infrastructure/sales/sales_store.h"
#include "app/domain/stored_words.h"
#include "app/domain/stored_words_ledger.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/core/money_limits.h"
#include "app/domain/records/sales_records.h"
#include "app/infrastructure/accounts/account_movements.h"
#include "app/infrastructure/sales/sales_rows.h"

#include <algorithm>

#include <optional>

namespace {

// Receiving and deleting a receipt mirror each other: both read the receivable's totals, write or
// remove the receipt and its movement, and store a new received amount with the status that
// follows from it. Keeping these writes in one transaction is what holds the three records
// together. The receipt's id links it to its movement, so deletion can find the movement again.
// The listings change nothing and compute the remaining amount on the way out.
const QString INSURANCE_AMOUNT_NOT_POSITIVE = QStringLiteral("مبلغ وصول باید بیشتر از صفر باشد.");
const QString RECEIVABLE_NOT_FOUND = QStringLiteral("مطالبه بیمه پیدا نشد.");
const QString ABOVE_REMAINING = QStringLiteral("مبلغ وصول از مانده مطالبه بیشتر است.");
const QString BAD_ACCOUNT = QStringLiteral("حساب مقصد وصول معتبر نیست.");

// The status follows from the two amounts alone, so it can move both ways. For an amount of 1000,
// 400 received gives OPEN and 1000 gives RECEIVED; an amount of 0 counts as RECEIVED at once.
QString receivable_status(qint64 received, qint64 amount)
{
    return received >= amount ? insurance_status::RECEIVED : insurance_status::OPEN;
}

}  // namespace

// Leaves sale_date and remaining_amount unset, because they are not columns of the receivable; a
// caller that needs them fills them in itself.
InsuranceReceivable sales::read_receivable(const SQLite::Statement& st)
{
    return InsuranceReceivable{
        .id = sql::int64(st, "id"),
        .daily_sale_id = sql::int64(st, "daily_sale_id"),
        .insurer_name = sql::text(st, "insurer_name"),
        .amount = sql::int64(st, "amount"),
        .due_date = sql::text(st, "due_date"),
        .status = sql::text(st, "status"),
        .received_amount = sql::int64(st, "received_amount"),
        .notes = sql::text(st, "notes"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
    };
}

std::vector<InsuranceReceivable> SalesStore::list_insurance_receivables(const QString& search, const QString& status) const
{
    const QString needle = search.trimmed();
    return read([&](Connection& c) {
        // An empty needle or an empty status switches its own condition off, and the two combine
        // with AND. The status must match the stored word exactly and is not trimmed here. The
        // join supplies the sale date, both for searching and for the result.
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT r.*, s.sale_date AS sale_date FROM insurance_receivables r "
                           "JOIN daily_sales s ON s.id = r.daily_sale_id "
                           "WHERE (?1 = '' OR r.insurer_name LIKE ?2 ESCAPE '\\' OR s.sale_date LIKE ?2 ESCAPE '\\' "
                           "OR r.notes LIKE ?2 ESCAPE '\\') AND (?3 = '' OR r.status = ?3) ORDER BY r.due_date, r.id"),
            needle, sql::like_contains(needle), status);
        std::vector<InsuranceReceivable> rows;
        while (st->executeStep()) {
            InsuranceReceivable r = sales::read_receivable(*st);
            r.sale_date = sql::text(*st, "sale_date");
            // Derived on each read, not stored: 1000 with 400 received leaves 600.
            r.remaining_amount = r.amount - r.received_amount;
            rows.push_back(std::move(r));
        }
        return rows;
    });
}

qint64 SalesStore::receive_insurance(qint64 receivable_id, const InsuranceReceiptValues& values) const
{
    // Zero and negative amounts are refused before the transaction opens; a negative one would
    // otherwise pass the remaining-amount test and lower the total.
    if (values.amount <= 0) throw UserError(INSURANCE_AMOUNT_NOT_POSITIVE);
    require_amounts_fit({values.amount});
    return write([&](Connection& c) {
        const QString now = local_now_text();
        QString insurer;
        qint64 amount = 0;
        qint64 received = 0;
        {
            // Totals are read inside the write transaction, so the remainder tested below is the
            // one this receipt will be added to. The block ends the statement before the writes.
            Connection::Kept st = c.kept_query(
                QStringLiteral("SELECT insurer_name, amount, received_amount FROM insurance_receivables WHERE id = ?"),
                receivable_id);
            if (!st->executeStep()) throw UserError(RECEIVABLE_NOT_FOUND);
            insurer = sql::text(*st, 0);
            amount = sql::int64(*st, 1);
            received = sql::int64(*st, 2);
        }
        // Exactly the remainder is accepted: with 1000 owed and 700 received, 300 passes and 301
        // is refused.
        if (values.amount > amount - received) throw UserError(ABOVE_REMAINING);
        // The account must exist, be active and be a bank or cash account. An unset account_id
        // ends the condition before the query, and the throw below keeps the later dereferences
        // from being reached without a value.
        const bool account_ok = values.account_id
            && c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE id = ? AND is_active <> 0 "
                                           "AND account_type IN ('bank', 'cash')"),
                            *values.account_id)
                       .value_or(0)
                   > 0;
        if (!account_ok) throw UserError(BAD_ACCOUNT);
        // Can throw for a date it cannot read, so it comes before the first insert. The receipt
        // and its movement share the result.
        const QString date = canonical_local_date(values.receipt_date);
        c.execute(QStringLiteral("INSERT INTO insurance_receipts (receivable_id, amount, receipt_date, account_id, notes, "
                                 "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                  receivable_id, values.amount, date, *values.account_id, values.notes.trimmed(), now);
        // Must be read before insert_movement adds a row of its own, as the movement refers to the
        // receipt by this id.
        const qint64 receipt_id = c.last_insert_id();
        const qint64 new_received = checked_sum(received, values.amount);
        c.execute(QStringLiteral("UPDATE insurance_receivables SET received_amount = ?, status = ?, updated_at = ? "
                                 "WHERE id = ?"),
                  new_received, receivable_status(new_received, amount), now, receivable_id);
        // reference_type and reference_id together are the key by which delete_insurance_receipt
        // removes this movement; a change to either must be made in both places.
        store::insert_movement(c, {.account_id = *values.account_id,
                                   .amount = values.amount,
                                   .entry_kind = movement_kind::INSURANCE_RECEIPT,
                                   .description = QStringLiteral("وصول بیمه ") + insurer,
                                   .reference_type = reference_type::INSURANCE_RECEIPT,
                                   .reference_id = receipt_id,
                                   .transaction_date = date,
                                   .created_at = now});
        return receipt_id;
    });
}

std::vector<InsuranceReceipt> SalesStore::list_insurance_receipts(qint64 receivable_id) const
{
    return read([&](Connection& c) {
        // The LEFT JOIN keeps a receipt in the list even if its account row is gone. The newest
        // receipt date comes first, then the later id.
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT r.*, a.name AS account_name FROM insurance_receipts r "
                           "LEFT JOIN accounts a ON a.id = r.account_id WHERE r.receivable_id = ? "
                           "ORDER BY r.receipt_date DESC, r.id DESC"),
            receivable_id);
        std::vector<InsuranceReceipt> rows;
        while (st->executeStep())
            rows.push_back({.id = sql::int64(*st, "id"),
                            .receivable_id = sql::int64(*st, "receivable_id"),
                            .amount = sql::int64(*st, "amount"),
                            .receipt_date = sql::text(*st, "receipt_date"),
                            .account_id = sql::int64(*st, "account_id"),
                            .notes = sql::text(*st, "notes"),
                            .created_at = sql::text(*st, "created_at"),
                            .account_name = sql::text(*st, "account_name")});
        return rows;
    });
}

void SalesStore::delete_insurance_receipt(qint64 receipt_id) const
{
    write([&](Connection& c) {
        const QString now = local_now_text();
        qint64 receivable_id = 0;
        qint64 receipt_amount = 0;
        qint64 amount = 0;
        qint64 received = 0;
        {
            // Both tables have an amount column, so the values are read by position: 1 is the
            // receipt's amount, 2 the receivable's.
            Connection::Kept st = c.kept_query(
                QStringLiteral("SELECT r.receivable_id, r.amount, v.amount, v.received_amount FROM insurance_receipts r "
                               "JOIN insurance_receivables v ON v.id = r.receivable_id WHERE r.id = ?"),
                receipt_id);
            // A receipt that is already gone is no error: the call ends without changing anything,
            // so deleting twice is harmless.
            if (!st->executeStep()) return;
            receivable_id = sql::int64(*st, 0);
            receipt_amount = sql::int64(*st, 1);
            amount = sql::int64(*st, 2);
            received = sql::int64(*st, 3);
        }
        // Held at zero in case the stored total is smaller than the receipt: 700 less 300 gives
        // 400, but 200 less 300 gives 0, not -100.
        const qint64 new_received = std::max<qint64>(0, received - receipt_amount);
        store::delete_document_movements(c, reference_type::INSURANCE_RECEIPT, receipt_id);
        c.execute(QStringLiteral("DELETE FROM insurance_receipts WHERE id = ?"), receipt_id);
        // The status is worked out again, so a settled receivable can reopen: 1000 of 1000
        // received, less a receipt of 300, leaves 700 and OPEN.
        c.execute(QStringLiteral("UPDATE insurance_receivables SET received_amount = ?, status = ?, updated_at = ? "
                                 "WHERE id = ?"),
                  new_received, receivable_status(new_received, amount), now, receivable_id);
    });
}
