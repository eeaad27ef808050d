#pragma once
// Pure rules of purchase invoices, payments and issued cheques.

#include <QString>
#include <QtGlobal>

// How an entered payment splits into the money that leaves the account, the
// discount granted and the share of the invoice it settles.
struct PaymentSplit {
    qint64 cash = 0;
    qint64 discount = 0;
    qint64 settled = 0;
};

// settlement_total: the entered amount is the settled share, discount included;
// otherwise it is the money paid. The discount is rounded half to even.
PaymentSplit split_invoice_payment(qint64 amount, double discount_percent, bool settlement_total);

// The purchase_status word of the invoice's figures; the first matching rule wins.
QString derive_invoice_status(qint64 total_amount, qint64 paid_amount, qint64 open_check_count, bool is_consignment);

// Whether a text is a check_status word (stored_words.h), and an open one.
bool is_check_status(const QString& status);
bool is_open_check_status(const QString& status);

// Throws UserError unless the cheque may move from old_status to new_status.
void validate_check_transition(const QString& old_status, const QString& new_status);
