#pragma once
// Reading purchase invoice rows with their figures and supplier name, shared
// by the purchase store's reads.

#include "app/domain/records/purchase_records.h"
#include "app/infrastructure/purchases/invoice_figures.h"

#include <SQLiteCpp/Statement.h>

#include <QByteArray>
#include <QHash>
#include <QString>

namespace purchase_rows {

// "SELECT inv.*, co.name AS company_name FROM <figures> inv JOIN companies co ..."
QString invoice_select(const QString& figures = store::invoice_figures_table());

// Where each column of the invoice select stands, found once per statement.
struct InvoiceColumns {
    explicit InvoiceColumns(const SQLite::Statement& st);
    int id, company_id, invoice_number, invoice_date, total_amount, due_days, notes, is_consignment, status, created_at,
        updated_at, company_name, paid_amount, reserved_check_amount, remaining_amount, available_payment_amount;
};

PurchaseInvoice read_invoice(const SQLite::Statement& st, const InvoiceColumns& at);

// Reads many rows of one statement as read_invoice does; texts that repeat
// from row to row (dates, stamps, supplier names, states) share one string
// instead of one allocation each.
class InvoiceListReader {
public:
    explicit InvoiceListReader(const SQLite::Statement& st) : m_at(st) {}
    PurchaseInvoice read(const SQLite::Statement& st);

private:
    struct Last {
        QByteArray bytes;
        QString text;
        bool known = false;
    };
    const QString& text(const SQLite::Statement& st, int column, Last& last);

    InvoiceColumns m_at;
    Last m_date, m_created, m_updated, m_status;
    QHash<qint64, QString> m_companies;  // one name per supplier within a read
};

}  // namespace purchase_rows
