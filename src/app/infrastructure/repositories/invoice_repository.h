/*
 * Offers purchase invoices to callers by id, as a filtered list or page by page, with the database
 * type only forward-declared.
 */
#pragma once
// Persistence boundary of purchase invoices: forwards to the pharmacy store.

#include "app/domain/records/check_records.h"
#include "app/domain/records/purchase_invoice_page.h"
#include "app/domain/records/purchase_records.h"

#include <memory>
#include <optional>
#include <vector>

class Database;

class InvoiceRepository {
public:
    explicit InvoiceRepository(std::shared_ptr<Database> database);

    // Returns a reference to the member, so it must not outlive the repository; a copied pointer
    // may.
    const std::shared_ptr<Database>& database() const { return m_database; }

    // The defaults stand only in this declaration; repeating them in the definition would not
    // compile.
    std::vector<PurchaseInvoice> list(std::optional<qint64> company_id = std::nullopt,
                                      const QString& search = QString(), const QString& status = QString()) const;
    PurchaseInvoicePage page(const PurchaseInvoiceFilter& filter, qint64 offset, qint64 limit) const;
    std::optional<PurchaseInvoice> get(qint64 invoice_id) const;
    qint64 create(const PurchaseInvoiceValues& values) const;
    void update(qint64 invoice_id, const PurchaseInvoiceValues& values) const;
    void remove(qint64 invoice_id) const;
    std::vector<CheckEligibleInvoice> eligible_for_checks(qint64 company_id, const QString& search = QString()) const;

private:
    std::shared_ptr<Database> m_database;
};
