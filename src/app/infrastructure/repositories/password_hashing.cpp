/*
 * Derives password keys with OpenSSL's scrypt and checks passwords by deriving the key again.
 * Hashing, verifying and the dummy check all pass through scrypt_key, so they share one set of
 * parameters and do the same work.
 */
#include "app/infrastructure/repositories/password_hashing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {
// These parameters are not stored beside a hash, so changing the cost, block size, parallelism or
// key length stops existing hashes from matching.
constexpr uint64_t kCost = 16384;
constexpr uint64_t kBlockSize = 8;
constexpr uint64_t kParallelism = 1;
constexpr size_t kKeyLength = 32;
constexpr int kSaltLength = 16;
// scrypt needs roughly 128 * 16384 * 8 bytes, or 16 MiB; a limit below that need would make the
// call fail.
constexpr uint64_t kMaxMemory = 64ull * 1024 * 1024;

QByteArray scrypt_key(const QString& password, const QByteArray& salt)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(int(kKeyLength), '\0');
    const int ok = EVP_PBE_scrypt(utf8.constData(), size_t(utf8.size()),
                                  reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()),
                                  kCost, kBlockSize, kParallelism, kMaxMemory,
                                  reinterpret_cast<unsigned char*>(key.data()), kKeyLength);
    if (ok != 1) throw std::runtime_error("scrypt failed");
    return key;
}
}  // namespace

QString scrypt_hex(const QString& password, const QByteArray& salt)
{
    return QString::fromLatin1(scrypt_key(password, salt).toHex());
}

PasswordHash hash_password(const QString& password)
{
    QByteArray salt(kSaltLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltLength) != 1)
        throw std::runtime_error("no secure random bytes");
    return {scrypt_hex(password, salt), QString::fromLatin1(salt.toHex())};
}

bool verify_password(const QString& password, const QString& hash_hex, const QString& salt_hex)
{
    const QByteArray salt = QByteArray::fromHex(salt_hex.toLatin1());
    const QByteArray computed = scrypt_key(password, salt).toHex();
    const QByteArray stored = hash_hex.toLatin1().toLower();
    // The comparison reads the full length from both sides, so a stored text that is not 64 digits
    // must stop here.
    if (stored.size() != computed.size()) return false;
    return CRYPTO_memcmp(stored.constData(), computed.constData(), size_t(computed.size())) == 0;
}

void spend_dummy_verification(const QString& password)
{
    static const QString dummy_salt = QStringLiteral("00000000000000000000000000000000");
    // 64 digits pass the length check, so the call runs through to the comparison.
    static const QString dummy_hash(64, QLatin1Char('0'));
    verify_password(password, dummy_hash, dummy_salt);
}
