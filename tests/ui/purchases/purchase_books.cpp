/*
 * Gives the purchase screen tests a store with the application's services for one role, and a
 * recorder in place of the warning box.
 */
#include "ui/purchases/purchase_books.h"

#include "app/infrastructure/purchases/purchase_store.h"
#include "support/catalog_builders.h"
#include "support/store_rows.h"
#include "ui/widgets/ui_seams.h"

PurchaseBooks::PurchaseBooks(const QString& role)
    : db(shared_store(QStringLiteral("purchase-screens"))),
      container(std::make_unique<AppContainer>(db, std::make_shared<const UserSession>(session_of(role))))
{
}

// Recomputes one invoice's status through the store inside a write.
void PurchaseBooks::refresh_status(qint64 invoice_id) const
{
    db->write([&](Connection& c) { PurchaseStore::_refresh_invoice_status(c, invoice_id); });
}

WarningLog::WarningLog()
{
    // The seam keeps a pointer to this log, so the destructor resets the seams before it is gone.
    ui_seams().warning = [this](QWidget*, const QString& title, const QString& text) { shown << title + "|" + text; };
}

WarningLog::~WarningLog() { reset_ui_seams(); }
