#pragma once
// The cheques of one pharmacy file.
// Each operation is one transaction on the calling thread's connection.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct ManagedCheck;
struct InvoiceCheckEntry;
struct InvoiceCheck;
struct CheckAllocation;
struct CheckStatusChange;
struct CheckEligibleInvoice;
struct CheckPlanValues;
struct CheckStatusDetails;
struct CheckEditValues;
struct CheckListRequest;
struct CheckListPage;
struct CheckSummary;
struct LocalDateKey;
enum class CheckNameField;
namespace checks {
class CheckListMemo;
}

class CheckStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    std::vector<ManagedCheck> list_managed_checks(const QString& search = QString(),
                                                  const QString& status = QString()) const;
    // One page of the filtered, sorted list and the count of every row that passes.
    CheckListPage list_managed_check_page(const CheckListRequest& request) const;
    // Status figures of every cheque; due figures of the open ones with a readable due date.
    CheckSummary summarise_managed_checks(const LocalDateKey& today) const;
    // The cheques due from `first` to `last`, in the list's order.
    std::vector<ManagedCheck> list_managed_checks_due(const LocalDateKey& first, const LocalDateKey& last) const;
    // Each name once, non-blank, in the list's order of its first cheque.
    QStringList list_check_names(CheckNameField field) const;
    std::optional<ManagedCheck> get_managed_check(qint64 check_id, const QString& source) const;
    std::vector<CheckAllocation> list_check_allocations(qint64 check_id, const QString& source) const;
    std::vector<CheckStatusChange> list_check_status_history(qint64 check_id, const QString& source) const;
    std::vector<InvoiceCheckEntry> list_invoice_checks(qint64 invoice_id) const;
    std::optional<InvoiceCheck> get_invoice_check(qint64 check_id) const;
    // A cleared cheque is refused with `refuse_cleared_with` when it is given.
    void delete_invoice_check(qint64 check_id, const QString& refuse_cleared_with = QString()) const;
    // What an invoice can still take in cheques, leaving out one legacy cheque.
    static qint64 _invoice_check_capacity(Connection& c, qint64 invoice_id, qint64 excluded_id = 0);
    static void _write_check_history(Connection& c, const QString& source, qint64 check_id,
                                     const QString& old_status, const QString& new_status,
                                     const QString& event_date, const QString& notes, const QString& created_at);
    std::vector<CheckEligibleInvoice> list_check_eligible_invoices(qint64 company_id,
                                                                   const QString& search = QString()) const;
    qint64 create_check_plan(const CheckPlanValues& values) const;
    // Absent details count as empty.
    void update_planned_check_status(qint64 check_id, const QString& status) const;
    void update_planned_check_status(qint64 check_id, const QString& status, const CheckStatusDetails& details) const;
    void update_legacy_check_status(qint64 check_id, const QString& status) const;
    void update_legacy_check_status(qint64 check_id, const QString& status, const CheckStatusDetails& details) const;
    static void _validate_check_transition(const QString& old_status, const QString& new_status);
    void update_managed_check_details(qint64 check_id, const QString& source, const CheckEditValues& values) const;
    void delete_planned_check(qint64 check_id) const;

private:
    // The page's list, kept while the file is unchanged; the caller holds m_memo_guard.
    checks::CheckListMemo& kept_list(Connection& c) const;
    mutable std::mutex m_memo_guard;
    mutable std::shared_ptr<checks::CheckListMemo> m_memo;
};
