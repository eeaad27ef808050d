/*
 * Plain value structs for a supplier and its optional group, joined only by group_id: a group
 * holds no list of its members, which have to be found by that id.
 */
#pragma once
// Rows of suppliers (distribution companies) and their groups.

#include <QString>
#include <QtGlobal>

#include <optional>

struct Company {
    qint64 id = 0;
    QString name;
    QString phone;
    QString description;
    bool is_active = true;
    QString created_at;
    QString updated_at;
    std::optional<qint64> group_id;  // none: no group
    QString contact_name;
    QString mobile;
    QString national_id;
    QString address;
    qint64 default_due_days = 0;
};

struct CompanyGroup {
    qint64 id = 0;
    QString name;
    bool is_active = true;
    QString created_at;
    QString updated_at;
};
