#pragma once
// The open pharmacy's settings for the pages; changes need "settings.manage",
// the key the shell shows the settings page under.

#include "app/application/services/access_guard.h"
#include "app/domain/records/settings_records.h"

#include <memory>

class Database;

class SettingsService {
public:
    SettingsService(std::shared_ptr<Database> database, AccessGuard guard);

    InvoiceDueSettings invoice_due_settings() const;
    void save_invoice_due_settings(bool enabled, int days) const;

private:
    std::shared_ptr<Database> m_database;
    AccessGuard m_guard;
};
