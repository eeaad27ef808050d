// The two one-time rewrites of stored values: business dates into the one
// local date text, and money from toman into rial. Table and column names come
// only from the lists below and are quoted; a table or column that a file lacks
// is passed over.
//
// The money conversion drops the ledger's posting triggers and its
// closed-period guards first, so multiplying posts nothing and meets no guard
// (the journal's own amounts are multiplied directly), and re-creates them from
// their stored text afterwards. The audit triggers stay.

#include "app/infrastructure/sqlite_database.h"

#include "app/core/errors.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/sqlite_database_upgrade_steps.h"

#include <QStringList>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

const char* const DATES_MARKER = "business_dates_normalized_ymd_v1";
const char* const RIAL_MARKER = "monetary_unit_rial_v1";

struct TableColumns {
    const char* table;
    std::initializer_list<const char*> columns;
};

const TableColumns DATE_COLUMNS[] = {
    {"account_transactions", {"transaction_date"}},
    {"account_transfers", {"transfer_date"}},
    {"purchase_invoices", {"invoice_date"}},
    {"invoice_payments", {"payment_date"}},
    {"invoice_checks", {"due_date", "delivery_date", "return_date", "clearance_date"}},
    {"planned_checks", {"due_date", "delivery_date", "return_date", "clearance_date"}},
    {"check_status_history", {"event_date"}},
    {"expenses", {"expense_date"}},
    {"recurring_expenses", {"next_due_date", "last_generated_date"}},
    {"owner_withdrawals", {"withdrawal_date"}},
    {"daily_sales", {"sale_date", "insurance_due_date"}},
    {"insurance_receivables", {"due_date"}},
    {"insurance_receipts", {"receipt_date"}},
    {"loans", {"received_date", "first_due_date"}},
    {"sales_invoices", {"invoice_date", "due_date"}},
    {"sales_invoice_receipts", {"receipt_date"}},
    {"loan_payments", {"payment_date"}},
    {"loan_installments", {"due_date", "paid_at"}},
};

const TableColumns MONEY_COLUMNS[] = {
    {"accounts", {"opening_balance"}},
    {"account_transactions", {"amount"}},
    {"account_transfers", {"amount", "fee_amount"}},
    {"purchase_invoices", {"total_amount"}},
    {"invoice_payments", {"amount", "discount_amount"}},
    {"invoice_checks", {"amount"}},
    {"planned_checks", {"amount"}},
    {"planned_check_allocations", {"amount"}},
    {"expenses", {"amount"}},
    {"recurring_expenses", {"amount"}},
    {"owner_withdrawals", {"amount"}},
    {"daily_sales",
     {"opening_cash", "cash_sales", "pos_sales", "insurance_sales", "discounts", "returns_amount", "closing_cash"}},
    {"daily_sale_pos_lines", {"amount"}},
    {"insurance_receivables", {"amount", "received_amount"}},
    {"insurance_receipts", {"amount"}},
    {"loans", {"principal_amount", "interest_amount"}},
    {"loan_payments", {"principal_amount", "interest_amount"}},
    {"loan_installments", {"principal_due", "interest_due", "paid_principal", "paid_interest"}},
    {"sales_invoices", {"discount_amount"}},
    {"sales_invoice_items", {"unit_price", "discount_amount"}},
    {"sales_invoice_receipts", {"amount"}},
    {"journal_lines", {"debit", "credit"}},
};

// The listed columns that the file's table has, in list order.
QStringList present_columns(Connection& c, const TableColumns& entry)
{
    const QSet<QString> present = upgrade::column_names(c, QString::fromLatin1(entry.table));
    QStringList columns;
    for (const char* column : entry.columns)
        if (present.contains(QString::fromLatin1(column).toLower())) columns << QString::fromLatin1(column);
    return columns;
}

// A value that is no valid date stays as it is.
std::optional<QString> canonical_or_none(const QString& value)
{
    try {
        return canonical_local_date(value.trimmed());
    } catch (const UserError&) {
        return std::nullopt;
    }
}

void normalize_date_column(Connection& c, const QString& table, const QString& column)
{
    const QString t = sql::quote_identifier(table);
    const QString col = sql::quote_identifier(column);
    std::vector<std::pair<qint64, QString>> rewrites;
    SQLite::Statement st =
        c.query(QStringLiteral("SELECT id, %1 AS value FROM %2 WHERE %1 IS NOT NULL AND trim(%1) <> '' ORDER BY id")
                    .arg(col, t));
    while (st.executeStep()) {
        const QString value = sql::text(st, "value");
        const std::optional<QString> canonical = canonical_or_none(value);
        if (canonical && *canonical != value) rewrites.emplace_back(sql::int64(st, "id"), *canonical);
    }
    for (const auto& [id, canonical] : rewrites)
        c.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(t, col), canonical, id);
}

void multiply_money_columns(Connection& c, const TableColumns& entry)
{
    const QStringList columns = present_columns(c, entry);
    if (columns.isEmpty()) return;
    QStringList assignments;
    for (const QString& column : columns) {
        const QString col = sql::quote_identifier(column);
        assignments << QStringLiteral("%1 = %1 * 10").arg(col);
    }
    c.execute(
        QStringLiteral("UPDATE %1 SET %2")
            .arg(sql::quote_identifier(QString::fromLatin1(entry.table)), assignments.join(QStringLiteral(", "))));
}

}  // namespace

// The rewritten rows are audited and the ledger's posting triggers follow them
// as any other update; only the closed-period guards are suspended.
void Database::normalize_business_dates(Connection& c, const QString& now) const
{
    if (upgrade::marker_present(c, DATES_MARKER)) return;
    upgrade::with_period_guards_suspended(c, [&] {
        const QSet<QString> tables = upgrade::table_names(c);
        for (const TableColumns& entry : DATE_COLUMNS) {
            const QString table = QString::fromLatin1(entry.table);
            if (!tables.contains(table)) continue;
            for (const QString& column : present_columns(c, entry)) normalize_date_column(c, table, column);
        }
    });
    upgrade::write_marker(c, DATES_MARKER, QStringLiteral("1"), now);
}

void Database::convert_money_to_rial(Connection& c, const QString& now) const
{
    if (upgrade::marker_present(c, RIAL_MARKER)) return;
    const QSet<QString> tables = upgrade::table_names(c);
    const std::vector<upgrade::KeptTrigger> ledger_triggers = upgrade::drop_triggers(c, {"ledger_%", "guard_%"});
    for (const TableColumns& entry : MONEY_COLUMNS)
        if (tables.contains(QString::fromLatin1(entry.table))) multiply_money_columns(c, entry);
    upgrade::recreate_triggers(c, ledger_triggers);
    upgrade::write_marker(c, RIAL_MARKER, QStringLiteral("1"), now);
}
