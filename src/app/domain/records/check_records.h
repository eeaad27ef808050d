#pragma once
// Rows of issued cheques: single-invoice cheques, cheque plans with their
// cheques and allocations, and the status history of both.

#include "app/domain/stored_words.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// A cheque written for one purchase invoice (source "legacy").
struct InvoiceCheck {
    qint64 id = 0;
    qint64 invoice_id = 0;
    qint64 account_id = 0;
    QString check_number;
    QString bank_name;
    qint64 amount = 0;
    QString due_date;
    QString status = check_status::WAITING;  // a check_status word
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
    QString status = check_status::WAITING;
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

struct ManagedCheck {
    qint64 id = 0;
    QString source;
    QString check_number;
    qint64 amount = 0;
    QString due_date;
    QString status;
    QString delivery_date;
    QString recipient_name;
    QString delivery_notes;
    QString return_date;
    QString return_notes;
    QString clearance_date;
    QString clearance_notes;
    QString bank_name;
    qint64 account_id = 0;
    qint64 company_id = 0;
    QString plan_notes;
    QString company_name;
    QString account_name;
    qint64 invoice_count = 0;
    QString invoice_numbers;
};

// One cheque that pays a given invoice; for a planned cheque `amount` is its
// share of that invoice and `total_check_amount` the whole cheque.
struct InvoiceCheckEntry {
    qint64 id = 0;
    qint64 invoice_id = 0;
    qint64 account_id = 0;
    QString check_number;
    QString bank_name;
    qint64 amount = 0;
    QString due_date;
    QString status;
    QString delivery_date;
    QString recipient_name;
    QString delivery_notes;
    QString return_date;
    QString return_notes;
    QString clearance_date;
    QString clearance_notes;
    QString created_at;
    QString updated_at;
    QString account_name;
    QString source;
    qint64 total_check_amount = 0;
    qint64 invoice_count = 0;
};

struct CheckAllocation {
    QString invoice_number;
    QString invoice_date;
    qint64 amount = 0;
};

struct CheckEligibleInvoice {
    qint64 id = 0;
    QString invoice_number;
    QString invoice_date;
    qint64 total_amount = 0;
    QString status;
    qint64 paid_amount = 0;
    qint64 reserved_amount = 0;
    qint64 allocatable_amount = 0;
};

struct PlannedCheckValues {
    QString check_number;
    QString due_date;
    qint64 amount = 0;
};

struct CheckPlanValues {
    qint64 company_id = 0;
    qint64 account_id = 0;
    QString bank_name;
    QString notes;
    std::vector<qint64> invoice_ids;
    std::vector<PlannedCheckValues> checks;
};

// What a status change brings; a key that is absent keeps (or empties) the
// field as the target status says.
struct CheckStatusDetails {
    std::optional<QString> delivery_date;
    std::optional<QString> recipient_name;
    std::optional<QString> delivery_notes;
    std::optional<QString> clearance_date;
    std::optional<QString> clearance_notes;
    std::optional<QString> return_date;
    std::optional<QString> return_notes;
    std::optional<QString> correction_notes;
};

struct CheckEditValues {
    QString check_number;
    QString due_date;
    QString bank_name;
    QString notes;
};
