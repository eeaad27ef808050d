#pragma once
// The ledger service. Building it sets the ledger up in the pharmacy's file, so
// the composition root builds it before every other service.

#include "app/application/services/access_guard.h"
#include "app/domain/accounting.h"
#include "app/domain/records/ledger_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class AccountingRepository;

class AccountingService {
public:
    explicit AccountingService(std::shared_ptr<AccountingRepository> repository, AccessGuard guard);

    // An empty actor names the signed-in user ("system" without one).
    qint64 post(const QString& entry_date, const QString& description, const std::vector<JournalLine>& lines,
                const QString& source_type = QStringLiteral("manual"), std::optional<qint64> source_id = std::nullopt,
                const QString& actor = QString()) const;
    qint64 reverse(qint64 entry_id, const QString& reversal_date, const QString& reason,
                   const QString& actor = QString()) const;
    qint64 close_period(const QString& title, const QString& start_date, const QString& end_date, const QString& reason,
                        const QString& actor = QString()) const;
    void reopen_period(qint64 period_id, const QString& reason, const QString& actor = QString()) const;

    // Whether the signed-in user may post, reverse, close or reopen: the check every such command makes.
    bool can_change() const;

    std::vector<LedgerAccount> accounts() const;
    std::vector<AccountingPeriod> periods() const;
    std::vector<JournalEntry> entries(const QString& date_from = QString(), const QString& date_to = QString(),
                                      const QString& search = QString()) const;
    JournalEntryPage entries_page(const QString& date_from, const QString& date_to, const QString& search,
                                  qint64 offset, qint64 limit) const;
    std::optional<JournalEntry> entry(qint64 entry_id) const;
    std::vector<TrialBalanceRow> trial_balance(const QString& date_from = QString(),
                                               const QString& date_to = QString()) const;
    LedgerIntegrityReport integrity(const QString& date_from = QString(), const QString& date_to = QString()) const;

private:
    void require_change() const;
    QString author(const QString& actor) const;

    std::shared_ptr<AccountingRepository> m_repository;
    AccessGuard m_guard;
};
