#pragma once
// The agenda of one pharmacy file: the dated obligations and expected
// receipts of six areas as one list of events. It only reads.

#include "app/domain/records/dashboard_records.h"

#include <QDate>

#include <memory>
#include <vector>

class Database;

class DashboardAgendaRepository {
public:
    explicit DashboardAgendaRepository(std::shared_ptr<Database> database);

    // The figures, chart days and newest movements of one dashboard refresh,
    // with the due items of this week through the due horizon; invoices and
    // cheques are read here once.
    DashboardSnapshot snapshot() const;
    // The due items and calendar events dated from `from` to `until`.
    DashboardWindow window(const QDate& from, const QDate& until) const;

    // Every event, past and future, by date, priority and title.
    std::vector<AgendaEvent> list_events() const;

private:
    void _purchase_invoices(const std::vector<DashboardInvoice>& invoices, std::vector<AgendaEvent>& events) const;
    void _checks(const std::vector<DashboardCheck>& checks, std::vector<AgendaEvent>& events) const;

    std::shared_ptr<Database> m_database;
};
