/*
 * Handles the payments made on purchase invoices, reached singly by payment id or together by
 * invoice.
 */
#pragma once
// Persistence boundary of invoice payments: forwards to the pharmacy store.

#include "app/domain/records/purchase_records.h"

#include <memory>
#include <optional>
#include <vector>

class Database;

class PaymentRepository {
public:
    explicit PaymentRepository(std::shared_ptr<Database> database);

    // Valid only as long as this repository; copy the pointer to keep the database.
    const std::shared_ptr<Database>& database() const { return m_database; }

    qint64 create(const InvoicePaymentValues& values) const;
    void update(qint64 payment_id, const InvoicePaymentValues& values) const;
    void remove(qint64 payment_id) const;
    std::vector<InvoicePayment> list_for_invoice(qint64 invoice_id) const;
    std::optional<InvoicePayment> get(qint64 payment_id) const;

private:
    std::shared_ptr<Database> m_database;
};
