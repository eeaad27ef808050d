// The journal is written only here, by the engine, inside the statement that
// changes an operational row:
// - every account movement has at most one posted mirror (two lines: its
//   account's ledger account against the counter account of its kind); an
//   update reverses the mirror at the old date and posts a new one, a delete
//   reverses it;
// - purchase invoices, insured daily sales, payment discounts and loan interest
//   post accruals the same way, but only when their amount or date changes;
// - a closed period refuses every insert, update and delete of a movement,
//   purchase invoice or daily sale dated inside it, aborting the whole statement
//   (its other triggers included);
// - entries are never edited or deleted; "reversed" is the only status change.
// uq_active_journal_source holds the "one posted entry per source" invariant.
// Reversals find their entry through (source_type, source_id), never through
// last_insert_rowid(), which moves with every line inserted.

#include "app/infrastructure/ledger/ledger_triggers.h"

#include "app/infrastructure/ledger/ledger_chart.h"
#include "app/infrastructure/store/sqlite_connection.h"

namespace ledger {

namespace {

// This is SQL text, not a value: the engine evaluates it each time a trigger fires, giving eight
// hex digits. They end the generated journal numbers, because journal_number is UNIQUE and one row
// can be edited many times; without them a second edit of movement 7 would produce the same number
// again and be refused.
const QString RANDOM_HEX = QStringLiteral("lower(hex(randomblob(4)))");
// Also SQL text, evaluated when the trigger fires. SQLite gives this time in UTC.
const QString UTC_NOW = QStringLiteral("datetime('now')");

// A scalar subquery to embed in other statements. source_type is quoted here, so it must be a
// plain word, while source_id is an SQL expression such as NEW.id. It gives NULL when nothing is
// posted; the NOT NULL on journal_lines.journal_entry_id then refuses the line.
QString posted_entry(const QString& source_type, const QString& source_id)
{
    return QStringLiteral("(SELECT id FROM journal_entries WHERE source_type = '%1' AND source_id = %2 AND status = 'posted')")
        .arg(source_type, source_id);
}

// Reversals keep the status 'posted' and lie outside the unique index, so a row edited twice has
// two of them and posted_entry could not tell them apart. The highest id is the one just inserted,
// since AUTOINCREMENT ids only grow.
QString latest_entry(const QString& source_type, const QString& source_id)
{
    return QStringLiteral("(SELECT MAX(id) FROM journal_entries WHERE source_type = '%1' AND source_id = %2)")
        .arg(source_type, source_id);
}

// code is UNIQUE, so at most one account matches. An unknown code gives NULL, which a journal line
// refuses (ledger_account_id is NOT NULL) but a parent_id accepts.
QString code_account(const QString& code_sql)
{
    return QStringLiteral("(SELECT id FROM ledger_accounts WHERE code = %1)").arg(code_sql);
}

// entity_type and action are quoted here as literals; entity_id is an SQL expression. Like the
// other statement builders it ends in a semicolon and a line break, so that pieces can be joined
// into one trigger body.
QString audit_row(const QString& entity_type, const QString& entity_id, const QString& action)
{
    return QStringLiteral(
               "INSERT INTO accounting_audit_log (entity_type, entity_id, action, details, actor, created_at) "
               "VALUES ('%1', %2, '%3', '{}', 'system', %4);\n")
        .arg(entity_type, entity_id, action, UTC_NOW);
}

// number, date and description are SQL expressions; only source_type is quoted here. The header
// must come before its lines, which look it up by source. For a source type covered by the unique
// index, the insert fails while an earlier entry is still posted, so any reversal has to run
// first.
QString insert_header(const QString& number, const QString& date, const QString& description, const QString& source_type,
                      const QString& source_id)
{
    return QStringLiteral(
               "INSERT INTO journal_entries (journal_number, entry_date, description, source_type, source_id, status, "
               "created_by, created_at) VALUES (%1, %2, %3, '%4', %5, 'posted', 'system', %6);\n")
        .arg(number, date, description, source_type, source_id, UTC_NOW);
}

// The arguments are all SQL expressions. The table's CHECK wants exactly one of debit and credit
// above zero, so a line with 0 on both sides aborts the statement that fired the trigger.
QString insert_line(const QString& entry, const QString& account, const QString& debit, const QString& credit,
                    const QString& memo)
{
    return QStringLiteral(
               "INSERT INTO journal_lines (journal_entry_id, ledger_account_id, debit, credit, memo) "
               "VALUES (%1, %2, %3, %4, %5);\n")
        .arg(entry, account, debit, credit, memo);
}

// The reversing entry of `reversed` and its mirrored lines; the reversed entry is marked.
QString reverse_entry(const QString& reversed, const QString& number, const QString& date, const QString& description,
                      const QString& source_type, const QString& source_id, const QString& reason)
{
    // Only the text is built here. The lookup runs inside the second statement below, when the
    // reversing header already exists and is the newest of its source.
    const QString reversal = latest_entry(source_type, source_id);
    // The order of the three statements matters. `reversed` is usually a subquery for the entry
    // still 'posted', and it is evaluated anew in each statement, so the status may change only
    // after the header and the lines have used it. The lines are copied with the sides exchanged:
    // debit 500, credit 0 becomes debit 0, credit 500, and the two entries cancel out account by
    // account.
    return QStringLiteral(
               "INSERT INTO journal_entries (journal_number, entry_date, description, source_type, source_id, status, "
               "reversal_of, reversal_reason, created_by, created_at) "
               "VALUES (%1, %2, %3, '%4', %5, 'posted', %6, '%7', 'system', %8);\n")
               .arg(number, date, description, source_type, source_id, reversed, reason, UTC_NOW) +
           QStringLiteral(
               "INSERT INTO journal_lines (journal_entry_id, ledger_account_id, debit, credit, memo) "
               "SELECT %1, ledger_account_id, credit, debit, 'سند معکوس خودکار' FROM journal_lines "
               "WHERE journal_entry_id = %2 ORDER BY id;\n")
               .arg(reversal, reversed) +
           QStringLiteral("UPDATE journal_entries SET status = 'reversed' WHERE id = %1;\n").arg(reversed);
}

// The body must end each statement with a semicolon, as END follows directly. END itself gets
// none: the set-up compares this text with the one in sqlite_master to decide on a replacement,
// and a closing semicolon is not stored there. For the same reason the text must come out
// identical on every run.
QString trigger(const QString& name, const QString& timing, const QString& when, const QString& body)
{
    QString sql = QStringLiteral("CREATE TRIGGER %1 %2").arg(name, timing);
    // With no condition the WHEN clause is left out and the trigger fires for every row.
    if (!when.isEmpty()) sql += QStringLiteral("\nWHEN ") + when;
    return sql + QStringLiteral("\nBEGIN\n") + body + QStringLiteral("END");
}

// ---- account movements ----

const QString MIRROR = QStringLiteral("account_transaction");
// A type of its own keeps reversals out of the unique index and out of posted_entry for the
// movement, so the reversal and the new mirror can both be 'posted' for the same source_id.
const QString MIRROR_REVERSAL = QStringLiteral("account_transaction_reversal");

// NULL and the empty text both give the fallback; a text of blanks is kept. The result is never
// NULL, as journal_entries.description requires. The fallback goes between single quotes
// unescaped, so it must contain none.
QString movement_description(const QString& row, const QString& fallback)
{
    return QStringLiteral("COALESCE(NULLIF(%1.description, ''), '%2')").arg(row, fallback);
}

// The sign of the amount chooses the sides, and the second line exchanges them so that the entry
// balances. For 500 the account's own line is debit 500, credit 0 and the counter line debit 0,
// credit 500; for -300 the own line is debit 0, credit 300 and the counter line debit 300, credit
// 0. An amount of 0 gives 0 on both sides, which the CHECK on journal_lines refuses, and the
// movement with it.
QString mirror_lines(const QString& row)
{
    const QString entry = posted_entry(MIRROR, row + QStringLiteral(".id"));
    // NULL when the operational account has no ledger account; the line is then refused along with
    // the movement, so no movement is kept with half a mirror.
    const QString own = QStringLiteral("(SELECT id FROM ledger_accounts WHERE operational_account_id = %1.account_id)").arg(row);
    const QString money_in = QStringLiteral("MAX(%1.amount, 0)").arg(row);
    const QString money_out = QStringLiteral("MAX(-%1.amount, 0)").arg(row);
    // memo is NOT NULL but may be empty, so unlike the header's description it needs no fallback
    // wording.
    const QString memo = QStringLiteral("COALESCE(%1.description, '')").arg(row);
    return insert_line(entry, own, money_in, money_out, memo) +
           insert_line(entry, code_account(counter_code_sql(row)), money_out, money_in, memo);
}

// Shared by the update and delete triggers. It reads only OLD, so the reversal carries the date
// and description the movement had before the change. Movement 7 gets a number made of 'RV-7-' and
// the hex digits.
QString mirror_reversal(const QString& description_prefix, const QString& reason)
{
    return reverse_entry(posted_entry(MIRROR, QStringLiteral("OLD.id")),
                         QStringLiteral("'RV-' || OLD.id || '-' || ") + RANDOM_HEX, QStringLiteral("OLD.transaction_date"),
                         QStringLiteral("'%1' || ").arg(description_prefix) +
                             movement_description(QStringLiteral("OLD"), QStringLiteral("گردش حساب")),
                         MIRROR_REVERSAL, QStringLiteral("OLD.id"), reason);
}

// The WHEN condition for reversals. A row may have no posted entry, for instance one the set-up
// skipped for its date; without this test reverse_entry would still insert a header, with a NULL
// reversal_of and no lines.
QString has_posted(const QString& source_type, const QString& source_id)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM journal_entries WHERE source_type = '%1' AND source_id = %2 AND status = 'posted')")
        .arg(source_type, source_id);
}

// Both end dates belong to the period. The columns are TEXT, so the comparison is right only for
// dates whose text order is their date order, such as 2024-03-31 before 2024-04-01. A NULL date
// falls in no period.
QString period_holds(const QString& date)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM accounting_periods WHERE status = 'closed' AND start_date <= %1 AND %1 <= end_date)")
        .arg(date);
}

// ABORT undoes the current statement but leaves earlier work in the same transaction standing, so
// the caller still decides whether to roll back. The message becomes the text of the error; it is
// placed between single quotes unescaped.
TriggerDefinition guard(const QString& name, const QString& event, const QString& when, const QString& message)
{
    return {name, trigger(name, QStringLiteral("BEFORE ") + event, when,
                          QStringLiteral("SELECT RAISE(ABORT, '%1');\n").arg(message))};
}

// table and column go into the SQL unquoted, so they must be plain identifiers. The stem is part
// of the trigger names, by which the set-up recognises a guard already installed; a new stem would
// add a second set beside the old one.
void add_guards(std::vector<TriggerDefinition>& out, const QString& stem, const QString& table, const QString& column,
                const QString& insert_message, const QString& update_message, const QString& delete_message)
{
    const QString old_date = QStringLiteral("OLD.") + column;
    const QString new_date = QStringLiteral("NEW.") + column;
    out.push_back(guard(QStringLiteral("guard_%1_insert_closed_period").arg(stem), QStringLiteral("INSERT ON ") + table,
                        period_holds(new_date), insert_message));
    // Both dates are tested, so a row can be moved neither out of a closed period nor into one.
    // With January closed, changing 2024-01-15 to 2024-02-03 is refused, and so is the opposite.
    // No column list is given: an edit of any other column of a row dated in January is refused
    // too.
    out.push_back(guard(QStringLiteral("guard_%1_update_closed_period").arg(stem), QStringLiteral("UPDATE ON ") + table,
                        period_holds(old_date) + QStringLiteral(" OR ") + period_holds(new_date), update_message));
    out.push_back(guard(QStringLiteral("guard_%1_delete_closed_period").arg(stem), QStringLiteral("DELETE ON ") + table,
                        period_holds(old_date), delete_message));
}

}  // namespace

// The one table that drives both the accrual triggers and the backfill. source_type is stored in
// the entries: renaming one would make rows already posted look unposted, and the backfill would
// post them again. A new source must also be named in active_source_condition. The description is
// an SQL expression in which %1 stands for the row (NEW, OLD or a table alias); a NULL column in
// it makes the whole text NULL, which the entry header refuses.
const std::vector<AccrualSource>& ACCRUAL_SOURCES()
{
    // Built on the first call and kept until the program ends, so callers may hold references to
    // its elements.
    static const std::vector<AccrualSource> sources = {
        {QStringLiteral("purchase_invoices"), QStringLiteral("invoice_date"), QStringLiteral("total_amount"),
         QStringLiteral("purchase_invoice"), QStringLiteral("PI"), QStringLiteral("5700"), QStringLiteral("2100"),
         QStringLiteral("'ثبت خرید فاکتور ' || %1.invoice_number")},
        {QStringLiteral("daily_sales"), QStringLiteral("sale_date"), QStringLiteral("insurance_sales"),
         QStringLiteral("daily_sale_insurance"), QStringLiteral("IS"), QStringLiteral("1200"), QStringLiteral("4100"),
         QStringLiteral("'ثبت فروش بیمهای روز ' || %1.sale_date")},
        {QStringLiteral("invoice_payments"), QStringLiteral("payment_date"), QStringLiteral("discount_amount"),
         QStringLiteral("invoice_payment_discount"), QStringLiteral("PD"), QStringLiteral("2100"), QStringLiteral("4300"),
         QStringLiteral("'تخفیف نقدی تسویه فاکتور شماره ' || %1.invoice_id")},
        {QStringLiteral("loan_payments"), QStringLiteral("payment_date"), QStringLiteral("interest_amount"),
         QStringLiteral("loan_interest_reclass"), QStringLiteral("LI"), QStringLiteral("5400"), QStringLiteral("2200"),
         QStringLiteral("'شناسایی سود و کارمزد پرداخت وام شماره ' || %1.loan_id")},
    };
    return sources;
}

// Run at every opening, hence IF NOT EXISTS throughout. That also means a column or CHECK changed
// here reaches new files only; an existing table keeps its shape until something alters it. The
// schema makes each line one-sided but does not check that an entry's lines balance, which rests
// on the code that writes them.
const char* schema_script()
{
    return R"SQL(
CREATE TABLE IF NOT EXISTS ledger_accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    account_type TEXT NOT NULL CHECK (account_type IN ('asset', 'liability', 'equity', 'revenue', 'expense')),
    parent_id INTEGER REFERENCES ledger_accounts(id) ON DELETE RESTRICT,
    operational_account_id INTEGER UNIQUE REFERENCES accounts(id) ON DELETE RESTRICT,
    is_system INTEGER NOT NULL DEFAULT 0 CHECK (is_system IN (0, 1)),
    is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounting_periods (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL,
    start_date TEXT NOT NULL,
    end_date TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed')),
    closed_at TEXT NOT NULL DEFAULT '',
    close_reason TEXT NOT NULL DEFAULT '',
    reopened_at TEXT NOT NULL DEFAULT '',
    reopen_reason TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS journal_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    journal_number TEXT NOT NULL UNIQUE,
    entry_date TEXT NOT NULL,
    description TEXT NOT NULL,
    source_type TEXT NOT NULL DEFAULT '',
    source_id INTEGER,
    status TEXT NOT NULL DEFAULT 'posted' CHECK (status IN ('posted', 'reversed')),
    reversal_of INTEGER REFERENCES journal_entries(id) ON DELETE RESTRICT,
    reversal_reason TEXT NOT NULL DEFAULT '',
    created_by TEXT NOT NULL DEFAULT 'system',
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS journal_lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    journal_entry_id INTEGER NOT NULL REFERENCES journal_entries(id) ON DELETE RESTRICT,
    ledger_account_id INTEGER NOT NULL REFERENCES ledger_accounts(id) ON DELETE RESTRICT,
    debit INTEGER NOT NULL DEFAULT 0 CHECK (debit >= 0),
    credit INTEGER NOT NULL DEFAULT 0 CHECK (credit >= 0),
    memo TEXT NOT NULL DEFAULT '',
    CHECK ((debit > 0 AND credit = 0) OR (debit = 0 AND credit > 0))
);
CREATE TABLE IF NOT EXISTS accounting_audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entity_type TEXT NOT NULL,
    entity_id INTEGER NOT NULL,
    action TEXT NOT NULL,
    details TEXT NOT NULL DEFAULT '{}',
    actor TEXT NOT NULL DEFAULT 'system',
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_ledger_accounts_parent ON ledger_accounts(parent_id);
CREATE INDEX IF NOT EXISTS idx_journal_entries_date ON journal_entries(entry_date, id);
CREATE INDEX IF NOT EXISTS idx_journal_entries_source ON journal_entries(source_type, source_id);
-- The trial balance and the check of every entry's balance read these two alone;
-- they also serve every lookup by entry or by account, so the indexes on the
-- first column alone (kept by older files) only cost each line written.
DROP INDEX IF EXISTS idx_journal_lines_entry;
DROP INDEX IF EXISTS idx_journal_lines_account;
CREATE INDEX IF NOT EXISTS idx_journal_lines_account_amounts ON journal_lines(ledger_account_id, journal_entry_id, debit, credit);
CREATE INDEX IF NOT EXISTS idx_journal_lines_entry_amounts ON journal_lines(journal_entry_id, debit, credit);
CREATE INDEX IF NOT EXISTS idx_accounting_periods_dates ON accounting_periods(start_date, end_date);
)SQL";
}

// An account's totals are added to from the new line and taken from by the old
// one; they read no other table, so the order in which triggers run is of no
// account. A sum that outgrows 64 bits is refused rather than kept as a float.
const char* account_totals_script()
{
    // The first line of an account creates its totals row and later ones add to it. An update
    // takes the old amounts off the old account and adds the new ones to the new account: a debit
    // of 500 moved from account 3 to account 8 lowers the one and raises the other, and 500
    // corrected to 700 in place nets to +200. A delete leaves last_line_id as it was. With IF NOT
    // EXISTS, a changed body does not replace a trigger already installed.
    return R"SQL(
CREATE TABLE IF NOT EXISTS ledger_account_totals (
    ledger_account_id INTEGER PRIMARY KEY,
    debit INTEGER NOT NULL CHECK (typeof(debit) = 'integer'),
    credit INTEGER NOT NULL CHECK (typeof(credit) = 'integer'),
    last_line_id INTEGER NOT NULL
);
CREATE TRIGGER IF NOT EXISTS kept_totals_line_insert AFTER INSERT ON journal_lines
BEGIN
INSERT INTO ledger_account_totals(ledger_account_id, debit, credit, last_line_id)
    VALUES (NEW.ledger_account_id, NEW.debit, NEW.credit, NEW.id)
    ON CONFLICT(ledger_account_id) DO UPDATE SET debit = debit + excluded.debit, credit = credit + excluded.credit,
    last_line_id = MAX(last_line_id, excluded.last_line_id);
END;
CREATE TRIGGER IF NOT EXISTS kept_totals_line_update AFTER UPDATE OF ledger_account_id, debit, credit ON journal_lines
BEGIN
UPDATE ledger_account_totals SET debit = debit - OLD.debit, credit = credit - OLD.credit
    WHERE ledger_account_id = OLD.ledger_account_id;
INSERT INTO ledger_account_totals(ledger_account_id, debit, credit, last_line_id)
    VALUES (NEW.ledger_account_id, NEW.debit, NEW.credit, NEW.id)
    ON CONFLICT(ledger_account_id) DO UPDATE SET debit = debit + excluded.debit, credit = credit + excluded.credit,
    last_line_id = MAX(last_line_id, excluded.last_line_id);
END;
CREATE TRIGGER IF NOT EXISTS kept_totals_line_delete AFTER DELETE ON journal_lines
BEGIN
UPDATE ledger_account_totals SET debit = debit - OLD.debit, credit = credit - OLD.credit
    WHERE ledger_account_id = OLD.ledger_account_id;
END;
)SQL";
}

// The old rows go first, as they would clash on the primary key and could belong to accounts that
// no longer have lines. An account without lines gets no row, so readers must take a missing row
// as zero. SUM over integers raises an error on overflow, which stops the refresh.
const char* account_totals_refresh()
{
    return R"SQL(
DELETE FROM ledger_account_totals;
INSERT INTO ledger_account_totals(ledger_account_id, debit, credit, last_line_id)
    SELECT ledger_account_id, SUM(debit), SUM(credit), MAX(id) FROM journal_lines GROUP BY ledger_account_id;
)SQL";
}

// Counts by name only: the table and its three triggers, so 4 when complete. The set-up compares
// the result with ACCOUNT_TOTALS_OBJECTS; a trigger added to the script must be named here and
// counted there. A definition that differs under the same name goes unnoticed.
qint64 account_totals_objects(Connection& c)
{
    return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = 'ledger_account_totals')"
                                       " OR (type = 'trigger' AND name IN ('kept_totals_line_insert',"
                                       " 'kept_totals_line_update', 'kept_totals_line_delete'))"))
        .value_or(0);
}

// Two lookups: a line written while a trigger was away, or the newest line
// deleted, leaves the newest line counted no longer.
bool account_totals_hold_newest_line(Connection& c)
{
    // IS rather than =, because in an empty ledger both sides are NULL: NULL IS NULL gives 1,
    // while = would give NULL and cause a refresh at every opening. Only the newest id overall is
    // compared, not the sums or each account's own last line.
    return c.scalar_int(QStringLiteral("SELECT (SELECT MAX(id) FROM journal_lines)"
                                       " IS (SELECT MAX(last_line_id) FROM ledger_account_totals)"))
               .value_or(0) != 0;
}

// This becomes the WHERE of the unique index. Only automatic postings are listed; reversals and
// entries with no source_id or another source type may repeat. The list is kept by hand and has to
// match the movement type and the types in ACCRUAL_SOURCES, or a source left out loses the
// protection against double posting.
QString active_source_condition()
{
    QString types;
    // Builds a quoted list: the first type opens with a quote alone, the later ones with a comma
    // before it.
    for (const QString& type : {MIRROR, QStringLiteral("purchase_invoice"), QStringLiteral("daily_sale_insurance"),
                                QStringLiteral("invoice_payment_discount"), QStringLiteral("loan_interest_reclass")})
        types += (types.isEmpty() ? QStringLiteral("'") : QStringLiteral(", '")) + type + QStringLiteral("'");
    return QStringLiteral("status = 'posted' AND source_id IS NOT NULL AND source_type IN (%1)").arg(types);
}

// No IF NOT EXISTS: the set-up runs this only when the index is missing or has just been dropped
// because its text differed. Creation fails if two posted entries already share a source, and the
// whole set-up is then rolled back.
QString active_source_index_sql()
{
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON journal_entries(source_type, source_id) WHERE %2")
        .arg(ACTIVE_SOURCE_INDEX, active_source_condition());
}

// The set-up installs these only when missing, so a new message or condition here does not reach a
// file that already has a guard of that name. The three messages in each call are for insert,
// update and delete, in that order.
std::vector<TriggerDefinition> period_guard_triggers()
{
    std::vector<TriggerDefinition> out;
    add_guards(out, QStringLiteral("account_transaction"), QStringLiteral("account_transactions"),
               QStringLiteral("transaction_date"), QStringLiteral("دوره مالی این تاریخ بسته است."),
               QStringLiteral("گردش مربوط به دوره مالی بسته قابل ویرایش نیست."),
               QStringLiteral("گردش مربوط به دوره مالی بسته قابل حذف نیست."));
    add_guards(out, QStringLiteral("purchase_invoice"), QStringLiteral("purchase_invoices"), QStringLiteral("invoice_date"),
               QStringLiteral("دوره مالی تاریخ فاکتور بسته است."), QStringLiteral("فاکتور مربوط به دوره بسته قابل ویرایش نیست."),
               QStringLiteral("فاکتور مربوط به دوره بسته قابل حذف نیست."));
    add_guards(out, QStringLiteral("daily_sale"), QStringLiteral("daily_sales"), QStringLiteral("sale_date"),
               QStringLiteral("دوره مالی تاریخ فروش بسته است."), QStringLiteral("فروش مربوط به دوره بسته قابل ویرایش نیست."),
               QStringLiteral("فروش مربوط به دوره بسته قابل حذف نیست."));
    return out;
}

// An update passes through two triggers: the BEFORE one reverses the old mirror, which frees the
// unique index, then the AFTER one posts the new mirror. Posting first would break the index.
// Neither names columns, so an edit of the description alone also reverses and posts again. The
// set-up adds these triggers only when missing.
std::vector<TriggerDefinition> transaction_mirror_triggers()
{
    const QString new_code = operational_code_sql(QStringLiteral("NEW.id"));
    const QString cash_parent = code_account(QStringLiteral("'%1'").arg(CASH_PARENT_CODE));
    std::vector<TriggerDefinition> out;
    // The NOT EXISTS test makes the insert do nothing, rather than fail on a UNIQUE column, when
    // the code or the operational account is already in the ledger. If the parent account is
    // missing the new one is stored with a NULL parent.
    out.push_back({QStringLiteral("ledger_account_after_operational_insert"),
                   trigger(QStringLiteral("ledger_account_after_operational_insert"),
                           QStringLiteral("AFTER INSERT ON accounts"), QString(),
                           QStringLiteral(
                               "INSERT INTO ledger_accounts (code, name, account_type, parent_id, operational_account_id, "
                               "is_system, is_active, created_at, updated_at) "
                               "SELECT %1, NEW.name, 'asset', %2, NEW.id, 1, NEW.is_active, %3, %3 "
                               "WHERE NOT EXISTS (SELECT 1 FROM ledger_accounts WHERE code = %1 OR operational_account_id = NEW.id);\n")
                               .arg(new_code, cash_parent, UTC_NOW))});
    // Limited to the two copied columns, so other updates of accounts leave the ledger account and
    // its updated_at alone.
    out.push_back({QStringLiteral("ledger_account_after_operational_update"),
                   trigger(QStringLiteral("ledger_account_after_operational_update"),
                           QStringLiteral("AFTER UPDATE OF name, is_active ON accounts"), QString(),
                           QStringLiteral("UPDATE ledger_accounts SET name = NEW.name, is_active = NEW.is_active, "
                                          "updated_at = %1 WHERE operational_account_id = NEW.id;\n")
                               .arg(UTC_NOW))});

    const QString on = QStringLiteral(" ON account_transactions");
    // The number is 'AT-7-' and hex digits for movement 7. The backfill numbers the same movement
    // 'AT-7-M', which cannot equal it.
    out.push_back({QStringLiteral("ledger_after_transaction_insert"),
                   trigger(QStringLiteral("ledger_after_transaction_insert"), QStringLiteral("AFTER INSERT") + on, QString(),
                           insert_header(QStringLiteral("'AT-' || NEW.id || '-' || ") + RANDOM_HEX,
                                         QStringLiteral("NEW.transaction_date"),
                                         movement_description(QStringLiteral("NEW"), QStringLiteral("گردش حساب")), MIRROR,
                                         QStringLiteral("NEW.id")) +
                               mirror_lines(QStringLiteral("NEW")) +
                               audit_row(MIRROR, QStringLiteral("NEW.id"), QStringLiteral("posted")))});
    // No audit row is written here; the AFTER trigger records the update once, as 'updated'.
    out.push_back({QStringLiteral("ledger_before_transaction_update"),
                   trigger(QStringLiteral("ledger_before_transaction_update"), QStringLiteral("BEFORE UPDATE") + on,
                           has_posted(MIRROR, QStringLiteral("OLD.id")),
                           mirror_reversal(QStringLiteral("اصلاح خودکار: "), QStringLiteral("ویرایش گردش مبدأ")))});
    // There is no condition on an earlier mirror, so editing a movement that was never posted
    // posts it now.
    out.push_back({QStringLiteral("ledger_after_transaction_update"),
                   trigger(QStringLiteral("ledger_after_transaction_update"), QStringLiteral("AFTER UPDATE") + on, QString(),
                           insert_header(QStringLiteral("'AT-' || NEW.id || '-U-' || ") + RANDOM_HEX,
                                         QStringLiteral("NEW.transaction_date"),
                                         movement_description(QStringLiteral("NEW"), QStringLiteral("گردش اصلاحشده")),
                                         MIRROR, QStringLiteral("NEW.id")) +
                               mirror_lines(QStringLiteral("NEW")) +
                               audit_row(MIRROR, QStringLiteral("NEW.id"), QStringLiteral("updated")))});
    // The reversal and the audit row keep the movement's id after the row itself is gone;
    // source_id and entity_id are not foreign keys.
    out.push_back({QStringLiteral("ledger_before_transaction_delete"),
                   trigger(QStringLiteral("ledger_before_transaction_delete"), QStringLiteral("BEFORE DELETE") + on,
                           has_posted(MIRROR, QStringLiteral("OLD.id")),
                           mirror_reversal(QStringLiteral("ابطال خودکار: "), QStringLiteral("حذف گردش مبدأ")) +
                               audit_row(MIRROR, QStringLiteral("OLD.id"), QStringLiteral("deleted_and_reversed")))});
    return out;
}

// The set-up compares each definition with the stored one and replaces it when the text differs,
// so edits here do reach existing files. Such a replacement changes the schema version and makes
// that opening search for unposted accruals again.
std::vector<TriggerDefinition> accrual_triggers(const AccrualSource& s)
{
    const QString stem = QStringLiteral("ledger_%1_accrual_").arg(s.table);
    const QString on = QStringLiteral(" ON ") + sql::quote_identifier(s.table);
    const QString amount = sql::quote_identifier(s.amount_column);
    const QString date = sql::quote_identifier(s.date_column);
    const QString old_amount = QStringLiteral("OLD.") + amount;
    const QString new_amount = QStringLiteral("NEW.") + amount;
    // IS NOT counts a change from or to NULL, where <> would give NULL and the trigger would not
    // fire. The outer brackets are needed because the text is joined to other conditions with AND,
    // which binds tighter than OR.
    const QString changed = QStringLiteral("(OLD.%1 IS NOT NEW.%1 OR OLD.%2 IS NOT NEW.%2)").arg(amount, date);
    // Only an update that sets the amount or the date can change them; naming
    // both keeps the engine from compiling these into every other update.
    const QString of = QStringLiteral(" OF %1, %2").arg(amount, date);
    const QString reversal_type = s.source_type + QStringLiteral("_reversal");

    // Both lines carry the same amount, so the entry balances. The infix separates first postings
    // from later ones: for invoice 12, 'PI-12-' or 'PI-12-U-' and then the hex digits.
    auto post = [&](const QString& number_infix) -> QString {
        const QString entry = posted_entry(s.source_type, QStringLiteral("NEW.id"));
        const QString memo = s.description(QStringLiteral("NEW"));
        return insert_header(QStringLiteral("'%1-' || NEW.id || '%2' || ").arg(s.prefix, number_infix) + RANDOM_HEX,
                             QStringLiteral("NEW.") + date, memo, s.source_type, QStringLiteral("NEW.id")) +
               insert_line(entry, code_account(QStringLiteral("'%1'").arg(s.debit_code)), new_amount, QStringLiteral("0"), memo) +
               insert_line(entry, code_account(QStringLiteral("'%1'").arg(s.credit_code)), QStringLiteral("0"), new_amount, memo);
    };
    // The prefix in the number keeps it apart from a movement's reversal: 'RV-PI-12-' against
    // 'RV-12-'.
    auto reverse = [&](const QString& description_prefix, const QString& reason) -> QString {
        return reverse_entry(posted_entry(s.source_type, QStringLiteral("OLD.id")),
                             QStringLiteral("'RV-%1-' || OLD.id || '-' || ").arg(s.prefix) + RANDOM_HEX,
                             QStringLiteral("OLD.") + date,
                             QStringLiteral("'%1' || ").arg(description_prefix) + s.description(QStringLiteral("OLD")),
                             reversal_type, QStringLiteral("OLD.id"), reason);
    };
    const QString posted_old = has_posted(s.source_type, QStringLiteral("OLD.id"));

    // The conditions together cover each change of amount. From 0 to 900 only the posting runs;
    // from 900 to 0 only the reversal; from 900 to 1200, or a new date at 900, the reversal and
    // then the posting; with both values unchanged, neither. An amount that is NULL or negative is
    // not above 0 and posts nothing.
    return {
        {stem + QStringLiteral("insert"),
         trigger(stem + QStringLiteral("insert"), QStringLiteral("AFTER INSERT") + on, new_amount + QStringLiteral(" > 0"),
                 post(QStringLiteral("-")) + audit_row(s.source_type, QStringLiteral("NEW.id"), QStringLiteral("posted")))},
        {stem + QStringLiteral("before_update"),
         trigger(stem + QStringLiteral("before_update"), QStringLiteral("BEFORE UPDATE") + of + on,
                 old_amount + QStringLiteral(" > 0 AND ") + changed + QStringLiteral(" AND ") + posted_old,
                 reverse(QStringLiteral("اصلاح خودکار: "), QStringLiteral("ویرایش رکورد مبدأ")))},
        {stem + QStringLiteral("after_update"),
         trigger(stem + QStringLiteral("after_update"), QStringLiteral("AFTER UPDATE") + of + on,
                 new_amount + QStringLiteral(" > 0 AND ") + changed,
                 post(QStringLiteral("-U-")) + audit_row(s.source_type, QStringLiteral("NEW.id"), QStringLiteral("updated")))},
        {stem + QStringLiteral("delete"),
         trigger(stem + QStringLiteral("delete"), QStringLiteral("BEFORE DELETE") + on,
                 old_amount + QStringLiteral(" > 0 AND ") + posted_old,
                 reverse(QStringLiteral("ابطال خودکار: "), QStringLiteral("حذف رکورد مبدأ")) +
                     audit_row(s.source_type, QStringLiteral("OLD.id"), QStringLiteral("deleted_and_reversed")))},
    };
}

}  // namespace ledger
