#pragma once
// Builders for the sales areas: a pharmacy file with the ledger set up, a cash
// box, two banks and two terminals, and value records of sales and invoices.

#include "app/domain/records/sales_records.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class Database;

struct SalesBooks {
    std::shared_ptr<Database> db;
    qint64 cash = 0;        // "صندوق", opening 0
    qint64 bank_a = 0;      // "بانک ملت"
    qint64 bank_b = 0;      // "بانک ملی"
    qint64 terminal_a = 0;  // linked to bank_a
    qint64 terminal_b = 0;  // linked to bank_b
};

// A fresh file opened as the composition root opens it.
SalesBooks make_sales_books(const QString& name);

// A whole-day record of `cash` rials into the cash box of the books (none when 0).
DailySaleValues whole_day(const QString& date, qint64 cash = 0, std::optional<qint64> cash_account = std::nullopt);
DailySaleValues shift_of(const QString& date, const QString& name);
PosLineValues pos_line(std::optional<qint64> terminal, qint64 amount,
                       std::optional<qint64> destination = std::nullopt);
InsuranceLineValues insurance_line(const QString& insurer, qint64 amount, const QString& due_date);

SalesInvoiceValues invoice_values(const QString& number, const QString& date = QStringLiteral("1403/05/07"));
SalesInvoiceLineValues invoice_line(double quantity, qint64 unit_price, qint64 discount = 0);

// Enough invoices with long notes for several pages, the last one's notes
// holding "LAST-ONE" on a leaf page far from the root; the log is written into
// the main file after.
void add_invoices_to_a_far_page(const Database& db);

// The main file's bytes after the log was written into it.
QByteArray file_bytes(const Database& db);
// Closes the financial period from start to end (local date texts).
void close_period(const Database& db, const QString& start, const QString& end);
// The ledger's integrity report says ok.
bool ledger_ok(const Database& db);
