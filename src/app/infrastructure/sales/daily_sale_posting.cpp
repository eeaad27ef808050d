// The steps run in a fixed order, so that of several faults the first one met
// is the one reported: received money, clean-up, card-terminal lines, the
// money-in movements (cash first), returns, insurance lines.

#include "app/infrastructure/sales/daily_sale_posting.h"
#include "app/domain/stored_words.h"
#include "app/domain/stored_words_ledger.h"

#include "app/core/local_dates.h"
#include "app/domain/records/sales_records.h"
#include "app/infrastructure/accounts/account_movements.h"
#include "app/infrastructure/store/store_rules.h"

#include <optional>
#include <vector>

namespace sales {

namespace {

const QString RECEIVED_REFUSAL = QStringLiteral("این فروش دارای وصول بیمه است و تا زمان برگشت وصول قابل ویرایش نیست.");
const QString TERMINAL_REQUIRED = QStringLiteral("برای هر مبلغ کارتخوان، دستگاه مربوط را انتخاب کنید.");
const QString TERMINAL_INACTIVE = QStringLiteral("کارتخوان انتخابشده فعال نیست.");
const QString NOT_A_TERMINAL = QStringLiteral("حساب انتخابشده از نوع کارتخوان نیست.");
const QString NO_DESTINATION = QStringLiteral("برای کارتخوان انتخابشده حساب بانکی مقصد تعریف نشده است.");
const QString BAD_DESTINATION = QStringLiteral("مقصد فروش کارتخوان باید یک حساب بانکی فعال باشد.");
const QString ACCOUNT_REQUIRED = QStringLiteral("برای فروش نقدی و کارتخوان باید حساب مقصد انتخاب شود.");
const QString WRONG_ACCOUNT_TYPE = QStringLiteral("نوع حساب انتخابشده با روش دریافت فروش هماهنگ نیست.");
const QString RETURN_ACCOUNT_REQUIRED = QStringLiteral("حساب پرداختکننده برگشت از فروش را انتخاب کنید.");
const QString RETURN_BALANCE_SHORT = QStringLiteral("موجودی حساب برای ثبت برگشت از فروش کافی نیست.");
const QString POSTING_INSURER_REQUIRED = QStringLiteral("نام بیمه برای هر مبلغ بیمهای الزامی است.");
const QString DUE_DATE_REQUIRED = QStringLiteral("تاریخ سررسید هر بیمه را وارد کنید.");

const QString CASH_DESCRIPTION = QStringLiteral("فروش نقدی روزانه");
const QString POS_DESCRIPTION = QStringLiteral("فروش کارتخوان روزانه");
const QString RETURN_DESCRIPTION = QStringLiteral("برگشت از فروش روزانه");

// What the posting needs to know of an account before money is booked on it. linked_bank stays
// empty when the column is NULL, which lets post_terminal_lines tell a terminal without a bank
// from one that has it.
struct AccountFacts {
    QString type;
    bool active = false;
    std::optional<qint64> linked_bank;
};

// Returns nothing for an id without a row, so callers test a missing and an inactive account
// together and report both with the same message.
std::optional<AccountFacts> account_facts(Connection& c, qint64 account_id)
{
    Connection::Kept st = c.kept_query(
        QStringLiteral("SELECT account_type, is_active, linked_bank_account_id FROM accounts WHERE id = ?"), account_id);
    if (!st->executeStep()) return std::nullopt;
    return AccountFacts{.type = sql::text(*st, 0),
                        .active = sql::int64(*st, 1) != 0,
                        .linked_bank = st->getColumn(2).isNull() ? std::nullopt
                                                                 : std::optional<qint64>(sql::int64(*st, 2))};
}

// One movement waiting to be booked. post_terminal_lines queues these and post_money_in writes
// them, which keeps cash ahead of the card money. account_id may be empty here, because a sale
// without cash need not name a cash account; required_type is the account kind that the movement
// must land on.
struct MoneyIn {
    std::optional<qint64> account_id;
    qint64 amount = 0;
    QString description;
    QString required_type;
};

// Clears what an earlier run wrote for this sale, so that posting the same sale again replaces its
// rows instead of doubling them. Movements are found by the same reference type and sale id that
// the inserts below give them. For a sale not posted before, nothing matches and nothing is
// deleted.
void remove_previous_posting(Connection& c, qint64 sale_id)
{
    store::delete_document_movements(c, reference_type::DAILY_SALE, sale_id);
    // Receivables are deleted and inserted afresh, not updated, so their ids do not outlast an
    // edit of the sale. This is why sync_daily_sale_ledger first refuses a sale with receipts,
    // which refer to those ids.
    c.execute(QStringLiteral("DELETE FROM insurance_receivables WHERE daily_sale_id = ?"), sale_id);
    c.execute(QStringLiteral("DELETE FROM daily_sale_pos_lines WHERE daily_sale_id = ?"), sale_id);
}

// Checks each card-terminal line, stores it and queues its amount for the bank account behind the
// terminal. The terminal itself gets no movement: 500 taken on a terminal linked to bank account 7
// becomes a line naming both accounts and a queued 500 for account 7.
void post_terminal_lines(Connection& c, qint64 sale_id, const DailySaleValues& v, std::vector<MoneyIn>& money_in)
{
    for (const PosLineValues& line : v.pos_lines) {
        // An empty line is passed over before the checks, so a zero amount with no terminal chosen
        // is no error.
        if (line.amount == 0) continue;
        if (!line.account_id) throw UserError(TERMINAL_REQUIRED);
        const std::optional<AccountFacts> terminal = account_facts(c, *line.account_id);
        if (!terminal || !terminal->active) throw UserError(TERMINAL_INACTIVE);
        if (terminal->type != account_kind::POS) throw UserError(NOT_A_TERMINAL);
        // A destination given on the line wins over the terminal's linked bank; with neither, the
        // sale is refused.
        const std::optional<qint64> destination =
            line.destination_account_id ? line.destination_account_id : terminal->linked_bank;
        if (!destination) throw UserError(NO_DESTINATION);
        const std::optional<AccountFacts> bank = account_facts(c, *destination);
        if (!bank || bank->type != account_kind::BANK || !bank->active) throw UserError(BAD_DESTINATION);
        // Queued behind the cash entry that the caller put first. Booking it here would put card
        // money ahead of cash and change which fault is reported first.
        money_in.push_back({.account_id = destination, .amount = line.amount, .description = POS_DESCRIPTION,
                            .required_type = account_kind::BANK});
        // The line keeps the destination that was settled on, so a later change of the terminal's
        // linked bank leaves this row as it was.
        c.execute(QStringLiteral("INSERT INTO daily_sale_pos_lines (daily_sale_id, account_id, destination_account_id, "
                                 "amount, notes) VALUES (?, ?, ?, ?, ?)"),
                  sale_id, *line.account_id, *destination, line.amount, line.notes);
    }
}

// Books the queued amounts in their order, as sale movements dated on the day of the sale. Card
// entries already had their bank checked when queued; for the cash entry, these are the first
// checks of its account.
void post_money_in(Connection& c, qint64 sale_id, const DailySaleValues& v, const std::vector<MoneyIn>& money_in,
                   const QString& now)
{
    for (const MoneyIn& entry : money_in) {
        // The cash entry is queued even when no cash was taken, so this must come before the
        // account check, or a sale without cash would be refused for lacking an account.
        if (entry.amount == 0) continue;
        if (!entry.account_id) throw UserError(ACCOUNT_REQUIRED);
        const std::optional<AccountFacts> account = account_facts(c, *entry.account_id);
        if (!account || !account->active) throw UserError(store::ACCOUNT_NOT_ACTIVE_MESSAGE);
        // Stops cash from landing on a bank account and card money from landing on a cash account.
        if (account->type != entry.required_type) throw UserError(WRONG_ACCOUNT_TYPE);
        store::insert_movement(c, {.account_id = *entry.account_id,
                                   .amount = entry.amount,
                                   .entry_kind = movement_kind::SALE,
                                   .description = entry.description,
                                   .reference_type = reference_type::DAILY_SALE,
                                   .reference_id = sale_id,
                                   .transaction_date = v.sale_date,
                                   .created_at = now});
    }
}

// Books the day's returns as one movement out of the chosen account. Zero returns need no account.
void post_returns(Connection& c, qint64 sale_id, const DailySaleValues& v, const QString& now)
{
    if (v.returns_amount == 0) return;
    if (!v.return_account_id) throw UserError(RETURN_ACCOUNT_REQUIRED);
    // Read after the old posting was removed and the new money in was booked, so the order of the
    // steps matters to this check. A balance equal to the returns is enough: 300 covers 300, while
    // 299 is refused.
    if (store::current_account_balance(c, *v.return_account_id) < v.returns_amount)
        throw UserError(RETURN_BALANCE_SHORT);
    // The amount is negated, as money leaves the account: returns of 300 are booked as -300.
    store::insert_movement(c, {.account_id = *v.return_account_id,
                               .amount = -v.returns_amount,
                               .entry_kind = movement_kind::SALE_RETURN,
                               .description = RETURN_DESCRIPTION,
                               .reference_type = reference_type::DAILY_SALE,
                               .reference_id = sale_id,
                               .transaction_date = v.sale_date,
                               .created_at = now});
}

// Opens one receivable for each insurance line that has an amount. Insurer and due date are
// trimmed before the tests, so a field of spaces counts as missing; lines of zero are skipped
// before either is asked for.
void post_receivables(Connection& c, qint64 sale_id, const DailySaleValues& v, const QString& now)
{
    for (const InsuranceLineValues& line : v.insurance_lines) {
        if (line.amount == 0) continue;
        const QString insurer = line.insurer_name.trimmed();
        if (insurer.isEmpty()) throw UserError(POSTING_INSURER_REQUIRED);
        const QString due = line.due_date.trimmed();
        if (due.isEmpty()) throw UserError(DUE_DATE_REQUIRED);
        // The due date is stored in its canonical form and both timestamps take the posting's own
        // time, so a receivable's created_at is that of the latest posting, not of the first entry
        // of the sale.
        c.execute(QStringLiteral("INSERT INTO insurance_receivables (daily_sale_id, insurer_name, amount, due_date, notes, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  sale_id, insurer, line.amount, canonical_local_date(due), line.notes.trimmed(), now, now);
    }
}

}  // namespace

// Looks for two signs of collected money: a received_amount other than zero on the receivable, or
// a receipt row that points to it. Either one is enough, so a receipt row counts even while
// received_amount is still 0. A sale without receivables gives false.
bool has_insurance_receipts(Connection& c, qint64 sale_id)
{
    return c.scalar_int(QStringLiteral("SELECT EXISTS (SELECT 1 FROM insurance_receivables v WHERE v.daily_sale_id = ?1 "
                                       "AND (v.received_amount <> 0 OR EXISTS (SELECT 1 FROM insurance_receipts r "
                                       "WHERE r.receivable_id = v.id)))"),
                        sale_id)
               .value_or(0)
        != 0;
}

// Throws UserError at the first fault met, possibly after the old posting is gone and some new
// rows are written. The caller must roll its transaction back on an exception, or the sale is left
// half posted.
void sync_daily_sale_ledger(Connection& c, qint64 sale_id, const DailySaleValues& v, const QString& now)
{
    // Must come before the clean-up, which deletes the very receivables that this looks at;
    // afterwards the answer would be false for any sale.
    if (has_insurance_receipts(c, sale_id)) throw UserError(RECEIVED_REFUSAL);
    remove_previous_posting(c, sale_id);
    // Cash goes in first, whatever its amount, and the terminal lines are added behind it.
    std::vector<MoneyIn> money_in{{.account_id = v.cash_account_id, .amount = v.cash_sales,
                                   .description = CASH_DESCRIPTION, .required_type = account_kind::CASH}};
    post_terminal_lines(c, sale_id, v, money_in);
    post_money_in(c, sale_id, v, money_in, now);
    post_returns(c, sale_id, v, now);
    post_receivables(c, sale_id, v, now);
}

}  // namespace sales
