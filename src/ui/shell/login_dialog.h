/*
 * Declares the sign-in dialog, whose result is an optional session that the caller reads once the
 * dialog is accepted.
 */
#pragma once

#include "app/domain/auth.h"

#include <QDialog>

#include <memory>
#include <optional>

class AuthService;
class QLineEdit;
class QPushButton;

// Turns a username and password into the signed-in session.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(std::shared_ptr<AuthService> service, QWidget* parent = nullptr);

    // Filled by a successful submit() just before accept(); a failed attempt leaves it as it was,
    // so the dialog's result decides whether to read it.
    const std::optional<UserSession>& session() const { return m_session; }
    QLineEdit* username_field() const { return m_username; }
    QLineEdit* password_field() const { return m_password; }
    QPushButton* login_button() const { return m_login; }

public Q_SLOTS:
    void submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<AuthService> m_service;
    std::optional<UserSession> m_session;
    bool m_busy = false;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_login = nullptr;
};
