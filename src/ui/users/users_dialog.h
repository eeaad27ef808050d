/*
 * Declares a dialog built from a shared AuthService, a list of pharmacies and a user session, with
 * its actions offered as public slots so that signals can be connected to them.
 */
#pragma once

#include "app/domain/auth.h"
#include "app/domain/records/catalog_records.h"

#include <QDialog>

#include <memory>
#include <vector>

class AuthService;
class QTableWidget;

// The table of users with add, edit and temporary-password actions.
class UsersDialog : public QDialog {
    Q_OBJECT
public:
    UsersDialog(std::shared_ptr<AuthService> service, std::vector<Pharmacy> pharmacies, UserSession session,
                QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }

public Q_SLOTS:
    void refresh();
    void add();
    void edit(qint64 user_id);
    void reset(qint64 user_id);

private:
    QString pharmacy_access_text(const AppUser& user) const;

    std::shared_ptr<AuthService> m_service;
    std::vector<Pharmacy> m_pharmacies;
    UserSession m_session;
    // Stays null until a table is assigned; table() returns this pointer unchecked.
    QTableWidget* m_table = nullptr;
};
