#pragma once
// Purchase invoices and their payments in one pharmacy file.
// Each operation is one transaction on the calling thread's connection.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct PurchaseInvoice;
struct PurchaseInvoiceFilter;
struct PurchaseInvoicePage;
struct PurchaseInvoiceValues;
struct InvoicePayment;
struct InvoicePaymentValues;

class PurchaseStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    std::vector<PurchaseInvoice> list_purchase_invoices(std::optional<qint64> company_id = std::nullopt,
                                                        const QString& search = QString(),
                                                        const QString& status = QString()) const;
    // One page of the filtered list (newest first, or the near-due order) with
    // the count and totals of every invoice the filter keeps.
    PurchaseInvoicePage read_purchase_invoice_page(const PurchaseInvoiceFilter& filter, qint64 offset,
                                                   qint64 limit) const;
    std::optional<PurchaseInvoice> get_purchase_invoice(qint64 invoice_id) const;
    qint64 create_purchase_invoice(const PurchaseInvoiceValues& values) const;
    void update_purchase_invoice(qint64 invoice_id, const PurchaseInvoiceValues& values) const;
    void delete_purchase_invoice(qint64 invoice_id) const;
    void set_invoice_consignment(qint64 invoice_id, bool enabled) const;
    // Derives and writes the invoice's status inside the caller's transaction.
    static void _refresh_invoice_status(Connection& c, qint64 invoice_id);
    std::vector<InvoicePayment> list_invoice_payments(qint64 invoice_id) const;
    std::optional<InvoicePayment> get_invoice_payment(qint64 payment_id) const;
    qint64 create_invoice_payment(const InvoicePaymentValues& values) const;
    void update_invoice_payment(qint64 payment_id, const InvoicePaymentValues& values) const;
    void delete_invoice_payment(qint64 payment_id) const;

private:
    struct ListMemo;
    // The whole list of one supplier and status filter with its search texts.
    std::shared_ptr<const ListMemo> listed(Connection& c, const std::optional<qint64>& company_id,
                                           const QString& status) const;
    struct PlainFigures;
    // The count and totals of one supplier and status filter without a search.
    std::shared_ptr<const PlainFigures> plain_figures(Connection& c, const std::optional<qint64>& company_id,
                                                      const QString& status) const;

    mutable std::mutex m_memo_guard;
    mutable std::shared_ptr<const ListMemo> m_memo;
    mutable std::shared_ptr<const PlainFigures> m_plain;
};
