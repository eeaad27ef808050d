/*
 * Gives access to issued cheques that come from two sources, single-invoice ones marked legacy and
 * planned ones. Status changes and removals are routed here to a different store call for each
 * source. The other calls that take a source pass it on and leave the choice to the store, and the
 * remaining ones need no source at all.
 */
#include "app/infrastructure/repositories/check_repository.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/domain/stored_words.h"

#include "app/core/errors.h"

CheckRepository::CheckRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

std::vector<ManagedCheck> CheckRepository::list_managed(const QString& search, const QString& status) const
{
    return m_database->checks().list_managed_checks(search, status);
}

CheckListPage CheckRepository::list_page(const CheckListRequest& request) const
{
    return m_database->checks().list_managed_check_page(request);
}

CheckSummary CheckRepository::summary(const LocalDateKey& today) const
{
    return m_database->checks().summarise_managed_checks(today);
}

// Both ends of the range go to the store as date keys, not as texts, unlike the date arguments of
// the ledger repository.
std::vector<ManagedCheck> CheckRepository::list_due(const LocalDateKey& first, const LocalDateKey& last) const
{
    return m_database->checks().list_managed_checks_due(first, last);
}

QStringList CheckRepository::names(CheckNameField field) const { return m_database->checks().list_check_names(field); }

std::vector<InvoiceCheckEntry> CheckRepository::list_for_invoice(qint64 invoice_id) const
{
    return m_database->checks().list_invoice_checks(invoice_id);
}

// There is no source argument because a plan is the only kind of cheque this class can create.
qint64 CheckRepository::create_plan(const CheckPlanValues& values) const { return m_database->checks().create_check_plan(values); }

// Both branches receive a full details object, so the store calls need no case for missing
// details. Absent details become a default-constructed value, which the store cannot tell apart
// from details passed with nothing filled in.
void CheckRepository::update_status(qint64 check_id, const QString& status,
                                    const std::optional<CheckStatusDetails>& details, const QString& source) const
{
    const CheckStatusDetails given = details.value_or(CheckStatusDetails{});
    if (source == check_source::LEGACY) m_database->checks().update_legacy_check_status(check_id, status, given);
    else m_database->checks().update_planned_check_status(check_id, status, given);
}

// The source goes along with the id, and the store makes the choice between the two kinds, so no
// branch is needed here.
std::optional<ManagedCheck> CheckRepository::get_managed(qint64 check_id, const QString& source) const
{
    return m_database->checks().get_managed_check(check_id, source);
}

std::vector<CheckAllocation> CheckRepository::allocations(qint64 check_id, const QString& source) const
{
    return m_database->checks().list_check_allocations(check_id, source);
}

std::vector<CheckStatusChange> CheckRepository::history(qint64 check_id, const QString& source) const
{
    return m_database->checks().list_check_status_history(check_id, source);
}

void CheckRepository::update_details(qint64 check_id, const QString& source, const CheckEditValues& values) const
{
    m_database->checks().update_managed_check_details(check_id, source, values);
}

// The two kinds are deleted by different store calls. The legacy one also takes the message for
// the user, which asks them to void the cheque's clearing with a reason first.
void CheckRepository::remove(qint64 check_id, const QString& source) const
{
    // Any word other than the legacy one takes this path, an empty or unknown source included, in
    // line with update_status.
    if (source != check_source::LEGACY) {
        m_database->checks().delete_planned_check(check_id);
        return;
    }
    // Checked in the deletion's own transaction, so a status changed meanwhile is seen.
    m_database->checks().delete_invoice_check(check_id, QStringLiteral("ابتدا وصول چک را با ثبت دلیل باطل کنید."));
}
