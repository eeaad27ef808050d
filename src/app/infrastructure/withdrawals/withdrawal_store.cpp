// Owner withdrawals: money an owner or partner takes out of a cash box or bank
// account. An active withdrawal owns one negative movement; an edit rewrites
// it, a void removes it and keeps the row with its reason.

#include "app/infrastructure/withdrawals/withdrawal_store.h"
#include "app/domain/stored_words.h"
#include "app/domain/stored_words_ledger.h"

#include "app/core/money_limits.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/accounts/account_movements.h"
#include "app/domain/records/withdrawal_records.h"
#include "app/infrastructure/store/store_rules.h"

namespace {

const QString OWNER_REQUIRED = QStringLiteral("نام مالک یا شریک الزامی است.");
const QString AMOUNT_INVALID = QStringLiteral("مبلغ برداشت معتبر نیست.");
const QString WITHDRAWAL_ACCOUNT_INVALID = QStringLiteral("حساب برداشت معتبر نیست.");
const QString BALANCE_SHORT = QStringLiteral("موجودی حساب برای این برداشت کافی نیست.");
const QString UPDATE_INCOMPLETE = QStringLiteral("نام و مبلغ برداشت را وارد کنید.");
const QString WITHDRAWAL_NOT_FOUND = QStringLiteral("برداشت پیدا نشد.");
const QString VOIDED = QStringLiteral("برداشت ابطالشده قابل ویرایش نیست.");
const QString UPDATE_BALANCE_SHORT = QStringLiteral("موجودی حساب برای ویرایش کافی نیست.");
const QString WITHDRAWAL_VOID_REASON_REQUIRED = QStringLiteral("دلیل ابطال الزامی است.");

// Ends in a space so that a WHERE clause can be appended. The inner join leaves out a withdrawal
// whose account row is gone.
const QString WITHDRAWAL_SELECT = QStringLiteral(
    "SELECT w.*, a.name AS account_name FROM owner_withdrawals w JOIN accounts a ON a.id = w.account_id ");

// Reads columns by name, so the statement must come from WITHDRAWAL_SELECT and stand on a row.
OwnerWithdrawal read_withdrawal(const SQLite::Statement& st)
{
    return OwnerWithdrawal{
        .id = sql::int64(st, "id"),
        .owner_name = sql::text(st, "owner_name"),
        .account_id = sql::int64(st, "account_id"),
        .amount = sql::int64(st, "amount"),
        .withdrawal_date = sql::text(st, "withdrawal_date"),
        .notes = sql::text(st, "notes"),
        .status = sql::text(st, "status"),
        .void_reason = sql::text(st, "void_reason"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
        .account_name = sql::text(st, "account_name"),
    };
}

// Finds voided withdrawals as well; callers that need an active one test the status themselves.
std::optional<OwnerWithdrawal> find_withdrawal(Connection& c, qint64 withdrawal_id)
{
    SQLite::Statement st = c.query(WITHDRAWAL_SELECT + QStringLiteral("WHERE w.id = ?"), withdrawal_id);
    if (!st.executeStep()) return std::nullopt;
    return read_withdrawal(st);
}

// Money leaves only an active cash box or bank account that holds enough.
void check_paying_account(Connection& c, qint64 account_id, qint64 amount, const QString& short_message)
{
    // A missing account gives an empty type here and 0 below, so it is refused with the same
    // message as an inactive one.
    const QString type = store::account_type(c, account_id);
    const bool active =
        c.scalar_int(QStringLiteral("SELECT is_active FROM accounts WHERE id = ?"), account_id).value_or(0) != 0;
    if (!active || (type != account_kind::CASH && type != account_kind::BANK))
        throw UserError(WITHDRAWAL_ACCOUNT_INVALID);
    // Comes after the test above, because current_account_balance would refuse a missing or
    // inactive account with its own, more general message. A balance equal to the amount is
    // enough: 500 out of 500 passes, 501 does not.
    if (store::current_account_balance(c, account_id) < amount) throw UserError(short_message);
}

// Takes the positive amount of the withdrawal and stores it negated. The reference type and id tie
// the movement to its row, and update and void pass the same pair to remove it.
void write_withdrawal_movement(Connection& c, qint64 withdrawal_id, qint64 account_id, qint64 amount,
                               const QString& owner_name, const QString& date, const QString& now)
{
    store::insert_movement(c, {.account_id = account_id,
                               .amount = -amount,
                               .entry_kind = movement_kind::OWNER_WITHDRAWAL,
                               .description = QStringLiteral("برداشت ") + owner_name,
                               .reference_type = reference_type::OWNER_WITHDRAWAL,
                               .reference_id = withdrawal_id,
                               .transaction_date = date,
                               .created_at = now});
}

}  // namespace

std::vector<OwnerWithdrawal> WithdrawalStore::list_owner_withdrawals(const QString& search, const QString& status) const
{
    const QString needle = search.trimmed();
    // Any other word, the empty one included, becomes empty, which switches off the status test in
    // the query and lists active and voided rows together.
    const QString kept =
        (status == record_status::ACTIVE || status == record_status::VOIDED) ? status : QString();
    return read([&](Connection& c) {
        // The numbered parameters are bound once and used several times. An empty ?2 switches the
        // search off; otherwise one match in owner, notes, account name or date is enough.
        // Withdrawals of the same date come newest id first.
        SQLite::Statement st = c.query(
            WITHDRAWAL_SELECT
                + QStringLiteral("WHERE (?1 = '' OR w.status = ?1) AND (?2 = '' OR w.owner_name LIKE ?3 ESCAPE '\\' "
                                 "OR w.notes LIKE ?3 ESCAPE '\\' OR a.name LIKE ?3 ESCAPE '\\' "
                                 "OR w.withdrawal_date LIKE ?3 ESCAPE '\\') "
                                 "ORDER BY w.withdrawal_date DESC, w.id DESC"),
            kept, needle, sql::like_contains(needle));
        std::vector<OwnerWithdrawal> rows;
        while (st.executeStep()) rows.push_back(read_withdrawal(st));
        return rows;
    });
}

std::optional<OwnerWithdrawal> WithdrawalStore::get_owner_withdrawal(qint64 withdrawal_id) const
{
    return read([&](Connection& c) { return find_withdrawal(c, withdrawal_id); });
}

qint64 WithdrawalStore::create_owner_withdrawal(const WithdrawalValues& values) const
{
    // Input is tested before the transaction starts, so a refusal here never touches the database.
    const QString owner = values.owner_name.trimmed();
    if (owner.isEmpty()) throw UserError(OWNER_REQUIRED);
    if (values.amount <= 0 || !amount_fits(values.amount)) throw UserError(AMOUNT_INVALID);
    const QString date = canonical_local_date(values.withdrawal_date);
    return write([&](Connection& c) {
        check_paying_account(c, values.account_id, values.amount, BALANCE_SHORT);
        // One reading of the clock serves the row and its movement, so their times agree.
        const QString now = local_now_text();
        // Names no status, so the table's default supplies it. Update and void act only on rows
        // whose status is active.
        c.execute(QStringLiteral("INSERT INTO owner_withdrawals (owner_name, account_id, amount, withdrawal_date, notes, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  owner, values.account_id, values.amount, date, values.notes.trimmed(), now, now);
        // Must be read before the movement is written, since that is another insert on the same
        // connection.
        const qint64 id = c.last_insert_id();
        write_withdrawal_movement(c, id, values.account_id, values.amount, owner, date, now);
        return id;
    });
}

void WithdrawalStore::update_owner_withdrawal(qint64 withdrawal_id, const WithdrawalValues& values) const
{
    const QString owner = values.owner_name.trimmed();
    // A missing owner and an amount of zero or less share one message; an amount that is too large
    // gets its own.
    if (owner.isEmpty() || values.amount <= 0) throw UserError(UPDATE_INCOMPLETE);
    if (!amount_fits(values.amount)) throw UserError(AMOUNT_INVALID);
    const QString date = canonical_local_date(values.withdrawal_date);
    write([&](Connection& c) {
        const std::optional<OwnerWithdrawal> stored = find_withdrawal(c, withdrawal_id);
        if (!stored) throw UserError(WITHDRAWAL_NOT_FOUND);
        // Voiding is final: an edit is refused, and nothing in this class sets a row back to
        // active.
        if (stored->status != record_status::ACTIVE) throw UserError(VOIDED);
        // Goes before the balance test so that the old amount counts as available again. With 1000
        // in the account and 300 withdrawn, the balance is 700; an edit to 900 passes because the
        // test sees 1000. When that test throws, the transaction must undo this deletion, or the
        // row would be left without its movement.
        store::delete_document_movements(c, reference_type::OWNER_WITHDRAWAL, withdrawal_id);
        check_paying_account(c, values.account_id, values.amount, UPDATE_BALANCE_SHORT);
        const QString now = local_now_text();
        c.execute(QStringLiteral("UPDATE owner_withdrawals SET owner_name = ?, account_id = ?, amount = ?, "
                                 "withdrawal_date = ?, notes = ?, updated_at = ? WHERE id = ?"),
                  owner, values.account_id, values.amount, date, values.notes.trimmed(), now, withdrawal_id);
        // Written anew with the new account, amount, owner and date, so a withdrawal moved to
        // another account leaves nothing behind in the old one.
        write_withdrawal_movement(c, withdrawal_id, values.account_id, values.amount, owner, date, now);
    });
}

void WithdrawalStore::void_owner_withdrawal(qint64 withdrawal_id, const QString& reason) const
{
    const QString why = reason.trimmed();
    if (why.isEmpty()) throw UserError(WITHDRAWAL_VOID_REASON_REQUIRED);
    write([&](Connection& c) {
        const std::optional<QString> status =
            c.scalar_text(QStringLiteral("SELECT status FROM owner_withdrawals WHERE id = ?"), withdrawal_id);
        // A missing or already voided withdrawal is passed over without an error, unlike in
        // update. Voiding twice therefore keeps the first reason.
        if (!status || *status != record_status::ACTIVE) return;
        // The balance is the sum of the movements, so removing this one gives the money back
        // without a counter-entry.
        store::delete_document_movements(c, reference_type::OWNER_WITHDRAWAL, withdrawal_id);
        // The word in this SQL must stay equal to record_status::VOIDED, by which the list
        // filters.
        c.execute(QStringLiteral("UPDATE owner_withdrawals SET status = 'voided', void_reason = ?, updated_at = ? "
                                 "WHERE id = ?"),
                  why, local_now_text(), withdrawal_id);
    });
}
