/*
 * Declares the ledger operations along with the default arguments that callers rely on. Writes
 * that name no actor are recorded under "system", and reads that name no dates or search pass null
 * strings on. The implementation only forwards, so these defaults are the one place where the
 * class itself supplies values.
 */
#pragma once
// The ledger as the accounting service sees it: a thin seam over the ledger
// store of one pharmacy file.

#include "app/domain/accounting.h"
#include "app/domain/records/ledger_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// Keeps the database's own headers out of everything that includes this one.
class Database;

class AccountingRepository {
public:
    explicit AccountingRepository(std::shared_ptr<Database> database);

    // Returns a reference to the member, not a copy; a caller that may outlive the repository
    // should copy the shared pointer.
    const std::shared_ptr<Database>& database() const { return m_database; }

    // Idempotent; on a file already set up it only refreshes the chart's names and time stamps.
    void initialize() const;

    // Posting with only a date, a description and lines sends "manual" as the source type, no
    // source id and "system" as the actor. Code that posts for another record has to give both the
    // type and the id.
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
    JournalEntryPage list_entries_page(const QString& date_from, const QString& date_to, const QString& search,
                                       qint64 offset, qint64 limit) const;
    // Called without arguments, this passes three null strings, while the paged form above makes
    // the caller spell out each one.
    std::vector<JournalEntry> list_entries(const QString& date_from = QString(), const QString& date_to = QString(),
                                           const QString& search = QString()) const;
    std::optional<JournalEntry> get_entry(qint64 entry_id) const;
    std::vector<TrialBalanceRow> trial_balance(const QString& date_from = QString(),
                                               const QString& date_to = QString()) const;
    LedgerIntegrityReport integrity_report(const QString& date_from = QString(),
                                           const QString& date_to = QString()) const;

private:
    // Set once by the constructor and not reassigned by any method, so one repository stays with
    // one database.
    std::shared_ptr<Database> m_database;
};
