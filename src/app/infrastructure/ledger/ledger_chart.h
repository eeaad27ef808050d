#pragma once
// The system chart of accounts and the counter-account rule of account movements.
// The rule is one table: the triggers' CASE expression and the backfill's lookup
// are both produced from it, so they cannot drift apart.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace ledger {

struct ChartAccount {
    QString code;
    QString name;
    QString account_type;
    QString parent_code;  // empty for a root
};

// The 24 system accounts, parents before their children.
const std::vector<ChartAccount>& DEFAULT_CHART();

inline const QString CASH_PARENT_CODE = QStringLiteral("1100");
inline const QString SUSPENSE_CODE = QStringLiteral("9999");

// The ledger code of an operational account as SQL: "11" and its id, padded to six digits.
QString operational_code_sql(const QString& account_id);

// The counter account of a movement: by its kind, and for "expense" by the
// accounting type of the expense it references (none: no such expense).
QString counter_account_code(const QString& entry_kind, const std::optional<QString>& expense_accounting_type);

// The same rule as an SQL expression over a row alias ("NEW" or "OLD") of account_transactions.
QString counter_code_sql(const QString& row);

}  // namespace ledger
