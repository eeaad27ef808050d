#include "app/infrastructure/repositories/dashboard_agenda_repository.h"

#include "app/domain/dashboard_rules.h"
#include "app/core/local_dates.h"
#include "app/domain/records/expense_records.h"
#include "app/infrastructure/dashboard/dashboard_store.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/sqlite_database.h"

DashboardAgendaRepository::DashboardAgendaRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

DashboardSnapshot DashboardAgendaRepository::snapshot() const
{
    const DashboardStore& store = m_database->dashboard();
    DashboardSnapshot shot;
    shot.today_sale = store.sale_of_day(today_local_key_text());
    shot.invoices = store.unsettled_invoices();
    for (const DashboardInvoice& invoice : shot.invoices) shot.purchase_debt += invoice.remaining_amount;
    shot.checks = store.uncleared_checks();
    shot.total_balance = store.active_cash_and_bank_balance();
    shot.sale_days = store.sale_days();
    shot.movements = store.latest_movements(10);
    return shot;
}

std::vector<AgendaEvent> DashboardAgendaRepository::list_events() const
{
    const DashboardStore& store = m_database->dashboard();
    return list_events(store.unsettled_invoices(), store.uncleared_checks());
}

std::vector<AgendaEvent> DashboardAgendaRepository::list_events(const std::vector<DashboardInvoice>& invoices,
                                                                const std::vector<DashboardCheck>& checks) const
{
    const DashboardStore& store = m_database->dashboard();
    std::vector<AgendaEvent> events;
    _purchase_invoices(invoices, events);
    _checks(checks, events);
    for (AgendaEvent& e : store.loan_installment_events()) events.push_back(std::move(e));
    for (AgendaEvent& e : store.insurance_events()) events.push_back(std::move(e));
    _recurring_expenses(events);
    for (AgendaEvent& e : store.sales_invoice_events()) events.push_back(std::move(e));
    sort_agenda_events(events);
    return events;
}

void DashboardAgendaRepository::_purchase_invoices(const std::vector<DashboardInvoice>& invoices,
                                                   std::vector<AgendaEvent>& events) const
{
    for (const DashboardInvoice& invoice : invoices) {
        if (invoice.due_date.isEmpty() || invoice.remaining_amount <= 0) continue;
        events.push_back({.date = invoice.due_date,
                          .kind = QStringLiteral("invoice"),
                          .priority = 2,
                          .title = QStringLiteral("سررسید فاکتور ") + invoice.invoice_number,
                          .subtitle = invoice.company_name.isEmpty() ? QStringLiteral("شرکت پخش") : invoice.company_name,
                          .amount = invoice.remaining_amount,
                          .page = 1,
                          .page_title = QStringLiteral("فاکتورهای خرید")});
    }
}

void DashboardAgendaRepository::_checks(const std::vector<DashboardCheck>& checks, std::vector<AgendaEvent>& events) const
{
    for (const DashboardCheck& check : checks) {
        if (check.status == QLatin1String("cleared") || check.due_date.isEmpty()) continue;
        QString subtitle = check.company_name;
        if (subtitle.isEmpty()) subtitle = check.bank_name;
        if (subtitle.isEmpty()) subtitle = QStringLiteral("چک پرداختی");
        events.push_back({.date = check.due_date,
                          .kind = QStringLiteral("check"),
                          .priority = check.status == QLatin1String("returned") ? 0 : 1,
                          .title = QStringLiteral("سررسید چک ") + check.check_number,
                          .subtitle = subtitle,
                          .amount = check.amount,
                          .page = 3,
                          .page_title = QStringLiteral("چکها")});
    }
}

void DashboardAgendaRepository::_recurring_expenses(std::vector<AgendaEvent>& events) const
{
    for (const RecurringExpense& r : m_database->expenses().list_recurring_expenses()) {
        if (!r.is_active || r.next_due_date.isEmpty()) continue;
        QString title = r.description;
        if (title.isEmpty()) title = r.category_name;
        if (title.isEmpty()) title = QStringLiteral("هزینه دورهای");
        events.push_back({.date = r.next_due_date,
                          .kind = QStringLiteral("expense"),
                          .priority = 3,
                          .title = title,
                          .subtitle = r.category_name + QStringLiteral(" • ") + r.account_name,
                          .amount = r.amount,
                          .page = 4,
                          .page_title = QStringLiteral("هزینهها و پرداختها"),
                          .event_key = QStringLiteral("expense:%1").arg(r.id),
                          .event_kind = QStringLiteral("expense")});
    }
}
