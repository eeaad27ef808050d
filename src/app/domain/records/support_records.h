#pragma once
// What the support page hands the support desk.

#include <QString>
#include <QtGlobal>

#include <optional>

// Files above this size are refused before they are read.
inline constexpr qint64 kMaxSupportAttachmentBytes = 10 * 1024 * 1024;

// A new ticket as its form fills it.
struct NewTicketPayload {
    std::optional<qint64> category_id;
    std::optional<qint64> pharmacy_id;
    QString priority = QStringLiteral("normal");
    QString subject;
    QString description;
};
