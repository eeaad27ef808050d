// Accounts, their balances, the list of movements and reconciliation.
//
// An account's balance is the sum of its movements and nothing else; the
// opening balance lives as one "opening" movement kept in step with the
// column. A card terminal never carries a movement.

#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/stored_words.h"

#include "app/core/money_limits.h"
#include "app/core/clock.h"
#include "app/infrastructure/accounts/account_movements.h"
#include "app/domain/records/account_records.h"
#include "app/domain/records/settings_records.h"
#include "app/infrastructure/store/file_stamp.h"
#include "app/infrastructure/store/store_rules.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

namespace {

const QString POS_LINK_REQUIRED = QStringLiteral("حساب بانکی متصل به کارتخوان را انتخاب کنید.");
const QString POS_LINK_INVALID = QStringLiteral("حساب مقصد کارتخوان باید یک حساب بانکی فعال باشد.");
const QString POS_OPENING_BALANCE = QStringLiteral("کارتخوان موجودی مستقل ندارد؛ موجودی را روی حساب بانکی ثبت کنید.");
const QString ACCOUNT_NOT_FOUND = QStringLiteral("حساب یا کارتخوان پیدا نشد.");
const QString KIND_HAS_HISTORY = QStringLiteral("نوع حساب دارای سابقه قابل تغییر نیست؛ مورد جدیدی تعریف کنید.");
const QString BANK_HAS_TERMINALS = QStringLiteral("ابتدا کارتخوانهای متصل به این حساب بانکی را منتقل یا غیرفعال کنید.");
const QString DELETE_LINKED_TERMINAL = QStringLiteral("این حساب بانکی به کارتخوان متصل است و قابل حذف نیست.");
const QString DELETE_SALE_LINES = QStringLiteral("این کارتخوان سابقه فروش دارد؛ آن را غیرفعال کنید.");
const QString DELETE_HAS_MOVEMENTS = QStringLiteral("این حساب دارای گردش مالی است و قابل حذف نیست؛ آن را غیرفعال کنید.");
const QString MOVEMENT_NOT_FOUND = QStringLiteral("گردش مالی پیدا نشد.");
const QString ZERO_MOVEMENT_NOT_RECONCILABLE = QStringLiteral("گردش با مبلغ صفر قابل تطبیق نیست.");
const QString OPENING_DESCRIPTION = QStringLiteral("موجودی اولیه");

// ?1 is the trimmed needle, ?2 its LIKE pattern and ?3 the account kind; an empty ?1 or ?3
// switches its test off. The linked bank's name is searched too, so looking for a bank also lists
// the terminals linked to it. An account without a row in account_balances shows 0.
const QString ACCOUNT_LIST_SQL = QStringLiteral(
    "SELECT a.*, COALESCE(l.name, '') AS linked_bank_account_name, "
    "COALESCE((SELECT b.balance FROM account_balances b WHERE b.account_id = a.id), 0) AS balance "
    "FROM accounts a LEFT JOIN accounts l ON l.id = a.linked_bank_account_id "
    "WHERE (?1 = '' OR a.name LIKE ?2 ESCAPE '\\' OR a.bank_name LIKE ?2 ESCAPE '\\' "
    "OR a.account_number LIKE ?2 ESCAPE '\\' OR a.card_number LIKE ?2 ESCAPE '\\' "
    "OR a.terminal_number LIKE ?2 ESCAPE '\\' OR l.name LIKE ?2 ESCAPE '\\') "
    "AND (?3 = '' OR a.account_type = ?3) "
    "ORDER BY a.is_active DESC, a.id DESC");

// read_movement needs account_name beside the movement's own columns, so a statement whose rows go
// to it has to select both, as this one does.
const QString MOVEMENT_COLUMNS = QStringLiteral(
    "SELECT t.*, a.name AS account_name FROM account_transactions t JOIN accounts a ON a.id = t.account_id ");

// The two extra columns come from ACCOUNT_LIST_SQL. find_account reads a bare accounts row and
// passes false, so its linked bank name and balance keep their defaults and must not be taken for
// real figures.
Account read_account(const SQLite::Statement& st, bool with_extras)
{
    Account a{
        .id = sql::int64(st, "id"),
        .name = sql::text(st, "name"),
        .account_type = sql::text(st, "account_type"),
        .bank_name = sql::text(st, "bank_name"),
        .account_number = sql::text(st, "account_number"),
        .card_number = sql::text(st, "card_number"),
        .terminal_number = sql::text(st, "terminal_number"),
        .linked_bank_account_id = sql::opt_int64(st, "linked_bank_account_id"),
        .opening_balance = sql::int64(st, "opening_balance"),
        .description = sql::text(st, "description"),
        .is_active = sql::boolean(st, "is_active"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
    };
    if (with_extras) {
        a.linked_bank_account_name = sql::text(st, "linked_bank_account_name");
        a.balance = sql::int64(st, "balance");
    }
    return a;
}

AccountTransaction read_movement(const SQLite::Statement& st)
{
    return AccountTransaction{
        .id = sql::int64(st, "id"),
        .account_id = sql::int64(st, "account_id"),
        .amount = sql::int64(st, "amount"),
        .entry_kind = sql::text(st, "entry_kind"),
        .description = sql::text(st, "description"),
        .reference_type = sql::opt_text(st, "reference_type"),
        .reference_id = sql::opt_int64(st, "reference_id"),
        .transaction_date = sql::text(st, "transaction_date"),
        .created_at = sql::text(st, "created_at"),
        .is_reconciled = sql::boolean(st, "is_reconciled"),
        .reconciled_at = sql::text(st, "reconciled_at"),
        .reconciliation_note = sql::text(st, "reconciliation_note"),
        .account_name = sql::text(st, "account_name"),
    };
}

std::vector<AccountTransaction> read_movements(SQLite::Statement& st)
{
    std::vector<AccountTransaction> rows;
    while (st.executeStep()) rows.push_back(read_movement(st));
    return rows;
}

std::optional<Account> find_account(Connection& c, qint64 account_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM accounts WHERE id = ?"), account_id);
    if (!st.executeStep()) return std::nullopt;
    return read_account(st, false);
}

// The queries passed here select the constant 1, so a found row gives a value whatever its columns
// hold, and no row gives none.
bool exists(Connection& c, const QString& query, qint64 id)
{
    return c.scalar_int(query, id).has_value();
}

// The id counts in either column, as the line's own account or as its destination, so both a
// terminal and a bank account can be held by a sale line.
bool named_in_terminal_lines(Connection& c, qint64 account_id)
{
    return exists(c,
                  QStringLiteral("SELECT 1 FROM daily_sale_pos_lines WHERE account_id = ?1 "
                                 "OR destination_account_id = ?1 LIMIT 1"),
                  account_id);
}

// A terminal needs an active bank account other than itself and no balance of its own.
void check_terminal_rules(Connection& c, const AccountValues& values, std::optional<qint64> self_id)
{
    if (!values.linked_bank_account_id) throw UserError(POS_LINK_REQUIRED);
    const qint64 link = *values.linked_bank_account_id;
    const std::optional<Account> bank = find_account(c, link);
    // The self test matters when a bank account is being turned into a terminal: account 5 saved
    // as a terminal linked to 5 still finds its stored row as an active bank, and only this
    // comparison refuses it. A new account has no id yet, so create_account passes none.
    if (!bank || bank->account_type != account_kind::BANK || !bank->is_active || (self_id && *self_id == link))
        throw UserError(POS_LINK_INVALID);
    if (values.opening_balance != 0) throw UserError(POS_OPENING_BALANCE);
}

// The movement carries no reference, so delete_document_movements does not match it;
// sync_opening_movement finds it again by its kind. It is dated on the day it is written.
void insert_opening_movement(Connection& c, qint64 account_id, qint64 amount, const QString& now)
{
    store::insert_movement(c, {.account_id = account_id,
                               .amount = amount,
                               .entry_kind = movement_kind::OPENING,
                               .description = OPENING_DESCRIPTION,
                               .transaction_date = Database::today_local_key_text(),
                               .created_at = now});
}

// The opening movement follows the column: changed in place, removed at 0, added when missing.
void sync_opening_movement(Connection& c, qint64 account_id, qint64 opening_balance, const QString& now)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT id, amount FROM account_transactions "
                                                  "WHERE account_id = ? AND entry_kind = 'opening' ORDER BY id LIMIT 1"),
                                   account_id);
    if (!st.executeStep()) {
        if (opening_balance != 0) insert_opening_movement(c, account_id, opening_balance, now);
        return;
    }
    const qint64 movement_id = sql::int64(st, "id");
    const qint64 amount = sql::int64(st, "amount");
    // Both values are copied out and the cursor is reset before the same table is written, so no
    // read stays open on the row about to change.
    st.reset();
    // An equal amount writes nothing, so saving a new name or note leaves the movement alone. A
    // change from 500 to 800 updates the same row, which keeps its id and date; a change to 0
    // deletes it.
    if (opening_balance == 0)
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), movement_id);
    else if (opening_balance != amount)
        c.execute(QStringLiteral("UPDATE account_transactions SET amount = ? WHERE id = ?"), opening_balance, movement_id);
}

bool table_exists(Connection& c, const char* name)
{
    return c.scalar_int(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), name)
        .has_value();
}

// The account's own ledger account goes with it while no journal line uses it.
void remove_unused_ledger_account(Connection& c, qint64 account_id)
{
    // SQLite refuses to prepare a statement that names a missing table, so both tables are looked
    // up before they are queried. Without ledger accounts there is nothing to remove.
    if (!table_exists(c, "ledger_accounts")) return;
    if (table_exists(c, "journal_lines")
        && exists(c,
                  QStringLiteral("SELECT 1 FROM journal_lines j JOIN ledger_accounts l ON l.id = j.ledger_account_id "
                                 "WHERE l.operational_account_id = ? LIMIT 1"),
                  account_id))
        throw UserError(DELETE_HAS_MOVEMENTS);
    // Reached only when no journal line uses the ledger account; otherwise the refusal above stops
    // the whole deletion of the operational account.
    c.execute(QStringLiteral("DELETE FROM ledger_accounts WHERE operational_account_id = ?"), account_id);
}

}  // namespace

std::vector<Account> AccountStore::list_accounts(const QString& search, const QString& account_type) const
{
    const QString needle = search.trimmed();
    return read([&](Connection& c) {
        // The needle goes in twice: bare, to tell an empty search, and as a pattern whose escapes
        // have to agree with the ESCAPE '\' in the statement.
        SQLite::Statement st = c.query(ACCOUNT_LIST_SQL, needle, sql::like_contains(needle), account_type);
        std::vector<Account> rows;
        while (st.executeStep()) rows.push_back(read_account(st, true));
        return rows;
    });
}

std::optional<Account> AccountStore::get_account(qint64 account_id) const
{
    return read([&](Connection& c) { return find_account(c, account_id); });
}

qint64 AccountStore::create_account(const AccountValues& values) const
{
    // Stands before the write, so a refused amount never reaches the database.
    require_amounts_fit({values.opening_balance});
    return write([&](Connection& c) {
        if (values.account_type == account_kind::POS) check_terminal_rules(c, values, std::nullopt);
        // One timestamp serves created_at, updated_at and the opening movement, so the three
        // agree.
        const QString now = local_now_text();
        c.execute(QStringLiteral("INSERT INTO accounts (name, account_type, bank_name, account_number, card_number, "
                                 "terminal_number, linked_bank_account_id, opening_balance, description, is_active, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  values.name, values.account_type, values.bank_name, values.account_number, values.card_number,
                  values.terminal_number, values.linked_bank_account_id, values.opening_balance, values.description,
                  values.is_active, now, now);
        const qint64 id = c.last_insert_id();
        // An opening balance of 0 gets no movement, the same state sync_opening_movement leaves
        // behind. For a terminal the rules above have already forced 0, which is how it starts
        // without a movement.
        if (values.opening_balance != 0) insert_opening_movement(c, id, values.opening_balance, now);
        return id;
    });
}

void AccountStore::update_account(qint64 account_id, const AccountValues& values) const
{
    require_amounts_fit({values.opening_balance});
    write([&](Connection& c) {
        const std::optional<Account> stored = find_account(c, account_id);
        if (!stored) throw UserError(ACCOUNT_NOT_FOUND);
        // The opening movement counts as history here. A bank account with an opening balance of
        // 500 and nothing else can change its kind only after an earlier save set the balance to
        // 0, since that save is what deletes the movement.
        if (values.account_type != stored->account_type
            && (named_in_terminal_lines(c, account_id)
                || exists(c, QStringLiteral("SELECT 1 FROM account_transactions WHERE account_id = ? LIMIT 1"),
                          account_id)))
            throw UserError(KIND_HAS_HISTORY);
        // Changing the kind or switching the account off would leave its active terminals linked
        // to an account that check_terminal_rules refuses. An inactive terminal does not hinder
        // this, but its link is checked again the next time it is saved.
        if (stored->account_type == account_kind::BANK
            && (values.account_type != account_kind::BANK || !values.is_active)
            && exists(c,
                      QStringLiteral("SELECT 1 FROM accounts WHERE linked_bank_account_id = ? "
                                     "AND account_type = 'pos' AND is_active = 1 LIMIT 1"),
                      account_id))
            throw UserError(BANK_HAS_TERMINALS);
        if (values.account_type == account_kind::POS) check_terminal_rules(c, values, account_id);

        const QString now = local_now_text();
        c.execute(QStringLiteral("UPDATE accounts SET name = ?, account_type = ?, bank_name = ?, account_number = ?, "
                                 "card_number = ?, terminal_number = ?, linked_bank_account_id = ?, "
                                 "opening_balance = ?, description = ?, is_active = ?, updated_at = ? WHERE id = ?"),
                  values.name, values.account_type, values.bank_name, values.account_number, values.card_number,
                  values.terminal_number, values.linked_bank_account_id, values.opening_balance, values.description,
                  values.is_active, now, account_id);
        // Runs in the same write as the column's update and with the same value, which keeps the
        // opening movement and the stored opening balance equal.
        sync_opening_movement(c, account_id, values.opening_balance, now);
    });
}

void AccountStore::delete_account(qint64 account_id) const
{
    write([&](Connection& c) {
        // Stricter than the test in update_account: an inactive terminal blocks the deletion too,
        // because its row still names this account.
        if (exists(c,
                   QStringLiteral("SELECT 1 FROM accounts WHERE linked_bank_account_id = ? AND account_type = 'pos' "
                                  "LIMIT 1"),
                   account_id))
            throw UserError(DELETE_LINKED_TERMINAL);
        if (named_in_terminal_lines(c, account_id)) throw UserError(DELETE_SALE_LINES);
        // An opening movement alone does not block the deletion, as it belongs to the account
        // itself and goes with it; a movement of another kind does.
        if (exists(c,
                   QStringLiteral("SELECT 1 FROM account_transactions WHERE account_id = ? AND entry_kind <> 'opening' "
                                  "LIMIT 1"),
                   account_id))
            throw UserError(DELETE_HAS_MOVEMENTS);
        // Comes after the refusals above, so an account that has to stay keeps its ledger account.
        remove_unused_ledger_account(c, account_id);
        try {
            c.execute(QStringLiteral("DELETE FROM accounts WHERE id = ?"), account_id);
        } catch (const SQLite::Exception& e) {
            // Voided documents, cheques or templates still name the account. Behind the
            // cascade to the movements the engine reports this as a trigger failure.
            if (e.getExtendedErrorCode() == SQLITE_CONSTRAINT_FOREIGNKEY
                || std::string_view(e.what()) == "FOREIGN KEY constraint failed")
                throw UserError(DELETE_HAS_MOVEMENTS);
            // Other database errors do not mean that the account is in use, so they pass on
            // unchanged.
            throw;
        }
    });
}

AccountSummary AccountStore::account_summary() const
{
    AccountSummary summary;
    for (const Account& a : list_accounts()) {
        // An inactive account is left out of the counts and the balance alike, so the total can be
        // less than the sum over the whole list.
        if (!a.is_active) continue;
        if (a.account_type == account_kind::CASH) {
            ++summary.cash_count;
            summary.total_balance = checked_sum(summary.total_balance, a.balance);
        } else if (a.account_type == account_kind::BANK) {
            ++summary.bank_count;
            summary.total_balance = checked_sum(summary.total_balance, a.balance);
        } else if (a.account_type == account_kind::POS) {
            // A terminal is counted without adding a balance, since its money is held by the
            // linked bank account.
            ++summary.pos_count;
        }
    }
    return summary;
}

std::vector<AccountTransaction> AccountStore::list_financial_movements(const QString& search) const
{
    const QString needle = search.trimmed();
    return read([&](Connection& c) {
        // The date sorts first and the id settles rows of the same day, the same order and the
        // same search condition as list_financial_movements_page. Unlike the page, this gives all
        // matching rows and no running balances.
        SQLite::Statement st = c.query(
            MOVEMENT_COLUMNS
                + QStringLiteral("WHERE (?1 = '' OR a.name LIKE ?2 ESCAPE '\\' OR t.description LIKE ?2 ESCAPE '\\' "
                                 "OR t.transaction_date LIKE ?2 ESCAPE '\\' OR t.entry_kind LIKE ?2 ESCAPE '\\') "
                                 "ORDER BY t.transaction_date DESC, t.id DESC"),
            needle, sql::like_contains(needle));
        return read_movements(st);
    });
}

namespace {

// The listed rows' count and per-account sums. An account whose name matches
// lists every movement it has, so its sum is its kept balance and only its
// count is read, from an index. Only the other accounts' movements are searched
// row by row, from an index that holds every searched column. A kept search
// reads only the movements added since it, while no write changed older ones.

// The matching accounts' movement counts, from the counts kept up to
// `after_id` when given, with only the movements added since counted.
std::map<qint64, qint64> named_account_counts(Connection& c, const QString& pattern,
                                             const std::map<qint64, qint64>* kept, qint64 after_id)
{
    // With no kept counts each matching account is counted in full. With them only newer ids are
    // counted: 120 movements kept up to id 900 and two later ones give 122.
    std::map<qint64, qint64> counts;
    if (!kept) {
        SQLite::Statement named = c.query(
            QStringLiteral("SELECT a.id, (SELECT COUNT(*) FROM account_transactions t WHERE t.account_id = a.id) AS n "
                           "FROM accounts a WHERE a.name LIKE ?1 ESCAPE '\\'"),
            pattern);
        while (named.executeStep()) counts[sql::int64(named, "id")] = sql::int64(named, "n");
        return counts;
    }
    // NOT INDEXED keeps SQLite on the table itself, where t.id > ?2 is a range at its end. An
    // index on the account would lead through older movements as well.
    SQLite::Statement added = c.query(
        QStringLiteral("SELECT a.id, (SELECT COUNT(*) FROM account_transactions t NOT INDEXED "
                       "WHERE t.id > ?2 AND t.account_id = a.id) AS n FROM accounts a WHERE a.name LIKE ?1 ESCAPE '\\'"),
        pattern, after_id);
    while (added.executeStep()) {
        const qint64 id = sql::int64(added, "id");
        // A matching account absent from the kept counts was created since then, as a rename would
        // have raised the edit count and voided them. Its movements all lie above after_id, so
        // starting from 0 misses none.
        const auto known = kept->find(id);
        counts[id] = (known == kept->end() ? 0 : known->second) + sql::int64(added, "n");
    }
    return counts;
}

// An account whose name matches lists every movement it has: its sum is its kept balance.
FinancialMovementTotals named_account_totals(Connection& c, const std::map<qint64, qint64>& counts)
{
    FinancialMovementTotals totals;
    for (const auto& [account, n] : counts) {
        // An account without movements lists no row, so it gets no entry in per_account even
        // though its name matches.
        if (n == 0) continue;
        totals.per_account[account] =
            c.scalar_int(QStringLiteral("SELECT balance FROM account_balances WHERE account_id = ?"), account).value_or(0);
        totals.count += n;
    }
    return totals;
}

// The other accounts' movements that match, of those after `after_id` when
// given (by the table's own order: only the few added since a kept search).
FinancialMovementTotals other_account_totals(Connection& c, const QString& needle, const QString& pattern,
                                             std::optional<qint64> after_id)
{
    // LIKE folds ASCII letters only, so a needle without one matches exactly
    // where it occurs; instr finds that in about half the time over every row.
    const bool plain = std::none_of(needle.begin(), needle.end(), [](QChar ch) {
        return ch.unicode() < 128 && ch.isLetter();
    });
    // A needle such as "1403/05" or a Persian word has no ASCII letter and takes instr, while
    // "sale" must also find "SALE" and takes LIKE. instr knows no wildcards, so it gets the raw
    // needle; LIKE gets the escaped pattern.
    const QString matches = plain ? QStringLiteral("(instr(t.description, ?2) > 0 OR instr(t.transaction_date, ?2) > 0 "
                                                   "OR instr(t.entry_kind, ?2) > 0)")
                                  : QStringLiteral("(t.description LIKE ?1 ESCAPE '\\' OR t.transaction_date LIKE ?1 "
                                                   "ESCAPE '\\' OR t.entry_kind LIKE ?1 ESCAPE '\\')");
    // Accounts whose name matches are excluded here because named_account_counts covers all their
    // movements. A movement that matches by its text and by its account's name is thus counted
    // once.
    const QString others_sql =
        QStringLiteral("SELECT t.account_id, SUM(t.amount) AS total, COUNT(*) AS n FROM account_transactions t ")
        + (after_id ? QStringLiteral("NOT INDEXED WHERE t.id > ?3 AND ") : QStringLiteral("WHERE "))
        + QStringLiteral("t.account_id IN (SELECT id FROM accounts WHERE NOT (name LIKE ?1 ESCAPE '\\')) AND ")
        + matches + QStringLiteral(" GROUP BY t.account_id");
    // ?2 is bound only where the statement has it: a plain needle, or ?3 after it.
    SQLite::Statement others = after_id ? c.query(others_sql, pattern, needle, *after_id)
                               : plain  ? c.query(others_sql, pattern, needle)
                                        : c.query(others_sql, pattern);
    FinancialMovementTotals totals;
    while (others.executeStep()) {
        totals.per_account[sql::int64(others, "account_id")] = sql::int64(others, "total");
        totals.count += sql::int64(others, "n");
    }
    return totals;
}

// An account missing from the target starts at 0. The same function can therefore extend sums of
// the same accounts with newer rows and join the sums of two separate groups of accounts.
void add_totals(FinancialMovementTotals& into, const FinancialMovementTotals& more)
{
    for (const auto& [account, total] : more.per_account) into.per_account[account] += total;
    into.count += more.count;
}

}  // namespace

// The dialog reads the whole list before a search, and typing goes back over
// the same prefixes, so a few searches are kept, not only the last.
constexpr std::size_t kKeptMovementSearches = 16;

// A snapshot that is not changed once it stands in m_totals: movement_totals_kept builds a new one
// and swaps the pointer, so a thread still reading the old one is not disturbed. file_id and edits
// apply to all its searches, which lapse together when either changes, while each search has its
// own stamp and newest id.
struct AccountStore::KeptMovementTotals {
    struct Search {
        QString needle;
        FileStamp file;                   // the listed totals hold while the file is unchanged
        qint64 newest_id = 0;             // the other accounts' sums cover the movements up to it
        // Kept apart from totals because these sums can be extended with newer rows, while the
        // named accounts' sums are read afresh from their balances.
        FinancialMovementTotals others;
        std::map<qint64, qint64> named_counts;  // movements of each account whose name matches, up to newest_id
        FinancialMovementTotals totals;
    };
    qint64 file_id = -1;
    qint64 edits = -1;  // the other accounts' sums hold while this stays
    std::vector<Search> searches;  // the newest last
};

// Tries the cheapest way first. An unchanged file gives the kept totals back; a changed file with
// the same edit count needs only the movements above the search's newest_id; anything else is
// counted from the start. The result is then put into a new snapshot for the next call.
FinancialMovementTotals AccountStore::movement_totals_kept(Connection& c, const QString& needle,
                                                           const QString& pattern) const
{
    // Taken before the sums are read, so the stamp kept with them is never later than they are.
    const FileStamp file = file_stamp(c, database().path());
    std::shared_ptr<const KeptMovementTotals> kept;
    {
        // The lock covers only the copying of the pointer, so the queries below do not hold up
        // other threads. The copy keeps the snapshot alive, and with it the search that known
        // points to, even if m_totals is replaced meanwhile.
        const std::lock_guard lock(m_totals_guard);
        kept = m_totals;
    }
    const KeptMovementTotals::Search* known = nullptr;
    if (kept)
        for (const KeptMovementTotals::Search& search : kept->searches)
            if (search.needle == needle) known = &search;
    // A hit leaves the order of the kept searches as it is, so the oldest one is the one computed
    // longest ago, not the one used longest ago.
    if (known && known->file == file) return known->totals;

    // An append changes neither the edits nor the sums up to a kept search's newest movement.
    const qint64 edits = store::movement_search_edits(c);
    // MAX gives null on an empty table; 0 then lets every later movement count as new.
    const qint64 newest_id = c.scalar_int(QStringLiteral("SELECT MAX(id) FROM account_transactions")).value_or(0);
    // Two files could carry the same edit count, so the file id has to agree as well. A count of
    // -1 means that the counter could not be read, and two such readings prove nothing about what
    // changed between them.
    const bool still = kept && kept->file_id == file.file_id && kept->edits == edits && edits >= 0;
    KeptMovementTotals::Search fresh{.needle = needle, .file = file, .newest_id = newest_id};
    // The empty search names every account; no other account's texts are searched.
    const bool kept_before = still && known;
    if (!needle.isEmpty())
        fresh.others = kept_before ? known->others : other_account_totals(c, needle, pattern, std::nullopt);
    // With kept sums up to id 900 and 903 as the newest, rows 901 to 903 are searched and added.
    // Without usable kept sums the call above has already covered all rows, and adding here would
    // count them twice.
    if (!needle.isEmpty() && kept_before) add_totals(fresh.others, other_account_totals(c, needle, pattern, known->newest_id));
    fresh.named_counts = kept_before ? named_account_counts(c, pattern, &known->named_counts, known->newest_id)
                                     : named_account_counts(c, pattern, nullptr, 0);
    // The counts only decide which accounts are listed and how many rows they have; the money
    // comes from the current balances, so it needs no carrying over from the kept search.
    fresh.totals = named_account_totals(c, fresh.named_counts);
    // The two groups of accounts do not overlap, so no movement is added twice.
    add_totals(fresh.totals, fresh.others);
    auto next = std::make_shared<KeptMovementTotals>();
    next->file_id = file.file_id;
    next->edits = edits;
    // Other searches are carried over while the edit count still vouches for them, each with its
    // own newest_id, so one that lags behind catches up when it is next asked for. The entry for
    // this needle is left out because the fresh one replaces it.
    if (still)
        for (const KeptMovementTotals::Search& search : kept->searches)
            if (search.needle != needle) next->searches.push_back(search);
    // Makes room for the one pushed next: with 16 kept, 16 - 16 + 1 = 1 oldest search goes, and
    // the push brings the number back to 16.
    if (next->searches.size() >= kKeptMovementSearches)
        next->searches.erase(next->searches.begin(),
                             next->searches.begin() + std::ptrdiff_t(next->searches.size() - kKeptMovementSearches + 1));
    next->searches.push_back(std::move(fresh));
    // Copied out first, because next is empty once it has been moved into m_totals.
    const FinancialMovementTotals totals = next->searches.back().totals;
    const std::lock_guard lock(m_totals_guard);
    // When two threads compute at once, the later one replaces the other's snapshot. The search
    // lost that way costs a new count and does not make a total wrong.
    m_totals = std::move(next);
    return totals;
}

// A row's running balance is its account's total over the listed rows less
// what the rows newer than it add, so a page needs the per-account totals and
// the sums of the rows before the page, never a pass over every row's history.
FinancialMovementPage AccountStore::list_financial_movements_page(const QString& search, qint64 offset,
                                                                   qint64 limit, const FinancialMovementTotals* known) const
{
    const QString needle = search.trimmed();
    const QString pattern = sql::like_contains(needle);
    // Must select exactly the rows that the totals cover. A row listed here but missing from the
    // totals, or the reverse, would shift the running balances.
    const QString from = QStringLiteral(
        "FROM account_transactions t JOIN accounts a ON a.id = t.account_id "
        "WHERE (?1 = '' OR a.name LIKE ?2 ESCAPE '\\' OR t.description LIKE ?2 ESCAPE '\\' "
        "OR t.transaction_date LIKE ?2 ESCAPE '\\' OR t.entry_kind LIKE ?2 ESCAPE '\\') ");
    // The id makes the order unambiguous within a day, so the first rows summed by one statement
    // are the very rows the other skips with OFFSET.
    const QString order = QStringLiteral("ORDER BY t.transaction_date DESC, t.id DESC ");
    // SQLite takes a negative LIMIT as no limit at all, so negative values are raised to 0; a
    // limit of 0 then gives the totals without rows.
    offset = std::max<qint64>(0, offset);
    limit = std::max<qint64>(0, limit);
    return read([&](Connection& c) {
        FinancialMovementPage page;
        // Totals handed in by the caller are used unchecked and spare the count, so they have to
        // come from the same search over unchanged movements.
        page.totals = known ? *known : movement_totals_kept(c, needle, pattern);
        page.total = page.totals.count;
        // Walking the whole list in order to find nothing is its slowest read.
        if (offset >= page.total || limit == 0) return page;
        // per account: the listed total less the rows already walked
        std::map<qint64, qint64> remaining = page.totals.per_account;
        if (offset > 0) {
            // The inner LIMIT cuts the list to the rows before the page, and only then are they
            // grouped. Placed outside, it would limit the number of accounts instead of rows.
            SQLite::Statement newer = c.query(
                QStringLiteral("SELECT account_id, SUM(amount) AS total FROM (SELECT t.account_id, t.amount ") + from
                    + order + QStringLiteral("LIMIT ?3) GROUP BY account_id"),
                needle, pattern, offset);
            while (newer.executeStep())
                remaining[sql::int64(newer, "account_id")] -= sql::int64(newer, "total");
        }
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT t.*, a.name AS account_name ") + from + order + QStringLiteral("LIMIT ?3 OFFSET ?4"),
            needle, pattern, limit, offset);
        for (AccountTransaction& m : read_movements(st)) {
            // A reference, so each row lowers what the account's next, older row starts from. An
            // account listing 100, -30 and 50 from newest to oldest has a total of 120, and its
            // rows show 120, 20 and 50.
            qint64& left = remaining[m.account_id];
            const qint64 balance = left;
            left -= m.amount;
            // The movement is moved away here, so its account and amount have to be read before
            // this.
            page.rows.push_back({.movement = std::move(m), .running_balance = balance});
        }
        return page;
    });
}

std::vector<AccountTransaction> AccountStore::list_reconciliation_movements(qint64 account_id, bool only_open) const
{
    return read([&](Connection& c) {
        // With only_open false, ?2 = 0 holds for each row and the reconciled test drops out.
        SQLite::Statement st = c.query(MOVEMENT_COLUMNS
                                           + QStringLiteral("WHERE t.account_id = ?1 AND (?2 = 0 OR t.is_reconciled = 0) "
                                                            "ORDER BY t.transaction_date DESC, t.id DESC"),
                                       account_id, only_open);
        return read_movements(st);
    });
}

void AccountStore::set_transaction_reconciled(qint64 transaction_id, bool reconciled, const QString& note) const
{
    write([&](Connection& c) {
        // An older movement of 0 has no ledger mirror and the ledger cannot post one.
        if (c.scalar_int(QStringLiteral("SELECT amount FROM account_transactions WHERE id = ?"), transaction_id) == 0)
            throw UserError(ZERO_MOVEMENT_NOT_RECONCILABLE);
        // Taking the mark off also clears the time and the note, so a movement that is open again
        // carries neither from its earlier reconciliation.
        const QString stamp = reconciled ? local_now_text() : QString();
        const QString kept_note = reconciled ? note.trimmed() : QString();
        // The search triggers watch none of these columns, so reconciling leaves the edit count
        // alone. The file does change, so a kept search is extended from its newest movement
        // rather than counted again.
        const int changed = c.execute(QStringLiteral("UPDATE account_transactions SET is_reconciled = ?, "
                                                     "reconciled_at = ?, reconciliation_note = ? WHERE id = ?"),
                                      reconciled, stamp, kept_note, transaction_id);
        // An unknown id passes the zero test, since an empty result is not equal to 0, and is
        // recognised here by the update changing no row.
        if (changed == 0) throw UserError(MOVEMENT_NOT_FOUND);
    });
}
