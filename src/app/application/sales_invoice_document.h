#pragma once
// The printed form of one sales invoice: a right-to-left HTML page in which
// every stored text is escaped, and the file name proposed for its PDF.

#include "app/domain/records/sales_records.h"

#include <QString>

// The method's label ("نقدی", ...), or the stored value when it has none.
QString receipt_method_label(const QString& method);

QString build_sales_invoice_html(const SalesInvoice& invoice);

// "فاکتور-{number}.pdf" with path separators and characters file systems
// refuse replaced by "-".
QString sales_invoice_pdf_name(const QString& invoice_number);
