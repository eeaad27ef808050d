#pragma once
// Rows of daily sales with their card-terminal and insurance parts, and of
// standalone sales invoices with their lines and receipts.

#include "app/domain/stored_words.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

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
    QString status = daily_sale_status::OPEN;  // OPEN, CLOSED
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
    std::optional<QString> destination_account_name;  // lists; none when the account is missing
};

// One card-terminal line of a sale to write.
struct PosLineValues {
    std::optional<qint64> account_id;              // the terminal
    std::optional<qint64> destination_account_id;  // none: the terminal's linked bank
    qint64 amount = 0;
    QString notes;
};

// One insurer's part of a sale to write.
struct InsuranceLineValues {
    QString insurer_name;
    qint64 amount = 0;
    QString due_date;
    QString notes;
};

// One whole-day record or one shift to create or update.
struct DailySaleValues {
    QString sale_date;
    bool is_shift = false;
    QString shift_name;
    QString operator_name;
    QString start_time;
    QString end_time;
    qint64 opening_cash = 0;
    qint64 cash_sales = 0;
    std::optional<qint64> cash_account_id;
    qint64 pos_sales = 0;
    std::optional<qint64> pos_account_id;  // older records: the terminal holding a total without lines
    std::vector<PosLineValues> pos_lines;
    qint64 insurance_sales = 0;
    QString insurance_name;
    QString insurance_due_date;
    std::vector<InsuranceLineValues> insurance_lines;
    qint64 discounts = 0;
    qint64 returns_amount = 0;
    std::optional<qint64> return_account_id;
    qint64 closing_cash = 0;
    QString notes;
    std::optional<QString> attachment_path;  // none: an update keeps the stored path
};

struct InsuranceReceivable {
    qint64 id = 0;
    qint64 daily_sale_id = 0;
    QString insurer_name;
    qint64 amount = 0;
    QString due_date;
    QString status = insurance_status::OPEN;  // OPEN, RECEIVED
    qint64 received_amount = 0;
    QString notes;
    QString created_at;
    QString updated_at;
    // list_insurance_receivables only
    QString sale_date;
    qint64 remaining_amount = 0;
};

struct InsuranceReceipt {
    qint64 id = 0;
    qint64 receivable_id = 0;
    qint64 amount = 0;
    QString receipt_date;
    qint64 account_id = 0;
    QString notes;
    QString created_at;
    QString account_name;
};

struct InsuranceReceiptValues {
    qint64 amount = 0;
    QString receipt_date;
    std::optional<qint64> account_id;
    QString notes;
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
    qint64 total = 0;  // the line total, derived
};

struct SalesInvoiceReceipt {
    qint64 id = 0;
    qint64 invoice_id = 0;
    QString receipt_date;
    qint64 amount = 0;
    QString method = sales_receipt_method::OTHER;
    QString reference;
    QString description;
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
    QString document_status = sales_document_status::FINAL;
    QString created_at;
    QString updated_at;
    // derived on every read, never stored
    qint64 subtotal = 0;
    qint64 total_amount = 0;
    qint64 received_amount = 0;
    qint64 remaining_amount = 0;
    QString payment_status;  // one of sales_invoice_payment_status
    // get only
    std::vector<SalesInvoiceLine> items;
    std::vector<SalesInvoiceReceipt> receipts;
};

struct SalesInvoiceValues {
    QString invoice_number;
    QString customer_name;
    QString customer_phone;
    QString customer_national_id;
    QString customer_address;
    QString invoice_date;
    QString due_date;
    qint64 discount_amount = 0;
    QString notes;
    QString document_status = QStringLiteral("final");
};

struct SalesInvoiceLineValues {
    QString description;
    double quantity = 0.0;
    qint64 unit_price = 0;
    QString unit = QStringLiteral("عدد");
    qint64 discount_amount = 0;
};

struct SalesInvoiceReceiptValues {
    qint64 amount = 0;
    QString receipt_date;
    QString method = sales_receipt_method::OTHER;
    QString reference;
    QString description;
};

