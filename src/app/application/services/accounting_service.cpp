/*
 * Stands between callers and the ledger repository. Each of the four commands that change the
 * ledger runs require_change first and then hands the repository an author name settled by
 * author(), while reads pass straight through. can_change runs that same check and reports a
 * refusal as false. The constructor initializes the repository, so no method can run before that
 * has been done.
 */
#include "app/application/services/accounting_service.h"

#include "app/core/errors.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/repositories/accounting_repository.h"

#include <stdexcept>

AccountingService::AccountingService(std::shared_ptr<AccountingRepository> repository, AccessGuard guard)
    : m_repository(std::move(repository)), m_guard(std::move(guard))
{
    // Must come before initialize(), which uses the pointer. If initialize() throws, no service
    // comes into being.
    if (!m_repository) throw std::invalid_argument("AccountingService needs a repository");
    m_repository->initialize();
}

// The ledger has one right, to see it; a view-only role changes nothing in it.
void AccountingService::require_change() const
{
    // A guard without a session already throws here, so the role test below always has a session
    // to look at.
    m_guard.require(QStringLiteral("accounting.view"));
    const UserSession* session = m_guard.session();
    // A viewer may hold the view right in order to read, so that right alone would let the role
    // post. The message is the guard's own, which makes both refusals read alike.
    if (session && session->role == user_role::VIEWER) throw PermissionError(PERMISSION_DENIED_MESSAGE);
}

qint64 AccountingService::post(const QString& entry_date, const QString& description, const std::vector<JournalLine>& lines,
                               const QString& source_type, std::optional<qint64> source_id, const QString& actor) const
{
    // The check runs before the author is settled and before the repository is called, so a
    // refused command leaves the ledger untouched.
    require_change();
    return m_repository->post_entry(entry_date, description, lines, source_type, source_id, author(actor));
}

qint64 AccountingService::reverse(qint64 entry_id, const QString& reversal_date, const QString& reason,
                                  const QString& actor) const
{
    require_change();
    return m_repository->reverse_entry(entry_id, reversal_date, reason, author(actor));
}

qint64 AccountingService::close_period(const QString& title, const QString& start_date, const QString& end_date,
                                       const QString& reason, const QString& actor) const
{
    require_change();
    return m_repository->close_period(title, start_date, end_date, reason, author(actor));
}

void AccountingService::reopen_period(qint64 period_id, const QString& reason, const QString& actor) const
{
    require_change();
    m_repository->reopen_period(period_id, reason, author(actor));
}

QString AccountingService::author(const QString& actor) const
{
    // A given actor wins over the session, even one made of spaces. With an empty actor and the
    // username "user1" the result is "user1".
    if (!actor.isEmpty()) return actor;
    const UserSession* session = m_guard.session();
    // Commands reach this only after require_change has found a session, so for them "system"
    // stands for a session with an empty username.
    return session && !session->username.isEmpty() ? session->username : QStringLiteral("system");
}

bool AccountingService::can_change() const
{
    // Calling the throwing check, not repeating its conditions, keeps this answer equal to what
    // the commands do. Exceptions other than PermissionError go on to the caller.
    try {
        require_change();
        return true;
    } catch (const PermissionError&) {
        return false;
    }
}

JournalEntryPage AccountingService::entries_page(const QString& date_from, const QString& date_to,
                                                 const QString& search, qint64 offset, qint64 limit) const
{
    return m_repository->list_entries_page(date_from, date_to, search, offset, limit);
}

std::vector<LedgerAccount> AccountingService::accounts() const { return m_repository->list_accounts(); }
std::vector<AccountingPeriod> AccountingService::periods() const { return m_repository->list_periods(); }

std::vector<JournalEntry> AccountingService::entries(const QString& date_from, const QString& date_to,
                                                     const QString& search) const
{
    return m_repository->list_entries(date_from, date_to, search);
}

std::optional<JournalEntry> AccountingService::entry(qint64 entry_id) const { return m_repository->get_entry(entry_id); }

// Dates go on as given, including the empty ones that the default arguments supply; no range is
// checked or filled in here.
std::vector<TrialBalanceRow> AccountingService::trial_balance(const QString& date_from, const QString& date_to) const
{
    return m_repository->trial_balance(date_from, date_to);
}

LedgerIntegrityReport AccountingService::integrity(const QString& date_from, const QString& date_to) const
{
    return m_repository->integrity_report(date_from, date_to);
}
