/*
 * Declares the form for a new or existing user. The private methods keep the permission list in
 * step with the role and the defaults box, and values() gives the caller the result once the
 * dialog is accepted.
 */
#pragma once

#include "app/domain/records/catalog_records.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

// The form behind adding and editing a user.
class UserFormDialog : public QDialog {
    Q_OBJECT
public:
    // signed_in_user_id: the user at the keyboard, who cannot deactivate their own account.
    UserFormDialog(std::vector<Pharmacy> pharmacies, std::optional<AppUser> user, qint64 signed_in_user_id = 0,
                   QWidget* parent = nullptr);

    UserValues values() const;

    QComboBox* role_box() const { return m_role; }
    QCheckBox* defaults_box() const { return m_defaults; }
    QCheckBox* active_box() const { return m_active; }
    QCheckBox* all_pharmacies_box() const { return m_all_pharmacies; }
    QListWidget* pharmacy_list() const { return m_pharmacy_list; }
    QListWidget* permission_list() const { return m_permission_list; }
    QLineEdit* full_name_field() const { return m_full_name; }
    QLineEdit* username_field() const { return m_username; }
    // Null when an existing user is being edited, so test it before use.
    QLineEdit* password_field() const { return m_password; }

    // The role's default keys as ticked in the permission list.
    static QSet<QString> role_default_keys(const QString& role);

public Q_SLOTS:
    void submit();

private:
    void apply_role_defaults();
    // Locks or unlocks the permission list, after ticking the role's defaults if those are in use.
    void set_permission_mode();
    void role_changed();
    // Expects all widgets to exist and the role and permission lists to have their items.
    void fill(const AppUser& user);
    void tick_permissions(const QSet<QString>& keys);

    // Empty means a new user, which also decides whether a password field is made.
    std::optional<AppUser> m_user;
    QLineEdit* m_full_name = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_role = nullptr;
    QCheckBox* m_active = nullptr;
    QCheckBox* m_all_pharmacies = nullptr;
    QListWidget* m_pharmacy_list = nullptr;
    // While ticked, the permission list mirrors the role and cannot be edited.
    QCheckBox* m_defaults = nullptr;
    QListWidget* m_permission_list = nullptr;
};
