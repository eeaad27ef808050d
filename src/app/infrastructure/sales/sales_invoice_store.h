#pragma once
// Standalone sales invoices with their lines and receipts. They stand outside
// the books: no operation here writes a movement, a journal entry or a daily
// sale. The checks that depend on what is stored (the receipts of an update,
// a delete or a new receipt) run inside the operation's own transaction.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct SalesInvoice;
struct SalesInvoiceValues;
struct SalesInvoiceLineValues;
struct SalesInvoiceReceiptValues;

class SalesInvoiceStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    // document_filter: "active" (not cancelled), "draft", "final", "cancelled"; anything else keeps all.
    std::vector<SalesInvoice> list_sales_invoices(const QString& search = QString(),
                                                  const QString& document_filter = QStringLiteral("active")) const;
    std::optional<SalesInvoice> get_sales_invoice(qint64 invoice_id) const;
    QString next_sales_invoice_number(const QString& date_text) const;
    // The values and lines are validated by the caller (validate_sales_invoice).
    qint64 create_sales_invoice(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines) const;
    void update_sales_invoice(qint64 invoice_id, const SalesInvoiceValues& values,
                              const std::vector<SalesInvoiceLineValues>& lines) const;
    void set_sales_invoice_status(qint64 invoice_id, const QString& status) const;
    void delete_sales_invoice(qint64 invoice_id) const;
    qint64 add_sales_invoice_receipt(qint64 invoice_id, const SalesInvoiceReceiptValues& values) const;
    void delete_sales_invoice_receipt(qint64 receipt_id) const;
};
