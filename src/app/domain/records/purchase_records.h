#pragma once
// Rows of purchase invoices and the payments made on them.

#include "app/domain/stored_words.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct PurchaseInvoice {
    qint64 id = 0;
    qint64 company_id = 0;
    QString invoice_number;
    QString invoice_date;
    qint64 total_amount = 0;
    qint64 due_days = 0;  // 0: no due date
    QString notes;
    bool is_consignment = false;
    QString status = purchase_status::UNPAID;  // a purchase_status word
    QString created_at;
    QString updated_at;
    // Read with the invoice, never stored.
    QString company_name;
    qint64 paid_amount = 0;
    qint64 reserved_check_amount = 0;
    qint64 remaining_amount = 0;
    qint64 available_payment_amount = 0;
    // Filled by the invoice list only.
    QString due_date;
    std::optional<qint64> days_until_due;
};

struct PurchaseInvoiceValues {
    qint64 company_id = 0;
    QString invoice_number;
    QString invoice_date;
    qint64 total_amount = 0;
    qint64 due_days = 0;
    QString notes;
};

struct InvoicePayment {
    qint64 id = 0;
    qint64 invoice_id = 0;
    std::optional<qint64> account_id;
    QString payment_method;  // one of invoice_payment_method
    qint64 amount = 0;
    double discount_percent = 0.0;
    qint64 discount_amount = 0;
    QString payment_date;
    QString notes;
    QString created_at;
    QString updated_at;
    std::optional<QString> account_name;  // lists only
};

struct InvoicePaymentValues {
    qint64 invoice_id = 0;
    qint64 account_id = 0;
    QString payment_method;
    qint64 amount = 0;
    double discount_percent = 0;
    QString payment_date;
    QString notes;
    bool amount_is_settlement_total = false;
};
