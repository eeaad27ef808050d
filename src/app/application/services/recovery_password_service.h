#pragma once
// The backups' recovery password on this installation: only its salted
// verifier is kept, in the installation's settings store; the password itself
// never leaves memory.

#include <QString>

#include <memory>

class BackupPasswordVault;

class RecoveryPasswordService {
public:
    RecoveryPasswordService();
    ~RecoveryPasswordService();

    bool is_configured() const;
    // Writes the verifier; a password under eight characters is refused (UserError).
    void configure(const QString& password);
    bool validate(const QString& password) const;

private:
    std::unique_ptr<BackupPasswordVault> m_vault;
};
