#pragma once
// Rows of issued cheques: single-invoice cheques, cheque plans with their
// cheques and allocations, and the status history of both.

#include <QString>
#include <QtGlobal>

// A cheque written for one purchase invoice (source "legacy").
struct InvoiceCheck {
    qint64 id = 0;
    qint64 invoice_id = 0;
    qint64 account_id = 0;
    QString check_number;
    QString bank_name;
    qint64 amount = 0;
    QString due_date;
    QString status = QStringLiteral("waiting");  // "waiting", "delivered", "cleared", "returned"
    QString delivery_date;
    QString recipient_name;
    QString delivery_notes;
    QString return_date;
    QString return_notes;
    QString created_at;
    QString updated_at;
    QString clearance_date;
    QString clearance_notes;
};

struct CheckPlan {
    qint64 id = 0;
    qint64 company_id = 0;
    qint64 account_id = 0;
    QString bank_name;
    QString notes;
    QString created_at;
    QString updated_at;
};

// A cheque of a cheque plan (source "planned").
struct PlannedCheck {
    qint64 id = 0;
    qint64 plan_id = 0;
    QString check_number;
    qint64 amount = 0;
    QString due_date;
    QString status = QStringLiteral("waiting");
    QString delivery_date;
    QString recipient_name;
    QString delivery_notes;
    QString return_date;
    QString return_notes;
    QString clearance_date;
    QString clearance_notes;
    QString created_at;
    QString updated_at;
};

struct PlannedCheckAllocation {
    qint64 check_id = 0;
    qint64 invoice_id = 0;
    qint64 amount = 0;
};

struct CheckStatusChange {
    qint64 id = 0;
    QString check_source;  // "planned", "legacy"
    qint64 check_id = 0;
    QString old_status;    // empty on the creation event
    QString new_status;
    QString event_date;
    QString notes;
    QString created_at;
};
