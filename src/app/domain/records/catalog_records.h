#pragma once
// Records of the catalog file: pharmacies and users.

#include "app/domain/stored_words.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

inline const QString DEFAULT_PHARMACY_COLOR = QStringLiteral("#3474E5");

struct Pharmacy {
    qint64 id = 0;
    QString name;
    QString code;
    QString manager_name;
    QString phone;
    QString address;
    QString national_id;
    QString economic_code;
    QString logo_path;
    QString color = DEFAULT_PHARMACY_COLOR;
    QString database_filename;
    bool is_active = true;
    QString created_at;
    QString updated_at;
};

struct PharmacySummary {
    Pharmacy pharmacy;
    qint64 total_balance = 0;
    qint64 sales = 0;
    qint64 expenses = 0;
    qint64 invoice_debt = 0;
    qint64 open_checks = 0;
    std::optional<QString> summary_error;  // set only when the file could not be read
};

struct PharmacyValues {
    QString name;
    QString code;
    QString manager_name;
    QString phone;
    QString national_id;
    QString economic_code;
    QString address;
    QString color = DEFAULT_PHARMACY_COLOR;
    QString logo_path;
};

// A user as the administration screens see it; the hash and salt never leave the store.
struct AppUser {
    qint64 id = 0;
    QString username;
    QString full_name;
    QString role;
    bool all_pharmacies = false;
    bool is_active = true;
    bool must_change_password = false;
    bool permissions_customized = false;
    qint64 failed_attempts = 0;
    std::optional<QString> locked_until;
    std::optional<QString> last_login_at;
    QString created_at;
    QString updated_at;
    QSet<qint64> pharmacy_ids;
    QSet<QString> permissions;
};

// The values of the user form.
struct UserValues {
    QString full_name;
    QString username;
    QString password;  // creation only
    QString role = user_role::VIEWER;
    bool is_active = true;  // update only
    bool all_pharmacies = false;
    QSet<qint64> pharmacy_ids;
    bool permissions_customized = false;
    QSet<QString> permissions;
};
