#pragma once
// Rows of purchase invoices and the payments made on them.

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
    QString status = QStringLiteral("unpaid");  // "unpaid", "partial", "consignment", "check", "settled"
    QString created_at;
    QString updated_at;
};

struct InvoicePayment {
    qint64 id = 0;
    qint64 invoice_id = 0;
    std::optional<qint64> account_id;
    QString payment_method;  // "cash", "bank_transfer", "other"
    qint64 amount = 0;
    double discount_percent = 0.0;
    qint64 discount_amount = 0;
    QString payment_date;
    QString notes;
    QString created_at;
    QString updated_at;
};
