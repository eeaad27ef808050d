/*
 * Declares listing, planning, status, detail and removal calls for cheques, where an id is paired
 * with a source word to say which cheque is meant. Callers should carry the source they got with a
 * cheque through to each later call about it.
 */
#pragma once
// Persistence boundary of issued cheques: routes each call by the cheque's source.

#include "app/domain/check_rules.h"
#include "app/domain/records/check_records.h"
#include "app/domain/stored_words.h"

#include <memory>
#include <optional>
#include <vector>

class Database;

class CheckRepository {
public:
    explicit CheckRepository(std::shared_ptr<Database> database);

    const std::shared_ptr<Database>& database() const { return m_database; }

    // Both filters may be left out; they then reach the store as null strings.
    std::vector<ManagedCheck> list_managed(const QString& search = QString(), const QString& status = QString()) const;
    CheckListPage list_page(const CheckListRequest& request) const;
    CheckSummary summary(const LocalDateKey& today) const;
    std::vector<ManagedCheck> list_due(const LocalDateKey& first, const LocalDateKey& last) const;
    QStringList names(CheckNameField field) const;
    std::vector<InvoiceCheckEntry> list_for_invoice(qint64 invoice_id) const;
    qint64 create_plan(const CheckPlanValues& values) const;
    // "legacy" goes to the single-invoice store, any other source to the planned one.
    void update_status(qint64 check_id, const QString& status, const std::optional<CheckStatusDetails>& details,
                       const QString& source = check_source::PLANNED) const;
    // The source has no default here, so a caller cannot look up a cheque by id alone.
    std::optional<ManagedCheck> get_managed(qint64 check_id, const QString& source) const;
    std::vector<CheckAllocation> allocations(qint64 check_id, const QString& source) const;
    std::vector<CheckStatusChange> history(qint64 check_id, const QString& source) const;
    void update_details(qint64 check_id, const QString& source, const CheckEditValues& values) const;
    // The default is the planned source. For a legacy cheque the caller must pass its source, or
    // the id goes to the planned deletion instead.
    void remove(qint64 check_id, const QString& source = check_source::PLANNED) const;

private:
    std::shared_ptr<Database> m_database;
};
