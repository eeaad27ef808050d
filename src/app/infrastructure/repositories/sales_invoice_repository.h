/*
 * Gives callers one object for reading, numbering and changing sales invoices and their receipts.
 * It holds nothing but a shared pointer to the Database, so copies of it work on the same store
 * and keep that Database alive.
 */
#pragma once
// Standalone sales invoices of one pharmacy store; every call goes to its
// sales-invoice area, which writes only the three invoice tables.

#include "app/domain/records/sales_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// A forward declaration is enough, as the header only names the type inside shared_ptr.
class Database;

class SalesInvoiceRepository {
public:
    explicit SalesInvoiceRepository(std::shared_ptr<Database> database);

    const std::shared_ptr<Database>& database() const { return m_database; }

    // Called without arguments, this passes an empty search and the filter "active".
    std::vector<SalesInvoice> list(const QString& search = QString(),
                                   const QString& document_filter = QStringLiteral("active")) const;
    std::optional<SalesInvoice> get(qint64 invoice_id) const;
    QString next_number(const QString& date_text) const;
    qint64 create(const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines) const;
    void update(qint64 invoice_id, const SalesInvoiceValues& values, const std::vector<SalesInvoiceLineValues>& lines) const;
    void set_status(qint64 invoice_id, const QString& status) const;
    void delete_invoice(qint64 invoice_id) const;
    qint64 add_receipt(qint64 invoice_id, const SalesInvoiceReceiptValues& values) const;
    void delete_receipt(qint64 receipt_id) const;

private:
    std::shared_ptr<Database> m_database;
};
