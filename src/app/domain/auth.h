#pragma once
// Roles, permission keys and the signed-in user.

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

using LabelledKey = std::pair<QString, QString>;  // key, label

// The five roles in display order with their labels.
const std::vector<LabelledKey>& ROLE_LABELS();
// The eighteen grantable permission keys in display order with their labels.
const std::vector<LabelledKey>& PERMISSION_LABELS();
// A role's default set ("*" = everything); empty for an unknown role.
const QSet<QString>& ROLE_PERMISSIONS(const QString& role);

QString role_label_of(const QString& role);
bool is_known_role(const QString& role);
bool is_grantable_permission(const QString& key);
// The key that manages what a ".view" key shows ("checks.view" -> "checks.manage");
// the manage right includes the view. Any other key comes back unchanged.
QString manage_key(const QString& key);

struct UserSession {
    qint64 user_id = 0;
    QString username;
    QString full_name;
    QString role;
    bool all_pharmacies = false;
    QSet<qint64> pharmacy_ids;
    bool must_change_password = false;
    std::optional<QSet<QString>> custom_permissions;

    QString role_label() const;
    bool can(const QString& permission) const;
    bool can_access_pharmacy(qint64 pharmacy_id) const;
};
