/*
 * Connects callers to the double-entry ledger of one database: setup, posting and reversing
 * entries, closing and reopening periods, and the reads built on them. Every method makes a single
 * call on the ledger store and hands back its result untouched. No check, default or transaction
 * is added in these bodies; the defaults sit in the header's declarations.
 */
#include "app/infrastructure/repositories/accounting_repository.h"

#include "app/infrastructure/ledger/ledger_store.h"

// The pointer is moved in, so the caller's count is handed over rather than raised, and
// require_store sees it before it becomes the member.
AccountingRepository::AccountingRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

void AccountingRepository::initialize() const { m_database->ledger().initialize(); }

// The source type and the optional source id travel together to tell the store where an entry came
// from; an empty id is passed on as it is.
qint64 AccountingRepository::post_entry(const QString& entry_date, const QString& description,
                                        const std::vector<JournalLine>& lines, const QString& source_type,
                                        std::optional<qint64> source_id, const QString& actor) const
{
    return m_database->ledger().post_entry(entry_date, description, lines, source_type, source_id, actor);
}

// The reversal takes a date of its own, so it can be dated apart from the entry it reverses.
qint64 AccountingRepository::reverse_entry(qint64 entry_id, const QString& reversal_date, const QString& reason,
                                           const QString& actor) const
{
    return m_database->ledger().reverse_entry(entry_id, reversal_date, reason, actor);
}

qint64 AccountingRepository::close_period(const QString& title, const QString& start_date, const QString& end_date,
                                          const QString& reason, const QString& actor) const
{
    return m_database->ledger().close_period(title, start_date, end_date, reason, actor);
}

// Reopening works on the period's id, not on the title and dates that were given to close it, so
// the caller has to have the id at hand.
void AccountingRepository::reopen_period(qint64 period_id, const QString& reason, const QString& actor) const
{
    m_database->ledger().reopen_period(period_id, reason, actor);
}

std::vector<LedgerAccount> AccountingRepository::list_accounts() const { return m_database->ledger().list_accounts(); }
std::vector<AccountingPeriod> AccountingRepository::list_periods() const { return m_database->ledger().list_periods(); }

// This form has no offset or limit and returns the matching entries as one vector;
// list_entries_page below is the one to use for a long list.
std::vector<JournalEntry> AccountingRepository::list_entries(const QString& date_from, const QString& date_to,
                                                             const QString& search) const
{
    return m_database->ledger().list_entries(date_from, date_to, search);
}

std::optional<JournalEntry> AccountingRepository::get_entry(qint64 entry_id) const
{
    return m_database->ledger().get_entry(entry_id);
}

std::vector<TrialBalanceRow> AccountingRepository::trial_balance(const QString& date_from, const QString& date_to) const
{
    return m_database->ledger().trial_balance(date_from, date_to);
}

LedgerIntegrityReport AccountingRepository::integrity_report(const QString& date_from, const QString& date_to) const
{
    return m_database->ledger().integrity_report(date_from, date_to);
}

JournalEntryPage AccountingRepository::list_entries_page(const QString& date_from, const QString& date_to,
                                                         const QString& search, qint64 offset, qint64 limit) const
{
    return m_database->ledger().list_entries_page(date_from, date_to, search, offset, limit);
}
