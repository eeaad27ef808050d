/*
 * Carries daily-sale and insurance calls over to the sales store of the shared Database, one store
 * call for each. No result is reshaped and no exception is caught, so validation, transactions and
 * messages are decided below this layer. Control comes back with whatever the store returned.
 */
#include "app/infrastructure/repositories/sales_repository.h"

#include "app/infrastructure/sales/sales_store.h"
#include "app/infrastructure/sqlite_database.h"

SalesRepository::SalesRepository(std::shared_ptr<Database> database) : m_database(require_store(std::move(database))) {}

std::vector<DailySale> SalesRepository::list(const QString& search) const
{
    return m_database->sales().list_daily_sales(search);
}

DailySalePage SalesRepository::page(const DailySaleListFilter& filter, qint64 offset, qint64 limit) const
{
    // Filter, offset and limit go down together, so the cut into pages is left to the store and no
    // full list is built here.
    return m_database->sales().read_daily_sale_page(filter, offset, limit);
}

std::vector<DailySalePosLine> SalesRepository::list_pos_lines(qint64 sale_id) const
{
    return m_database->sales().list_daily_sale_pos_lines(sale_id);
}

std::vector<InsuranceReceivable> SalesRepository::list_insurance_lines(qint64 sale_id) const
{
    return m_database->sales().list_daily_sale_insurance_lines(sale_id);
}

std::vector<InsuranceReceivable> SalesRepository::list_receivables(const QString& search, const QString& status) const
{
    return m_database->sales().list_insurance_receivables(search, status);
}

qint64 SalesRepository::receive_insurance(qint64 receivable_id, const InsuranceReceiptValues& values) const
{
    // The first id names the receivable; the returned id is the one to keep apart from it, as
    // delete_insurance_receipt takes a receipt id.
    return m_database->sales().receive_insurance(receivable_id, values);
}

std::vector<InsuranceReceipt> SalesRepository::list_insurance_receipts(qint64 receivable_id) const
{
    return m_database->sales().list_insurance_receipts(receivable_id);
}

void SalesRepository::delete_insurance_receipt(qint64 receipt_id) const
{
    m_database->sales().delete_insurance_receipt(receipt_id);
}

qint64 SalesRepository::create(const DailySaleValues& values) const { return m_database->sales().create_daily_sale(values); }

std::vector<qint64> SalesRepository::create_many(const std::vector<DailySaleValues>& items) const
{
    // The whole batch goes down in one call instead of a loop over create, which leaves the store
    // free to treat it as one unit.
    return m_database->sales().create_daily_sales(items);
}

void SalesRepository::update(qint64 sale_id, const DailySaleValues& values) const
{
    m_database->sales().update_daily_sale(sale_id, values);
}

void SalesRepository::delete_sale(qint64 sale_id) const { m_database->sales().delete_daily_sale(sale_id); }
