#pragma once
// Rows of the pharmacy's settings and of the operation audit log.

#include <QString>
#include <QtGlobal>

struct AppSetting {
    QString setting_key;
    QString setting_value;
    QString updated_at;
};

struct InvoiceDueSettings {
    bool enabled = true;
    int days = 7;  // 1 to 90
};

// Written only by the audit triggers.
struct OperationAuditEntry {
    qint64 id = 0;
    QString entity_type;
    qint64 entity_id = 0;
    QString action;  // "created", "updated", "deleted"
    QString actor = QStringLiteral("system");
    QString created_at;  // the engine's UTC time, "yyyy-MM-dd HH:mm:ss"
};
