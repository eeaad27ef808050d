/*
 * Hands each sales-invoice call to the invoice store of the shared Database under that store's
 * longer method names. Nothing is checked, cached or caught here, so a refusal thrown by the store
 * reaches the caller unaltered, and a new rule belongs in the store.
 */
#include "app/infrastructure/repositories/sales_invoice_repository.h"

#include "app/infrastructure/sales/sales_invoice_store.h"
#include "app/infrastructure/sqlite_database.h"

SalesInvoiceRepository::SalesInvoiceRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

std::vector<SalesInvoice> SalesInvoiceRepository::list(const QString& search, const QString& document_filter) const
{
    return m_database->sales_invoices().list_sales_invoices(search, document_filter);
}

std::optional<SalesInvoice> SalesInvoiceRepository::get(qint64 invoice_id) const
{
    return m_database->sales_invoices().get_sales_invoice(invoice_id);
}

QString SalesInvoiceRepository::next_number(const QString& date_text) const
{
    return m_database->sales_invoices().next_sales_invoice_number(date_text);
}

qint64 SalesInvoiceRepository::create(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines) const
{
    // Header values and lines travel in one call, so the store has the whole invoice at hand when
    // it writes.
    return m_database->sales_invoices().create_sales_invoice(values, lines);
}

void SalesInvoiceRepository::update(qint64 invoice_id, const SalesInvoiceValues& values,
                                    const std::vector<SalesInvoiceLineValues>& lines) const
{
    // The invoice id stays a separate argument, because the values record is the same type that
    // create takes before an id exists.
    m_database->sales_invoices().update_sales_invoice(invoice_id, values, lines);
}

void SalesInvoiceRepository::set_status(qint64 invoice_id, const QString& status) const
{
    m_database->sales_invoices().set_sales_invoice_status(invoice_id, status);
}

void SalesInvoiceRepository::delete_invoice(qint64 invoice_id) const
{
    m_database->sales_invoices().delete_sales_invoice(invoice_id);
}

qint64 SalesInvoiceRepository::add_receipt(qint64 invoice_id, const SalesInvoiceReceiptValues& values) const
{
    return m_database->sales_invoices().add_sales_invoice_receipt(invoice_id, values);
}

void SalesInvoiceRepository::delete_receipt(qint64 receipt_id) const
{
    // The receipt id alone is passed, so the caller need not know the invoice it belongs to.
    m_database->sales_invoices().delete_sales_invoice_receipt(receipt_id);
}
