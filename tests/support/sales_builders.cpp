/*
 * Opens a new pharmacy file with a small set of accounts and builds the sales and invoice values
 * to put into it. Unlike plain inserts, accounts, invoices and period closing go through the
 * application's own stores, so their rules apply. The value builders fill in the named fields and
 * leave the rest at the record's defaults. Two helpers deal with the file on disk and write the
 * log back first, so that the main file holds the data.
 */
#include "support/sales_builders.h"

#include "app/domain/records/account_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/ledger/ledger_store.h"
#include "app/infrastructure/sales/sales_invoice_store.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/account_builders.h"
#include "support/store_rows.h"

#include <QFile>

SalesBooks make_sales_books(const QString& name)
{
    SalesBooks b;
    b.db = open_pharmacy_file(fresh_store_path(name));
    b.cash = b.db->accounts().create_account(cash_account(QStringLiteral("صندوق")));
    b.bank_a = b.db->accounts().create_account(bank_account(QStringLiteral("بانک ملت")));
    b.bank_b = b.db->accounts().create_account(bank_account(QStringLiteral("بانک ملی")));
    // The banks must exist by now, because each terminal is created with the id of its bank.
    b.terminal_a = b.db->accounts().create_account(pos_account(QStringLiteral("کارتخوان ۱"), b.bank_a));
    b.terminal_b = b.db->accounts().create_account(pos_account(QStringLiteral("کارتخوان ۲"), b.bank_b));
    return b;
}

// The amount and the account are passed on independently: 500 without an account gives a record
// with cash but no cash account.
DailySaleValues whole_day(const QString& date, qint64 cash, std::optional<qint64> cash_account)
{
    return {.sale_date = date, .cash_sales = cash, .cash_account_id = cash_account};
}

DailySaleValues shift_of(const QString& date, const QString& name)
{
    return {.sale_date = date, .is_shift = true, .shift_name = name};
}

// The amount comes before the destination here but after it in the record.
PosLineValues pos_line(std::optional<qint64> terminal, qint64 amount, std::optional<qint64> destination)
{
    return {.account_id = terminal, .destination_account_id = destination, .amount = amount};
}

InsuranceLineValues insurance_line(const QString& insurer, qint64 amount, const QString& due_date)
{
    return {.insurer_name = insurer, .amount = amount, .due_date = due_date};
}

SalesInvoiceValues invoice_values(const QString& number, const QString& date)
{
    return {.invoice_number = number, .customer_name = QStringLiteral("مریم احمدی"), .invoice_date = date};
}

SalesInvoiceLineValues invoice_line(double quantity, qint64 unit_price, qint64 discount)
{
    return {.description = QStringLiteral("قرص"), .quantity = quantity, .unit_price = unit_price,
            .discount_amount = discount};
}

void add_invoices_to_a_far_page(const Database& db)
{
    for (int i = 0; i < 300; ++i) {
        SalesInvoiceValues v = invoice_values(QStringLiteral("SF-%1").arg(i));
        // The repeat covers the whole text, so invoice 5 gets "note-5" eight times (48
        // characters), and the last one gets "LAST-ONE-299" eight times.
        v.notes = QStringLiteral("%1-%2").arg(i == 299 ? QStringLiteral("LAST-ONE") : QStringLiteral("note")).arg(i).repeated(8);
        db.sales_invoices().create_sales_invoice(v, {invoice_line(1, 1'000)});
    }
    db.checkpoint_log();
}

QByteArray file_bytes(const Database& db)
{
    // Recent commits may still be in the log alone; without this step the bytes could miss them.
    db.checkpoint_log();
    QFile file(db.path());
    // An empty result means that the file could not be opened, so a search for absent text should
    // first check that there are bytes.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void close_period(const Database& db, const QString& start, const QString& end)
{
    db.ledger().close_period(QStringLiteral("دوره"), start, end, QStringLiteral("بستن دوره"));
}

bool ledger_ok(const Database& db) { return db.ledger().integrity_report().ok; }
