#pragma once
// Rows of daily sales with their card-terminal and insurance parts, and of
// standalone sales invoices with their lines and receipts.

#include <QString>
#include <QtGlobal>

#include <optional>

struct DailySale {
    qint64 id = 0;
    QString sale_date;
    bool is_shift = false;
    QString shift_name;
    QString operator_name;
    QString start_time;
    QString end_time;
    qint64 opening_cash = 0;
    qint64 cash_sales = 0;
    qint64 pos_sales = 0;
    qint64 insurance_sales = 0;
    qint64 discounts = 0;
    qint64 returns_amount = 0;
    qint64 closing_cash = 0;
    std::optional<qint64> cash_account_id;
    std::optional<qint64> pos_account_id;
    std::optional<qint64> return_account_id;
    QString insurance_name;
    QString insurance_due_date;
    QString notes;
    QString attachment_path;
    QString status = QStringLiteral("open");  // "open", "closed"
    QString created_at;
    QString updated_at;
};

struct DailySalePosLine {
    qint64 id = 0;
    qint64 daily_sale_id = 0;
    qint64 account_id = 0;  // the card terminal
    std::optional<qint64> destination_account_id;
    qint64 amount = 0;
    QString notes;
};

struct InsuranceReceivable {
    qint64 id = 0;
    qint64 daily_sale_id = 0;
    QString insurer_name;
    qint64 amount = 0;
    QString due_date;
    QString status = QStringLiteral("open");  // "open", "received"
    qint64 received_amount = 0;
    QString notes;
    QString created_at;
    QString updated_at;
};

struct InsuranceReceipt {
    qint64 id = 0;
    qint64 receivable_id = 0;
    qint64 amount = 0;
    QString receipt_date;
    qint64 account_id = 0;
    QString notes;
    QString created_at;
};

struct SalesInvoice {
    qint64 id = 0;
    QString invoice_number;
    QString customer_name;
    QString customer_phone;
    QString customer_national_id;
    QString customer_address;
    QString invoice_date;
    QString due_date;
    qint64 discount_amount = 0;
    QString notes;
    QString document_status = QStringLiteral("final");  // "draft", "final", "cancelled"
    QString created_at;
    QString updated_at;
};

struct SalesInvoiceLine {
    qint64 id = 0;
    qint64 invoice_id = 0;
    QString description;
    double quantity = 0.0;
    QString unit = QStringLiteral("عدد");
    qint64 unit_price = 0;
    qint64 discount_amount = 0;
    qint64 sort_order = 0;
};

struct SalesInvoiceReceipt {
    qint64 id = 0;
    qint64 invoice_id = 0;
    QString receipt_date;
    qint64 amount = 0;
    QString method = QStringLiteral("other");  // "cash", "card", "bank", "check", "other"
    QString reference;
    QString description;
    QString created_at;
};
