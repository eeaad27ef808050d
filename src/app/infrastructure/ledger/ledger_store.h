#pragma once
// The general ledger of one pharmacy file: its set-up (tables, chart, triggers,
// backfills), the entries its own code writes, financial periods and the reading side.
// Each operation is one transaction on the calling thread's connection.

#include "app/domain/accounting.h"
#include "app/domain/records/ledger_records.h"
#include "app/infrastructure/store/area_store.h"
#include "app/infrastructure/store/file_stamp.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class LedgerStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    // Idempotent; a file already set up is left as it is.
    void initialize() const;

    qint64 post_entry(const QString& entry_date, const QString& description, const std::vector<JournalLine>& lines,
                      const QString& source_type = QStringLiteral("manual"),
                      std::optional<qint64> source_id = std::nullopt,
                      const QString& actor = QStringLiteral("system")) const;
    qint64 reverse_entry(qint64 entry_id, const QString& reversal_date, const QString& reason,
                         const QString& actor = QStringLiteral("system")) const;
    qint64 close_period(const QString& title, const QString& start_date, const QString& end_date, const QString& reason,
                        const QString& actor = QStringLiteral("system")) const;
    void reopen_period(qint64 period_id, const QString& reason, const QString& actor = QStringLiteral("system")) const;

    std::vector<LedgerAccount> list_accounts() const;
    std::vector<AccountingPeriod> list_periods() const;
    std::vector<JournalEntry> list_entries(const QString& date_from = QString(), const QString& date_to = QString(),
                                           const QString& search = QString()) const;
    // The entries [offset, offset + limit) of list_entries.
    JournalEntryPage list_entries_page(const QString& date_from, const QString& date_to, const QString& search,
                                       qint64 offset, qint64 limit) const;
    std::optional<JournalEntry> get_entry(qint64 entry_id) const;
    std::vector<TrialBalanceRow> trial_balance(const QString& date_from = QString(),
                                               const QString& date_to = QString()) const;
    LedgerIntegrityReport integrity_report(const QString& date_from = QString(),
                                           const QString& date_to = QString()) const;

private:
    FileStamp file_stamp(Connection& c) const;
    // The engine's check of the ledger's tables costs more than the rest of the
    // report; its last verdict is kept until the file changes.
    struct FileCheck {
        FileStamp stamp;
        QStringList problems;
    };
    struct FileCheckRun;
    // The kept verdict, or the checks started (the large tables beside the caller).
    std::shared_ptr<FileCheckRun> start_file_check(Connection& c) const;
    QStringList finish_file_check(Connection& c, FileCheckRun& run) const;
    LedgerIntegrityReport integrity_figures(Connection& c, const QString& from, const QString& to) const;
    mutable std::mutex m_checks_guard;
    mutable FileCheck m_file_check;
    // A page turn keeps the filter: the ids it lists, in their order, are kept
    // until the file or the filter changes.
    struct ListedEntries {
        FileStamp stamp;
        QString from, to, needle;
        qint64 total = 0;
        bool has_ids = false;  // only the count is kept until a page lies beyond the first ones
        std::vector<qint64> ids;
    };
    std::shared_ptr<const ListedEntries> listed_entries(Connection& c, const QString& from, const QString& to,
                                                        const QString& needle, bool need_ids) const;
    mutable std::mutex m_listed_guard;
    mutable std::shared_ptr<const ListedEntries> m_listed;

    void create_schema(Connection& c) const;
    void seed_chart(Connection& c, const QString& now) const;
    void sync_operational_accounts(Connection& c, const QString& now) const;
    // Each returns how many rows it had to leave unposted.
    qint64 backfill_transactions(Connection& c) const;
    qint64 backfill_accruals(Connection& c) const;
};
