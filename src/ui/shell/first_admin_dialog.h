/*
 * Declares the dialog that collects a name, a username and a twice-typed password and creates the
 * account through a shared service.
 */
#pragma once

#include <QDialog>

#include <memory>

class AuthService;
class QLineEdit;

// Creates the owner account of a new installation.
class FirstAdminDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstAdminDialog(std::shared_ptr<AuthService> service, QWidget* parent = nullptr);

    QLineEdit* full_name_field() const { return m_full_name; }
    QLineEdit* username_field() const { return m_username; }
    QLineEdit* password_field() const { return m_password; }
    QLineEdit* repeat_field() const { return m_repeat; }

public Q_SLOTS:
    void submit();

private:
    // Shared ownership keeps the service alive for as long as the dialog can still submit.
    std::shared_ptr<AuthService> m_service;
    QLineEdit* m_full_name = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
};
