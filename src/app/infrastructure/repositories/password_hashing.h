#pragma once
// Salted scrypt password hashes (N=16384, r=8, p=1, 32-byte key), stored as
// lower-case hexadecimal text.

#include <QByteArray>
#include <QString>

struct PasswordHash {
    QString hash;  // 64 hexadecimal digits
    QString salt;  // 32 hexadecimal digits
};

// The scrypt key of the password's UTF-8 bytes with the given salt, as hex.
QString scrypt_hex(const QString& password, const QByteArray& salt);

// A fresh 16-byte salt from the secure random source and the key made with it.
PasswordHash hash_password(const QString& password);

// Recomputes the key with the stored salt and compares in constant time.
bool verify_password(const QString& password, const QString& hash_hex, const QString& salt_hex);

// One verification against a fixed hash, so a refusal that never reaches a
// stored hash costs the same time as one that does.
void spend_dummy_verification(const QString& password);
