/*
 * Sends purchase invoice calls to the purchases store and the search for invoices that a check can
 * cover to the checks store. Both stores come from the same shared Database, and each method is a
 * single call whose result or exception goes straight back.
 */
#include "app/infrastructure/repositories/invoice_repository.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/checks/check_store.h"

InvoiceRepository::InvoiceRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

// A company_id of nullopt means that none was given, whereas 0 would be sent on as an id.
std::vector<PurchaseInvoice> InvoiceRepository::list(std::optional<qint64> company_id, const QString& search,
                                                     const QString& status) const
{
    return m_database->purchases().list_purchase_invoices(company_id, search, status);
}

PurchaseInvoicePage InvoiceRepository::page(const PurchaseInvoiceFilter& filter, qint64 offset, qint64 limit) const
{
    return m_database->purchases().read_purchase_invoice_page(filter, offset, limit);
}

std::optional<PurchaseInvoice> InvoiceRepository::get(qint64 invoice_id) const
{
    return m_database->purchases().get_purchase_invoice(invoice_id);
}

qint64 InvoiceRepository::create(const PurchaseInvoiceValues& values) const
{
    return m_database->purchases().create_purchase_invoice(values);
}

void InvoiceRepository::update(qint64 invoice_id, const PurchaseInvoiceValues& values) const
{
    m_database->purchases().update_purchase_invoice(invoice_id, values);
}

void InvoiceRepository::remove(qint64 invoice_id) const { m_database->purchases().delete_purchase_invoice(invoice_id); }

// The company is required here, unlike in list, and this is the one method that does not use the
// purchases store.
std::vector<CheckEligibleInvoice> InvoiceRepository::eligible_for_checks(qint64 company_id, const QString& search) const
{
    return m_database->checks().list_check_eligible_invoices(company_id, search);
}
