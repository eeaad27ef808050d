// The file format of a pharmacy store: tables, indexes, audit triggers and
// seeds. Every statement is "if not exists", so the script runs on every start.
// Columns that older files lack are added by the column upgrades, which is
// also where a few columns of a new file come from (they stand after
// updated_at in those tables).

#include "app/infrastructure/sqlite_database_schema.h"

#include <QStringList>

namespace schema {

const char* const SCHEMA_SCRIPT = R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    account_type TEXT NOT NULL CHECK (account_type IN ('cash', 'bank', 'pos')),
    bank_name TEXT NOT NULL DEFAULT '',
    account_number TEXT NOT NULL DEFAULT '',
    card_number TEXT NOT NULL DEFAULT '',
    terminal_number TEXT NOT NULL DEFAULT '',
    linked_bank_account_id INTEGER REFERENCES accounts(id) ON DELETE RESTRICT,
    opening_balance INTEGER NOT NULL DEFAULT 0,
    description TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS account_transactions (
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

CREATE TABLE IF NOT EXISTS operation_audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entity_type TEXT NOT NULL,
    entity_id INTEGER NOT NULL,
    action TEXT NOT NULL,
    actor TEXT NOT NULL DEFAULT 'system',
    created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS account_transfers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    source_account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    destination_account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    amount INTEGER NOT NULL CHECK (amount > 0),
    fee_amount INTEGER NOT NULL DEFAULT 0 CHECK (fee_amount >= 0),
    transfer_date TEXT NOT NULL,
    tracking_number TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    attachment_path TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'voided')),
    void_reason TEXT NOT NULL DEFAULT '',
    voided_at TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    CHECK (source_account_id <> destination_account_id)
);

CREATE TABLE IF NOT EXISTS companies (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    phone TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS company_groups (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS purchase_invoices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE RESTRICT,
    invoice_number TEXT NOT NULL,
    invoice_date TEXT NOT NULL,
    total_amount INTEGER NOT NULL CHECK (total_amount > 0),
    due_days INTEGER NOT NULL DEFAULT 0 CHECK (due_days >= 0),
    notes TEXT NOT NULL DEFAULT '',
    is_consignment INTEGER NOT NULL DEFAULT 0 CHECK (is_consignment IN (0, 1)),
    status TEXT NOT NULL DEFAULT 'unpaid'
        CHECK (status IN ('unpaid', 'partial', 'consignment', 'check', 'settled')),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (company_id, invoice_number)
);

CREATE TABLE IF NOT EXISTS invoice_payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES purchase_invoices(id) ON DELETE CASCADE,
    account_id INTEGER REFERENCES accounts(id) ON DELETE RESTRICT,
    payment_method TEXT NOT NULL CHECK (payment_method IN ('cash', 'bank_transfer', 'other')),
    amount INTEGER NOT NULL CHECK (amount > 0),
    discount_percent REAL NOT NULL DEFAULT 0 CHECK (discount_percent >= 0),
    discount_amount INTEGER NOT NULL DEFAULT 0 CHECK (discount_amount >= 0),
    payment_date TEXT NOT NULL,
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS invoice_checks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES purchase_invoices(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    check_number TEXT NOT NULL,
    bank_name TEXT NOT NULL,
    amount INTEGER NOT NULL CHECK (amount > 0),
    due_date TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'waiting'
        CHECK (status IN ('waiting', 'delivered', 'cleared', 'returned')),
    delivery_date TEXT NOT NULL DEFAULT '',
    recipient_name TEXT NOT NULL DEFAULT '',
    delivery_notes TEXT NOT NULL DEFAULT '',
    return_date TEXT NOT NULL DEFAULT '',
    return_notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS check_plans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE RESTRICT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    bank_name TEXT NOT NULL,
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS planned_checks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    plan_id INTEGER NOT NULL REFERENCES check_plans(id) ON DELETE CASCADE,
    check_number TEXT NOT NULL,
    amount INTEGER NOT NULL CHECK (amount > 0),
    due_date TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'waiting'
        CHECK (status IN ('waiting', 'delivered', 'cleared', 'returned')),
    delivery_date TEXT NOT NULL DEFAULT '',
    recipient_name TEXT NOT NULL DEFAULT '',
    delivery_notes TEXT NOT NULL DEFAULT '',
    return_date TEXT NOT NULL DEFAULT '',
    return_notes TEXT NOT NULL DEFAULT '',
    clearance_date TEXT NOT NULL DEFAULT '',
    clearance_notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (plan_id, check_number)
);

CREATE TABLE IF NOT EXISTS planned_check_allocations (
    check_id INTEGER NOT NULL REFERENCES planned_checks(id) ON DELETE CASCADE,
    invoice_id INTEGER NOT NULL REFERENCES purchase_invoices(id) ON DELETE RESTRICT,
    amount INTEGER NOT NULL CHECK (amount > 0),
    PRIMARY KEY (check_id, invoice_id)
);

CREATE TABLE IF NOT EXISTS check_status_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    check_source TEXT NOT NULL CHECK (check_source IN ('planned', 'legacy')),
    check_id INTEGER NOT NULL,
    old_status TEXT NOT NULL DEFAULT '',
    new_status TEXT NOT NULL,
    event_date TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS expense_categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS expenses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER NOT NULL REFERENCES expense_categories(id) ON DELETE RESTRICT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    amount INTEGER NOT NULL CHECK (amount > 0),
    expense_date TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    attachment_path TEXT NOT NULL DEFAULT '',
    accounting_type TEXT NOT NULL DEFAULT 'operating',
    accounting_details TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'voided')),
    voided_at TEXT NOT NULL DEFAULT '',
    void_reason TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS expense_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    expense_id INTEGER NOT NULL REFERENCES expenses(id) ON DELETE CASCADE,
    action TEXT NOT NULL CHECK (action IN ('created', 'updated', 'voided', 'restored')),
    details TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS recurring_expenses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER NOT NULL REFERENCES expense_categories(id) ON DELETE RESTRICT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    amount INTEGER NOT NULL CHECK (amount > 0),
    description TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    accounting_type TEXT NOT NULL DEFAULT 'operating',
    accounting_details TEXT NOT NULL DEFAULT '',
    frequency TEXT NOT NULL CHECK (frequency IN ('weekly', 'monthly')),
    interval_count INTEGER NOT NULL DEFAULT 1 CHECK (interval_count > 0),
    next_due_date TEXT NOT NULL,
    last_generated_date TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS owner_withdrawals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    owner_name TEXT NOT NULL,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    amount INTEGER NOT NULL CHECK (amount > 0),
    withdrawal_date TEXT NOT NULL,
    notes TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'voided')),
    void_reason TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS daily_sales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sale_date TEXT NOT NULL,
    is_shift INTEGER NOT NULL DEFAULT 0 CHECK (is_shift IN (0, 1)),
    shift_name TEXT NOT NULL DEFAULT '',
    operator_name TEXT NOT NULL DEFAULT '',
    start_time TEXT NOT NULL DEFAULT '',
    end_time TEXT NOT NULL DEFAULT '',
    opening_cash INTEGER NOT NULL DEFAULT 0,
    cash_sales INTEGER NOT NULL DEFAULT 0,
    pos_sales INTEGER NOT NULL DEFAULT 0,
    insurance_sales INTEGER NOT NULL DEFAULT 0,
    discounts INTEGER NOT NULL DEFAULT 0,
    returns_amount INTEGER NOT NULL DEFAULT 0,
    closing_cash INTEGER NOT NULL DEFAULT 0,
    cash_account_id INTEGER,
    pos_account_id INTEGER,
    return_account_id INTEGER,
    insurance_name TEXT NOT NULL DEFAULT '',
    insurance_due_date TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    attachment_path TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed')),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS insurance_receivables (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    daily_sale_id INTEGER NOT NULL REFERENCES daily_sales(id) ON DELETE CASCADE,
    insurer_name TEXT NOT NULL,
    amount INTEGER NOT NULL,
    due_date TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'received')),
    received_amount INTEGER NOT NULL DEFAULT 0,
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS daily_sale_pos_lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    daily_sale_id INTEGER NOT NULL REFERENCES daily_sales(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    destination_account_id INTEGER REFERENCES accounts(id) ON DELETE RESTRICT,
    amount INTEGER NOT NULL,
    notes TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS insurance_receipts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    receivable_id INTEGER NOT NULL REFERENCES insurance_receivables(id) ON DELETE CASCADE,
    amount INTEGER NOT NULL,
    receipt_date TEXT NOT NULL,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS loans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    lender TEXT NOT NULL,
    contract_number TEXT NOT NULL DEFAULT '',
    received_date TEXT NOT NULL,
    principal_amount INTEGER NOT NULL,
    interest_amount INTEGER NOT NULL DEFAULT 0,
    installment_count INTEGER NOT NULL DEFAULT 0,
    first_due_date TEXT NOT NULL DEFAULT '',
    destination_account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    collateral TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS loan_payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    loan_id INTEGER NOT NULL REFERENCES loans(id) ON DELETE CASCADE,
    installment_id INTEGER,
    payment_date TEXT NOT NULL,
    principal_amount INTEGER NOT NULL DEFAULT 0,
    interest_amount INTEGER NOT NULL DEFAULT 0,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS loan_installments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    loan_id INTEGER NOT NULL REFERENCES loans(id) ON DELETE CASCADE,
    installment_number INTEGER NOT NULL,
    due_date TEXT NOT NULL,
    principal_due INTEGER NOT NULL DEFAULT 0,
    interest_due INTEGER NOT NULL DEFAULT 0,
    paid_principal INTEGER NOT NULL DEFAULT 0,
    paid_interest INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'partial', 'paid')),
    paid_at TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    UNIQUE (loan_id, installment_number)
);

CREATE TABLE IF NOT EXISTS app_settings (
    setting_key TEXT NOT NULL PRIMARY KEY,
    setting_value TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS sales_invoices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_number TEXT NOT NULL COLLATE NOCASE UNIQUE,
    customer_name TEXT NOT NULL,
    customer_phone TEXT NOT NULL DEFAULT '',
    customer_national_id TEXT NOT NULL DEFAULT '',
    customer_address TEXT NOT NULL DEFAULT '',
    invoice_date TEXT NOT NULL,
    due_date TEXT NOT NULL DEFAULT '',
    discount_amount INTEGER NOT NULL DEFAULT 0 CHECK (discount_amount >= 0),
    notes TEXT NOT NULL DEFAULT '',
    document_status TEXT NOT NULL DEFAULT 'final'
        CHECK (document_status IN ('draft', 'final', 'cancelled')),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS sales_invoice_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES sales_invoices(id) ON DELETE CASCADE,
    description TEXT NOT NULL,
    quantity REAL NOT NULL CHECK (quantity > 0),
    unit TEXT NOT NULL DEFAULT 'عدد',
    unit_price INTEGER NOT NULL CHECK (unit_price >= 0),
    discount_amount INTEGER NOT NULL DEFAULT 0 CHECK (discount_amount >= 0),
    sort_order INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS sales_invoice_receipts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES sales_invoices(id) ON DELETE CASCADE,
    receipt_date TEXT NOT NULL,
    amount INTEGER NOT NULL CHECK (amount > 0),
    method TEXT NOT NULL DEFAULT 'other' CHECK (method IN ('cash', 'card', 'bank', 'check', 'other')),
    reference TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
)SQL";

// An insert adds its amount, making the account's row if there is none. An update first takes the
// old amount from the old account and then adds the new one to the new account, which also covers
// a movement that changes account: 500 on account 1 edited to 300 on account 2 lowers the first by
// 500 and raises the second by 300. The typeof check refuses a fraction, or a sum too large for 64
// bits, which SQLite would turn into a real. In the refresh below, WHERE true keeps the parser
// from reading ON CONFLICT as a join's ON.
const char* const ACCOUNT_BALANCES_SCRIPT = R"SQL(
CREATE TABLE IF NOT EXISTS account_balances (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    balance INTEGER NOT NULL CHECK (typeof(balance) = 'integer')
);
CREATE TRIGGER IF NOT EXISTS balance_after_movement_insert AFTER INSERT ON account_transactions
BEGIN
INSERT INTO account_balances(account_id, balance) VALUES (NEW.account_id, NEW.amount)
    ON CONFLICT(account_id) DO UPDATE SET balance = balance + excluded.balance;
END;
CREATE TRIGGER IF NOT EXISTS balance_after_movement_update AFTER UPDATE OF account_id, amount ON account_transactions
BEGIN
UPDATE account_balances SET balance = balance - OLD.amount WHERE account_id = OLD.account_id;
INSERT INTO account_balances(account_id, balance) VALUES (NEW.account_id, NEW.amount)
    ON CONFLICT(account_id) DO UPDATE SET balance = balance + excluded.balance;
END;
CREATE TRIGGER IF NOT EXISTS balance_after_movement_delete AFTER DELETE ON account_transactions
BEGIN
UPDATE account_balances SET balance = balance - OLD.amount WHERE account_id = OLD.account_id;
END;
)SQL";

// Only rows that differ are written, so an opening of a file in step writes nothing.
const char* const ACCOUNT_BALANCES_REFRESH = R"SQL(
INSERT INTO account_balances(account_id, balance)
    SELECT a.id, COALESCE((SELECT SUM(t.amount) FROM account_transactions t WHERE t.account_id = a.id), 0)
    FROM accounts a WHERE true
    ON CONFLICT(account_id) DO UPDATE SET balance = excluded.balance WHERE balance IS NOT excluded.balance;
)SQL";

// SQLite searches an index from its first column on, so the order of the columns matters as much
// as the choice. In idx_account_transactions_report a date range picks one run of entries, and
// account, kind and amount ride along so that the table is not read. A list holds five columns at
// most, as idx_account_transactions_search does. A trailing true sets odd_dates_only. Keep the
// array size equal to the number of entries: a shorter list still compiles and ends in null names.
// The clearance index on invoice_checks needs a column that SCHEMA_SCRIPT does not create, so the
// column upgrades must come first.
const std::array<IndexDefinition, 54> INDEXES = {{
    {"idx_account_transactions_account", "account_transactions", {"account_id"}},
    {"idx_account_transactions_date", "account_transactions", {"transaction_date"}},
    {"idx_account_transfers_date", "account_transfers", {"transfer_date", "id"}},
    {"idx_invoice_checks_invoice", "invoice_checks", {"invoice_id"}},
    {"idx_check_plans_company", "check_plans", {"company_id"}},
    {"idx_planned_checks_plan", "planned_checks", {"plan_id"}},
    {"idx_check_status_history_check", "check_status_history", {"check_source", "check_id", "id"}},
    {"idx_expenses_date", "expenses", {"expense_date"}},
    {"idx_expenses_account", "expenses", {"account_id"}},
    {"idx_expense_history_expense", "expense_history", {"expense_id", "id"}},
    {"idx_recurring_expenses_due", "recurring_expenses", {"is_active", "next_due_date"}},
    {"idx_owner_withdrawals_date", "owner_withdrawals", {"withdrawal_date", "id"}},
    {"idx_daily_sales_date", "daily_sales", {"sale_date"}},
    {"idx_sales_invoices_date", "sales_invoices", {"invoice_date", "id"}},
    {"idx_sales_invoices_customer", "sales_invoices", {"customer_name"}},
    {"idx_sales_invoice_items_invoice", "sales_invoice_items", {"invoice_id", "sort_order", "id"}},
    {"idx_sales_invoice_receipts_invoice", "sales_invoice_receipts", {"invoice_id", "receipt_date", "id"}},
    // Every money-out check sums one account's amounts; with both columns it reads this index alone.
    {"idx_account_transactions_balance", "account_transactions", {"account_id", "amount"}},
    // An invoice's cheque figures read its allocations from this index alone.
    {"idx_planned_allocations_invoice_amounts", "planned_check_allocations", {"invoice_id", "check_id", "amount"}},
    // A document's movements are found, and removed, by their reference.
    {"idx_account_transactions_reference", "account_transactions", {"reference_type", "reference_id"}},
    // A cheque number is checked against the account's other cheques at every write.
    {"idx_invoice_checks_account_number", "invoice_checks", {"account_id", "check_number"}},
    {"idx_planned_checks_number", "planned_checks", {"check_number"}},
    // The whole invoice list is read newest first in this order, with no sort; the
    // profit and loss sums a period's purchases from it alone, never the wide rows.
    {"idx_purchase_invoices_date_amount", "purchase_invoices", {"invoice_date", "id", "total_amount"}},
    // A daily sale's posting removes, and its delete cascades to, its lines and receivables.
    {"idx_daily_sale_pos_lines_sale", "daily_sale_pos_lines", {"daily_sale_id"}},
    {"idx_insurance_receivables_sale", "insurance_receivables", {"daily_sale_id"}},
    {"idx_insurance_receipts_receivable", "insurance_receipts", {"receivable_id"}},
    // The reports read movements by date range from this index alone.
    {"idx_account_transactions_report", "account_transactions", {"transaction_date", "account_id", "entry_kind", "amount"}},
    // ... and each invoice's payments with their dates and discounts from this one.
    {"idx_invoice_payments_report", "invoice_payments", {"invoice_id", "payment_date", "amount", "discount_amount"}},
    // The movements list's search reads every searched column of an account's movements from this index alone.
    {"idx_account_transactions_search", "account_transactions", {"account_id", "description", "entry_kind", "transaction_date", "amount"}},
    // The cheques page's cards and list read status, amount and due date of every cheque from this index alone.
    {"idx_planned_checks_status", "planned_checks", {"status", "plan_id", "amount", "due_date"}},
    // Each supplier's last purchase is the end of its run in this index.
    {"idx_purchase_invoices_company_date", "purchase_invoices", {"company_id", "invoice_date"}},
    // The dashboard finds the few invoices not settled, their dates and longest term, from this index alone.
    {"idx_purchase_invoices_open", "purchase_invoices", {"status", "invoice_date", "due_days"}},
    // ... and the cheques falling due in the days it shows from these.
    {"idx_planned_checks_due", "planned_checks", {"due_date", "status"}},
    {"idx_invoice_checks_due", "invoice_checks", {"due_date", "status"}},
    // ... what those invoices owe, summed, from this one with their figures' rows ...
    {"idx_purchase_invoices_open_amounts", "purchase_invoices", {"status", "company_id", "total_amount"}},
    // ... and the open insurance claims falling due in those days from this one.
    {"idx_insurance_receivables_due", "insurance_receivables", {"status", "due_date"}},
    // The position as of a day takes back the payments and clearings after it, found here by their dates.
    // The profit and loss also sums a period's discounts from it alone.
    {"idx_invoice_payments_date_discount", "invoice_payments", {"payment_date", "discount_amount"}},
    {"idx_planned_checks_clearance", "planned_checks", {"clearance_date", "status"}},
    {"idx_invoice_checks_clearance", "invoice_checks", {"clearance_date", "status"}},
    // The cheque report counts the cheques returned in its period from these, not from every cheque.
    {"idx_planned_checks_return", "planned_checks", {"return_date"}},
    {"idx_invoice_checks_return", "invoice_checks", {"return_date"}},
    // The position as of a day takes back the insurance receipts after it.
    {"idx_insurance_receipts_date", "insurance_receipts", {"receipt_date", "receivable_id", "amount"}},
    // ... and the loan payments after it.
    {"idx_loan_payments_date", "loan_payments", {"payment_date", "loan_id", "principal_amount", "interest_amount"}},
    // The reports look at these few rows, not at every date, for texts that do not read as the day they spell.
    {"idx_account_transactions_odd_date", "account_transactions", {"transaction_date"}, true},
    {"idx_purchase_invoices_odd_date", "purchase_invoices", {"invoice_date"}, true},
    {"idx_invoice_payments_odd_date", "invoice_payments", {"payment_date"}, true},
    {"idx_planned_checks_odd_due", "planned_checks", {"due_date"}, true},
    {"idx_invoice_checks_odd_due", "invoice_checks", {"due_date"}, true},
    {"idx_planned_checks_odd_clearance", "planned_checks", {"clearance_date"}, true},
    {"idx_invoice_checks_odd_clearance", "invoice_checks", {"clearance_date"}, true},
    {"idx_insurance_receipts_odd_date", "insurance_receipts", {"receipt_date"}, true},
    {"idx_insurance_receivables_odd_due", "insurance_receivables", {"due_date"}, true},
    {"idx_daily_sales_odd_date", "daily_sales", {"sale_date"}, true},
    {"idx_loan_payments_odd_date", "loan_payments", {"payment_date"}, true},
}};

// Describes the regular dates by patterns and negates the lot, so whatever fits no pattern counts
// as odd: Latin digits, a missing leading zero, a time after the day, or an empty text. GLOB has
// to match the whole text, and its ranges compare code points, which works because the ten Persian
// digits are consecutive. A NULL gives NULL, which a WHERE clause does not take as true. SQLite
// uses a partial index only when the query's own condition implies the one stored with the index,
// so both should come from here. An index already in a file keeps the condition it was made with.
QString odd_date_condition(const QString& column)
{
    // Months 1 to 12 with days 1 to 29, months 1 to 11 with day 30, months 1 to 6 with day 31.
    static const QString year = QStringLiteral("۱[۰-۸][۰-۹][۰-۹]/");
    // Five patterns are needed because a GLOB range covers a single character, so months 01 to 09
    // and 10 to 12 have to be spelled apart. In Latin digits, 1403/11/30 fits the fourth pattern
    // and is regular. 1403/07/31 fits none, as the last pattern stops at month 6, and 1403/12/30
    // fits none either, as day 30 is given for months 10 and 11 only; both are odd. The first two
    // patterns also let day 00 through, which the condition returned below takes out again.
    static const QString days[] = {QStringLiteral("۰[۱-۹]/[۰-۲][۰-۹]"), QStringLiteral("۱[۰-۲]/[۰-۲][۰-۹]"),
                                   QStringLiteral("۰[۱-۹]/۳۰"), QStringLiteral("۱[۰۱]/۳۰"),
                                   QStringLiteral("۰[۱-۶]/۳۱")};
    // One test for each entry of days, joined with OR below, so a date needs to fit just one of
    // them to be regular.
    QStringList spelled;
    // The column name goes into the SQL as it is, so it has to be a valid column reference from
    // the code and not a value. All three places are filled by one arg call, which does not look
    // for place markers inside the texts it has just put in. Year and day patterns stand side by
    // side because the year pattern already ends in the slash.
    for (const QString& day : days) spelled << QStringLiteral("%1 GLOB '%2%3'").arg(column, year, day);
    // The inner brackets matter, since AND binds tighter than OR: without them the day 00 test
    // would apply to the last pattern alone. For 1403/02/00 the first pattern fits, but the text
    // ends in /00, so the AND is false and NOT makes the row odd. For 1403/02/15 both sides hold,
    // and NOT leaves the row out.
    return QStringLiteral("NOT ((%1) AND %2 NOT GLOB '*/۰۰')").arg(spelled.join(QStringLiteral(" OR ")), column);
}

// The first name is the index to drop, the second the one that must be there before that happens,
// so that the reads are not left without either. The second name has to be spelled as in INDEXES,
// and the first must not return to that list, or the index would be made and dropped by turns. An
// index lives in the file and not in the program, so a pair has to stay here for as long as files
// that still carry the old index may be opened.
const std::array<RetiredIndex, 5> RETIRED_INDEXES = {{
    {"idx_purchase_invoices_company", "idx_purchase_invoices_company_date"},
    {"idx_invoice_payments_invoice", "idx_invoice_payments_report"},
    {"idx_planned_allocations_invoice", "idx_planned_allocations_invoice_amounts"},
    {"idx_purchase_invoices_date", "idx_purchase_invoices_date_amount"},
    {"idx_invoice_payments_date", "idx_invoice_payments_date_discount"},
}};

// A table can stand here only if it has an id column, because the triggers read NEW.id or OLD.id;
// planned_check_allocations, keyed by cheque and invoice, could not be added as it is. The tables
// must exist before the triggers are made, so SCHEMA_SCRIPT runs first. Adding operation_audit_log
// itself would make the log record its own rows. Taking a name out stops the trigger from being
// made in new files but does not remove it from files that have it. The size is stated in the
// header too and has to change with the list.
const std::array<const char*, 12> AUDITED_TABLES = {
    "account_transfers", "purchase_invoices", "invoice_payments", "invoice_checks",
    "planned_checks",    "expenses",          "owner_withdrawals", "daily_sales",
    "insurance_receipts", "loans",            "loan_payments",     "sales_invoices",
};

// These are UTF-8 texts and have to be read as such, unlike the plain ASCII table names above,
// which go through fromLatin1. Each must differ from the others where the group name is unique, as
// it is in company_groups. As the seeds are for an empty table, rewording one here does not rename
// the group in a file that already has its groups.
const std::array<const char*, 6> SUPPLIER_GROUP_SEEDS = {
    "شرکتهای دارویی", "آرایشی و بهداشتی", "تجهیزات پزشکی", "مکمل و ورزشی", "ملزومات و مصرفی", "سایر",
};

// Gives three statements for each audited table, 36 in all. The triggers call current_actor(),
// which SQLite does not have built in: every connection that writes to an audited table must have
// it registered, or the write itself fails. A log row belongs to the same transaction as its
// change, so a rollback takes back both. Triggers run for each row, and also for rows removed by a
// cascade: deleting an invoice with two payments and one cheque in invoice_checks logs four
// deletions. The created_at written here is UTC, as datetime('now') gives it.
std::vector<QString> audit_trigger_statements()
{
    // created/updated fire after the change, deleted before it, so the id is
    // still readable while a cascade removes the row.
    struct Event {
        // Ends the trigger's name and is also the text stored in the log. Changing it would make a
        // second trigger beside the one an existing file already has, and each change would then
        // be logged twice, once under either word.
        const char* action;
        // Goes into the statement as SQL text. An AFTER UPDATE without a column list runs for
        // every row an UPDATE touches, even when the new values equal the old ones, so an entry
        // for an update does not prove that something changed.
        const char* timing;
        // The row image the id is read from. SQLite has no OLD in an insert trigger and no NEW in
        // a delete trigger, so this has to fit the timing beside it.
        const char* row;
    };
    // A replaced trigger body does not reach files that already have a trigger of that name,
    // because the statements say IF NOT EXISTS; such a change needs the old trigger dropped first.
    static const Event events[] = {
        {"created", "AFTER INSERT", "NEW"},
        {"updated", "AFTER UPDATE", "NEW"},
        {"deleted", "BEFORE DELETE", "OLD"},
    };
    std::vector<QString> statements;
    // The tables are the outer loop, so the three triggers of one table come out together, as
    // created, updated, deleted, before those of the next table.
    for (const char* table_name : AUDITED_TABLES) {
        // Used both quoted, as the table the trigger is on, and bare, as the entity_type in the
        // log, so readers of the log see the table's own name.
        const QString table = QString::fromLatin1(table_name);
        for (const Event& e : events) {
            const QString action = QString::fromLatin1(e.action);
            // For expenses and the first event this makes the trigger audit_expenses_created,
            // AFTER INSERT ON expenses, which logs 'expenses', NEW.id and 'created'. The trigger
            // and table names pass through quote_identifier, while places 4 and 6 stand inside
            // single quotes, so neither a table name nor an action may contain an apostrophe. All
            // six places are filled in one arg call, in the order of their numbers. Only the id
            // and the kind of change are kept, not the old or new values.
            statements.push_back(
                QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2 ON %3 BEGIN "
                               "INSERT INTO operation_audit_log(entity_type, entity_id, action, actor, created_at) "
                               "VALUES ('%4', %5.id, '%6', current_actor(), datetime('now')); END")
                    .arg(sql::quote_identifier(QStringLiteral("audit_") + table + QLatin1Char('_') + action),
                         QString::fromLatin1(e.timing), sql::quote_identifier(table), table,
                         QString::fromLatin1(e.row), action));
        }
    }
    // Each text is one whole statement with a semicolon inside its body, so it has to be run as it
    // is and not cut at semicolons.
    return statements;
}

}  // namespace schema
