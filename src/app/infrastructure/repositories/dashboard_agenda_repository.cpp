/*
 * Gathers what the dashboard shows from one store: a snapshot of figures with a window of near due
 * items, or a full agenda as one sorted list. The window keeps invoices and cheques as records and
 * puts only the other dated items into events. The agenda instead turns invoices and cheques into
 * events too, through two private helpers, adds sales invoice events and sorts the whole. Nothing
 * is written, and no result is kept between calls.
 */
#include "app/infrastructure/repositories/dashboard_agenda_repository.h"

#include "app/domain/dashboard_rules.h"
#include "app/core/local_dates.h"
#include "app/domain/shell_pages.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/dashboard/dashboard_store.h"
#include "app/infrastructure/sqlite_database.h"

DashboardAgendaRepository::DashboardAgendaRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

// The current day is read once and every span is derived from it, so a refresh that runs across
// midnight still describes a single day.
DashboardSnapshot DashboardAgendaRepository::snapshot() const
{
    const DashboardStore& store = m_database->dashboard();
    const LocalDateKey today = today_local_key();
    // The two spans differ in use: this one bounds the monthly sales query, the next one the daily
    // sales query.
    const auto [chart_from, chart_until] = chart_date_span(today);
    const auto [days_from, days_until] = chart_day_span(today);
    const QDate day = key_to_date(today);
    DashboardSnapshot shot;
    shot.today_sale = store.sale_of_day(local_key_text(today));
    shot.purchase_debt = store.purchase_debt();
    shot.total_balance = store.active_cash_and_bank_balance();
    shot.sale_days = store.sale_days(days_from, days_until);
    shot.sale_months = store.sale_months(chart_from, chart_until);
    shot.movements = store.latest_movements(10);
    // Starts at the beginning of the week, not today, so items that fell due earlier this week
    // still show. The end is DUE_HORIZON_DAYS after today, counted from today and not from the
    // week's start.
    shot.window = window(calendar_week_start(day), day.addDays(DUE_HORIZON_DAYS));
    return shot;
}

// Also called by snapshot, so both ways of asking for due items fill the window alike.
DashboardWindow DashboardAgendaRepository::window(const QDate& from, const QDate& until) const
{
    const DashboardStore& store = m_database->dashboard();
    // The dates become text once, and all the queries below reuse these two fields, so they cover
    // the same span.
    DashboardWindow w{.from = local_date_text(from), .until = local_date_text(until)};
    w.invoices = store.invoices_due_between(w.from, w.until);
    w.checks = store.open_checks_due_between(w.from, w.until);
    w.events = store.loan_installment_events(w.from, w.until);
    // The events are moved out of the returned list, not copied. They follow the loan events in
    // the order they were fetched, as this method does no sorting.
    for (AgendaEvent& e : store.insurance_events(w.from, w.until)) w.events.push_back(std::move(e));
    for (AgendaEvent& e : store.recurring_expense_events(w.from, w.until)) w.events.push_back(std::move(e));
    return w;
}

// Each source is appended in turn and the list is put in order only at the end. A new source has
// to be added before the sort, or its events would stay at the tail whatever their date.
std::vector<AgendaEvent> DashboardAgendaRepository::list_events() const
{
    const DashboardStore& store = m_database->dashboard();
    std::vector<AgendaEvent> events;
    _purchase_invoices(store.unsettled_invoices(), events);
    _checks(store.uncleared_checks(), events);
    for (AgendaEvent& e : store.loan_installment_events()) events.push_back(std::move(e));
    for (AgendaEvent& e : store.insurance_events()) events.push_back(std::move(e));
    for (AgendaEvent& e : store.recurring_expense_events()) events.push_back(std::move(e));
    for (AgendaEvent& e : store.sales_invoice_events()) events.push_back(std::move(e));
    sort_agenda_events(events);
    return events;
}

// Appends to the caller's list and leaves what is already there in place.
void DashboardAgendaRepository::_purchase_invoices(const std::vector<DashboardInvoice>& invoices,
                                                   std::vector<AgendaEvent>& events) const
{
    for (const DashboardInvoice& invoice : invoices) {
        // Without a due date an invoice has no place in the agenda, and with nothing left to pay
        // it is no obligation. A dated invoice with 0 remaining is skipped, while one with 250
        // remaining becomes an event for 250, not for its full amount.
        if (invoice.due_date.isEmpty() || invoice.remaining_amount <= 0) continue;
        events.push_back({.date = invoice.due_date,
                          .kind = QStringLiteral("invoice"),
                          .priority = 2,
                          .title = QStringLiteral("سررسید فاکتور ") + invoice.invoice_number,
                          .subtitle = invoice.company_name.isEmpty() ? QStringLiteral("شرکت پخش") : invoice.company_name,
                          .amount = invoice.remaining_amount,
                          .page = shell_pages::kPurchases,
                          .page_title = shell_pages::page_title(shell_pages::kPurchases)});
    }
}

// Ranks a returned cheque 0 and any other open one 1, against 2 for an invoice, so events on the
// same date can still be told apart by urgency.
void DashboardAgendaRepository::_checks(const std::vector<DashboardCheck>& checks, std::vector<AgendaEvent>& events) const
{
    for (const DashboardCheck& check : checks) {
        // A returned cheque passes this test, since only the cleared status is dropped.
        if (check.status == check_status::CLEARED || check.due_date.isEmpty()) continue;
        // The subtitle falls back in steps: the company's name, then the bank's, then a fixed
        // text. A cheque with no company but a known bank shows the bank, so the subtitle is not
        // left empty.
        QString subtitle = check.company_name;
        if (subtitle.isEmpty()) subtitle = check.bank_name;
        if (subtitle.isEmpty()) subtitle = QStringLiteral("چک پرداختی");
        events.push_back({.date = check.due_date,
                          .kind = QStringLiteral("check"),
                          .priority = check.status == check_status::RETURNED ? 0 : 1,
                          .title = QStringLiteral("سررسید چک ") + check.check_number,
                          .subtitle = subtitle,
                          .amount = check.amount,
                          .page = shell_pages::kChecks,
                          .page_title = shell_pages::page_title(shell_pages::kChecks)});
    }
}
