/*
 * Puts the permission check in front of the invoice and payment repositories. Reads go straight to
 * a repository and ask for no right, while each call that writes first passes the guard, so a
 * refused user never reaches the store. Invoices and payments share one right, and new invoices
 * also get two checks of their values here.
 */
#include "app/application/services/invoice_service.h"
#include "app/infrastructure/purchases/purchase_store.h"

#include "app/core/errors.h"
#include "app/infrastructure/repositories/invoice_repository.h"
#include "app/infrastructure/repositories/payment_repository.h"

namespace {
// The one right behind both invoices and payments; can_manage asks for the same one, so what a
// page offers and what the calls accept stay in step.
const QString INVOICE_PERMISSION = QStringLiteral("purchases.manage");
}

InvoiceService::InvoiceService(std::shared_ptr<InvoiceRepository> invoices, std::shared_ptr<PaymentRepository> payments,
                               AccessGuard guard)
    : m_invoices(require_dependency(std::move(invoices))),
      m_payments(require_dependency(std::move(payments))),
      m_guard(std::move(guard))
{
}

std::vector<PurchaseInvoice> InvoiceService::list_invoices(std::optional<qint64> company_id, const QString& search,
                                                           const QString& status) const
{
    return m_invoices->list(company_id, search, status);
}

PurchaseInvoicePage InvoiceService::invoice_page(const PurchaseInvoiceFilter& filter, qint64 offset, qint64 limit) const
{
    return m_invoices->page(filter, offset, limit);
}

std::optional<PurchaseInvoice> InvoiceService::get_invoice(qint64 invoice_id) const
{
    return m_invoices->get(invoice_id);
}

// The right is checked first, then the values, so a user without it gets the permission refusal
// whatever was typed. A total of 0 is refused and 1 passes.
qint64 InvoiceService::register_invoice(const PurchaseInvoiceValues& values) const
{
    m_guard.require(INVOICE_PERMISSION);
    if (values.total_amount <= 0) throw UserError(QStringLiteral("مبلغ فاکتور باید بیشتر از صفر باشد."));
    // Trimming serves this test only: a number of three spaces is refused, but " 12 " goes on to
    // the repository with its spaces.
    if (values.invoice_number.trimmed().isEmpty()) throw UserError(QStringLiteral("شماره فاکتور الزامی است."));
    return m_invoices->create(values);
}

void InvoiceService::update_invoice(qint64 invoice_id, const PurchaseInvoiceValues& values) const
{
    m_guard.require(INVOICE_PERMISSION);
    m_invoices->update(invoice_id, values);
}

void InvoiceService::delete_invoice(qint64 invoice_id) const
{
    m_guard.require(INVOICE_PERMISSION);
    m_invoices->remove(invoice_id);
}

std::vector<InvoicePayment> InvoiceService::list_payments(qint64 invoice_id) const
{
    return m_payments->list_for_invoice(invoice_id);
}

std::optional<InvoicePayment> InvoiceService::get_payment(qint64 payment_id) const
{
    return m_payments->get(payment_id);
}

qint64 InvoiceService::register_payment(const InvoicePaymentValues& values) const
{
    m_guard.require(INVOICE_PERMISSION);
    return m_payments->create(values);
}

void InvoiceService::update_payment(qint64 payment_id, const InvoicePaymentValues& values) const
{
    m_guard.require(INVOICE_PERMISSION);
    m_payments->update(payment_id, values);
}

void InvoiceService::delete_payment(qint64 payment_id) const
{
    m_guard.require(INVOICE_PERMISSION);
    m_payments->remove(payment_id);
}

// Asks without throwing, unlike require, so it suits deciding what to show.
bool InvoiceService::can_manage() const { return m_guard.allows(INVOICE_PERMISSION); }
