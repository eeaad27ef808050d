/*
 * Declares the service that stands between the pages and the invoice repository. A change passes
 * the access guard first and then reaches the repository, while a read goes to it directly. Both
 * collaborators are handed in at construction and kept for the service's lifetime.
 */
#pragma once
// Standalone sales invoices for the pages: validation before every write, the
// figures and payment status of each read; changes need "sales_invoices.manage".

#include "app/application/services/access_guard.h"
#include "app/domain/records/sales_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class SalesInvoiceRepository;

// Holds no invoice data itself, which is why even the writing methods are const: they change the
// store behind the pointer, not the service.
class SalesInvoiceService {
public:
    SalesInvoiceService(std::shared_ptr<SalesInvoiceRepository> repository, AccessGuard guard);

    const std::shared_ptr<SalesInvoiceRepository>& repository() const { return m_repository; }

    // payment_filter: a payment status, or "all".
    std::vector<SalesInvoice> list(const QString& search = QString(),
                                   const QString& document_filter = QStringLiteral("active"),
                                   const QString& payment_filter = QStringLiteral("all")) const;
    // An empty optional is passed on as the repository gave it, so callers test it before use.
    std::optional<SalesInvoice> get(qint64 invoice_id) const;
    QString next_number(const QString& date_text) const;
    qint64 create(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines) const;
    void update(qint64 invoice_id, const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines) const;
    void cancel(qint64 invoice_id) const;
    void delete_invoice(qint64 invoice_id) const;
    qint64 add_receipt(qint64 invoice_id, const SalesInvoiceReceiptValues& values) const;
    void delete_receipt(qint64 receipt_id) const;

    // Works on lines not yet saved; leaving the discount out counts it as 0.
    static qint64 calculate_total(const std::vector<SalesInvoiceLineValues>& lines, qint64 invoice_discount = 0);
    // Against today's Jalali date.
    static QString payment_status(const SalesInvoice& invoice);

private:
    // Goes through require_dependency in the constructor; the methods use it without a null test
    // of their own.
    std::shared_ptr<SalesInvoiceRepository> m_repository;
    AccessGuard m_guard;
};
