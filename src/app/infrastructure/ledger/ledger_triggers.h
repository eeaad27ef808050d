#pragma once
// The ledger's tables and the triggers that keep the journal in step with the
// operational tables. See the note at the head of ledger_triggers.cpp.

#include <QString>

#include <vector>

class Connection;

namespace ledger {

struct TriggerDefinition {
    QString name;
    QString sql;  // exactly as the engine keeps it in sqlite_master
};

// One table whose rows post an accrual: a value that changes the books without moving money.
struct AccrualSource {
    QString table;
    QString date_column;
    QString amount_column;
    QString source_type;
    QString prefix;
    QString debit_code;
    QString credit_code;
    QString description_template;  // an SQL expression; %1 is the row alias
    QString description(const QString& row) const { return description_template.arg(row); }
};

// The four accrual sources in posting order.
const std::vector<AccrualSource>& ACCRUAL_SOURCES();

// The five tables and six indexes, each created only when missing.
const char* schema_script();

inline const QString ACTIVE_SOURCE_INDEX = QStringLiteral("uq_active_journal_source");
// At most one posted entry per movement and per accrual source.
QString active_source_index_sql();
// The index's condition, unqualified, for a query on journal_entries alone to be served by it.
QString active_source_condition();

// Each ledger account's sums of debits and credits over its journal lines and
// its newest line, kept by triggers on every line inserted, deleted or changed,
// so the trial balance of the whole file reads one row per account. The table
// and its three triggers, each made only when missing.
const char* account_totals_script();
// Works every account's totals out anew from the lines.
const char* account_totals_refresh();
// How many of the table and its triggers the file holds; all of them when it equals this.
qint64 account_totals_objects(Connection& c);
inline constexpr qint64 ACCOUNT_TOTALS_OBJECTS = 4;
// With the table and its triggers in place: whether the newest line is counted.
bool account_totals_hold_newest_line(Connection& c);

// The nine closed-period refusals on movements, purchase invoices and daily sales.
std::vector<TriggerDefinition> period_guard_triggers();
// The two triggers keeping operational ledger accounts and the four movement mirrors.
std::vector<TriggerDefinition> transaction_mirror_triggers();
// The four triggers of one accrual source.
std::vector<TriggerDefinition> accrual_triggers(const AccrualSource& source);

}  // namespace ledger
