#pragma once
// Rows of the general ledger as the repository returns them.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

struct LedgerAccount {
    qint64 id = 0;
    QString code;
    QString name;
    QString account_type;
    std::optional<qint64> parent_id;
    std::optional<qint64> operational_account_id;
    bool is_system = false;
    bool is_active = true;
    QString created_at;
    QString updated_at;
    std::optional<QString> parent_code;
    std::optional<QString> parent_name;
};

struct AccountingPeriod {
    qint64 id = 0;
    QString title;
    QString start_date;
    QString end_date;
    QString status;
    QString closed_at;
    QString close_reason;
    QString reopened_at;
    QString reopen_reason;
    QString created_at;
    QString updated_at;
};

struct JournalEntryLine {
    qint64 id = 0;
    qint64 journal_entry_id = 0;
    qint64 ledger_account_id = 0;
    qint64 debit = 0;
    qint64 credit = 0;
    QString memo;
    QString code;
    QString name;
    QString account_type;
};

struct JournalEntry {
    qint64 id = 0;
    QString journal_number;
    QString entry_date;
    QString description;
    QString source_type;
    std::optional<qint64> source_id;
    QString status;
    std::optional<qint64> reversal_of;
    QString reversal_reason;
    QString created_by;
    QString created_at;
    qint64 total_debit = 0;
    qint64 total_credit = 0;
    std::vector<JournalEntryLine> lines;  // filled by get_entry only
};

// One page of the journal in its list order and how many entries the whole list has.
struct JournalEntryPage {
    std::vector<JournalEntry> entries;
    qint64 total = 0;
};

struct TrialBalanceRow {
    qint64 id = 0;
    QString code;
    QString name;
    QString account_type;
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 balance = 0;
};

struct UnbalancedEntry {
    qint64 id = 0;
    QString journal_number;
    QString entry_date;
    qint64 debit = 0;
    qint64 credit = 0;
};

struct LedgerIntegrityReport {
    bool ok = true;
    // What the engine's own check of the file found; empty for a sound file.
    QStringList file_problems;
    std::vector<UnbalancedEntry> unbalanced_entries;
    qint64 unmigrated_transactions = 0;
    qint64 suspense_balance = 0;
};

struct AccountingAuditEntry {
    qint64 id = 0;
    QString entity_type;
    qint64 entity_id = 0;
    QString action;
    QString details;
    QString actor;
    QString created_at;
};
