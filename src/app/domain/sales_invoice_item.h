#pragma once
// One line of a standalone sales invoice.

#include <QString>
#include <QtGlobal>

struct SalesInvoiceItem {
    QString description;
    double quantity = 0.0;
    QString unit;
    qint64 unit_price = 0;
    qint64 discount_amount = 0;

    // quantity x unit price rounded half to even, less the discount, never below 0;
    // a product beyond 64 bits is refused (sales_line_gross).
    qint64 total() const;
};
