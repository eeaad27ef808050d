#pragma once
// The encrypted backup file (".svb") and the recovery password's verifier.
//
// Layout: "SVB1" | salt (16) | nonce (16) | ciphertext (n) | tag (32).
// PBKDF2-HMAC-SHA256 (300,000 rounds, 64 bytes) gives the encryption key
// (bytes 0-31) and the authentication key (32-63). The keystream is
// HMAC-SHA256(enc key, nonce || be64(block)), the tag HMAC-SHA256(auth key,
// header || ciphertext). Other installations read these files: every byte
// position is fixed.
//
// The password never leaves memory: no exception text, log or setting holds it.

#include "app/core/errors.h"

#include <QString>

#include <cstdint>
#include <functional>

class QSettings;

inline constexpr char SVB_MAGIC[] = "SVB1";
inline constexpr int SVB_SALT_SIZE = 16;
inline constexpr int SVB_NONCE_SIZE = 16;
inline constexpr int SVB_TAG_SIZE = 32;
inline constexpr int SVB_HEADER_SIZE = 4 + SVB_SALT_SIZE + SVB_NONCE_SIZE;
inline constexpr int SVB_OVERHEAD = SVB_HEADER_SIZE + SVB_TAG_SIZE;
inline constexpr int SVB_KDF_ITERATIONS = 300000;
inline constexpr int VERIFIER_ITERATIONS = 200000;
inline constexpr qint64 BACKUP_CHUNK_SIZE = 1048576;

// Every refusal of a backup file or a recovery password; shown unchanged.
class BackupPasswordError : public UserError {
public:
    using UserError::UserError;
};

// Bytes done, bytes in all; called once per work unit.
using ByteProgress = std::function<void(qint64 done, qint64 total)>;

// Writes "<target>.part" and renames it over `target` on success, so a failed
// run leaves no target; returns the SHA-256 of the written file.
QString encrypt_file(const QString& source, const QString& target, const QString& password,
                     const ByteProgress& progress = {});
// The plaintext goes to "<target>.part" and reaches `target` only after the
// tag checked out; on any failure neither exists afterwards.
void decrypt_file(const QString& source, const QString& target, const QString& password,
                  const ByteProgress& progress = {});
QString file_sha256(const QString& path);

class BackupPasswordVault {
public:
    // No store given: the installation's settings store.
    explicit BackupPasswordVault(QSettings* settings = nullptr);
    ~BackupPasswordVault();

    bool is_configured() const;
    void configure(const QString& password);
    bool validate(const QString& password) const;

private:
    QSettings& settings() const;

    QSettings* m_settings;
    QSettings* m_owned = nullptr;
};
