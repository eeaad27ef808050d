/*
 * Hands every question about the recovery password to the vault it owns, keeping callers free of
 * the backup encryption header.
 */
#include "app/application/services/recovery_password_service.h"

#include "app/infrastructure/backup/backup_crypto.h"

RecoveryPasswordService::RecoveryPasswordService() : m_vault(std::make_unique<BackupPasswordVault>()) {}

// Defined here because unique_ptr needs the complete vault type to delete it.
RecoveryPasswordService::~RecoveryPasswordService() = default;

bool RecoveryPasswordService::is_configured() const { return m_vault->is_configured(); }

void RecoveryPasswordService::configure(const QString& password) { m_vault->configure(password); }

bool RecoveryPasswordService::validate(const QString& password) const { return m_vault->validate(password); }
