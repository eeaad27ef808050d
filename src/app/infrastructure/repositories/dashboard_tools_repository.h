#pragma once
// The personal notes, tasks and event hours of one user in one pharmacy
// file. Building it creates or upgrades the dashboard's tables.

#include "app/domain/records/dashboard_records.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>

#include <memory>
#include <vector>

class Database;

class DashboardToolsRepository {
public:
    // An empty name stands for "local-user".
    DashboardToolsRepository(std::shared_ptr<Database> database, const QString& username);

    const QString& username() const { return m_username; }
    void initialize() const;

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
    std::shared_ptr<Database> m_database;
    QString m_username;
};
