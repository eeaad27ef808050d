/*
 * Spreads the dashboard over two stores: one answers the snapshot and the calendar window, the
 * other holds the username, notes, tasks and event hours. Writes ask the guard for the dashboard's
 * right before they reach the store; reads go directly to it. Nothing is cached here, so a caller
 * reads again after a write to see its effect.
 */
#include "app/application/services/dashboard_service.h"

#include "app/infrastructure/repositories/dashboard_agenda_repository.h"
#include "app/infrastructure/repositories/dashboard_tools_repository.h"

namespace {
// Shared by can_manage() and the writes, so what a screen offers and what a write demands change
// together.
const QString RIGHT = QStringLiteral("dashboard.view");
}

// Both stores are put through require_dependency() once, here; the methods use them without a
// further test.
DashboardService::DashboardService(std::shared_ptr<DashboardAgendaRepository> agenda,
                                   std::shared_ptr<DashboardToolsRepository> tools, AccessGuard guard)
    : m_agenda(require_dependency(std::move(agenda))), m_tools(require_dependency(std::move(tools))), m_guard(std::move(guard))
{
}

bool DashboardService::can_manage() const { return m_guard.allows(RIGHT); }
const QString& DashboardService::username() const { return m_tools->username(); }

DashboardSnapshot DashboardService::snapshot() const { return m_agenda->snapshot(); }

// The two days go on as given; their order is not checked here.
DashboardWindow DashboardService::calendar_window(const QDate& from, const QDate& until) const
{
    return m_agenda->window(from, until);
}

std::vector<DashboardNote> DashboardService::list_notes() const { return m_tools->list_notes(); }

qint64 DashboardService::add_note(const QString& content, const QString& title) const
{
    m_guard.require(RIGHT);
    return m_tools->add_note(content, title);
}

void DashboardService::update_note(qint64 note_id, const QString& content, const QString& title) const
{
    m_guard.require(RIGHT);
    m_tools->update_note(note_id, content, title);
}

void DashboardService::delete_note(qint64 note_id) const
{
    m_guard.require(RIGHT);
    m_tools->delete_note(note_id);
}

// Task and event dates are text, unlike the QDate values of calendar_window(). They are neither
// parsed nor converted here, so a caller must write them in the form the store uses.
std::vector<DashboardTask> DashboardService::list_tasks(const QString& due_date) const { return m_tools->list_tasks(due_date); }

qint64 DashboardService::add_task(const QString& title, const QString& due_date) const
{
    m_guard.require(RIGHT);
    return m_tools->add_task(title, due_date);
}

void DashboardService::set_task_completed(qint64 task_id, bool completed) const
{
    m_guard.require(RIGHT);
    m_tools->set_task_completed(task_id, completed);
}

void DashboardService::delete_task(qint64 task_id) const
{
    m_guard.require(RIGHT);
    m_tools->delete_task(task_id);
}

bool DashboardService::has_tasks_on(const QString& due_date) const { return m_tools->has_tasks_on(due_date); }

QSet<QString> DashboardService::task_dates(const QStringList& dates) const { return m_tools->task_dates(dates); }

QHash<QString, int> DashboardService::list_event_slots(const QString& event_date) const
{
    return m_tools->list_event_slots(event_date);
}

void DashboardService::set_event_hour(const QString& event_key, const QString& event_date, qint64 hour) const
{
    m_guard.require(RIGHT);
    m_tools->set_event_hour(event_key, event_date, hour);
}
