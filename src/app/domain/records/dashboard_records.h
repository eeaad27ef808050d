#pragma once
// Rows of the dashboard: agenda events, due rows, the personal notes, tasks
// and event hours, and the narrow reads its metrics and chart are made of.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// One dated obligation or expected receipt of the agenda.
struct AgendaEvent {
    QString date;
    QString kind;  // "invoice", "check", "loan", "insurance", "expense" or "receivable"
    int priority = 0;
    QString title;
    QString subtitle;
    qint64 amount = 0;
    int page = 0;
    QString page_title;
    QString event_key;   // loan, insurance and expense events only
    QString event_kind;  // the same events only
};

// One dated item of the due table and of the day calendar.
struct DashboardDueRow {
    QString event_key;
    QString event_kind;
    QString title;
    QString subtitle;
    QString date;
    qint64 amount = 0;
    qint64 days = 0;
    bool operator==(const DashboardDueRow&) const = default;
};

struct DashboardNote {
    qint64 id = 0;
    QString username;
    QString title;
    QString content;
    QString created_at;
    QString updated_at;
};

struct DashboardTask {
    qint64 id = 0;
    QString username;
    QString title;
    QString due_date;
    bool is_completed = false;
    QString created_at;
    QString updated_at;
};

// A purchase invoice not yet settled, as the dashboard reads it.
struct DashboardInvoice {
    qint64 id = 0;
    QString invoice_number;
    QString company_name;
    QString status;
    qint64 remaining_amount = 0;
    QString due_date;  // empty without a payment term
    std::optional<qint64> days_until_due;
};

// A cheque that is not cleared, of either cheque store, in the cheque list's order.
struct DashboardCheck {
    qint64 id = 0;
    QString check_number;
    QString status;
    QString due_date;
    qint64 amount = 0;
    QString company_name;
    QString bank_name;
};

// The net chart sale of the daily-sales rows of one stored date.
struct DashboardSaleDay {
    QString sale_date;
    qint64 net_sale = 0;
};

struct DashboardMovement {
    QString description;
    QString transaction_date;
    qint64 amount = 0;
    bool operator==(const DashboardMovement&) const = default;
};

// The dated items of a span of days that the due table and the day calendar
// are built from: open invoices and waiting or delivered cheques falling due
// in it, and the loan, insurance and expense events dated in it.
struct DashboardWindow {
    QString from;   // local date texts, both days included
    QString until;
    std::vector<DashboardInvoice> invoices;  // newest invoice date first
    std::vector<DashboardCheck> checks;      // in the cheque list's order
    std::vector<AgendaEvent> events;
};

// What one refresh of the dashboard reads, in one go.
struct DashboardSnapshot {
    qint64 today_sale = 0;
    qint64 purchase_debt = 0;
    qint64 total_balance = 0;
    std::vector<DashboardSaleDay> sale_days;    // the days of the daily chart
    std::vector<DashboardSaleDay> sale_months;  // the months the chart can show, each under its first date
    std::vector<DashboardMovement> movements;  // newest first, at most ten
    DashboardWindow window;                    // this week through the due horizon
};
