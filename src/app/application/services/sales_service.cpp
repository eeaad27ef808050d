/*
 * Forwards daily sales and insurance collection to the sales repository, adding one thing: each
 * method that changes data first requires the same right. Lists, pages and receipts are read
 * without it. Values and ids go on as given, and results and new ids come back unaltered, so the
 * rules on the figures themselves lie below this layer.
 */
#include "app/application/services/sales_service.h"

#include "app/infrastructure/repositories/sales_repository.h"

namespace {
// One key serves the writes and can_manage, so what a page offers and what a write accepts cannot
// drift apart.
const QString SALES_MANAGE = QStringLiteral("sales.manage");
}

SalesService::SalesService(std::shared_ptr<SalesRepository> repository, AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))), m_guard(std::move(guard))
{
}

std::vector<DailySale> SalesService::list(const QString& search) const { return m_repository->list(search); }

DailySalePage SalesService::page(const DailySaleListFilter& filter, qint64 offset, qint64 limit) const
{
    return m_repository->page(filter, offset, limit);
}

std::vector<DailySalePosLine> SalesService::list_pos_lines(qint64 sale_id) const
{
    return m_repository->list_pos_lines(sale_id);
}

std::vector<InsuranceReceivable> SalesService::list_insurance_lines(qint64 sale_id) const
{
    return m_repository->list_insurance_lines(sale_id);
}

std::vector<InsuranceReceivable> SalesService::list_receivables(const QString& search, const QString& status) const
{
    return m_repository->list_receivables(search, status);
}

qint64 SalesService::receive_insurance(qint64 receivable_id, const InsuranceReceiptValues& values) const
{
    // Collecting insurance money needs the same right as editing a sale; there is no separate
    // right for it.
    m_guard.require(SALES_MANAGE);
    return m_repository->receive_insurance(receivable_id, values);
}

std::vector<InsuranceReceipt> SalesService::list_insurance_receipts(qint64 receivable_id) const
{
    return m_repository->list_insurance_receipts(receivable_id);
}

void SalesService::delete_insurance_receipt(qint64 receipt_id) const
{
    m_guard.require(SALES_MANAGE);
    m_repository->delete_insurance_receipt(receipt_id);
}

qint64 SalesService::create(const DailySaleValues& values) const
{
    m_guard.require(SALES_MANAGE);
    return m_repository->create(values);
}

std::vector<qint64> SalesService::create_many(const std::vector<DailySaleValues>& items) const
{
    m_guard.require(SALES_MANAGE);
    // The right is checked once for the whole batch, even an empty one, and the items go down in a
    // single call. Looping over create instead would split the batch into separate repository
    // calls.
    return m_repository->create_many(items);
}

void SalesService::update(qint64 sale_id, const DailySaleValues& values) const
{
    m_guard.require(SALES_MANAGE);
    m_repository->update(sale_id, values);
}

void SalesService::delete_sale(qint64 sale_id) const
{
    m_guard.require(SALES_MANAGE);
    m_repository->delete_sale(sale_id);
}

// Asks without refusing, so a page can call it just to decide what to show. The writes still check
// for themselves.
bool SalesService::can_manage() const { return m_guard.allows(SALES_MANAGE); }
