/*
 * Passes one user's notes, tasks and event hours on to the dashboard store and adds the user name
 * fixed at construction to each of those calls, so callers do not supply it. The constructor also
 * runs initialize, so the store's set-up has been done before the first read or write. Nothing is
 * cached here: each call asks the store again through the shared Database.
 */
#include "app/infrastructure/repositories/dashboard_tools_repository.h"

#include "app/domain/dashboard_rules.h"
#include "app/infrastructure/dashboard/dashboard_store.h"
#include "app/infrastructure/sqlite_database.h"

// Only an empty name falls back to LOCAL_USER; a name made of blanks is kept and passed on as it
// is.
DashboardToolsRepository::DashboardToolsRepository(std::shared_ptr<Database> database, const QString& username)
    : m_database(require_store(std::move(database))), m_username(username.isEmpty() ? LOCAL_USER : username)
{
    // Needs m_database, which the initializer list has set by the time the body runs.
    initialize();
}

void DashboardToolsRepository::initialize() const { m_database->dashboard().initialize(); }

std::vector<DashboardNote> DashboardToolsRepository::list_notes() const
{
    return m_database->dashboard().list_notes(m_username);
}

qint64 DashboardToolsRepository::add_note(const QString& content, const QString& title) const
{
    return m_database->dashboard().add_note(m_username, content, title);
}

// The note id is not sent alone: the user name goes with it, as it does for deletes and for tasks.
void DashboardToolsRepository::update_note(qint64 note_id, const QString& content, const QString& title) const
{
    m_database->dashboard().update_note(m_username, note_id, content, title);
}

void DashboardToolsRepository::delete_note(qint64 note_id) const { m_database->dashboard().delete_note(m_username, note_id); }

std::vector<DashboardTask> DashboardToolsRepository::list_tasks(const QString& due_date) const
{
    return m_database->dashboard().list_tasks(m_username, due_date);
}

qint64 DashboardToolsRepository::add_task(const QString& title, const QString& due_date) const
{
    return m_database->dashboard().add_task(m_username, title, due_date);
}

void DashboardToolsRepository::set_task_completed(qint64 task_id, bool completed) const
{
    m_database->dashboard().set_task_completed(m_username, task_id, completed);
}

void DashboardToolsRepository::delete_task(qint64 task_id) const { m_database->dashboard().delete_task(m_username, task_id); }

bool DashboardToolsRepository::has_tasks_on(const QString& due_date) const
{
    return m_database->dashboard().has_tasks_on(m_username, due_date);
}

// Takes many dates in one call, so a caller with a range of days need not ask has_tasks_on for
// each.
QSet<QString> DashboardToolsRepository::task_dates(const QStringList& dates) const
{
    return m_database->dashboard().task_dates(m_username, dates);
}

QHash<QString, int> DashboardToolsRepository::list_event_slots(const QString& event_date) const
{
    return m_database->dashboard().list_event_slots(m_username, event_date);
}

void DashboardToolsRepository::set_event_hour(const QString& event_key, const QString& event_date, qint64 hour) const
{
    m_database->dashboard().set_event_hour(m_username, event_key, event_date, hour);
}
