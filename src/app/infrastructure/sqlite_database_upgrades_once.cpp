// One-time upgrades of older files, each guarded by its marker in app_settings:
// it runs only while the marker is missing and writes it as its last action, in
// the one start-up transaction, so a marker never stands without its upgrade.
// Closed-period guards are suspended while these rewrite rows, so a file with
// a closed period still opens.

#include "app/infrastructure/sqlite_database.h"

#include "app/infrastructure/sqlite_database_upgrade_steps.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace {

const char* const POS_SPLIT_MARKER = "legacy_pos_accounts_split_v1";
const char* const EXPENSE_CLASSIFICATION_MARKER = "expense_accounting_classification_migrated";
const char* const RECURRING_CLASSIFICATION_MARKER = "expense_recurring_classification_migrated";
const char* const PURCHASE_DEMO_MARKER = "untouched_purchase_demo_removed_v1";

const QString TERMINAL_NAME_PREFIX = QStringLiteral("کارتخوان ");
const QString TERMINAL_DESCRIPTION_PREFIX = QStringLiteral("ایجاد خودکار از کارتخوان قدیمی «");
const QString TERMINAL_DESCRIPTION_SUFFIX = QStringLiteral("»");

const QString DEMO_NOTES = QStringLiteral("داده آزمایشی");

// The sample data that preview releases put into new files.
const std::array<const char*, 3> DEMO_SUPPLIERS = {"پخش نمونه البرز", "پخش نمونه زاگرس", "پخش نمونه دماوند"};
const std::array<std::pair<const char*, const char*>, 7> DEMO_INVOICES = {{
    {"پخش نمونه البرز", "۱۰۰۱"},
    {"پخش نمونه البرز", "۱۰۰۲"},
    {"پخش نمونه البرز", "۱۰۰۳"},
    {"پخش نمونه زاگرس", "۲۰۰۱"},
    {"پخش نمونه زاگرس", "۲۰۰۲"},
    {"پخش نمونه دماوند", "۳۰۰۱"},
    {"پخش نمونه دماوند", "۳۰۰۲"},
}};

// Runs a pending upgrade; body returns the marker's value, or none to leave it pending.
template <class F>
void run_once(Connection& c, const char* marker, const QString& now, F&& body)
{
    if (upgrade::marker_present(c, marker)) return;
    std::optional<QString> value;
    upgrade::with_period_guards_suspended(c, [&] { value = body(); });
    if (value) upgrade::write_marker(c, marker, *value, now);
}

// The prefix and the old name; on a clash (ASCII case ignored) " 2", " 3", ...
QString free_terminal_name(Connection& c, const QString& legacy_name)
{
    const auto taken = [&c](const QString& name) {
        return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE name = ? COLLATE NOCASE"), name)
                   .value_or(0) > 0;
    };
    const QString first = TERMINAL_NAME_PREFIX + legacy_name;
    QString name = first;
    for (int counter = 2; taken(name); ++counter) name = first + QLatin1Char(' ') + QString::number(counter);
    return name;
}

struct LegacyTerminal {
    qint64 id;
    QString name;
    QString bank_name;
    qint64 is_active;
};

std::vector<LegacyTerminal> legacy_terminals(Connection& c)
{
    std::vector<LegacyTerminal> found;
    SQLite::Statement st =
        c.query(QStringLiteral("SELECT id, name, bank_name, is_active FROM accounts "
                               "WHERE account_type = 'pos' AND linked_bank_account_id IS NULL ORDER BY id"));
    while (st.executeStep())
        found.push_back(
            {sql::int64(st, "id"), sql::text(st, "name"), sql::text(st, "bank_name"), sql::int64(st, "is_active")});
    return found;
}

// The old row keeps its movements and history as a bank account; a new terminal links to it.
void split_terminal(Connection& c, const LegacyTerminal& old, bool sales_name_terminal, const QString& now)
{
    const QString name = free_terminal_name(c, old.name);
    c.execute(QStringLiteral("UPDATE accounts SET account_type = 'bank', updated_at = ? WHERE id = ?"), now, old.id);
    c.execute(QStringLiteral("INSERT INTO accounts(name, account_type, bank_name, account_number, card_number, "
                             "terminal_number, linked_bank_account_id, opening_balance, description, is_active, "
                             "created_at, updated_at) VALUES (?, 'pos', ?, '', '', '', ?, 0, ?, ?, ?, ?)"),
              name, old.bank_name, old.id, TERMINAL_DESCRIPTION_PREFIX + old.name + TERMINAL_DESCRIPTION_SUFFIX,
              old.is_active, now, now);
    const qint64 terminal = c.last_insert_id();
    c.execute(QStringLiteral("UPDATE daily_sale_pos_lines SET account_id = ?, "
                             "destination_account_id = COALESCE(destination_account_id, ?) WHERE account_id = ?"),
              terminal, old.id, old.id);
    if (sales_name_terminal)
        c.execute(QStringLiteral("UPDATE daily_sales SET pos_account_id = ? WHERE pos_account_id = ?"), terminal,
                  old.id);
}

int remove_demo_invoices(Connection& c)
{
    int removed = 0;
    for (const auto& [supplier, number] : DEMO_INVOICES)
        removed +=
            c.execute(QStringLiteral(
                          "DELETE FROM purchase_invoices WHERE invoice_number = ? AND notes = ? AND status = 'unpaid' "
                          "AND company_id IN (SELECT id FROM companies WHERE name = ? COLLATE NOCASE) "
                          "AND NOT EXISTS (SELECT 1 FROM invoice_payments p WHERE p.invoice_id = purchase_invoices.id) "
                          "AND NOT EXISTS (SELECT 1 FROM invoice_checks k WHERE k.invoice_id = purchase_invoices.id) "
                          "AND NOT EXISTS (SELECT 1 FROM planned_check_allocations a "
                          "WHERE a.invoice_id = purchase_invoices.id)"),
                      number, DEMO_NOTES, supplier);
    return removed;
}

// A sample supplier that an invoice or a cheque plan still names stays.
void remove_demo_suppliers(Connection& c)
{
    for (const char* supplier : DEMO_SUPPLIERS)
        c.execute(QStringLiteral("DELETE FROM companies WHERE name = ? COLLATE NOCASE "
                                 "AND NOT EXISTS (SELECT 1 FROM purchase_invoices i WHERE i.company_id = companies.id) "
                                 "AND NOT EXISTS (SELECT 1 FROM check_plans p WHERE p.company_id = companies.id)"),
                  supplier);
}

}  // namespace

// The daily sale's single terminal column may not exist yet in an old
// file (a later step adds it); then no sale can name the old terminal.
void Database::split_legacy_pos_accounts(Connection& c, const QString& now) const
{
    run_once(c, POS_SPLIT_MARKER, now, [&]() -> std::optional<QString> {
        const bool sales_name_terminal =
            upgrade::column_names(c, QStringLiteral("daily_sales")).contains(QStringLiteral("pos_account_id"));
        const std::vector<LegacyTerminal> terminals = legacy_terminals(c);
        for (const LegacyTerminal& old : terminals) split_terminal(c, old, sales_name_terminal, now);
        return QString::number(terminals.size());
    });
}

void Database::classify_legacy_expenses(Connection& c, const QString& now) const
{
    run_once(c, EXPENSE_CLASSIFICATION_MARKER, now, [&]() -> std::optional<QString> {
        c.execute(QStringLiteral("UPDATE expenses SET accounting_type = 'unclassified'"));
        return QStringLiteral("1");
    });
}

void Database::classify_legacy_recurring_expenses(Connection& c, const QString& now) const
{
    run_once(c, RECURRING_CLASSIFICATION_MARKER, now, [&]() -> std::optional<QString> {
        c.execute(QStringLiteral("UPDATE recurring_expenses SET accounting_type = 'unclassified'"));
        return QStringLiteral("1");
    });
}

// Removing the samples never makes start-up fail: when the engine refuses a deletion, every
// deletion of this step is undone and the step waits for a later start.
void Database::remove_untouched_purchase_demo(Connection& c, const QString& now) const
{
    run_once(c, PURCHASE_DEMO_MARKER, now, [&]() -> std::optional<QString> {
        c.execute(QStringLiteral("SAVEPOINT purchase_demo_removal"));
        try {
            const int removed = remove_demo_invoices(c);
            remove_demo_suppliers(c);
            c.execute(QStringLiteral("RELEASE purchase_demo_removal"));
            return QString::number(removed);
        } catch (const SQLite::Exception&) {
            c.execute(QStringLiteral("ROLLBACK TO purchase_demo_removal"));
            c.execute(QStringLiteral("RELEASE purchase_demo_removal"));
            return std::nullopt;
        }
    });
}
