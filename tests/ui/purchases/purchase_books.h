#pragma once
// A pharmacy file with its composition root for the purchase screens' tests,
// and the modal answers those screens' tests give.

#include "app/application/app_container.h"
#include "app/application/services/account_service.h"
#include "app/application/services/check_service.h"
#include "app/application/services/company_service.h"
#include "app/application/services/invoice_service.h"
#include "app/infrastructure/sqlite_database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;

struct PurchaseBooks {
    explicit PurchaseBooks(const QString& role = QStringLiteral("owner"));
    // The invoice's status derived again, as a cheque store write would.
    void refresh_status(qint64 invoice_id) const;

    std::shared_ptr<Database> db;
    std::unique_ptr<AppContainer> container;
};

// Warnings shown while it lives, as "title|text".
class WarningLog {
public:
    WarningLog();
    ~WarningLog();
    QStringList shown;
};
