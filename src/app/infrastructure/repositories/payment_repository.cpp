/*
 * Forwards invoice payments to the purchases store, the same one that keeps the invoices, with a
 * single store call for each method.
 */
#include "app/infrastructure/repositories/payment_repository.h"
#include "app/infrastructure/purchases/purchase_store.h"

PaymentRepository::PaymentRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

qint64 PaymentRepository::create(const InvoicePaymentValues& values) const
{
    return m_database->purchases().create_invoice_payment(values);
}

// Takes the payment's own id, as get and remove do; only list_for_invoice takes an invoice id.
void PaymentRepository::update(qint64 payment_id, const InvoicePaymentValues& values) const
{
    m_database->purchases().update_invoice_payment(payment_id, values);
}

void PaymentRepository::remove(qint64 payment_id) const { m_database->purchases().delete_invoice_payment(payment_id); }

std::vector<InvoicePayment> PaymentRepository::list_for_invoice(qint64 invoice_id) const
{
    return m_database->purchases().list_invoice_payments(invoice_id);
}

std::optional<InvoicePayment> PaymentRepository::get(qint64 payment_id) const
{
    return m_database->purchases().get_invoice_payment(payment_id);
}
