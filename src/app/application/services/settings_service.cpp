/*
 * Reads the invoice due settings from the open database for anyone, and saves them once the guard
 * has granted the right.
 */
#include "app/application/services/settings_service.h"

#include "app/infrastructure/sqlite_database.h"

namespace {
const QString SETTINGS_MANAGE = QStringLiteral("settings.manage");
}

SettingsService::SettingsService(std::shared_ptr<Database> database, AccessGuard guard)
    : m_database(require_store(std::move(database))), m_guard(std::move(guard))
{
}

InvoiceDueSettings SettingsService::invoice_due_settings() const { return m_database->invoice_due_settings(); }

void SettingsService::save_invoice_due_settings(bool enabled, int days) const
{
    // Must stay ahead of the save, which makes no rights check here.
    m_guard.require(SETTINGS_MANAGE);
    m_database->save_invoice_due_settings(enabled, days);
}
