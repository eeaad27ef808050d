// Start-up upgrades of older files. The column lists run on every start: a new
// file too gets some of its columns only from here (the reconciliation columns
// of movements, the supplier details, the clearance of single-invoice cheques).

#include "app/infrastructure/sqlite_database.h"

#include "app/infrastructure/expenses/expenses_without_history.h"
#include "app/infrastructure/sqlite_database_schema.h"
#include "app/infrastructure/sqlite_database_upgrade_steps.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace {

// A column that older files may lack, added at the end of its table.
struct ColumnUpgrade {
    const char* table;
    const char* column;
    const char* definition;
};

constexpr std::array<ColumnUpgrade, 7> COLUMN_UPGRADES_GROUP_A = {{
    {"purchase_invoices", "is_consignment", "INTEGER NOT NULL DEFAULT 0"},
    {"account_transactions", "is_reconciled", "INTEGER NOT NULL DEFAULT 0"},
    {"account_transactions", "reconciled_at", "TEXT NOT NULL DEFAULT ''"},
    {"account_transactions", "reconciliation_note", "TEXT NOT NULL DEFAULT ''"},
    {"accounts", "terminal_number", "TEXT NOT NULL DEFAULT ''"},
    {"accounts", "linked_bank_account_id", "INTEGER"},
    {"daily_sale_pos_lines", "destination_account_id", "INTEGER"},
}};

constexpr std::array<ColumnUpgrade, 6> COLUMN_UPGRADES_GROUP_B = {{
    {"companies", "group_id", "INTEGER"},
    {"companies", "contact_name", "TEXT NOT NULL DEFAULT ''"},
    {"companies", "mobile", "TEXT NOT NULL DEFAULT ''"},
    {"companies", "national_id", "TEXT NOT NULL DEFAULT ''"},
    {"companies", "address", "TEXT NOT NULL DEFAULT ''"},
    {"companies", "default_due_days", "INTEGER NOT NULL DEFAULT 0"},
}};

constexpr std::array<ColumnUpgrade, 6> COLUMN_UPGRADES_EXPENSES = {{
    {"expenses", "attachment_path", "TEXT NOT NULL DEFAULT ''"},
    {"expenses", "status", "TEXT NOT NULL DEFAULT 'active'"},
    {"expenses", "voided_at", "TEXT NOT NULL DEFAULT ''"},
    {"expenses", "void_reason", "TEXT NOT NULL DEFAULT ''"},
    {"expenses", "accounting_type", "TEXT NOT NULL DEFAULT 'operating'"},
    {"expenses", "accounting_details", "TEXT NOT NULL DEFAULT ''"},
}};

constexpr std::array<ColumnUpgrade, 2> COLUMN_UPGRADES_RECURRING_EXPENSES = {{
    {"recurring_expenses", "accounting_type", "TEXT NOT NULL DEFAULT 'operating'"},
    {"recurring_expenses", "accounting_details", "TEXT NOT NULL DEFAULT ''"},
}};

constexpr std::array<ColumnUpgrade, 8> COLUMN_UPGRADES_GROUP_C = {{
    {"daily_sales", "cash_account_id", "INTEGER"},
    {"daily_sales", "pos_account_id", "INTEGER"},
    {"daily_sales", "return_account_id", "INTEGER"},
    {"loan_payments", "installment_id", "INTEGER"},
    {"invoice_checks", "clearance_date", "TEXT NOT NULL DEFAULT ''"},
    {"invoice_checks", "clearance_notes", "TEXT NOT NULL DEFAULT ''"},
    {"planned_checks", "clearance_date", "TEXT NOT NULL DEFAULT ''"},
    {"planned_checks", "clearance_notes", "TEXT NOT NULL DEFAULT ''"},
}};

// Column names compare without regard to ASCII case, as the engine does.
template <std::size_t N>
void add_missing_columns(Connection& c, const std::array<ColumnUpgrade, N>& upgrades)
{
    for (const ColumnUpgrade& u : upgrades) {
        const QString table = QString::fromLatin1(u.table);
        const QString column = QString::fromLatin1(u.column);
        if (upgrade::column_names(c, table).contains(column.toLower())) continue;
        c.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                      .arg(sql::quote_identifier(table), sql::quote_identifier(column),
                           QString::fromLatin1(u.definition)));
    }
}

}  // namespace

void Database::upgrade_columns_group_a(Connection& c) const { add_missing_columns(c, COLUMN_UPGRADES_GROUP_A); }
void Database::upgrade_columns_group_b(Connection& c) const { add_missing_columns(c, COLUMN_UPGRADES_GROUP_B); }
void Database::upgrade_expense_columns(Connection& c) const { add_missing_columns(c, COLUMN_UPGRADES_EXPENSES); }
void Database::upgrade_recurring_expense_columns(Connection& c) const
{
    add_missing_columns(c, COLUMN_UPGRADES_RECURRING_EXPENSES);
}
void Database::upgrade_columns_group_c(Connection& c) const { add_missing_columns(c, COLUMN_UPGRADES_GROUP_C); }

// Every start: an expense without any history row gets its "created" row.
// The kept list of the expenses that may lack one answers for a file in step;
// otherwise, while the expenses' ids run without a gap, as they do unless one
// was deleted, counting the distinct ids in that run that have history reads
// the history's index alone; only a gap or a missing row brings the lookup of
// every expense.
void Database::repair_expense_history(Connection& c, bool kept_in_step) const
{
    if (store::keep_expenses_without_history(c, kept_in_step) && store::no_expense_may_lack_history(c)) return;
    const bool every_one_has_history =
        c.scalar_int(QStringLiteral(
                         "SELECT n = 0 OR (highest - lowest + 1 = n AND (SELECT COUNT(DISTINCT expense_id) FROM expense_history"
                         " WHERE expense_id BETWEEN lowest AND highest) = n)"
                         " FROM (SELECT (SELECT MIN(id) FROM expenses) AS lowest, (SELECT MAX(id) FROM expenses) AS highest,"
                         " (SELECT COUNT(*) FROM expenses) AS n)"))
            .value_or(0) != 0;
    if (!every_one_has_history)
        c.execute(QStringLiteral(
            "INSERT INTO expense_history(expense_id, action, details, created_at) "
            "SELECT e.id, 'created', '{}', e.created_at FROM expenses e "
            "WHERE NOT EXISTS (SELECT 1 FROM expense_history h WHERE h.expense_id = e.id) ORDER BY e.id"));
    store::note_every_expense_has_history(c);
}

// After the column upgrades: an index on a column that an old file still lacks
// is left out instead of making the file fail to open.
void Database::create_indexes(Connection& c) const
{
    // An index already made is passed over; one look at each table's columns, not one per index.
    QSet<QString> made;
    SQLite::Statement st = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (st.executeStep()) made.insert(sql::text(st, 0).toLower());
    QHash<QString, QSet<QString>> columns_of;
    for (const schema::IndexDefinition& index : schema::INDEXES) {
        if (made.contains(QString::fromLatin1(index.name).toLower())) continue;
        const QString table = QString::fromLatin1(index.table);
        auto known = columns_of.find(table);
        if (known == columns_of.end()) known = columns_of.insert(table, upgrade::column_names(c, table));
        const QSet<QString>& present = *known;
        QStringList columns;
        bool complete = true;
        for (const char* column : index.columns) {
            if (!column) break;
            complete = complete && present.contains(QString::fromLatin1(column).toLower());
            columns << sql::quote_identifier(QString::fromLatin1(column));
        }
        if (!complete) continue;
        const QString where =
            index.odd_dates_only ? QStringLiteral(" WHERE ") + schema::odd_date_condition(columns.front()) : QString();
        c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)%4")
                      .arg(sql::quote_identifier(QString::fromLatin1(index.name)),
                           sql::quote_identifier(QString::fromLatin1(index.table)), columns.join(QStringLiteral(", ")),
                           where));
    }
    for (const schema::RetiredIndex& retired : schema::RETIRED_INDEXES) {
        const bool replaced = c.scalar_int(QStringLiteral("SELECT EXISTS(SELECT 1 FROM sqlite_master"
                                                          " WHERE type = 'index' AND name = ?)"),
                                           QString::fromLatin1(retired.replaced_by))
                                  .value_or(0) != 0;
        if (replaced)
            c.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(sql::quote_identifier(QString::fromLatin1(retired.name))));
    }
}
