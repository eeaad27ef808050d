#pragma once
// The agenda of one pharmacy file: the dated obligations and expected
// receipts of six areas as one list of events. It only reads.

#include "app/domain/records/dashboard_records.h"

#include <memory>
#include <vector>

class Database;

class DashboardAgendaRepository {
public:
    explicit DashboardAgendaRepository(std::shared_ptr<Database> database);

    // The figures, open invoices and cheques, chart days and newest movements
    // of one dashboard refresh; invoices and cheques are read here once.
    DashboardSnapshot snapshot() const;

    // Every event, past and future, by date, priority and title.
    std::vector<AgendaEvent> list_events() const;
    // The same over invoices and cheques the caller has already read.
    std::vector<AgendaEvent> list_events(const std::vector<DashboardInvoice>& invoices,
                                         const std::vector<DashboardCheck>& checks) const;

private:
    void _purchase_invoices(const std::vector<DashboardInvoice>& invoices, std::vector<AgendaEvent>& events) const;
    void _checks(const std::vector<DashboardCheck>& checks, std::vector<AgendaEvent>& events) const;
    void _recurring_expenses(std::vector<AgendaEvent>& events) const;

    std::shared_ptr<Database> m_database;
};
