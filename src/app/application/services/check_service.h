#pragma once
// Use cases of issued cheques: the plan checks before the store, the rest passed on.

#include "app/application/services/access_guard.h"
#include "app/domain/check_rules.h"
#include "app/domain/records/check_records.h"
#include "app/domain/stored_words.h"
#include "app/domain/records/purchase_invoice_page.h"
#include "app/domain/records/purchase_records.h"

#include <memory>
#include <optional>
#include <vector>

class CheckRepository;
class InvoiceRepository;

class CheckService {
public:
    // Without an invoice repository one is built over the cheque repository's store.
    explicit CheckService(std::shared_ptr<CheckRepository> checks,
                          std::shared_ptr<InvoiceRepository> invoices, AccessGuard guard);

    const std::shared_ptr<CheckRepository>& checks() const { return m_checks; }
    const std::shared_ptr<InvoiceRepository>& invoices() const { return m_invoices; }

    std::vector<CheckEligibleInvoice> eligible_invoices(qint64 company_id, const QString& search = QString()) const;
    qint64 create_plan(const CheckPlanValues& values) const;
    std::vector<ManagedCheck> list(const QString& search = QString(), const QString& status = QString()) const;
    // One page of the cheques page's list, filtered and sorted over the whole list.
    CheckListPage list_page(const CheckListRequest& request) const;
    CheckSummary summary(const LocalDateKey& today) const;
    // The cheques due in a span of days, for the due calendar.
    std::vector<ManagedCheck> due_between(const LocalDateKey& first, const LocalDateKey& last) const;
    QStringList names(CheckNameField field) const;
    void update_status(qint64 check_id, const QString& status,
                       const std::optional<CheckStatusDetails>& details = std::nullopt,
                       const QString& source = check_source::PLANNED) const;
    std::optional<ManagedCheck> details(qint64 check_id, const QString& source) const;
    std::vector<CheckAllocation> allocations(qint64 check_id, const QString& source) const;
    std::vector<CheckStatusChange> history(qint64 check_id, const QString& source) const;
    void update_details(qint64 check_id, const QString& source, const CheckEditValues& values) const;
    void remove(qint64 check_id, const QString& source = check_source::PLANNED) const;
    // The cheques that pay one purchase invoice, of both stores.
    std::vector<InvoiceCheckEntry> invoice_checks(qint64 invoice_id) const;
    // Whether the session may change cheques; the screens hide what it may not.
    bool can_manage() const;

private:
    std::shared_ptr<CheckRepository> m_checks;
    std::shared_ptr<InvoiceRepository> m_invoices;
    AccessGuard m_guard;
};
