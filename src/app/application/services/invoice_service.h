#pragma once
// Use cases of purchase invoices and their payments; the rules live in the store.

#include "app/application/services/access_guard.h"
#include "app/domain/records/check_records.h"
#include "app/domain/records/purchase_invoice_page.h"
#include "app/domain/records/purchase_records.h"

#include <memory>
#include <optional>
#include <vector>

class InvoiceRepository;
class PaymentRepository;

class InvoiceService {
public:
    // Without a payment repository one is built over the invoice repository's store.
    explicit InvoiceService(std::shared_ptr<InvoiceRepository> invoices,
                            std::shared_ptr<PaymentRepository> payments, AccessGuard guard);

    const std::shared_ptr<InvoiceRepository>& invoices() const { return m_invoices; }
    const std::shared_ptr<PaymentRepository>& payments() const { return m_payments; }

    std::vector<PurchaseInvoice> list_invoices(std::optional<qint64> company_id = std::nullopt,
                                               const QString& search = QString(),
                                               const QString& status = QString()) const;
    // One page of the purchase list, with the count and totals of every invoice the filter keeps.
    PurchaseInvoicePage invoice_page(const PurchaseInvoiceFilter& filter, qint64 offset, qint64 limit) const;
    std::optional<PurchaseInvoice> get_invoice(qint64 invoice_id) const;
    qint64 register_invoice(const PurchaseInvoiceValues& values) const;
    void update_invoice(qint64 invoice_id, const PurchaseInvoiceValues& values) const;
    void delete_invoice(qint64 invoice_id) const;
    std::vector<InvoicePayment> list_payments(qint64 invoice_id) const;
    std::optional<InvoicePayment> get_payment(qint64 payment_id) const;
    qint64 register_payment(const InvoicePaymentValues& values) const;
    void update_payment(qint64 payment_id, const InvoicePaymentValues& values) const;
    void delete_payment(qint64 payment_id) const;
    // Whether the signed-in user may register, pay, edit and delete invoices.
    bool can_manage() const;

private:
    std::shared_ptr<InvoiceRepository> m_invoices;
    std::shared_ptr<PaymentRepository> m_payments;
    AccessGuard m_guard;
};
