/*
 * Puts a rights check in front of each change to a sales invoice or its receipts, and a validation
 * in front of create and update, then hands the work to the repository. Reads pass through without
 * asking for a right. The payment filter is the one part of a search done here, in memory. The
 * total and the payment status are static and come from the domain rules, so they need no service
 * object.
 */
#include "app/application/services/sales_invoice_service.h"

#include "app/core/local_dates.h"
#include "app/domain/sales_invoice_rules.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/repositories/sales_invoice_repository.h"

namespace {
const QString SALES_INVOICE_MANAGE = QStringLiteral("sales_invoices.manage");
}

SalesInvoiceService::SalesInvoiceService(std::shared_ptr<SalesInvoiceRepository> repository, AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))), m_guard(std::move(guard))
{
}

std::vector<SalesInvoice> SalesInvoiceService::list(const QString& search, const QString& document_filter,
                                                    const QString& payment_filter) const
{
    // The repository narrows by search text and document state only; the payment filter then works
    // on the rows already loaded.
    std::vector<SalesInvoice> rows = m_repository->list(search, document_filter);
    if (payment_filter == QStringLiteral("all")) return rows;
    // An exact text match: an empty or unknown filter does not mean "all", it keeps just the rows
    // whose status equals that text.
    std::erase_if(rows, [&](const SalesInvoice& invoice) { return invoice.payment_status != payment_filter; });
    return rows;
}

std::optional<SalesInvoice> SalesInvoiceService::get(qint64 invoice_id) const { return m_repository->get(invoice_id); }

QString SalesInvoiceService::next_number(const QString& date_text) const { return m_repository->next_number(date_text); }

qint64 SalesInvoiceService::create(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines) const
{
    // The right comes before validation, so a user without it is refused before the values are
    // looked at. Nothing is returned to test, so a refusal has to leave by exception to stop the
    // write.
    m_guard.require(SALES_INVOICE_MANAGE);
    validate_sales_invoice(values, lines);
    return m_repository->create(values, lines);
}

void SalesInvoiceService::update(qint64 invoice_id, const SalesInvoiceValues& values,
                                 const std::vector<SalesInvoiceLineValues>& lines) const
{
    m_guard.require(SALES_INVOICE_MANAGE);
    validate_sales_invoice(values, lines);
    m_repository->update(invoice_id, values, lines);
}

void SalesInvoiceService::cancel(qint64 invoice_id) const
{
    m_guard.require(SALES_INVOICE_MANAGE);
    m_repository->set_status(invoice_id, sales_document_status::CANCELLED);
}

void SalesInvoiceService::delete_invoice(qint64 invoice_id) const
{
    m_guard.require(SALES_INVOICE_MANAGE);
    m_repository->delete_invoice(invoice_id);
}

qint64 SalesInvoiceService::add_receipt(qint64 invoice_id, const SalesInvoiceReceiptValues& values) const
{
    m_guard.require(SALES_INVOICE_MANAGE);
    return m_repository->add_receipt(invoice_id, values);
}

void SalesInvoiceService::delete_receipt(qint64 receipt_id) const
{
    m_guard.require(SALES_INVOICE_MANAGE);
    m_repository->delete_receipt(receipt_id);
}

qint64 SalesInvoiceService::calculate_total(const std::vector<SalesInvoiceLineValues>& lines, qint64 invoice_discount)
{
    return calculate_sales_invoice_total(lines, invoice_discount);
}

QString SalesInvoiceService::payment_status(const SalesInvoice& invoice)
{
    // Today's key is read at each call, so a status kept on screen past midnight may need asking
    // for again.
    return sales_payment_status(invoice, today_local_key());
}
