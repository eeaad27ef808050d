#pragma once
// Journal entries written by the ledger's own code, on the caller's connection
// and transaction: the backfills, manual posting and manual reversal.

#include "app/domain/accounting.h"
#include "app/domain/records/ledger_records.h"
#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace ledger {

inline const QString MANUAL_SOURCE = QStringLiteral("manual");
inline const QString SYSTEM_ACTOR = QStringLiteral("system");

struct EntryDraft {
    QString entry_date;
    QString description;
    std::vector<JournalLine> lines;
    QString source_type = MANUAL_SOURCE;
    std::optional<qint64> source_id;
    QString actor = SYSTEM_ACTOR;
    QString journal_number;  // empty: the next "SJ-" number
    std::optional<qint64> reversal_of;
    QString reversal_reason;
    // Backfills post older rows under the triggers' rules, which ignore the active flag.
    bool require_active_accounts = true;
};

// Checks the lines, the date and the accounts, then writes header, lines and audit row.
qint64 insert_entry(Connection& c, const EntryDraft& draft);

// The canonical form of a valid date outside every closed period; refuses otherwise.
QString ensure_open_date(Connection& c, const QString& entry_date);
bool closed_period_holds(Connection& c, const QString& canonical_date);

// "SJ-", the year of the date, "-" and the entry count plus one in six digits.
QString next_number(Connection& c, const QString& canonical_date);

// Entries within the bounds (canonical texts, empty: none) whose sides differ or that have fewer than two lines.
std::vector<UnbalancedEntry> unbalanced_entries(Connection& c, const QString& date_from, const QString& date_to);

// An audit row of the ledger, time-stamped with local time.
void write_audit(Connection& c, const QString& entity_type, qint64 entity_id, const QString& action,
                 const QString& details_json, const QString& actor);

}  // namespace ledger
