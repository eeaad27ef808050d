#pragma once
// Rows of suppliers (distribution companies) and their groups.

#include "app/domain/records/purchase_records.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct Company {
    qint64 id = 0;
    QString name;
    QString phone;
    QString description;
    bool is_active = true;
    QString created_at;
    QString updated_at;
    std::optional<qint64> group_id;  // none: no group
    QString contact_name;
    QString mobile;
    QString national_id;
    QString address;
    qint64 default_due_days = 0;
    // Read with the supplier, never stored.
    std::optional<QString> group_name;
    std::optional<bool> group_is_active;
    qint64 invoice_count = 0;
    qint64 total_purchase = 0;
    qint64 debt_amount = 0;
    qint64 open_invoice_count = 0;
    qint64 pending_check_amount = 0;
    qint64 pending_check_count = 0;
    QString last_purchase_date;
};

struct CompanyGroup {
    qint64 id = 0;
    QString name;
    bool is_active = true;
    QString created_at;
    QString updated_at;
    qint64 company_count = 0;  // read with the group
};

struct CompanyValues {
    QString name;
    std::optional<qint64> group_id;
    QString contact_name;
    QString phone;
    QString mobile;
    QString national_id;
    qint64 default_due_days = 0;
    QString address;
    QString description;
};

// One cheque issued to a supplier, from either cheque store.
struct CompanyCheck {
    QString source;  // "legacy" or "planned"
    qint64 id = 0;
    QString check_number;
    QString bank_name;
    qint64 amount = 0;
    QString due_date;
    QString status;
};

// The suppliers page's cards: figures over every active supplier.
struct CompanySummary {
    qint64 active_count = 0;
    qint64 debt_amount = 0;
    qint64 open_invoice_count = 0;
    qint64 pending_check_amount = 0;
};

struct CompanyProfile {
    Company company;
    std::vector<PurchaseInvoice> invoices;
    std::vector<CompanyCheck> checks;
};
