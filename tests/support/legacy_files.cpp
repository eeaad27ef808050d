/*
 * Builds store files in an older table layout and reads them back, so tests can see what opening
 * such a file with Database does to it. LegacyFile creates the tables in its constructor, and its
 * add functions then write rows through short-lived raw SQLite connections that bypass Database.
 * rows() and stored_triggers() also read the file raw, while query_rows() and setting_value() go
 * through an opened Database. Both sides format rows with statement_rows(), so results from before
 * and after can be compared as text.
 */
#include "support/legacy_files.h"

#include "app/infrastructure/sqlite_database.h"
#include "support/store_rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Used for both the created and updated times, so a test can tell an untouched row from one that
// was written again.
const QString LEGACY_FILES_STAMP = QStringLiteral("2024-02-29T10:00:00");

// The older shapes: each table lacks the columns that the start-up adds to it.
const char* const OLDER_TABLES = R"SQL(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    account_type TEXT NOT NULL CHECK (account_type IN ('cash', 'bank', 'pos')),
    bank_name TEXT NOT NULL DEFAULT '',
    account_number TEXT NOT NULL DEFAULT '',
    card_number TEXT NOT NULL DEFAULT '',
    opening_balance INTEGER NOT NULL DEFAULT 0,
    description TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE account_transactions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    amount INTEGER NOT NULL,
    entry_kind TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    reference_type TEXT,
    reference_id INTEGER,
    transaction_date TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE account_transfers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    source_account_id INTEGER NOT NULL REFERENCES accounts(id),
    destination_account_id INTEGER NOT NULL REFERENCES accounts(id),
    amount INTEGER NOT NULL,
    fee_amount INTEGER NOT NULL DEFAULT 0,
    transfer_date TEXT NOT NULL,
    tracking_number TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    attachment_path TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'active',
    void_reason TEXT NOT NULL DEFAULT '',
    voided_at TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE companies (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    phone TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE purchase_invoices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE RESTRICT,
    invoice_number TEXT NOT NULL,
    invoice_date TEXT NOT NULL,
    total_amount INTEGER NOT NULL,
    due_days INTEGER NOT NULL DEFAULT 0,
    notes TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'unpaid',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (company_id, invoice_number)
);
CREATE TABLE invoice_payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES purchase_invoices(id) ON DELETE CASCADE,
    account_id INTEGER REFERENCES accounts(id),
    payment_method TEXT NOT NULL,
    amount INTEGER NOT NULL,
    discount_percent REAL NOT NULL DEFAULT 0,
    discount_amount INTEGER NOT NULL DEFAULT 0,
    payment_date TEXT NOT NULL,
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE invoice_checks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES purchase_invoices(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    check_number TEXT NOT NULL,
    bank_name TEXT NOT NULL,
    amount INTEGER NOT NULL,
    due_date TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'waiting',
    delivery_date TEXT NOT NULL DEFAULT '',
    recipient_name TEXT NOT NULL DEFAULT '',
    delivery_notes TEXT NOT NULL DEFAULT '',
    return_date TEXT NOT NULL DEFAULT '',
    return_notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE check_plans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE RESTRICT,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    bank_name TEXT NOT NULL,
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE expense_categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE expenses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER NOT NULL REFERENCES expense_categories(id),
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    amount INTEGER NOT NULL,
    expense_date TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE recurring_expenses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER NOT NULL REFERENCES expense_categories(id),
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    amount INTEGER NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    frequency TEXT NOT NULL,
    interval_count INTEGER NOT NULL DEFAULT 1,
    next_due_date TEXT NOT NULL,
    last_generated_date TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE daily_sales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sale_date TEXT NOT NULL,
    opening_cash INTEGER NOT NULL DEFAULT 0,
    cash_sales INTEGER NOT NULL DEFAULT 0,
    pos_sales INTEGER NOT NULL DEFAULT 0,
    insurance_sales INTEGER NOT NULL DEFAULT 0,
    discounts INTEGER NOT NULL DEFAULT 0,
    returns_amount INTEGER NOT NULL DEFAULT 0,
    closing_cash INTEGER NOT NULL DEFAULT 0,
    insurance_name TEXT NOT NULL DEFAULT '',
    insurance_due_date TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE daily_sale_pos_lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    daily_sale_id INTEGER NOT NULL REFERENCES daily_sales(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    amount INTEGER NOT NULL,
    notes TEXT NOT NULL DEFAULT ''
);
CREATE TABLE loans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    lender TEXT NOT NULL,
    contract_number TEXT NOT NULL DEFAULT '',
    received_date TEXT NOT NULL,
    principal_amount INTEGER NOT NULL,
    interest_amount INTEGER NOT NULL DEFAULT 0,
    installment_count INTEGER NOT NULL DEFAULT 0,
    first_due_date TEXT NOT NULL DEFAULT '',
    destination_account_id INTEGER NOT NULL REFERENCES accounts(id),
    collateral TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE loan_payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    loan_id INTEGER NOT NULL REFERENCES loans(id) ON DELETE CASCADE,
    payment_date TEXT NOT NULL,
    principal_amount INTEGER NOT NULL DEFAULT 0,
    interest_amount INTEGER NOT NULL DEFAULT 0,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE TABLE app_settings (
    setting_key TEXT NOT NULL PRIMARY KEY,
    setting_value TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
)SQL";

// An older ledger whose lines point to their entry by entry_id and carry the account code as text;
// entries have no number or status. The guard triggers have no condition, so they abort every
// update of account_transactions and expenses and every delete from purchase_invoices, whatever
// the date. Inserts are not guarded. One trigger name is in quotes, so code that looks at the
// stored SQL meets both spellings.
const char* const OLDER_LEDGER = R"SQL(
CREATE TABLE journal_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_date TEXT NOT NULL,
    source_type TEXT NOT NULL,
    source_id INTEGER
);
CREATE TABLE journal_lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_id INTEGER NOT NULL REFERENCES journal_entries(id) ON DELETE CASCADE,
    account_code TEXT NOT NULL,
    debit INTEGER NOT NULL DEFAULT 0,
    credit INTEGER NOT NULL DEFAULT 0
);
CREATE TRIGGER ledger_after_transaction_update AFTER UPDATE OF amount ON account_transactions
BEGIN
    INSERT INTO journal_entries(entry_date, source_type, source_id) VALUES (NEW.transaction_date, 'reposted', NEW.id);
END;
CREATE TRIGGER guard_account_transactions_update_closed_period BEFORE UPDATE ON account_transactions
BEGIN
    SELECT RAISE(ABORT, 'دوره مالی بسته است.');
END;
CREATE TRIGGER guard_expenses_update_closed_period BEFORE UPDATE ON expenses
BEGIN
    SELECT RAISE(ABORT, 'دوره مالی بسته است.');
END;
CREATE TRIGGER "guard_purchase_invoices_delete_closed_period" BEFORE DELETE ON purchase_invoices
BEGIN
    SELECT RAISE(ABORT, 'دوره مالی بسته است.');
END;
)SQL";

// OPEN_CREATE lets the first call make the file. Nothing but SQLite itself acts on the file here,
// so the old layout stays as written.
SQLite::Database open_raw(const QString& path)
{
    return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

// Makes an SQL text literal by doubling single quotes: O'Brien becomes 'O''Brien'. The add
// functions need it because they build whole statements as text and do not bind values.
QString quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Runs the statement to its end and gives one string per row, with cells joined by "|". Parameters
// must be bound beforehand. No rows give an empty list.
QStringList statement_rows(SQLite::Statement& st)
{
    QStringList rows;
    while (st.executeStep()) {
        QStringList cells;
        // NULL is written as "null", since getText() would turn it into an empty string and hide
        // the difference. A stored text "null" looks the same as NULL.
        for (int i = 0; i < st.getColumnCount(); ++i)
            cells << (st.getColumn(i).isNull() ? QStringLiteral("null") : QString::fromUtf8(st.getColumn(i).getText()));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace

// The path must be new, because the CREATE TABLE statements fail on a file that already has these
// tables.
LegacyFile::LegacyFile(const QString& name) : m_path(fresh_store_path(name))
{
    exec(QString::fromUtf8(OLDER_TABLES));
}

// Accepts several statements at once, as the table scripts need. The connection closes on return,
// so the file is not held open when the next helper or a Database opens it.
void LegacyFile::exec(const QString& statements) const
{
    SQLite::Database db = open_raw(m_path);
    db.exec(statements.toStdString());
}

// The id is read from the same connection that ran the insert, because SQLite keeps the last
// inserted id per connection; a second open_raw() would report 0. For the same reason an insert
// that was ignored gives 0 here.
qint64 LegacyFile::insert(const QString& statement) const
{
    SQLite::Database db = open_raw(m_path);
    db.exec(statement.toStdString());
    return db.getLastInsertRowid();
}

qint64 LegacyFile::add_account(const QString& name, const QString& account_type, const QString& bank_name,
                               bool is_active) const
{
    return insert(
        QStringLiteral("INSERT INTO accounts(name, account_type, bank_name, is_active, created_at, updated_at) "
                       "VALUES (%1, %2, %3, %4, %5, %5)")
            .arg(quoted(name), quoted(account_type), quoted(bank_name),
                 is_active ? QStringLiteral("1") : QStringLiteral("0"), quoted(LEGACY_FILES_STAMP)));
}

// Suppliers are rows of the companies table. The name is unique there without regard to ASCII
// case, so adding "Abc" and then "abc" throws.
qint64 LegacyFile::add_supplier(const QString& name) const
{
    return insert(QStringLiteral("INSERT INTO companies(name, created_at, updated_at) VALUES (%1, %2, %2)")
                      .arg(quoted(name), quoted(LEGACY_FILES_STAMP)));
}

// The date is stored without leading zeros, as 1403/1/5, and the total is always 900. The pair of
// company and invoice number must be new in the file.
qint64 LegacyFile::add_purchase_invoice(qint64 company_id, const QString& invoice_number, const QString& notes,
                                        const QString& status) const
{
    return insert(
        QStringLiteral("INSERT INTO purchase_invoices(company_id, invoice_number, invoice_date, total_amount, "
                       "notes, status, created_at, updated_at) VALUES (%1, %2, '1403/1/5', 900, %3, %4, %5, %5)")
            .arg(company_id)
            .arg(quoted(invoice_number), quoted(notes), quoted(status), quoted(LEGACY_FILES_STAMP)));
}

// May be called repeatedly on one file, with each call adding an expense under the same category.
qint64 LegacyFile::add_expense(qint64 account_id, qint64 amount, const QString& expense_date) const
{
    // The category has the fixed id 1, so the expense below can name it without a lookup. On later
    // calls OR IGNORE skips the row that is already there.
    exec(QStringLiteral("INSERT OR IGNORE INTO expense_categories(id, name, created_at, updated_at) "
                        "VALUES (1, 'اجاره', %1, %1)")
             .arg(quoted(LEGACY_FILES_STAMP)));
    return insert(
        QStringLiteral("INSERT INTO expenses(category_id, account_id, amount, expense_date, created_at, updated_at) "
                       "VALUES (1, %1, %2, %3, %4, %4)")
            .arg(account_id)
            .arg(amount)
            .arg(quoted(expense_date), quoted(LEGACY_FILES_STAMP)));
}

// Call it once per file, since creating the ledger tables a second time fails. The account must be
// added first, as its id goes into the movement. After this, updates of movements and expenses
// through a raw connection abort until the guard triggers are dropped.
void LegacyFile::add_ledger_with_closed_period(qint64 account_id) const
{
    exec(QString::fromUtf8(OLDER_LEDGER));
    // This insert works although the triggers are already in place, because they react only to
    // updates and deletes. The movement has a Gregorian date, 2024-02-29, while its journal entry
    // below has the same day in Jalali form, 1402/12/10.
    const qint64 movement = insert(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, "
                                                  "transaction_date, created_at) VALUES (%1, 1500, 'opening', "
                                                  "'2024-02-29', %2)")
                                       .arg(account_id)
                                       .arg(quoted(LEGACY_FILES_STAMP)));
    // The movement's id becomes the source id, which ties the entry to it, so the movement has to
    // be written first.
    const qint64 entry = insert(QStringLiteral("INSERT INTO journal_entries(entry_date, source_type, source_id) "
                                               "VALUES ('1402/12/10', 'account_transaction', %1)")
                                    .arg(movement));
    // The two lines balance: 1500 in debit on one code and 1500 in credit on the other. %1 occurs
    // twice, so both lines get the same entry id.
    exec(QStringLiteral("INSERT INTO journal_lines(entry_id, account_code, debit, credit) VALUES "
                        "(%1, '1110', 1500, 0), (%1, '3100', 0, 1500)")
             .arg(entry));
}

// Shows the file as it is stored, without the start-up work of Database. A row with id 1 and an
// empty note reads "1|".
QStringList LegacyFile::rows(const QString& query) const
{
    SQLite::Database db = open_raw(m_path);
    // Declared after the connection, so it is destroyed before the connection closes.
    SQLite::Statement st(db, query.toStdString());
    return statement_rows(st);
}

// Each row is "name|sql", with the SQL text as it was given at creation, line breaks included. In
// LIKE an underscore matches any one character. With the older ledger in place, "guard_%" gives
// three rows, for account_transactions, expenses and purchase_invoices in that order.
QStringList LegacyFile::stored_triggers(const QString& like_pattern) const
{
    SQLite::Database db = open_raw(m_path);
    SQLite::Statement st(db,
                         "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE ? ORDER BY name");
    st.bind(1, like_pattern.toStdString());
    return statement_rows(st);
}

// Takes the query as complete SQL text without parameters. The rows are turned into strings inside
// the callback, so no statement outlives the read.
QStringList query_rows(const Database& db, const QString& query)
{
    return db.read([&](Connection& c) {
        SQLite::Statement st = c.prepare(query);
        return statement_rows(st);
    });
}

// An absent key gives "missing", so a test can compare plain strings. A setting whose stored value
// is "missing" cannot be told apart from an absent one.
QString setting_value(const Database& db, const char* key)
{
    return db.read([&](Connection& c) {
        return c.scalar_text(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = ?"), key)
            .value_or(QStringLiteral("missing"));
    });
}
