// Transfers between cash boxes and bank accounts.
//
// A transfer owns two or three movements (out, in, and the fee when there is
// one). An edit deletes them first, so the source's balance test sees what the
// old transfer took as available again; a void deletes them and keeps the row.

#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/stored_words.h"
#include "app/domain/stored_words_ledger.h"

#include "app/core/money_limits.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/accounts/account_movements.h"
#include "app/domain/records/account_records.h"
#include "app/infrastructure/store/store_rules.h"

#include <algorithm>
#include <limits>

namespace {

const QString SAME_ACCOUNTS = QStringLiteral("حساب مبدأ و مقصد نمیتوانند یکسان باشند.");
const QString INVALID_AMOUNT = QStringLiteral("مبلغ انتقال یا کارمزد معتبر نیست.");
const QString ACCOUNTS_NOT_ACTIVE = QStringLiteral("حساب مبدأ و مقصد باید فعال باشند.");
const QString ACCOUNTS_WRONG_KIND = QStringLiteral("انتقال وجه فقط بین صندوق و حساب بانکی انجام میشود.");
const QString SOURCE_SHORT = QStringLiteral("موجودی حساب مبدأ برای مبلغ انتقال و کارمزد کافی نیست.");
const QString TRANSFER_NOT_FOUND = QStringLiteral("انتقال پیدا نشد.");
const QString TRANSFER_VOIDED = QStringLiteral("انتقال ابطالشده قابل ویرایش نیست.");
const QString TRANSFER_VOID_REASON_REQUIRED = QStringLiteral("دلیل ابطال انتقال الزامی است.");

// Inner joins, so a transfer shows up only when both of its account rows exist. The page count and
// the row queries share this text, which keeps the total in step with the rows.
const QString TRANSFER_FROM = QStringLiteral(
    "FROM account_transfers t JOIN accounts s ON s.id = t.source_account_id "
    "JOIN accounts d ON d.id = t.destination_account_id ");
// Both account names need an alias because the two joined columns are called "name". read_transfer
// looks them up by these aliases, so rename them only together.
const QString TRANSFER_SELECT =
    QStringLiteral("SELECT t.*, s.name AS source_account_name, d.name AS destination_account_name ") + TRANSFER_FROM;
// ?1 the trimmed search, ?2 its LIKE pattern.
const QString TRANSFER_SEARCH = QStringLiteral(
    "WHERE (?1 = '' OR s.name LIKE ?2 ESCAPE '\\' OR d.name LIKE ?2 ESCAPE '\\' "
    "OR t.tracking_number LIKE ?2 ESCAPE '\\' OR t.notes LIKE ?2 ESCAPE '\\' "
    "OR t.transfer_date LIKE ?2 ESCAPE '\\' OR CAST(t.amount AS TEXT) LIKE ?2 ESCAPE '\\') ");
// The id breaks ties between transfers of the same day. Without it their order would be open, and
// a row could repeat or go missing between two pages.
const QString TRANSFER_ORDER = QStringLiteral("ORDER BY t.transfer_date DESC, t.id DESC");

// What validate_transfer hands on after its checks. The row and its movements are both written
// from these values, so the two carry the same accounts, amounts and date.
struct ValidTransfer {
    qint64 source_id = 0;
    qint64 destination_id = 0;
    qint64 amount = 0;
    qint64 fee = 0;
    QString transfer_date;
};

// The few account columns the checks need.
struct TransferAccount {
    QString name;
    QString type;
    bool active = false;
};

// Gives nullopt for an unknown id, which validate_transfer reports the same way as an inactive
// account.
std::optional<TransferAccount> transfer_account(Connection& c, qint64 id)
{
    SQLite::Statement st =
        c.query(QStringLiteral("SELECT name, account_type, is_active FROM accounts WHERE id = ?"), id);
    if (!st.executeStep()) return std::nullopt;
    return TransferAccount{sql::text(st, "name"), sql::text(st, "account_type"), sql::boolean(st, "is_active")};
}

// Looks at one account at a time, so a transfer between two cash boxes or two bank accounts passes
// as well as one between the two kinds.
bool moves_money(const TransferAccount& a)
{
    return a.type == account_kind::CASH || a.type == account_kind::BANK;
}

// Runs inside the caller's write transaction, so the balance it tests is the one the new movements
// will change. The first rule that fails throws a UserError, and nothing is returned. An edit goes
// through the same checks, so it is refused if either chosen account has since become inactive.
ValidTransfer validate_transfer(Connection& c, const AccountTransferValues& v)
{
    if (v.source_account_id == v.destination_account_id) throw UserError(SAME_ACCOUNTS);
    // The amount must be above zero while a fee of zero is allowed. Both are limited here, before
    // they are added together in the balance test below.
    if (v.amount <= 0 || v.fee_amount < 0 || !amount_fits(v.amount) || !amount_fits(v.fee_amount))
        throw UserError(INVALID_AMOUNT);
    const QString date = canonical_local_date(v.transfer_date);
    const std::optional<TransferAccount> source = transfer_account(c, v.source_account_id);
    const std::optional<TransferAccount> destination = transfer_account(c, v.destination_account_id);
    if (!source || !destination || !source->active || !destination->active) throw UserError(ACCOUNTS_NOT_ACTIVE);
    if (!moves_money(*source) || !moves_money(*destination)) throw UserError(ACCOUNTS_WRONG_KIND);
    // The source pays the fee on top of the amount. For 1000 with a fee of 50, a balance of 1050
    // is just enough and 1049 is refused.
    if (store::current_account_balance(c, v.source_account_id) < v.amount + v.fee_amount)
        throw UserError(SOURCE_SHORT);
    return {v.source_account_id, v.destination_account_id, v.amount, v.fee_amount, date};
}

QString account_name(Connection& c, qint64 id)
{
    return c.scalar_text(QStringLiteral("SELECT name FROM accounts WHERE id = ?"), id).value_or(QString());
}

// Amounts are signed from each account's side. A transfer of 1000 with a fee of 50 writes -1000
// and -50 on the source and +1000 on the destination, so the source drops by 1050 and the two
// accounts together by the fee alone. Existing movements of the transfer are not looked for, so an
// edit must have deleted them before calling this.
void write_transfer_movements(Connection& c, qint64 transfer_id, const ValidTransfer& t,
                              const QString& tracking_number, const QString& now)
{
    // The names go into the description text as they read at this moment.
    const QString source_name = account_name(c, t.source_id);
    const QString destination_name = account_name(c, t.destination_id);
    const QString tracking = tracking_number.trimmed();
    // Stays empty when there is no tracking number, so the out and in descriptions end at the
    // account name. The fee's description does not carry it.
    const QString suffix = tracking.isEmpty() ? QString() : QStringLiteral("؛ پیگیری ") + tracking;
    // The reference type and transfer id set here are the same pair that an edit or a void passes
    // to delete_document_movements. A movement written without them would not be matched by that
    // pair.
    const auto movement = [&](qint64 account, qint64 amount, QLatin1String kind, const QString& description) {
        store::insert_movement(c, {.account_id = account,
                                   .amount = amount,
                                   .entry_kind = kind,
                                   .description = description,
                                   .reference_type = reference_type::ACCOUNT_TRANSFER,
                                   .reference_id = transfer_id,
                                   .transaction_date = t.transfer_date,
                                   .created_at = now});
    };
    movement(t.source_id, -t.amount, movement_kind::INTERNAL_TRANSFER_OUT, QStringLiteral("انتقال وجه به ") + destination_name + suffix);
    movement(t.destination_id, t.amount, movement_kind::INTERNAL_TRANSFER_IN, QStringLiteral("دریافت انتقال از ") + source_name + suffix);
    // A zero fee writes no row, leaving two movements.
    if (t.fee > 0)
        movement(t.source_id, -t.fee, movement_kind::TRANSFER_FEE, QStringLiteral("کارمزد انتقال وجه به ") + destination_name);
}

// Reads columns by name, so it needs a row from TRANSFER_SELECT, with both account name aliases
// present.
AccountTransfer read_transfer(const SQLite::Statement& st)
{
    return AccountTransfer{
        .id = sql::int64(st, "id"),
        .source_account_id = sql::int64(st, "source_account_id"),
        .destination_account_id = sql::int64(st, "destination_account_id"),
        .amount = sql::int64(st, "amount"),
        .fee_amount = sql::int64(st, "fee_amount"),
        .transfer_date = sql::text(st, "transfer_date"),
        .tracking_number = sql::text(st, "tracking_number"),
        .notes = sql::text(st, "notes"),
        .attachment_path = sql::text(st, "attachment_path"),
        .status = sql::text(st, "status"),
        .void_reason = sql::text(st, "void_reason"),
        .voided_at = sql::text(st, "voided_at"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
        .source_account_name = sql::text(st, "source_account_name"),
        .destination_account_name = sql::text(st, "destination_account_name"),
    };
}

std::optional<AccountTransfer> find_transfer(Connection& c, qint64 transfer_id)
{
    SQLite::Statement st = c.query(TRANSFER_SELECT + QStringLiteral("WHERE t.id = ?"), transfer_id);
    if (!st.executeStep()) return std::nullopt;
    return read_transfer(st);
}

}  // namespace

std::vector<AccountTransfer> AccountStore::list_account_transfers(const QString& search) const
{
    // A search of blanks only becomes empty here, and the ?1 = '' branch then lists every
    // transfer.
    const QString needle = search.trimmed();
    return read([&](Connection& c) {
        SQLite::Statement st = c.query(TRANSFER_SELECT + TRANSFER_SEARCH + TRANSFER_ORDER, needle,
                                       sql::like_contains(needle));
        std::vector<AccountTransfer> rows;
        while (st.executeStep()) rows.push_back(read_transfer(st));
        return rows;
    });
}

AccountTransferPage AccountStore::list_account_transfers_page(const QString& search, qint64 offset,
                                                              qint64 limit) const
{
    const QString needle = search.trimmed();
    const QString pattern = sql::like_contains(needle);
    return read([&](Connection& c) {
        AccountTransferPage page;
        // Counts all matches, whatever the limit and offset, so a page past the end has no rows
        // but still reports the full total.
        SQLite::Statement count = c.query(QStringLiteral("SELECT COUNT(*) AS n ") + TRANSFER_FROM + TRANSFER_SEARCH,
                                          needle, pattern);
        if (count.executeStep()) page.total = sql::int64(count, "n");
        // SQLite takes a negative LIMIT as no limit at all, so it is raised to 0 and gives an
        // empty page instead of the whole table. With limit 10 and offset 20 the page holds
        // matches 21 to 30.
        SQLite::Statement st = c.query(TRANSFER_SELECT + TRANSFER_SEARCH + TRANSFER_ORDER
                                           + QStringLiteral(" LIMIT ?3 OFFSET ?4"),
                                       needle, pattern, std::max<qint64>(0, limit), std::max<qint64>(0, offset));
        while (st.executeStep()) page.rows.push_back(read_transfer(st));
        return page;
    });
}

std::optional<AccountTransfer> AccountStore::get_account_transfer(qint64 transfer_id) const
{
    return read([&](Connection& c) { return find_transfer(c, transfer_id); });
}

qint64 AccountStore::create_account_transfer(const AccountTransferValues& values) const
{
    return write([&](Connection& c) {
        const ValidTransfer t = validate_transfer(c, values);
        const QString now = local_now_text();
        // The status is not listed, so a new row takes the column's default. Edits and voids work
        // only on rows whose status is "active".
        c.execute(QStringLiteral("INSERT INTO account_transfers (source_account_id, destination_account_id, amount, "
                                 "fee_amount, transfer_date, tracking_number, notes, attachment_path, created_at, "
                                 "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  t.source_id, t.destination_id, t.amount, t.fee, t.transfer_date, values.tracking_number.trimmed(),
                  values.notes.trimmed(), values.attachment_path.value_or(QString()), now, now);
        // Must be read before the movements are written, since their inserts would replace the
        // last id.
        const qint64 id = c.last_insert_id();
        write_transfer_movements(c, id, t, values.tracking_number, now);
        return id;
    });
}

void AccountStore::update_account_transfer(qint64 transfer_id, const AccountTransferValues& values) const
{
    write([&](Connection& c) {
        const std::optional<AccountTransfer> stored = find_transfer(c, transfer_id);
        if (!stored) throw UserError(TRANSFER_NOT_FOUND);
        // Tested before the delete below, so a voided transfer is refused with nothing touched.
        if (stored->status != QStringLiteral("active")) throw UserError(TRANSFER_VOIDED);
        // Say the source holds 200 after a transfer of 1000 without fee, and the edit raises it to
        // 1100. With the old movements gone the balance is 1200 and the edit passes; tested
        // against 200 it would be refused. If validation then throws, the transaction has to undo
        // this delete, so both must stay in the same write.
        store::delete_document_movements(c, reference_type::ACCOUNT_TRANSFER, transfer_id);
        const ValidTransfer t = validate_transfer(c, values);
        const QString now = local_now_text();
        // An attachment path left unset keeps the stored one, while an empty path that is set
        // clears it. The creation time stays as it was, but the rewritten movements get the time
        // of the edit as theirs.
        c.execute(QStringLiteral("UPDATE account_transfers SET source_account_id = ?, destination_account_id = ?, "
                                 "amount = ?, fee_amount = ?, transfer_date = ?, tracking_number = ?, notes = ?, "
                                 "attachment_path = ?, updated_at = ? WHERE id = ?"),
                  t.source_id, t.destination_id, t.amount, t.fee, t.transfer_date, values.tracking_number.trimmed(),
                  values.notes.trimmed(), values.attachment_path.value_or(stored->attachment_path), now, transfer_id);
        write_transfer_movements(c, transfer_id, t, values.tracking_number, now);
    });
}

void AccountStore::void_account_transfer(qint64 transfer_id, const QString& reason) const
{
    const QString why = reason.trimmed();
    // Checked before the write begins, so a blank reason fails even for a transfer that does not
    // exist.
    if (why.isEmpty()) throw UserError(TRANSFER_VOID_REASON_REQUIRED);
    write([&](Connection& c) {
        const std::optional<QString> status =
            c.scalar_text(QStringLiteral("SELECT status FROM account_transfers WHERE id = ?"), transfer_id);
        // Unlike an edit, an unknown or already voided transfer ends quietly. A second void
        // therefore keeps the first reason and time.
        if (!status || *status != QStringLiteral("active")) return;
        // With the movements gone, the amount and any fee no longer count in either account, so no
        // opposite entries are written.
        store::delete_document_movements(c, reference_type::ACCOUNT_TRANSFER, transfer_id);
        const QString now = local_now_text();
        c.execute(QStringLiteral("UPDATE account_transfers SET status = 'voided', void_reason = ?, voided_at = ?, "
                                 "updated_at = ? WHERE id = ?"),
                  why, now, now, transfer_id);
    });
}
