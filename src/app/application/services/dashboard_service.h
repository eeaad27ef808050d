#pragma once
// The dashboard of the signed-in user: what one refresh reads, the agenda, and
// the user's own notes, tasks and event hours. Reading needs no right; the
// personal writes need the dashboard's right.

#include "app/application/services/access_guard.h"
#include "app/domain/records/dashboard_records.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>

#include <memory>
#include <vector>

class DashboardAgendaRepository;
class DashboardToolsRepository;

class DashboardService {
public:
    DashboardService(std::shared_ptr<DashboardAgendaRepository> agenda, std::shared_ptr<DashboardToolsRepository> tools,
                     AccessGuard guard);

    // Whether the session may write its notes, tasks and hours.
    bool can_manage() const;
    const QString& username() const;

    DashboardSnapshot snapshot() const;
    // The due items and calendar events of the days from `from` to `until`.
    DashboardWindow calendar_window(const QDate& from, const QDate& until) const;

    std::vector<DashboardNote> list_notes() const;
    qint64 add_note(const QString& content, const QString& title = QString()) const;
    void update_note(qint64 note_id, const QString& content, const QString& title = QString()) const;
    void delete_note(qint64 note_id) const;

    std::vector<DashboardTask> list_tasks(const QString& due_date) const;
    qint64 add_task(const QString& title, const QString& due_date) const;
    void set_task_completed(qint64 task_id, bool completed) const;
    void delete_task(qint64 task_id) const;
    bool has_tasks_on(const QString& due_date) const;
    QSet<QString> task_dates(const QStringList& dates) const;

    QHash<QString, int> list_event_slots(const QString& event_date) const;
    void set_event_hour(const QString& event_key, const QString& event_date, qint64 hour) const;

private:
    std::shared_ptr<DashboardAgendaRepository> m_agenda;
    std::shared_ptr<DashboardToolsRepository> m_tools;
    AccessGuard m_guard;
};
