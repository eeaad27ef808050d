/*
 * Checks password hashing with scrypt: the derived key against known results, the form and
 * freshness of stored hashes, and the verification of a password against them. A hash and its salt
 * belong together, since verification needs both to derive the key again.
 */
#include "app/infrastructure/repositories/password_hashing.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The password is held as UTF-8 text and the expected key as 64 lower-case hex digits, which is 32
// bytes.
struct Vector {
    const char* password;
    QByteArray salt;
    const char* key_hex;
};

// Keys computed independently (RFC 7914's third vector cut to 32 bytes, and python3 hashlib.scrypt).
TEST(PasswordHashing, ScryptMatchesIndependentVectors)
{
    // The Persian password matters because its key depends on the text being encoded as UTF-8
    // before hashing.
    const std::vector<Vector> vectors = {
        {"pleaseletmein", QByteArrayLiteral("SodiumChloride"),
         "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"},
        {"secret", QByteArray::fromHex("009e604a6e419cd6a010ed980eea3d8a"),
         "9544e48979da3c896dfb7f7f5bc015fb320e810f8372f88d66d9921da5a2aa65"},
        {"رمز عبور", QByteArray::fromHex("ffeeddccbbaa99887766554433221100"),
         "8193be3f37fc0c15ce203e7b0bf6a9242d46e0fc7f811ad9c30bf4c2d5b035f6"},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(scrypt_hex(QString::fromUtf8(v.password), v.salt), QString::fromLatin1(v.key_hex)) << v.password;
}

TEST(PasswordHashing, FreshSaltEveryTimeAndLowerCaseHex)
{
    const PasswordHash a = hash_password(QStringLiteral("x"));
    const PasswordHash b = hash_password(QStringLiteral("x"));
    const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    EXPECT_TRUE(hex64.match(a.hash).hasMatch()) << a.hash.toStdString();
    EXPECT_TRUE(hex32.match(a.salt).hasMatch()) << a.salt.toStdString();
    // The same password hashed twice must differ in salt, and through it in hash, so equal
    // passwords cannot be recognised by their stored values.
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
}

TEST(PasswordHashing, VerifyAcceptsOnlyTheSamePassword)
{
    const PasswordHash h = hash_password(QStringLiteral("گذرواژه"));
    EXPECT_TRUE(verify_password(QStringLiteral("گذرواژه"), h.hash, h.salt));
    // One trailing space makes a different password; input is not trimmed before hashing.
    EXPECT_FALSE(verify_password(QStringLiteral("گذرواژه "), h.hash, h.salt));
    EXPECT_FALSE(verify_password(QString(), h.hash, h.salt));
    // A stored hash one digit short must be refused, not accepted as a matching prefix.
    EXPECT_FALSE(verify_password(QStringLiteral("گذرواژه"), h.hash.left(63), h.salt));
}

}  // namespace
