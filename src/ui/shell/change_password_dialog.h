/*
 * Declares the dialog that takes the current password, a new one and its repeat, and keeps the
 * service and session that a save needs.
 */
#pragma once

#include "app/domain/auth.h"

#include <QDialog>

#include <memory>

class AuthService;
class QLineEdit;

// Changes the signed-in user's password; in required mode it cannot be dismissed.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    ChangePasswordDialog(std::shared_ptr<AuthService> service, UserSession session, bool required = false,
                         QWidget* parent = nullptr);

    QLineEdit* current_field() const { return m_current; }
    QLineEdit* new_field() const { return m_new; }
    QLineEdit* repeat_field() const { return m_repeat; }

public Q_SLOTS:
    void save();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<AuthService> m_service;
    // Held by value: the dialog has its own copy, so it does not depend on how long the caller's
    // session object lives.
    UserSession m_session;
    bool m_required;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_repeat = nullptr;
};
