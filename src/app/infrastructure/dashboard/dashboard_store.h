#pragma once
// The dashboard's rows in one pharmacy file: the personal notes, tasks and
// event hours of each user (user names compared without regard to ASCII
// case), and the narrow reads the page shows: sums, the open invoices and
// cheques, the newest movements and the agenda's own sources. Each operation
// is one transaction on the calling thread's connection. Reads of a span of
// days compare stored date texts, which every write and the one-time rewrite
// at opening keep in their one canonical form, so text order is date order.

#include "app/infrastructure/store/area_store.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QtGlobal>

#include <vector>

struct AgendaEvent;
struct DashboardCheck;
struct DashboardInvoice;
struct DashboardMovement;
struct DashboardNote;
struct DashboardSaleDay;
struct DashboardTask;

class DashboardStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    // Creates the three tables and their indexes when missing and gives an
    // older notes table its title column.
    void initialize() const;

    std::vector<DashboardNote> list_notes(const QString& username) const;
    qint64 add_note(const QString& username, const QString& content, const QString& title) const;
    void update_note(const QString& username, qint64 note_id, const QString& content, const QString& title) const;
    void delete_note(const QString& username, qint64 note_id) const;

    std::vector<DashboardTask> list_tasks(const QString& username, const QString& due_date) const;
    qint64 add_task(const QString& username, const QString& title, const QString& due_date) const;
    void set_task_completed(const QString& username, qint64 task_id, bool completed) const;
    // The task and its hours on every date, by their exact key.
    void delete_task(const QString& username, qint64 task_id) const;
    bool has_tasks_on(const QString& username, const QString& due_date) const;
    // Which of the given date texts have a task of the user, done or not.
    QSet<QString> task_dates(const QString& username, const QStringList& dates) const;

    QHash<QString, int> list_event_slots(const QString& username, const QString& event_date) const;
    void set_event_hour(const QString& username, const QString& event_key, const QString& event_date, qint64 hour) const;

    // Cash, card and insurance less returns over the day's rows.
    qint64 sale_of_day(const QString& sale_date) const;
    // Per stored date from `from` to `until` (date texts, both included), the
    // rows' net sales each floored at 0.
    std::vector<DashboardSaleDay> sale_days(const QString& from, const QString& until) const;
    // The same sums per stored month from `from` to `until`, each under the
    // month's first stored date.
    std::vector<DashboardSaleDay> sale_months(const QString& from, const QString& until) const;
    // Invoices not settled, newest invoice date first, with their due fields.
    std::vector<DashboardInvoice> unsettled_invoices() const;
    // The same invoices whose due date falls from `from` to `until`.
    std::vector<DashboardInvoice> invoices_due_between(const QString& from, const QString& until) const;
    // What the invoices not settled still owe, summed.
    qint64 purchase_debt() const;
    // Cheques not cleared: waiting, delivered, returned; then by due date and id.
    std::vector<DashboardCheck> uncleared_checks() const;
    // Waiting and delivered cheques due from `from` to `until`, in the same order.
    std::vector<DashboardCheck> open_checks_due_between(const QString& from, const QString& until) const;
    std::vector<DashboardMovement> latest_movements(int limit) const;
    // The balances of the active cash and bank accounts, from the kept per-account balances.
    qint64 active_cash_and_bank_balance() const;

    // Agenda sources read here: unpaid instalments, open insurance claims,
    // active recurring expenses and final sales invoices still to be
    // collected, as events. Given two date texts, only the events dated from
    // the first to the second (both included); without them, every event.
    std::vector<AgendaEvent> loan_installment_events(const QString& from = QString(), const QString& until = QString()) const;
    std::vector<AgendaEvent> insurance_events(const QString& from = QString(), const QString& until = QString()) const;
    std::vector<AgendaEvent> recurring_expense_events(const QString& from = QString(), const QString& until = QString()) const;
    std::vector<AgendaEvent> sales_invoice_events() const;
};
