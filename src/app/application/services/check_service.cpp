/*
 * Puts the access guard and a plan's own checks in front of the cheque store. Calls that change
 * something ask the guard for one shared permission before they reach the store, while reads go
 * straight through. Apart from create_plan(), nothing here looks into the values it passes on. The
 * invoice store serves a single purpose, finding the invoices a new plan can cover.
 */
#include "app/application/services/check_service.h"

#include "app/core/money_limits.h"
#include "app/core/errors.h"
#include "app/infrastructure/repositories/check_repository.h"
#include "app/infrastructure/repositories/invoice_repository.h"

namespace {
const QString CHECK_PERMISSION = QStringLiteral("checks.manage");
}

// Both stores pass through require_dependency() here because the methods below use the pointers
// without testing them again.
CheckService::CheckService(std::shared_ptr<CheckRepository> checks, std::shared_ptr<InvoiceRepository> invoices,
                           AccessGuard guard)
    : m_checks(require_dependency(std::move(checks))),
      m_invoices(require_dependency(std::move(invoices))),
      m_guard(std::move(guard))
{
}

std::vector<CheckEligibleInvoice> CheckService::eligible_invoices(qint64 company_id, const QString& search) const
{
    return m_invoices->eligible_for_checks(company_id, search);
}

qint64 CheckService::create_plan(const CheckPlanValues& values) const
{
    m_guard.require(CHECK_PERMISSION);
    if (values.invoice_ids.empty()) throw UserError(QStringLiteral("حداقل یک فاکتور انتخاب کنید."));
    if (values.checks.empty()) throw UserError(QStringLiteral("حداقل یک چک وارد کنید."));
    // The sum is built to test the plan as a whole and is not handed to the store, which gets the
    // values as they came.
    qint64 total = 0;
    for (const PlannedCheckValues& check : values.checks) {
        // The amount is checked before it enters the sum, so a refused one stops the plan before
        // any later cheque is looked at and before anything is stored.
        require_amounts_fit({check.amount});
        total = checked_sum(total, check.amount);
    }
    // Tests the sum, not the single cheque: 300 and 200 give 500 and pass, a lone 0 stops here.
    if (total <= 0) throw UserError(QStringLiteral("جمع مبلغ چکها باید بیشتر از صفر باشد."));
    return m_checks->create_plan(values);
}

std::vector<ManagedCheck> CheckService::list(const QString& search, const QString& status) const
{
    return m_checks->list_managed(search, status);
}

CheckListPage CheckService::list_page(const CheckListRequest& request) const { return m_checks->list_page(request); }

CheckSummary CheckService::summary(const LocalDateKey& today) const { return m_checks->summary(today); }

std::vector<ManagedCheck> CheckService::due_between(const LocalDateKey& first, const LocalDateKey& last) const
{
    return m_checks->list_due(first, last);
}

QStringList CheckService::names(CheckNameField field) const { return m_checks->names(field); }

// The source travels with the id in the calls about one cheque. The header defaults it to the
// planned store for this call and for remove(); the others make the caller name it.
void CheckService::update_status(qint64 check_id, const QString& status,
                                 const std::optional<CheckStatusDetails>& details, const QString& source) const
{
    m_guard.require(CHECK_PERMISSION);
    m_checks->update_status(check_id, status, details, source);
}

std::optional<ManagedCheck> CheckService::details(qint64 check_id, const QString& source) const
{
    return m_checks->get_managed(check_id, source);
}

std::vector<CheckAllocation> CheckService::allocations(qint64 check_id, const QString& source) const
{
    return m_checks->allocations(check_id, source);
}

std::vector<CheckStatusChange> CheckService::history(qint64 check_id, const QString& source) const
{
    return m_checks->history(check_id, source);
}

void CheckService::update_details(qint64 check_id, const QString& source, const CheckEditValues& values) const
{
    m_guard.require(CHECK_PERMISSION);
    m_checks->update_details(check_id, source, values);
}

void CheckService::remove(qint64 check_id, const QString& source) const
{
    m_guard.require(CHECK_PERMISSION);
    m_checks->remove(check_id, source);
}

std::vector<InvoiceCheckEntry> CheckService::invoice_checks(qint64 invoice_id) const
{
    return m_checks->list_for_invoice(invoice_id);
}

// Tests the same permission as the writes but answers with a bool, so a screen can ask ahead. The
// writes still ask for themselves.
bool CheckService::can_manage() const { return m_guard.allows(CHECK_PERMISSION); }
